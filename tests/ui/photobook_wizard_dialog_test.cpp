// The photo book wizard's window over a fake editor: the pages and controls the wizard logic
// gets, the zoom sliders' setting, the close question once settings were made, label clicks and
// the automatic layout's option panels (following the book's photo sizes), the anchors frozen
// while the window settles, the photos tab's buttons following the selection, the composition's
// drop and Delete key, the background tab (the lab's list or the backgrounds folder) and what
// the build is given.
#include "ui/products/photobook/photobook_wizard_dialog.h"

#include "app/core/modal_dialogs.h"
#include "controls/base/ec_button.h"
#include "controls/base/form_config.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "app/catalogue/photobook_generation.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/stock_background.h"
#include "browser/folders/folder_tree.h"
#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_text_controls.h"
#include "controls/styles/skin_styles.h"
#include "controls/styles/style_registry.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "model/pages/print_def.h"
#include "editor/photobook/area_thumb_view.h"
#include "imaging/server/option_list_view.h"
#include "imaging/server/photo_file_data.h"
#include "foundation/ui/drag_object.h"
#include "foundation/xml/xml_dom.h"
#include "foundation/files/path_macros.h"
#include "foundation/resources/design_services.h"
#include "ui_fixture.h"

#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "controls/lists/photobook_gauge.h"
#include "controls/xnf/xnf_viewer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace woc::test {
namespace {

// Questions() finds the close question by this beginning, so the rest of its wording does not
// matter to the counts.
const char kCloseQuestion[] = "If you stop using the Wizard now";

// What the window stores for the build.
struct TRecordedInput : IBookWizardInput {
    void SetLayoutMode(int32_t mode) override { Mode = mode; }
    void SetPageLayout(int32_t number) override { Layout = number; }
    void SetCoverText(const QByteArray& text) override { CoverText = text; }
    void SetCoverBackground(const QString& name) override { CoverBackground = name; }
    void SetPageBackground(const QString& name) override { PageBackground = name; }
    // The cover picture and the cover page are accepted and dropped; no check in these tests reads
    // them.
    void SetCoverPicture(const QString&) override {}
    void SetCoverPage(int) override {}
    void SetPictureSize(int32_t size) override { Size = size; }
    void SetPictures(const QStringList& names) override { Pictures = names; }
    void CreateBook() override {}
    // The starting values are ones the tests do not expect from the window. Layout starts at -2
    // and the texts at "unset", so a choice that was stored can be told from one that was not,
    // even when the stored text is empty.
    int32_t Mode = -1;
    int32_t Size = -1;
    int32_t Layout = -2;
    QByteArray CoverText = "unset";
    QStringList Pictures;
    QString CoverBackground = QStringLiteral("unset");
    QString PageBackground = QStringLiteral("unset");
};

// The editor's side as the wizard sees it: a cover with frames, a book that always fills.
struct TFakeEditor : IWizardHost {
    bool CoverHasFramesOrText() const override { return true; }
    // Nothing is built; the count lets a test see that the wizard asked for a book exactly once,
    // or not at all.
    void BuildBook() override { ++Builds; }
    void StoreInput(TWizardPage page) override { Stored.push_back(page); }
    void ApplyFormat(const QByteArray& id) override { Formats.push_back(id); }
    IBookWizardInput* BookInput() override { return &Input; }
    int Builds = 0;
    std::vector<TWizardPage> Stored;
    QList<QByteArray> Formats;
    TRecordedInput Input;
};

// Opens the wizard over the fake editor and counts the questions it asks. The dialog gets the
// address of Editor, a member of the fixture, which therefore outlives the windows that the tests
// hold in local variables.
class PhotobookWizardDialogTest : public UiTest {
protected:
    // With force set the wizard was asked for explicitly and may offer the format page; by default
    // it goes without it.
    std::unique_ptr<TPhotobookWizard3> Open(bool force = false)
    {
        auto dialog = std::make_unique<TPhotobookWizard3>(App, nullptr, &Editor, force);
        dialog->show();
        return dialog;
    }
    // The count covers everything in Asked so far, so a test that closes twice compares running
    // totals.
    int Questions() const
    {
        int n = 0;
        for (const TAskedDialog& asked : Asked)
            n += asked.Text.contains(QLatin1String(kCloseQuestion));
        return n;
    }
    // Goes through the mouse events of the widget, as a user's click does. Labels and panels are
    // pressed this way, while the tests call Click() on the buttons themselves.
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

    TFakeEditor Editor;
};

TEST_F(PhotobookWizardDialogTest, StartsOnThePhotosPageWithTheFormsSize)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Inside);
    EXPECT_EQ(dialog->ContentPanel->currentWidget(), dialog->InsidePage);
    EXPECT_EQ(dialog->InsideTabs->currentWidget(), dialog->PictureSelectPage);
    EXPECT_EQ(dialog->size(), QSize(TPhotobookWizard3::kClientWidth, TPhotobookWizard3::kClientHeight));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Photobook-Wizard"));
    // The bottom buttons kept their distance to the bottom edge although the height changed
    // while their anchors were frozen.
    const int fromBottom = dialog->height() - dialog->NextButton->geometry().bottom();
    // A value of 4 or less would mean that the button was pushed to the edge or past it, 48 or
    // more that it was left behind too far up.
    EXPECT_GT(fromBottom, 4);
    EXPECT_LT(fromBottom, 48);
    EXPECT_TRUE(GetAnchors(dialog->NextButton) & akBottom);
    // The folder view never takes subfolders from the view settings; it is the active view.
    EXPECT_TRUE(GetControlTag(dialog->PictureSelectImageView) & TPhotobookWizard3::kNoSubfoldersTag);
    EXPECT_EQ(App.ActiveImageView, static_cast<IImageViewEx*>(dialog->PictureSelectImageView));
    // Automatic layout at start with its combo hidden, photos by date.
    EXPECT_TRUE(dialog->LayoutOstrevoRadio->isChecked());
    // isHidden() asks for the control's own state and not for that of its parents, so it gives a
    // useful answer although the layout tab is not in front.
    EXPECT_TRUE(dialog->OstrevoConfigCombo->isHidden());
    EXPECT_TRUE(dialog->SortChronologicallyRB->isChecked());
    // The layouts' frames and text fields show the placeholder pictures of the data folder.
    EXPECT_TRUE(QFileInfo(dialog->LayoutImageView->GetRenderInfo().EmptyFrameImage).isFile());
    EXPECT_TRUE(QFileInfo(dialog->LayoutImageView->GetRenderInfo().EmptyLabelImage).isFile());
    dialog.reset();
    // The application's pointer to the active view is cleared with the window; otherwise it would
    // point at a destroyed view.
    EXPECT_EQ(App.ActiveImageView, nullptr);
}

TEST_F(PhotobookWizardDialogTest, ZoomSlidersFollowTheSetting)
{
    const struct {
        const char* value;
        bool shown;
    } cases[] = {{"0", false}, {"1", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The setting is written before the window opens, and each case gets a window of its own.
        App.Settings.SetValue("active_zoom_slider", QByteArray(c.value));
        auto dialog = Open();
        for (TECSlider* slider : {dialog->CoverSlider, dialog->PictureSelectSlider, dialog->PicturesSlider}) {
            SCOPED_TRACE(slider->objectName().toStdString());
            EXPECT_EQ(!slider->isHidden(), c.shown);
            // Hiding alone is not enough: a slider that is switched off must be disabled too.
            EXPECT_EQ(slider->isEnabled(), c.shown);
        }
    }
}

TEST_F(PhotobookWizardDialogTest, ClosingAsksOnlyOnceSettingsWereMade)
{
    // The answers are used in order. If the first close asked by mistake, it would use up the No
    // and the window would stay open.
    InstallScriptedDialogs(App, Asked, {kMrNo, kMrYes});
    auto dialog = Open();
    // Before any setting the close box closes at once.
    EXPECT_TRUE(dialog->close());
    EXPECT_EQ(Questions(), 0);

    dialog = Open();
    // The name is put straight into the wizard's selection. The test makes no such file, so
    // reaching the cover page must not depend on reading it.
    dialog->Wizard().Selection = {QStringLiteral("a.jpg")};
    dialog->NextButton->Click();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Cover);
    // Going on to the cover page sets this guard, and with it set close() has to ask.
    ASSERT_TRUE(dialog->Wizard().CloseGuard());
    // No: the window stays; Yes: it closes.
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(dialog->close());
    EXPECT_EQ(Questions(), 2);
    // Closing with Yes leaves the wizard without making a book.
    EXPECT_EQ(Editor.Builds, 0);
}

TEST_F(PhotobookWizardDialogTest, LabelsSelectTheirButtons)
{
    auto dialog = Open();
    dialog->InsideTabs->setCurrentWidget(dialog->LayoutPage);
    // Option B's label selects option B, and the automatic layout's entry of its Tag.
    Click(dialog->OstrevoLabels[1]);
    EXPECT_TRUE(dialog->OstrevoRadios[1]->isChecked());
    EXPECT_FALSE(dialog->OstrevoRadios[0]->isChecked());
    // The combo is hidden in this layout but still carries the choice, so its index has to move
    // together with the radio buttons.
    EXPECT_EQ(dialog->OstrevoConfigCombo->currentIndex(), 1);
    EXPECT_TRUE(dialog->OstrevoConfigCombo->isHidden());
    // A panel selects through its Tag.
    Click(dialog->OstrevoPanels[2]);
    EXPECT_TRUE(dialog->OstrevoRadios[2]->isChecked());
    EXPECT_FALSE(dialog->OstrevoRadios[1]->isChecked());
    EXPECT_EQ(dialog->OstrevoConfigCombo->currentIndex(), 2);

    Click(dialog->LayoutManualLabel);
    EXPECT_TRUE(dialog->LayoutManualRadio->isChecked());
    // The choice between the two kinds of layout also switches the side panel to the page with the
    // matching options.
    EXPECT_EQ(dialog->LayoutSidePanel->currentWidget(), dialog->ClassicLayoutPage);
    // The order of the rows matters to the checks after the loop. Alphabetical sorting is chosen
    // before chronological and must end up unchecked; the automatic layout comes last, so its side
    // page must be back in front.
    const struct {
        TECLabel* label;
        QAbstractButton* button;
    } labels[] = {{dialog->SortAlphabeticallyLabel, dialog->SortAlphabeticallyRB},
                  {dialog->SortChronologicallyLabel, dialog->SortChronologicallyRB},
                  {dialog->LayoutOstrevoLabel, dialog->LayoutOstrevoRadio}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label->objectName().toStdString());
        Click(l.label);
        EXPECT_TRUE(l.button->isChecked());
    }
    EXPECT_EQ(dialog->LayoutSidePanel->currentWidget(), dialog->OstrevoLayoutPage);
    EXPECT_FALSE(dialog->SortAlphabeticallyRB->isChecked());
}

TEST_F(PhotobookWizardDialogTest, TheTurnOffBoxShowsWithItsLabelOnTheIntroPage)
{
    // The setting has to stand before Open(), because the wizard goes to its first page while the
    // window is being made and shown.
    App.Settings.SetValue("pb_wizard_show_intro_page", QByteArray("true"));
    auto dialog = Open();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Intro);
    EXPECT_TRUE(dialog->TurnWizardOffCheckbox->isVisible());
    EXPECT_TRUE(dialog->TurnWizardOffLabel->isVisible());
    Click(dialog->TurnWizardOffLabel);
    EXPECT_TRUE(dialog->TurnWizardOffCheckbox->isChecked());
    dialog->NextButton->Click();
    EXPECT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Inside);
    // The box and its label belong to the introduction and must leave together; a label left alone
    // would still invite a click.
    EXPECT_FALSE(dialog->TurnWizardOffCheckbox->isVisible());
    EXPECT_FALSE(dialog->TurnWizardOffLabel->isVisible());
}

TEST_F(PhotobookWizardDialogTest, TheFormatPageListsTheBookFormatsWithTheirDescriptions)
{
    // release() passes the list from the reader's pointer to the application's, which frees it
    // with the deleter given here.
    App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(DemoDataPath(QStringLiteral("Products.dat"))).release(),
                                               [](TProductItemList* l) { delete l; });
    App.Settings.SetValue("pb_wizard_show_intro_page", QByteArray("false"));
    auto dialog = Open(true); // asked for: the format may change
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::FormatSelect);
    ASSERT_EQ(dialog->FormatSelector->count(), 3);
    const char* names[] = {"Photo book 21 x 21 cm", "Photo book A4 landscape", "Photo book A4 portrait"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog->FormatSelector->item(i)->text(), QLatin1String(names[i]));
    // The first row is chosen without a click. The selection is reported as the product's id, not
    // as the caption shown in the list.
    EXPECT_EQ(dialog->SelectedFormat(), QByteArray("PhotoBooks.Square21"));
    // The plain text is compared, so the markup of the description does not matter.
    EXPECT_TRUE(dialog->FormatDescriptionHTMLViewer->toPlainText().contains(QLatin1String("square pages")));
    dialog->FormatSelector->setCurrentRow(2);
    EXPECT_EQ(dialog->SelectedFormat(), QByteArray("PhotoBooks.A4Portrait"));
    EXPECT_TRUE(dialog->FormatDescriptionHTMLViewer->toPlainText().contains(QLatin1String("A4 portrait")));
    // The dialog is still alive here and is destroyed at the end of the test, so its destructor
    // runs without a product list.
    App.Products.reset();
}

TEST_F(PhotobookWizardDialogTest, TheHeaderFollowsThePageAndTheChosenFormatGoesToTheEditor)
{
    App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(DemoDataPath(QStringLiteral("Products.dat"))).release(),
                                               [](TProductItemList* l) { delete l; });
    App.Settings.SetValue("pb_wizard_show_intro_page", QByteArray("true"));
    auto dialog = Open(true);
    // The photo is put in before the walk starts, so the photos page can be left later without
    // choosing anything on it.
    dialog->Wizard().Selection = {QStringLiteral("a.jpg")};
    // The rows follow the wizard's path. Each turn of the loop checks the page it stands on and
    // then presses the forward button, so four clicks lead through the five pages.
    const struct {
        TWizardPage page;
        const char* caption;
    } steps[] = {
        {TWizardPage::Intro, "Introduction"},
        {TWizardPage::FormatSelect, "Photobook-Wizard"}, // no caption of its own: the window's
        {TWizardPage::Inside, "Select pictures for your photobook"},
        {TWizardPage::Cover, "Specify cover title and title page"},
        {TWizardPage::Finish, "Your photobook has been created"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.caption);
        ASSERT_EQ(dialog->Wizard().CurrentPage(), step.page);
        EXPECT_EQ(dialog->HeaderButton->Caption(), QByteArray(step.caption));
        // One green button in the row: the way forward (Next, Create, and at the end Close window).
        TECButton* forward = step.page == TWizardPage::Cover    ? dialog->CreateButton
                             : step.page == TWizardPage::Finish ? dialog->ReadyButton
                                                                : dialog->NextButton;
        QList<TECButton*> green;
        for (TECButton* b : {dialog->HelpButton, dialog->BackButton, dialog->NextButton, dialog->CreateButton,
                             dialog->CancelButton, dialog->ReadyButton}) {
            // The button's colour is read from the image mask of its style. A style that is not
            // found, or is of another type, gives null here and counts as not green.
            const auto* style = dynamic_cast<const TButtonStyle*>(FindStyleData("button", b->Style(), false));
            if (b->isVisible() && style != nullptr && style->ImageIdMask.contains("Green"))
                green << b;
        }
        // Comparing the whole list catches both a forward button that is not green and a second
        // green one beside it.
        EXPECT_EQ(green, QList<TECButton*>{forward});
        // Row 1 is chosen just before the page is left, so the one id in Editor.Formats, the A4
        // landscape book, must come from this choice and not from the row chosen at the start.
        if (step.page == TWizardPage::FormatSelect)
            dialog->FormatSelector->setCurrentRow(1);
        // The last page has nowhere further to go; its button closes the window.
        if (step.page != TWizardPage::Finish)
            forward->Click();
    }
    EXPECT_EQ(Editor.Formats, QList<QByteArray>{"PhotoBooks.A4Landscape"});
    // The one build comes from the Create button on the cover page; showing the finish page adds
    // none.
    EXPECT_EQ(Editor.Builds, 1);
    App.Products.reset();
}

TEST_F(PhotobookWizardDialogTest, TheBuildGetsThePhotosAndTheChoices)
{
    auto dialog = Open();
    const QStringList files = {DemoDataPath(QStringLiteral("Samples/Demo-files/File_001.jpg")),
                               DemoDataPath(QStringLiteral("Samples/Demo-files/File_002.jpg"))};
    dialog->PictureSelectImageView->AddImageFiles(files, false, false);
    // Adding all twice keeps each photo once; the composition shows them with their count.
    dialog->AddAllButton->Click();
    dialog->AddAllButton->Click();
    EXPECT_EQ(dialog->Wizard().Selection, files);
    // With true GetFileNames() returns all photos of the view, with false the selected ones.
    EXPECT_EQ(dialog->PicturesImageView->GetFileNames(true), files);
    EXPECT_EQ(dialog->PicturesCountLabel->Caption(), QByteArray("2 pictures selected for your photobook"));
    EXPECT_EQ(dialog->SelectionCountLabel->Caption(), QByteArray("You have chosen 2 photo(s) for your Photobook."));
    Click(dialog->OstrevoLabels[1]); // medium photos
    dialog->NextButton->Click();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Cover);
    dialog->CoverTextEdit->setText(QStringLiteral("Summer"));
    dialog->CreateButton->Click();
    EXPECT_EQ(Editor.Builds, 1);
    EXPECT_EQ(Editor.Input.Pictures, files);
    // Mode 1 is the automatic layout, which the wizard starts with; 0 is one chosen layout for all
    // pages.
    EXPECT_EQ(Editor.Input.Mode, 1);
    // Panels run from large to small while size numbers run the other way: panel 0 gives size 2,
    // panel 1 gives 1 and panel 2 gives 0.
    EXPECT_EQ(Editor.Input.Size, 1);
    EXPECT_EQ(Editor.Input.CoverText, QByteArray("Summer"));

    // The new window is made before the assignment destroys the old one, so both exist for a
    // moment.
    dialog = Open();
    dialog->Wizard().Selection = files;
    // The selection was written directly, past the window's own buttons, so the views have to be
    // told to show it.
    dialog->ShowSelection();
    dialog->PicturesRemoveAllButton->Click();
    EXPECT_TRUE(dialog->Wizard().Selection.isEmpty());
    EXPECT_TRUE(dialog->PicturesImageView->GetFileNames(true).isEmpty());
    // The views started the image server's loaders: they end here, not after the log at exit.
    dialog.reset();
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardDialogTest, TheSourceMenuOffersTheClipboardOnlyWhileItHoldsPictures)
{
    for (const bool available : {false, true}) {
        SCOPED_TRACE(available);
        // A window made after this line sees the setting; each round therefore opens a new one.
        App.Settings.SetValue("image_clipboard_activated", QByteArray(available ? "true" : "false"));
        auto dialog = Open();
        dialog->FolderButton->Click();
        ASSERT_NE(dialog->SourceMenu(), nullptr);
        // The menu is open while the test goes on, so its entries can be examined before it is
        // closed below.
        EXPECT_TRUE(dialog->SourceMenu()->isVisible());
        // The application's entries: the two folder roots, then the clipboard.
        ASSERT_EQ(dialog->SourceMenu()->actions().size(), 3);
        EXPECT_EQ(dialog->SourceMenu()->actions()[1]->text(), QStringLiteral("My Pictures"));
        ASSERT_EQ(dialog->ClipboardSourceAction(), dialog->SourceMenu()->actions()[2]);
        // The clipboard's entry stays in the menu's list in both cases, which is why the count of
        // three holds; only its visibility changes.
        EXPECT_EQ(dialog->ClipboardSourceAction()->isVisible(), available);
        dialog->SourceMenu()->close();
        dialog->SourceMenu()->actions()[1]->trigger();
        EXPECT_EQ(dialog->FolderButton->Caption(), QByteArray("My Pictures"));
        EXPECT_FALSE(dialog->PictureSelectImageView->isHidden());
        // Choosing the clipboard shows it only when it holds pictures.
        dialog->ClipboardSourceAction()->trigger();
        // Just one of the two source views may show: the clipboard's view appears exactly when the
        // folder view goes.
        EXPECT_EQ(!dialog->ImportImageView->isHidden(), available);
        EXPECT_EQ(dialog->PictureSelectImageView->isHidden(), available);
        // Without pictures the folders stay, under the root chosen last.
        EXPECT_EQ(dialog->FolderButton->Caption(), QByteArray(available ? "Clipboard" : "My Pictures"));
        // The folder tree is disabled while the clipboard is the source and stays usable when the
        // request for the clipboard had no effect.
        EXPECT_EQ(dialog->TreeView->isEnabled(), !available);
    }
}

TEST_F(PhotobookWizardDialogTest, TheViewsMenusFollowTheirCountsAndAskBeforeDeletingAll)
{
    // Two questions are expected in this test: the first is answered No, the second Yes.
    InstallScriptedDialogs(App, Asked, {kMrNo, kMrYes});
    auto dialog = Open();
    const QStringList files = {DemoDataPath(QStringLiteral("Samples/Demo-files/File_001.jpg")),
                               DemoDataPath(QStringLiteral("Samples/Demo-files/File_002.jpg"))};
    // Finds an entry by its object name, so neither the menu's texts nor its order matter to the
    // test.
    const auto item = [](QMenu* menu, const char* name) {
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    };
    QMenu* select = dialog->PictureSelectMenu;
    // The entries' enabled states are worked out in this call, which stands in for opening the
    // menu. After a change to the view it has to be made again before the states are read.
    dialog->PreparePictureSelectMenu();
    EXPECT_FALSE(item(select, "MenuSelectAll")->isEnabled()); // an empty folder
    dialog->PictureSelectImageView->AddImageFiles(files, false, false);
    dialog->PreparePictureSelectMenu();
    EXPECT_TRUE(item(select, "MenuSelectAll")->isEnabled());
    EXPECT_FALSE(item(select, "MenuAddSelection")->isEnabled());
    EXPECT_FALSE(item(select, "MenuRemoveSelection")->isEnabled());
    item(select, "MenuSelectAll")->trigger();
    dialog->PreparePictureSelectMenu();
    ASSERT_TRUE(item(select, "MenuAddSelection")->isEnabled());
    EXPECT_TRUE(item(select, "MenuRemoveSelection")->isEnabled());
    item(select, "MenuAddSelection")->trigger();
    EXPECT_EQ(dialog->Wizard().Selection.size(), 2);

    // The composition: nothing selected asks first; No keeps the photos, Yes removes them all.
    QMenu* pictures = dialog->PicturesMenu;
    dialog->PreparePicturesMenu();
    ASSERT_TRUE(item(pictures, "MenuDeletePictures")->isEnabled());
    // With no photo selected, the delete entry means all photos, and this is the case that asks.
    dialog->PicturesImageView->ClearSelection();
    item(pictures, "MenuDeletePictures")->trigger();
    EXPECT_EQ(dialog->Wizard().Selection.size(), 2);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Params.DontShowKey, QByteArray("PBWizardRemoveAllPicturesWarning"));
    // A selection goes without a question.
    item(pictures, "MenuSelectAll")->trigger();
    item(pictures, "MenuDeletePictures")->trigger();
    EXPECT_TRUE(dialog->Wizard().Selection.isEmpty());
    // The total is still one, so deleting the selected photos did not ask, although the selection
    // happened to hold all of them.
    EXPECT_EQ(Asked.size(), 1u);
    // Puts both photos back. This works because the source view still has the selection made by
    // its own MenuSelectAll; emptying the composition did not touch it.
    item(select, "MenuAddSelection")->trigger();
    ASSERT_EQ(dialog->Wizard().Selection.size(), 2);
    dialog->PicturesImageView->ClearSelection();
    item(pictures, "MenuDeletePictures")->trigger();
    EXPECT_TRUE(dialog->Wizard().Selection.isEmpty());
    EXPECT_EQ(Asked.size(), 2u);
    dialog->PreparePicturesMenu();
    EXPECT_FALSE(item(pictures, "MenuDeletePictures")->isEnabled());
    dialog.reset();
    FreeMetaDataSource();
}

// An editor with two book sizes (1-4 pages at 9.50, 5-8 pages without a price), a chosen layout
// of two frames and an automatic trial that places one photo a page.
struct TCountingEditor : TFakeEditor {
    TFillCountBook FillCountBook() const override
    {
        TFillCountBook book;
        // Each entry holds the least and greatest page count, the price and the name; -1 stands
        // for no price. The last entry's eight pages are the most this book can take.
        book.Options = {{1, 4, 9.5, QStringLiteral("Slim")}, {5, 8, -1, QStringLiteral("Thick")}};
        return book;
    }
    // With two photos a page, a chosen layout fills the eight pages with 16 photos.
    int SpecificLayoutFrames() const override { return 2; }
    int BuiltPageCount() const override { return Built; }
    int Built = 0; // the pages of the book made; 0: the book cannot tell
    // Makes the trial that counts the automatic layout. The returned function runs later on the
    // counting thread, so it holds copies of the progress callback and the size pointer instead of
    // a reference to options. It also holds this, so the editor has to outlive the dialog.
    TComputeFillCountThread::TPass MakeFillCountPass(const TTrialOptions& options) override
    {
        // Counts passes made, not passes run, which lets a test show that a chosen layout needs
        // none.
        ++Passes;
        const auto progress = options.Progress;
        const auto size = options.PhotoSize;
        return [progress, size, this](const TWizardPhotoList& photos, const std::function<bool()>&, bool& filled) {
            int n = 0;
            for (const TWizardPhoto& photo : photos)
                n += !photo.Name.isEmpty();
            // The size is read when the pass runs, not when it is made, so a later choice still
            // counts. Without a size pointer -1 is noted.
            LastSize = size ? size->load() : -1;
            // One photo fills one page and the book ends at eight. Ten photos give 2 left over and
            // a report of 8 placed out of 10; five give none left and 5 of 5.
            const int left = std::max(0, n - 8);
            progress(std::min(n, 8), n, left, true);
            filled = n >= 4;
            return left;
        };
    }
    int Passes = 0;
    // Atomic, because the counting thread writes it and the test reads it.
    std::atomic<int> LastSize{-2};
};

// Adds real picture files and the counting editor. Open() still uses the plain Editor of the base
// class; a test that wants counts makes its window over Counting itself.
class PhotobookWizardFillCountTest : public PhotobookWizardDialogTest {
protected:
    // Writes small pictures named photo0.jpg, photo1.jpg and so on, and returns their paths. A
    // second call starts at photo0 again and writes over the earlier files.
    QStringList Photos(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            files << Dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QImage image(30, 20, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            // EXPECT and not ASSERT: an ASSERT ends a function with a plain return, which does not
            // compile where a value is returned.
            EXPECT_TRUE(image.save(files.back()));
        }
        return files;
    }
    // Serves the worker's queued reports until the count shows the expected overflow.
    static void WaitForOverflow(TPhotobookWizard3& dialog, int overflow)
    {
        // Both conditions are needed. The thread may be idle while its last report still waits in
        // the queue, and the overflow may already match while a newer pass is running.
        ServeEventsUntil(
            [&] { return dialog.FillCountThread()->Idle() && dialog.FillCount()->OverflowCount() == overflow; });
        QCoreApplication::processEvents();
    }
    // Counts the dialogs whose text holds the fragment, over everything asked since Asked was last
    // cleared.
    int Told(const char* text) const
    {
        int n = 0;
        for (const TAskedDialog& asked : Asked)
            n += asked.Text.contains(QLatin1String(text));
        return n;
    }

    // The pictures are deleted with this directory, after the test body has destroyed its window.
    QTemporaryDir Dir;
    TCountingEditor Counting;
};

TEST_F(PhotobookWizardFillCountTest, ThePhotosPageShowsHowFullTheBookIs)
{
    auto dialog = std::make_unique<TPhotobookWizard3>(App, nullptr, &Counting, false);
    dialog->show();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Inside);
    // The gauge fills its place, with a mark per size; nothing counted yet.
    TPhotobookGauge* gauge = dialog->FillCount()->Gauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->parentWidget(), dialog->GaugePlaceholder);
    EXPECT_EQ(gauge->GetPriceMarks().Count(), 2);
    // The label reads used pages over the page limit of the size that fits; an empty book fits the
    // slim one with its four pages.
    EXPECT_EQ(dialog->FilledPagesLabel->WideCaption(), "0/4");
    EXPECT_TRUE(dialog->BookFullInfoButton->isHidden());
    ASSERT_NE(dialog->FillCountThread(), nullptr);

    // Automatic layout, small photos: ten photos, the trial places eight and warns once.
    Click(dialog->OstrevoLabels[2]);
    dialog->PictureSelectImageView->AddImageFiles(Photos(10), false, false);
    dialog->AddAllButton->Click();
    WaitForOverflow(*dialog, 2);
    // The third panel stands for small photos, size 0, and this shows that the choice reached the
    // counting thread.
    EXPECT_EQ(Counting.LastSize.load(), 0);
    // Eight of the ten photos are placed, one a page, so the thick book is full.
    EXPECT_EQ(dialog->FilledPagesLabel->WideCaption(), "8/8");
    EXPECT_EQ(dialog->PriceLabel->WideCaption(), "-"); // the thick book has no price
    EXPECT_EQ(dialog->NotPlacedLabel->WideCaption(), "2 images can not be added to the photobook");
    EXPECT_FALSE(dialog->NotPlacedLabel->isHidden());
    EXPECT_FALSE(dialog->BookFullInfoButton->isHidden());
    EXPECT_TRUE(dialog->BookFullInfoButton->toolTip().startsWith("You have added more images"));
    EXPECT_EQ(dialog->Wizard().OverflowCount, 2);
    EXPECT_EQ(Told("The maximum size of the photobook has been reached. 2 pictures"), 1);
    // The first position is what was placed, the second what all photos would need: 8 and 10. The
    // stretch between them is the overflow.
    EXPECT_EQ(gauge->GetPosition1(), 8);
    EXPECT_EQ(gauge->GetPosition2(), 10);

    // Removing photos counts again, without a warning; the overflow display goes.
    dialog->PicturesImageView->AddImageFiles(dialog->Wizard().Selection.mid(0, 5), false, false);
    // The line above left only five of the ten photos in the composition's view, so taking out all
    // photos of that view leaves the other five chosen.
    dialog->RemovePictures(dialog->PicturesImageView, true);
    ASSERT_EQ(dialog->Wizard().Selection.size(), 5);
    WaitForOverflow(*dialog, 0);
    // Five pages are over the slim book's four, so the limit shown is still that of the thick
    // book.
    EXPECT_EQ(dialog->FilledPagesLabel->WideCaption(), "5/8");
    EXPECT_TRUE(dialog->NotPlacedLabel->isHidden());
    EXPECT_TRUE(dialog->BookFullInfoButton->isHidden());
    // The total is unchanged since the first overflow, so the new count did not warn again.
    EXPECT_EQ(Told("The maximum size of the photobook has been reached"), 1);

    // A specific layout counts at once: five photos at two a page take three pages.
    const int passes = Counting.Passes;
    // No waiting follows this click: the count for a chosen layout is worked out directly, and the
    // number of passes must stay as it was.
    Click(dialog->LayoutManualLabel);
    // Five photos at two a page need (5 + 1) / 2 = 3 pages, which brings the book back to the slim
    // size and its price.
    EXPECT_EQ(dialog->FilledPagesLabel->WideCaption(), "3/4");
    EXPECT_EQ(dialog->PriceLabel->WideCaption(), FormatPrice(true, false, 9.5f).trimmed());
    EXPECT_EQ(gauge->GetPosition1(), 3);
    EXPECT_EQ(Counting.Passes, passes);

    // The finish page names the size and price the count showed.
    dialog->NextButton->Click();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Cover);
    dialog->CreateButton->Click();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Finish);
    // The size and the price are handed on as language texts, where the finish page's fields pick
    // them up by name.
    EXPECT_EQ(GetLanguageText("PBWizPhotobookSize"), "Slim");
    EXPECT_EQ(GetLanguageText("PBWizPhotobookPrice"), FormatPrice(true, false, 9.5f).trimmed());
    // The finish page's texts take them.
    EXPECT_EQ(dialog->FinishXNFViewer->ReplaceFields("Size: {[lang]PBWizPhotobookSize}"), QByteArray("Size: Slim"));
    // A book that tells its pages is named by them: the book made, not the range of its format.
    Counting.Built = 24;
    // Showing the page again renews the texts; the changed page count alone would not reach them.
    dialog->Wizard().ShowPage(TWizardPage::Finish);
    EXPECT_EQ(GetLanguageText("PBWizPhotobookSize"), "24 pages");
    dialog.reset();
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardFillCountTest, TheSelectionFollowsTheChosenOrderIntoTheBuild)
{
    // Taken in the order zeta, beta, mu, a minute apart: by date and by name differ.
    const QDateTime taken(QDate(2026, 7, 1), QTime(10, 0));
    QStringList files;
    // The files get the times 10:00, 10:01 and 10:02 in the order in which they are made.
    int minute = 0;
    for (const char* name : {"zeta", "beta", "mu"}) {
        files << Dir.filePath(QString::fromLatin1(name) + QStringLiteral(".jpg"));
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(files.back()));
        QFile file(files.back());
        // ReadWrite keeps the picture's content, which WriteOnly would cut off. The file has to be
        // open for setFileTime() to work, and the time is set after saving because saving sets its
        // own.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(taken.addSecs(60 * minute++), QFileDevice::FileModificationTime));
    }
    const QStringList byDate = files;
    // The alphabetical order is beta, mu, zeta, that is places 1, 2 and 0 of the list by date.
    const QStringList byName = {files[1], files[2], files[0]};

    auto dialog = Open();
    // The photos are added as mu, zeta, beta. That is neither order under test, so the results
    // must come from sorting and not from the order of adding.
    dialog->PictureSelectImageView->AddImageFiles({files[2], files[0], files[1]}, false, false);
    dialog->AddAllButton->Click();
    // The steps build on each other, each starting from the state the one before left. The last
    // two belong together: the automatic layout puts the photos by date although names were
    // chosen, and the chosen layout then returns to the order by name.
    const struct {
        const char* step;
        TECLabel* label;
        QStringList expected;
    } steps[] = {
        {"automatic layout: by date", nullptr, byDate},
        {"specific layout, by date chosen", dialog->LayoutManualLabel, byDate},
        {"by name", dialog->SortAlphabeticallyLabel, byName},
        {"by date again", dialog->SortChronologicallyLabel, byDate},
        {"by name again", dialog->SortAlphabeticallyLabel, byName},
        {"automatic layout places by date", dialog->LayoutOstrevoLabel, byDate},
        {"back to the specific layout's choice", dialog->LayoutManualLabel, byName},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.label)
            Click(step.label);
        EXPECT_EQ(dialog->Wizard().Selection, step.expected);
        EXPECT_EQ(dialog->PicturesImageView->GetFileNames(true), step.expected);
    }
    dialog->NextButton->Click();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Cover);
    dialog->CreateButton->Click();
    // The build gets the photos in the order last shown, with mode 0 for the chosen layout.
    EXPECT_EQ(Editor.Input.Pictures, byName);
    EXPECT_EQ(Editor.Input.Mode, 0);
    dialog.reset();
    FreeMetaDataSource();
}

// The counting editor with layouts to choose from: number 7 of one frame, 8 and 9 of four.
struct TLayoutEditor : TCountingEditor {
    // The print areas give each layout something to draw. The editor owns them and
    // SpecificLayouts() hands out plain pointers, so the editor has to live longer than the
    // window.
    TLayoutEditor()
    {
        for (int i = 0; i < 3; ++i) {
            Areas.push_back(std::make_unique<TPrintDef>(nullptr));
            Areas.back()->HSize = 100;
            Areas.back()->VSize = 80;
        }
    }
    std::vector<TWizardLayout> SpecificLayouts() const override
    {
        return {{7, 1, false, Areas[0].get()}, {8, 4, false, Areas[1].get()}, {9, 4, false, Areas[2].get()}};
    }
    // Large photos one a page, medium two or three, small three or four; small proposed.
    bool PicturesPerPage(int size, int& minimum, int& maximum) const override
    {
        // Size 2 needs its own case, because the formulas would give it 1 to 2 photos. Size 1
        // gives 3 - 1 = 2 to 4 - 1 = 3.
        minimum = size == 2 ? 1 : 3 - size;
        maximum = size == 2 ? 1 : 4 - size;
        return true;
    }
    int DefaultPhotoSize() const override { return 0; }
    std::vector<std::unique_ptr<TPrintDef>> Areas;
};

TEST_F(PhotobookWizardFillCountTest, TheChosenLayoutSizesTheCountAndGoesToTheBuild)
{
    // Declared before the dialog, so that it is destroyed after it.
    TLayoutEditor layouts;
    auto dialog = std::make_unique<TPhotobookWizard3>(App, nullptr, &layouts, false);
    dialog->show();
    // The option panels describe their sizes; the book's proposal is chosen.
    const char* descriptions[] = {"This will place one photo on a single page.",
                                  "This will place 2 to 3 photos on a single page.",
                                  "This will place 3 to 4 photos on a single page."};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog->OstrevoDescriptions[i]->WideCaption(), QLatin1String(descriptions[i])) << i;
    // The proposed size 0 is the small one, which sits on the third panel.
    EXPECT_TRUE(dialog->OstrevoRadios[2]->isChecked());
    Click(dialog->LayoutManualLabel);
    // The filter offers every picture count once; all layouts show, the first chosen.
    ASSERT_EQ(dialog->LayoutFilterCombo->count(), 3);
    // Three entries for three layouts: the first stands for all of them, and layouts 8 and 9 share
    // the entry for four pictures.
    EXPECT_EQ(dialog->LayoutFilterCombo->itemText(1), QStringLiteral("1 Picture on one page."));
    EXPECT_EQ(dialog->LayoutFilterCombo->itemText(2), QStringLiteral("4 Pictures on one page."));
    EXPECT_EQ(dialog->LayoutImageView->count(), 3);
    EXPECT_EQ(dialog->ChosenLayoutNumber(), 7);
    // The first layout is stored as soon as it is chosen, before any step towards the build.
    EXPECT_EQ(layouts.Input.Layout, 7);

    dialog->PictureSelectImageView->AddImageFiles(Photos(5), false, false);
    dialog->AddAllButton->Click();
    // One photo a page: five pages, the thick book.
    EXPECT_EQ(dialog->FilledPagesLabel->WideCaption(), "5/8");
    // Four a page: two pages.
    dialog->LayoutImageView->SetSelectedIndex(1);
    EXPECT_EQ(dialog->ChosenLayoutNumber(), 8);
    EXPECT_EQ(layouts.Input.Layout, 8);
    EXPECT_EQ(dialog->FilledPagesLabel->WideCaption(), "2/4");
    // Filtering keeps the chosen layout while it is shown, else takes the first shown.
    dialog->LayoutFilterCombo->setCurrentIndex(2);
    EXPECT_EQ(dialog->LayoutImageView->count(), 2);
    // Layout 8 is now the first in the list and no longer the second, so the choice is kept by its
    // number and not by its place.
    EXPECT_EQ(dialog->ChosenLayoutNumber(), 8);
    dialog->LayoutFilterCombo->setCurrentIndex(1);
    EXPECT_EQ(dialog->LayoutImageView->count(), 1);
    // The entry for one picture leaves out layout 8, so the choice falls to 7 and the page count
    // returns to five.
    EXPECT_EQ(dialog->ChosenLayoutNumber(), 7);
    EXPECT_EQ(dialog->FilledPagesLabel->WideCaption(), "5/8");

    dialog->NextButton->Click();
    ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Cover);
    dialog->CreateButton->Click();
    EXPECT_EQ(layouts.Input.Layout, 7);
    EXPECT_EQ(layouts.Input.Mode, 0);
    dialog.reset();
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardFillCountTest, TooManyPhotosForASpecificLayoutStopNextWhenTheLabSaysSo)
{
    // Without this setting the surplus would bring only the warning; with it Next refuses to go
    // on.
    App.Settings.SetValue("disallow_wizard_continuation_with_too_many_pictures_selected", QByteArray("true"));
    auto dialog = std::make_unique<TPhotobookWizard3>(App, nullptr, &Counting, false);
    dialog->show();
    Click(dialog->LayoutManualLabel);
    // 18 photos at two a page need nine pages; the book holds eight.
    dialog->PictureSelectImageView->AddImageFiles(Photos(18), false, false);
    dialog->AddAllButton->Click();
    // The overflow is counted in photos, not pages: eight pages of two hold 16, so 18 photos leave
    // 2.
    EXPECT_EQ(dialog->FillCount()->OverflowCount(), 2);
    EXPECT_EQ(dialog->Wizard().OverflowCount, 2);
    EXPECT_EQ(Told("The maximum size of the photobook has been reached. 2 pictures"), 1);
    dialog->NextButton->Click();
    // The wizard stays on the photos page and says why in one message.
    EXPECT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Inside);
    EXPECT_EQ(Told("You have added more images than the photobook"), 1);
    // The info button shows the same message, in the customer's language: every line of it
    // comes from the language texts.
    SetTextOverride("You have added more images than the photobook can currently contain. You have the following "
                    "options:",
                    QStringLiteral("Zu viele Fotos:"));
    SetTextOverride(" - Remove some images in the \"Composition\" tab.", QStringLiteral(" - Fotos entfernen"));
    SetTextOverride(" - Change the Layout settings in the \"Page Layout\" tab.", QStringLiteral(" - Layout aendern"));
    dialog->BookFullInfoButton->Click();
    // The three replaced texts appear in one message, joined by line breaks, with the heading set
    // apart by two.
    EXPECT_EQ(Told("Zu viele Fotos:<br><br> - Fotos entfernen<br> - Layout aendern"), 1);
    // Text overrides apply to the whole program and would change the messages seen by later tests.
    ClearLanguageTexts();
    dialog.reset();
    FreeMetaDataSource();
}

// A full book takes no more photos: adding is refused with a message and the selection stays,
// unless the lab allows adding to a full book.
TEST_F(PhotobookWizardFillCountTest, AFullBookTakesNoMorePhotosUnlessTheLabAllowsIt)
{
    // Selected is the number of photos after one more is added to a full book; Told is how often
    // the refusal is shown. A refused photo leaves 16, an allowed one gives 17.
    const struct {
        const char* Allowed;
        qsizetype Selected;
        int Told;
    } cases[] = {{"false", 16, 1}, {"true", 17, 0}};
    const QStringList photos = Photos(16);
    // The extra photo has the same content as the first but another name, and it counts as a photo
    // of its own.
    const QString extra = Dir.filePath(QStringLiteral("extra.jpg"));
    ASSERT_TRUE(QFile::copy(photos.front(), extra));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Allowed);
        App.Settings.SetValue("pb_wizard_allow_add_when_book_already_full", QByteArray(c.Allowed));
        // Dialogs of the round before would otherwise be counted again by Told().
        Asked.clear();
        auto dialog = std::make_unique<TPhotobookWizard3>(App, nullptr, &Counting, false);
        dialog->show();
        // Two photos a page on at most eight pages: sixteen fill the book without overflow.
        Click(dialog->LayoutManualLabel);
        dialog->PictureSelectImageView->AddImageFiles(photos, false, false);
        dialog->AddAllButton->Click();
        ASSERT_EQ(dialog->Wizard().Selection.size(), 16);
        // Sixteen photos at two a page take exactly eight pages: the book is full, but nothing is
        // left over.
        EXPECT_EQ(dialog->FillCount()->OverflowCount(), 0);
        // Reaching the limit brings no message; only trying to go past it does.
        EXPECT_EQ(Told("The maximal size of the photo album"), 0);
        dialog->PictureSelectImageView->AddImageFiles({extra}, false, false);
        dialog->AddAllButton->Click();
        EXPECT_EQ(dialog->Wizard().Selection.size(), c.Selected);
        EXPECT_EQ(Told("The maximal size of the photo album has been reached. The photos cannot be added."), c.Told);
        dialog.reset();
        FreeMetaDataSource();
    }
}

// The photos page's folder view shows the picture files of the folder the tree opens, and only
// those.
TEST_F(PhotobookWizardFillCountTest, TheFolderViewShowsThePictureFilesOfItsFolder)
{
    // Only the files matter here, so the returned paths are not kept.
    Photos(3);
    QFile notes(Dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    // Closing writes the text out and ends the test's hold on the file before the folder is read.
    notes.close();
    auto dialog = std::make_unique<TPhotobookWizard3>(App, nullptr, &Counting, false);
    dialog->show();
    TECImageView* view = dialog->PictureSelectImageView;
    EXPECT_FALSE(view->FormatSet().isEmpty());
    view->SetFolder(Dir.path());
    // SetFolder() starts a scan that goes on in the background, so the count is read only after
    // the scan has ended.
    ServeEventsUntil([view] { return !view->ScanRunning(); });
    EXPECT_EQ(view->GetImageCount(), 3);
    dialog.reset();
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardDialogTest, TheTurnOffBoxSwitchesTheImplicitStartOffWhenTheWindowCloses)
{
    App.Settings.SetValue("pb_wizard_show_intro_page", QByteArray("true"));
    const char kHint[] = "The Photo Album Assistant will not appear";
    // storedOn is the value of ShowPhotobookWizard after the window closed. The last two cases
    // differ in when the hint is given: at closing, or already when the introduction is left.
    const struct {
        const char* name;
        bool tick;
        bool leaveIntro;
        bool storedOn;
    } cases[] = {
        {"not ticked", false, true, true},
        {"ticked, closed on the introduction", true, false, false},
        {"ticked, hint given when leaving the introduction", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Asked.clear();
        InstallScriptedDialogs(App, Asked, {kMrYes});
        // Each case starts with the setting on, so a stored false can only come from the window of
        // that case.
        App.RegConfig->WriteElementBool("ShowPhotobookWizard", true);
        auto dialog = Open();
        ASSERT_EQ(dialog->Wizard().CurrentPage(), TWizardPage::Intro);
        if (c.tick)
            Click(dialog->TurnWizardOffLabel);
        if (c.leaveIntro)
            dialog->NextButton->Click();
        dialog->CancelButton->Click();
        EXPECT_FALSE(dialog->isVisible());
        int hints = 0;
        for (const TAskedDialog& asked : Asked)
            hints += asked.Text.contains(QLatin1String(kHint));
        // The hint comes once for a ticked box, however the window is left. In the last case
        // closing must not repeat the one given at Next.
        EXPECT_EQ(hints, c.tick ? 1 : 0);
        // The stored value is checked after the window has closed, since that is when the tick
        // takes effect.
        EXPECT_EQ(App.RegConfig->GetBoolValue("ShowPhotobookWizard", true), c.storedOn);
    }
}

TEST(AnchorRecall, PinsTheChosenClassesAndRestoresThem)
{
    QWidget panel;
    panel.resize(200, 100);
    auto* button = new TECButton(&panel);
    auto* label = new TECLabel(&panel);
    auto* inner = new QWidget(&panel);
    auto* nested = new TECButton(inner); // not a direct child
    // In the panel of 200 by 100 this leaves 10 pixels to the right edge and 10 to the bottom
    // edge, the distances its anchors have to keep.
    SetBounds(button, QRect(150, 70, 40, 20));
    SetAnchors(button, akRight | akBottom);
    SetAnchors(label, akLeft | akTop | akRight);
    SetAnchors(inner, akLeft | akBottom);
    SetAnchors(nested, akRight);
    panel.show(); // a hidden panel gets its resize events only when shown
    {
        TAnchorRecall recall(&panel, {"woc::TECButton", "woc::TECLabel"});
        // Two children match: inner is a plain QWidget, and nested is a button but not a direct
        // child of the panel. Class names are given with their namespace.
        EXPECT_EQ(recall.Count(), 2);
        recall.PinLeftTop();
        EXPECT_EQ(GetAnchors(button), akLeft | akTop);
        EXPECT_EQ(GetAnchors(label), akLeft | akTop);
        EXPECT_EQ(GetAnchors(inner), akLeft | akBottom);
        EXPECT_EQ(GetAnchors(nested), akRight);
        // The panel grows by 40 while the anchors are pinned, and the button must not move with
        // the bottom edge.
        panel.resize(200, 140);
        EXPECT_EQ(button->geometry(), QRect(150, 70, 40, 20));
    }
    // Leaving the block destroyed the recall object, which gave back the saved anchors but did not
    // move the button.
    EXPECT_EQ(GetAnchors(button), akRight | akBottom);
    EXPECT_EQ(GetAnchors(label), akLeft | akTop | akRight);
    // From now on the button follows the bottom edge again.
    panel.resize(200, 160);
    // Only the growth after the restore counts: 160 - 140 = 20 moves the top from 70 to 90. The 40
    // pixels gained while pinned are not made up for.
    EXPECT_EQ(button->geometry(), QRect(150, 90, 40, 20));
}

} // namespace
} // namespace woc::test

namespace woc::test {
namespace {

// Backgrounds are compared by full path, so the data folder's macro is expanded here as well.
QString BackgroundFile(const QString& name)
{
    return ExpandPathMacros(QStringLiteral("{Data}/Images/Backgrounds/") + name);
}

// Works on a copy. It is used where a view's order is not part of what the test claims.
QStringList Sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Through the photos page and the cover to the build, with the photos given.
void BuildWith(TPhotobookWizard3& dialog, const QStringList& photos)
{
    dialog.PictureSelectImageView->AddImageFiles(photos, false, false);
    dialog.AddAllButton->Click();
    dialog.NextButton->Click();
    // A failed ASSERT leaves only this helper. The caller goes on, and its own checks on the build
    // then fail too, as Create was not clicked.
    ASSERT_EQ(dialog.Wizard().CurrentPage(), TWizardPage::Cover);
    dialog.CreateButton->Click();
}

QStringList DemoPhotos()
{
    return {DemoDataPath(QStringLiteral("Samples/Demo-files/File_001.jpg")),
            DemoDataPath(QStringLiteral("Samples/Demo-files/File_002.jpg")),
            DemoDataPath(QStringLiteral("Samples/Demo-files/File_003.jpg"))};
}

} // namespace

TEST_F(PhotobookWizardDialogTest, WithoutAStockListTheBackgroundsFolderOffersItsCategoriesAndTheBookTakesTheChoice)
{
    auto dialog = Open();
    QStringList categories;
    for (int i = 0; i < dialog->BkGndCombo->count(); ++i)
        categories << dialog->BkGndCombo->itemText(i);
    // The category for everything comes first, then one for each sub-folder. Its key ends with a
    // space, which has to be kept for the lookup.
    EXPECT_EQ(categories, (QStringList{LanguageTextOrKey("All "), QStringLiteral("Gradient"), QStringLiteral("Paper"),
                                       QStringLiteral("Pattern")}));
    // "All" holds the sub-folders' pictures too; a category only its own.
    EXPECT_EQ(dialog->BkGndCombo->currentIndex(), 0);
    EXPECT_TRUE(dialog->BkInnerImageView->GetFileNames(true).contains(BackgroundFile(QStringLiteral("Sky.jpg"))));
    EXPECT_TRUE(dialog->BkInnerImageView->GetFileNames(true).contains(BackgroundFile(QStringLiteral("Paper/Kraft.jpg"))));
    EXPECT_EQ(dialog->BkInnerImageView->GetSelectedCount(), 0); // no list, no default
    // Entry 2 is Paper, after the entry for all and Gradient.
    dialog->BkGndCombo->setCurrentIndex(2);
    const QStringList paper = {BackgroundFile(QStringLiteral("Paper/Cream.jpg")),
                               BackgroundFile(QStringLiteral("Paper/Cream_InnerLeft.jpg")),
                               BackgroundFile(QStringLiteral("Paper/Kraft.jpg")),
                               BackgroundFile(QStringLiteral("Paper/Kraft_InnerLeft.jpg"))};
    ASSERT_EQ(Sorted(dialog->BkInnerImageView->GetFileNames(true)), paper);
    // The position is looked up in the view's own list, because paper is in sorted order and the
    // view need not be.
    dialog->BkInnerImageView->SelectImage(int(dialog->BkInnerImageView->GetFileNames(true).indexOf(paper[2])), false);
    BuildWith(*dialog, DemoPhotos());
    EXPECT_EQ(Editor.Builds, 1);
    // The inner pages and the cover take the chosen background.
    EXPECT_EQ(Editor.Input.PageBackground, paper[2]);
    EXPECT_EQ(Editor.Input.CoverBackground, paper[2]);

    // Nothing chosen and no list: no background.
    Editor.Input = {};
    dialog = Open();
    BuildWith(*dialog, DemoPhotos());
    // The recorder was reset to "unset" before this build, so an empty name shows that the window
    // did store one.
    EXPECT_EQ(Editor.Input.PageBackground, QString());
    EXPECT_EQ(Editor.Input.CoverBackground, QString());
    dialog.reset();
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardDialogTest, TheLabsStockListGivesTheCategoriesAndItsDefaultIsTakenUnlessAnotherIsChosen)
{
    // Four backgrounds in three groups, one of them marked as default. The group whose keyword
    // begins with # gets no category of its own, but its background still counts among all four.
    const QByteArray inventory = "<background_inventory>"
                                 "<group keywords=\"Summer\"><background file=\"{Data}\\Images\\Backgrounds\\Sand.jpg\"/>"
                                 "<background file=\"{Data}\\Images\\Backgrounds\\Sky.jpg\"/></group>"
                                 "<group keywords=\"Winter\"><background file=\"{Data}\\Images\\Backgrounds\\Pine.jpg\" "
                                 "default=\"true\"/></group>"
                                 "<group keywords=\"#internal\"><background file=\"{Data}\\Images\\Backgrounds\\Linen.jpg\"/>"
                                 "</group></background_inventory>";
    // The application keeps this list beyond the window, so the test takes it away again at its
    // end.
    SetBackgroundList(App, std::make_unique<TBackgroundList>(*TXMLDocument::Parse(inventory), nullptr, QByteArray()));
    auto dialog = Open();
    QStringList categories;
    for (int i = 0; i < dialog->BkGndCombo->count(); ++i)
        categories << dialog->BkGndCombo->itemText(i);
    EXPECT_EQ(categories, (QStringList{LanguageTextOrKey("All "), QStringLiteral("Summer"), QStringLiteral("Winter")}));
    // All of the list's backgrounds, the lab's default chosen.
    EXPECT_EQ(dialog->BkInnerImageView->GetImageCount(), 4);
    // The default is selected when the window opens. The list's path with its macro and
    // backslashes has become the same full path that BackgroundFile() gives.
    EXPECT_EQ(dialog->BkInnerImageView->FirstSelectedFileImage(), BackgroundFile(QStringLiteral("Pine.jpg")));
    dialog->BkGndCombo->setCurrentIndex(1);
    EXPECT_EQ(Sorted(dialog->BkInnerImageView->GetFileNames(true)),
              (QStringList{BackgroundFile(QStringLiteral("Sand.jpg")), BackgroundFile(QStringLiteral("Sky.jpg"))}));
    // Nothing chosen in the category shown: the default still goes to the book.
    dialog->BkInnerImageView->ClearSelection();
    BuildWith(*dialog, DemoPhotos());
    // Pine.jpg belongs to Winter and is not in the Summer category on show, so the default is
    // taken from the list and not from the view.
    EXPECT_EQ(Editor.Input.PageBackground, BackgroundFile(QStringLiteral("Pine.jpg")));

    // Clears what the first build stored, so the next checks cannot pass on old values.
    Editor.Input = {};
    dialog = Open();
    dialog->BkGndCombo->setCurrentIndex(1);
    dialog->BkInnerImageView->SelectImage(
        int(dialog->BkInnerImageView->GetFileNames(true).indexOf(BackgroundFile(QStringLiteral("Sky.jpg")))), false);
    BuildWith(*dialog, DemoPhotos());
    EXPECT_EQ(Editor.Input.PageBackground, BackgroundFile(QStringLiteral("Sky.jpg")));
    EXPECT_EQ(Editor.Input.CoverBackground, BackgroundFile(QStringLiteral("Sky.jpg")));
    dialog.reset();
    // The window goes first and the list after it, so no open window is left showing backgrounds
    // from a list that is gone.
    SetBackgroundList(App, nullptr);
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardDialogTest, ThePhotosButtonsFollowTheSourceViewsSelectionAndTheComposition)
{
    auto dialog = Open();
    TECImageView* source = dialog->PictureSelectImageView;
    const auto shown = [](QWidget* w) { return !w->isHidden(); };
    // wholeButtons are the pair for all photos, shown when there are photos and none is selected;
    // selectionButtons take their place once something is selected. The count names the selected
    // photos if there are any, else all photos of the view.
    const struct {
        int photos;
        int selected;
        bool wholeButtons, selectionButtons;
        const char* count;
    } cases[] = {{0, 0, false, false, "0 photos"}, {3, 0, true, false, "3 photos"}, {3, 1, false, true, "1 photo"},
                 {3, 2, false, true, "2 photos"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photos << " photos, " << c.selected << " selected");
        source->AddImageFiles(DemoPhotos().mid(0, c.photos), false, false);
        // Takes away what the row before selected, so that each row starts from none.
        source->ClearSelection();
        // With true each call adds to the selection, so two calls leave two photos selected.
        for (int i = 0; i < c.selected; ++i)
            source->SelectImage(i, true);
        EXPECT_EQ(shown(dialog->AddAllButton), c.wholeButtons);
        EXPECT_EQ(shown(dialog->RemoveAllButton), c.wholeButtons);
        EXPECT_EQ(shown(dialog->AddSelectionButton), c.selectionButtons);
        EXPECT_EQ(shown(dialog->RemoveSelectionButton), c.selectionButtons);
        EXPECT_EQ(dialog->AddPicturesButton->isEnabled(), c.photos > 0);
        EXPECT_EQ(dialog->AddAllPicturesButton->isEnabled(), c.photos > 0);
        EXPECT_EQ(dialog->AddPicSelectionCountLabel->Caption(), QByteArray(c.count));
        EXPECT_FALSE(dialog->RemovePicturesButton->isEnabled()); // nothing chosen yet
    }
    // "Add pictures" takes the selection (the second photo) and leaves it selected.
    source->ClearSelection();
    source->SelectImage(1, false);
    dialog->AddPicturesButton->Click();
    // The expected name is read from the view's selection after the click, so this also shows that
    // the photo is still selected there.
    EXPECT_EQ(dialog->Wizard().Selection, QStringList{source->GetFileNames(false)});
    EXPECT_EQ(dialog->SelectionCountLabel->Caption(), QByteArray("You have chosen 1 photo(s) for your Photobook."));
    EXPECT_TRUE(dialog->RemovePicturesButton->isEnabled());
    EXPECT_TRUE(dialog->RemovePicRemovePicturesButton->isEnabled());
    // A photo is in the composition, but none is selected in it, so the button for removing the
    // selection stays off.
    EXPECT_FALSE(dialog->PicturesRemoveSelectionButton->isEnabled());
    // "Add all photos" takes all and clears the view's selection.
    dialog->AddAllPicturesButton->Click();
    // Adding all keeps the photo that was already chosen just once. The order is left out of the
    // comparison.
    EXPECT_EQ(Sorted(dialog->Wizard().Selection), Sorted(DemoPhotos()));
    EXPECT_EQ(source->GetSelectedCount(), 0);
    EXPECT_EQ(dialog->SelectionCountLabel->Caption(), QByteArray("You have chosen 3 photo(s) for your Photobook."));
    // The composition's remove follows its selection.
    dialog->PicturesImageView->SelectImage(0, false);
    EXPECT_TRUE(dialog->PicturesRemoveSelectionButton->isEnabled());
    EXPECT_EQ(dialog->RemovePicSelectionCountLabel->Caption(), QByteArray("1 photo"));
    dialog->RemovePicRemovePicturesButton->Click();
    EXPECT_EQ(dialog->Wizard().Selection.size(), 2);
    // "Remove pictures" with nothing selected in the source view takes all of its photos out.
    dialog->RemovePicturesButton->Click();
    EXPECT_TRUE(dialog->Wizard().Selection.isEmpty());
    EXPECT_FALSE(dialog->RemovePicturesButton->isEnabled());
    EXPECT_FALSE(dialog->RemovePicRemovePicturesButton->isEnabled());
    dialog.reset();
    FreeMetaDataSource();
}

// The window reads the lab's stored layout: the demo lab hides "Add all photos", which would stand
// beside "Add all" as a second way to add every photo; a control the layout moves moves.
TEST_F(PhotobookWizardDialogTest, TheLabsStoredLayoutHidesAndMovesItsControls)
{
    // The list is a local object that the program reaches through a global pointer. Both the
    // pointer and the applier are taken back at the end, before the list is destroyed.
    TFormLayoutList layouts;
    SetFormLayoutList(&layouts);
    SetFormLayoutApplier(ApplyStoredFormLayout);
    // Reads the design data again now that the list is registered; the windows opened afterwards
    // get the stored layout.
    Manager.ReloadDesign();
    {
        auto dialog = Open();
        dialog->PictureSelectImageView->AddImageFiles(DemoPhotos(), false, false);
        // isVisibleTo() asks whether the control would show if the dialog does, so it takes hidden
        // parents in between into account.
        EXPECT_TRUE(dialog->AddAllButton->isVisibleTo(dialog.get()));
        EXPECT_FALSE(dialog->AddAllPicturesButton->isVisibleTo(dialog.get()));
        EXPECT_TRUE(dialog->AddPicturesButton->isVisibleTo(dialog.get()));
        EXPECT_EQ(dialog->size(), QSize(TPhotobookWizard3::kClientWidth, TPhotobookWizard3::kClientHeight));
    }
    // A lab's own layout that moves the count label.
    const QString forms = TempPath(QStringLiteral("Data/Forms.dat"));
    // Writing through the link would change the demo file itself, so the link is removed and a new
    // file takes its place.
    QFile::remove(forms); // a link to the demo file
    QFile out(forms);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<FormConfig><form name=\"TPhotobookWizard3\"><control name=\"AddPicSelectionCountLabel\" left=\"37\" "
              "top=\"41\"/></form></FormConfig>");
    // The file has to be written out before the reload below reads it.
    out.close();
    Manager.ReloadDesign();
    {
        auto dialog = Open();
        EXPECT_EQ(dialog->AddPicSelectionCountLabel->pos(), QPoint(37, 41));
        // The new layout does not mention this button, so it shows again: the reload replaced the
        // demo lab's rules and did not add to them.
        EXPECT_TRUE(dialog->AddAllPicturesButton->isVisibleTo(dialog.get()));
    }
    SetFormLayoutApplier({});
    SetFormLayoutList(nullptr);
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardDialogTest, TheCompositionDeletesWithItsKeyAndTakesPhotosDraggedIn)
{
    auto dialog = Open();
    TECImageView* source = dialog->PictureSelectImageView;
    source->AddImageFiles(DemoPhotos(), false, false);
    for (int i = 0; i < 2; ++i)
        source->SelectImage(i, true);
    const QStringList first = source->GetFileNames(false);
    dialog->AddSelectionButton->Click();
    // Two of the three photos are in the composition now; the third is kept for the drag below.
    ASSERT_EQ(Sorted(dialog->Wizard().Selection), Sorted(first));

    // A photo drag over the tabs opens the one under the pointer: the composition.
    source->ClearSelection();
    source->SelectImage(2, false);
    TPhotoFileDragObject drag(source);
    // The drag is put together by hand, with the source view's selected file in its data, instead
    // of moving the mouse.
    drag.Data = TPhotoFileDataObject::CreateForView(source);
    for (const QString& name : source->GetFileNames(false))
        drag.Data->AddFile(name, name, QString(), 0, 0);
    QTabBar* bar = dialog->InsideTabs->tabBar();
    auto* tabs = dynamic_cast<IDragTarget*>(bar);
    ASSERT_NE(tabs, nullptr);
    // Starts as true, so the false expected below must have been set by the tab bar.
    bool accept = true;
    tabs->DragOver(&drag, bar->tabRect(1).center(), TDragState::Enter, accept);
    // The tab bar opens the tab but takes no photos itself; the drop has to go to the view behind
    // it.
    EXPECT_FALSE(accept);
    EXPECT_EQ(dialog->InsideTabs->currentWidget(), dialog->PicturesPage);
    // The composition takes the drop: the photo selected in the source view is added, and that
    // selection cleared.
    auto* composition = dynamic_cast<IDragTarget*>(static_cast<QWidget*>(dialog->PicturesImageView));
    ASSERT_NE(composition, nullptr);
    composition->DragOver(&drag, QPoint(10, 10), TDragState::Move, accept);
    // accept was false after the tab bar, so the composition itself must have set it.
    EXPECT_TRUE(accept);
    composition->DragDrop(&drag, QPoint(10, 10));
    EXPECT_EQ(Sorted(dialog->Wizard().Selection), Sorted(DemoPhotos()));
    EXPECT_EQ(source->GetSelectedCount(), 0);
    // Its own photos dragged within it are no drop.
    TPhotoFileDragObject own(dialog->PicturesImageView);
    own.Data = TPhotoFileDataObject::CreateForView(dialog->PicturesImageView);
    own.Data->AddFile(DemoPhotos()[0], DemoPhotos()[0], QString(), 0, 0);
    // The file would be welcome from elsewhere; it is refused because the drag started in the
    // composition itself.
    composition->DragOver(&own, QPoint(10, 10), TDragState::Move, accept);
    EXPECT_FALSE(accept);

    // Delete takes the selected photo out of the book's photos; the others stay.
    dialog->PicturesImageView->ClearSelection();
    dialog->PicturesImageView->SelectImage(0, false);
    // The name is read before the key is pressed, because afterwards the view no longer has the
    // photo.
    const QString deleted = dialog->PicturesImageView->FirstSelectedFileImage();
    dialog->PicturesImageView->setFocus();
    // The key goes to the view, which has to pass the removal on: the wizard's selection, the view
    // and the count label are all checked for it.
    QTest::keyClick(dialog->PicturesImageView, Qt::Key_Delete);
    EXPECT_EQ(dialog->Wizard().Selection.size(), 2);
    EXPECT_FALSE(dialog->Wizard().Selection.contains(deleted));
    EXPECT_EQ(dialog->PicturesImageView->GetImageCount(), 2);
    EXPECT_EQ(dialog->SelectionCountLabel->Caption(), QByteArray("You have chosen 2 photo(s) for your Photobook."));
    dialog.reset();
    FreeMetaDataSource();
}

// An editor whose book offers the photo sizes given, at two to four pictures a page each.
struct TSizedEditor : TFakeEditor {
    std::vector<int> PhotoSizeOptions(int& defaultIndex) const override
    {
        // The proposal is an index into Sizes and not a size itself; -1 means that the book
        // proposes none.
        defaultIndex = Proposed;
        return Sizes;
    }
    bool PicturesPerPage(int size, int& minimum, int& maximum) const override
    {
        // Size 0 gives 2 to 4 pictures a page and size 3 gives 5 to 7, so a description shows
        // which size its panel stands for.
        minimum = 2 + size;
        maximum = 4 + size;
        return true;
    }
    std::vector<int> Sizes;
    int Proposed = -1;
};

TEST_F(PhotobookWizardDialogTest, ThePhotoSizePanelsFollowTheBooksPhotoSizes)
{
    // checked and clicked are panel numbers, built is a size. With the sizes 1 and 0 and proposal
    // 1, the second panel is checked at first; a click on panel 0 then sends size 1 to the build.
    // A book that names no sizes gets the three usual ones, with medium checked.
    const struct {
        std::vector<int> sizes;
        int proposed;
        std::vector<const char*> titles; // of the panels shown, in order
        int checked;                     // the panel checked at first
        int clicked;                     // the panel whose title is clicked then
        int built;                       // the size the build gets
    } cases[] = {
        {{}, -1, {"Large photo size", "Medium photo size", "Small photo size"}, 1, 0, 2},
        {{1, 0}, 1, {"Medium photo size", "Small photo size"}, 1, 0, 1},
        {{3}, 0, {"Standard photo size"}, 0, 0, 3},
        {{2, 0}, -1, {"Large photo size", "Small photo size"}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizes.size() << " sizes");
        // Each case has its own editor, declared before the dialog that uses it.
        TSizedEditor editor;
        editor.Sizes = c.sizes;
        editor.Proposed = c.proposed;
        auto dialog = std::make_unique<TPhotobookWizard3>(App, nullptr, &editor, false);
        dialog->show();
        for (size_t i = 0; i < 3; ++i) {
            // Panels are filled from the front, so those beyond the number of sizes are the hidden
            // ones.
            const bool shown = i < c.titles.size();
            EXPECT_EQ(!dialog->OstrevoPanels[i]->isHidden(), shown) << i;
            if (shown)
                EXPECT_EQ(dialog->OstrevoLabels[i]->Caption(), QByteArray(c.titles[i])) << i;
        }
        EXPECT_TRUE(dialog->OstrevoRadios[c.checked]->isChecked());
        EXPECT_EQ(dialog->OstrevoConfigCombo->count(), int(c.titles.size()));
        // The first panel's description from its size's pictures per page.
        const int first = c.sizes.empty() ? 2 : c.sizes[0];
        // With no sizes given the first panel stands for size 2, described as 4 to 6 photos; for
        // the sizes 1 and 0 it stands for size 1, with 3 to 5.
        EXPECT_EQ(dialog->OstrevoDescriptions[0]->Caption(),
                  QByteArray("This will place ") + QByteArray::number(2 + first) + " to " + QByteArray::number(4 + first)
                      + " photos on a single page.");
        QTest::mouseClick(dialog->OstrevoLabels[c.clicked], Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_TRUE(dialog->OstrevoRadios[c.clicked]->isChecked());
        EXPECT_EQ(dialog->OstrevoConfigCombo->currentIndex(), c.clicked);
        BuildWith(*dialog, DemoPhotos());
        // The panel number is turned back into the size it stands for: for the sizes 2 and 0,
        // panel 1 sends 0.
        EXPECT_EQ(editor.Input.Size, c.built);
        dialog.reset();
    }
    FreeMetaDataSource();
}

TEST_F(PhotobookWizardDialogTest, ThePriceNoteShowsWhereThePricesCarryItsMark)
{
    const struct {
        const char* star;
        const char* note;
        bool shown;
    } cases[] = {{"*", "* All prices include VAT.", true}, {"", "* All prices include VAT.", false}, {"*", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.star << " " << c.note);
        // The mark comes from the settings and the note from the language texts; both are in place
        // before the window opens.
        App.Settings.SetValue("price_info_star", QByteArray(c.star));
        SetTextOverride("PriceFootnote", QString::fromUtf8(c.note));
        auto dialog = Open();
        EXPECT_EQ(!dialog->PriceConditionsLabel->isHidden(), c.shown);
        if (c.shown)
            EXPECT_EQ(dialog->PriceConditionsLabel->Caption(), QByteArray(c.note));
    }
    // Takes the replaced footnote back, since overrides outlast the windows and the test.
    ClearLanguageTexts();
}

TEST_F(PhotobookWizardDialogTest, WithoutStaticLayoutsOnlyTheAutomaticLayoutIsOffered)
{
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        App.Settings.SetValue("disable_static_layouts", QByteArray(disabled ? "true" : "false"));
        // Mode goes back to -1, so each round sees the mode of its own build.
        Editor.Input = {};
        auto dialog = Open();
        for (QWidget* choice : {static_cast<QWidget*>(dialog->LayoutOstrevoRadio),
                                static_cast<QWidget*>(dialog->LayoutOstrevoLabel),
                                static_cast<QWidget*>(dialog->LayoutManualRadio),
                                static_cast<QWidget*>(dialog->LayoutManualLabel)})
            EXPECT_EQ(choice->isHidden(), disabled) << choice->objectName().toStdString();
        // A specific layout chosen before the lab switched them off still builds automatically.
        dialog->LayoutManualRadio->setChecked(true);
        BuildWith(*dialog, DemoPhotos());
        // The manual choice is checked in both rounds; with static layouts switched off the build
        // must use mode 1 all the same.
        EXPECT_EQ(Editor.Input.Mode, disabled ? 1 : 0);
    }
    FreeMetaDataSource();
}

} // namespace woc::test
