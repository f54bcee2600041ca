// The photo book page on the demo design with the real editor controller: tab selection and its
// remembered index, the product's tab overrides, the text dialog's mode per element, the
// page-editor frames it knows, the preview choice and its restore failure, the clipboard, and the
// template tabs: what their views show, their filters, and the drags out of them onto the pages.
#include "ui/products/photobook/frame_photobook.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/patent_restrictions.h"
#include "common/scripted_dialogs.h"
#include "common/demo_book.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/ui/form_utils.h"
#include "editor/wizard/wizard_host.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/zoom_machine.h"
#include "editor/preview/d3d_render_engine.h"
#include "editor/preview/preview_form3d.h"
#include "editor/preview/render3d_presence.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/image_server.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/layout/quillmar.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/pages/print_def.h"
#include "ui/products/photobook/frame_pb_preview.h"
#include "ui/products/photobook/pb_auto_save_dialog.h"
#include "app/cart/cart.h"
#include "app/cart/document_files.h"
#include "app/cart/product_cart_item.h"
#include "editor/photobook/base_products.h"
#include "foundation/files/install_config.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "app/catalogue/xchg.h"
#include "app/core/action_table.h"
#include "app/core/price_texts.h"
#include "app/main/command_line.h"
#include "editor/photobook/editor_actions.h"
#include "controls/base/ec_button.h"
#include "editor/commands/photobook_commands.h"
#include "editor/photobook/editor_state.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "editor/photobook/pb_definitions.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/elements/vector_panel_def.h"
#include "ui/products/photobook/dialog_edit_text.h"
#include "ui/products/photobook/dialog_substitute_font.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/dvd_show_document.h"
#include "ui/products/dvd/dvd_content_editor.h"
#include "ui/products/dvd/dvd_theme_editor.h"
#include "editor/photobook/dvd_show_options.h"
#include "browser/folders/ec_image_view.h"
#include "controls/dragdrop/drag_controller.h"
#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/editor_action_rules.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/editor_menus.h"
#include "editor/photobook/layout_cache.h"
#include "editor/photobook/page_drag_over.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/ui/unicode_menus.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_mask.h"
#include "ui_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>
#include <QTimer>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <limits>
#include <map>

namespace woc::test {
namespace {

// The program with the tab rules' questions answered by the test.
class TFixedTabs : public TPhotoBookPageProgram {
public:
    explicit TFixedTabs(const TPBTabInputs& inputs) : Inputs(inputs) {}
    TPBTabInputs TabInputs() override { return Inputs; }
    TPBTabInputs Inputs;
};

// The program with the text and font dialogs played by the test and what their OK applies kept.
class TScriptedDialogs : public TFixedTabs {
public:
    using TFixedTabs::TFixedTabs;
    int RunTextDialog(TEditTextDialog& dialog) override { return TextDialog(dialog); }
    int RunFontDialog(TSubstituteFontDialog& dialog) override { return FontDialog(dialog); }
    void ApplyText(TGraphicDef* element, const TEditTextDialog& dialog) override
    {
        Applied = element;
        AppliedText = dialog.Text();
    }
    void ApplyVectorFont(TVectorPanelDef* panel, const TWOCFont& font) override
    {
        AppliedPanel = panel;
        AppliedFont = font;
    }
    std::function<int(TEditTextDialog&)> TextDialog;
    std::function<int(TSubstituteFontDialog&)> FontDialog;
    TGraphicDef* Applied = nullptr;
    QString AppliedText;
    TVectorPanelDef* AppliedPanel = nullptr;
    TWOCFont AppliedFont;
};

class FramePhotoBookTest : public UiTest {
protected:
    // The page with the test's program (tabs fixed to the inputs); `Program<T>` finds it again.
    template <class T = TFixedTabs>
    std::unique_ptr<TFramePhotoBook> MakePage(const TPBTabInputs& inputs)
    {
        return std::make_unique<TFramePhotoBook>(App, nullptr, std::make_unique<T>(inputs));
    }
    template <class T>
    static T& Program(const TFramePhotoBook& page)
    {
        return dynamic_cast<T&>(page.Program());
    }

    static TPBTabInputs BookInside()
    {
        TPBTabInputs in;
        in.PhotoBook = true;
        in.CurrentPageIndex = 2;
        in.ValidPageIndex = true;
        in.HasLayouts = true;
        in.BackgroundTemplateCount = 3;
        in.HasEffects = true;
        in.ProductActive = true;
        return in;
    }
};

TEST_F(FramePhotoBookTest, MakesTheControllerAndSelectsTabsWithFallbacks)
{
    {
        auto page = MakePage(BookInside());
        ASSERT_NE(page->Editor(), nullptr);
        EXPECT_EQ(CurrentPhotoBookBase(), page->Editor());
    }
    // The page that made the controller frees it.
    EXPECT_EQ(CurrentPhotoBookBase(), nullptr);
    auto page = MakePage(BookInside());
    EXPECT_EQ(page->CurrentTab(), pbtPhotos);
    page->RefreshTabs();
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbPictures));
    EXPECT_TRUE(page->TabButton(pbbPictures)->Down());
    // The row: Photos, Backgrounds, Effects, Layouts from the left offset on.
    EXPECT_EQ(page->TabButton(pbbPictures)->x(), 5);
    EXPECT_GT(page->TabButton(pbbBackGnd)->x(), page->TabButton(pbbPictures)->x());
    EXPECT_GT(page->TabButton(pbbDeco)->x(), page->TabButton(pbbBackGnd)->x());
    EXPECT_GT(page->TabButton(pbbLayout)->x(), page->TabButton(pbbDeco)->x());
    EXPECT_TRUE(page->TabButton(pbbCoverBkgnd)->isHidden());

    page->TabButtonClick(page->TabButton(pbbLayout));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbLayout));
    EXPECT_FALSE(page->TabButton(pbbPictures)->Down());

    // Effects hidden on a fixed page: the click shows the photos but effects stay remembered.
    auto& tabs = Program<TFixedTabs>(*page);
    tabs.Inputs.CurrentFixedLayout = true;
    page->RefreshTabs();
    page->TabButtonClick(page->TabButton(pbbDeco));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbPictures));
    EXPECT_EQ(page->CurrentTab(), pbtEffects);
    tabs.Inputs = BookInside();
    page->RefreshTabs();
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbDeco));
}

TEST_F(FramePhotoBookTest, APageOnAnotherCreatorsControllerLeavesItWithoutThePagesControls)
{
    TPhotoBookBase shared(std::make_unique<TEditorApplication>(App)); // made first: the current controller, owned here
    {
        auto page = MakePage(BookInside());
        EXPECT_EQ(page->Editor(), &shared);
        EXPECT_EQ(shared.Page(), page.get());
        EXPECT_EQ(shared.PageControls().ScrollBox, page->ScrollBox);
        // The photos tab's picture view is the one the controller inserts from.
        ASSERT_NE(page->MyPicImageView, nullptr);
        EXPECT_EQ(shared.PageControls().MyPicImageView, page->MyPicImageView);
        EXPECT_EQ(page->MyPicImageView->parentWidget(), page->ContentPage(pbbPictures));
        // The links the view set-up makes to the page's designer and page strip.
        shared.SetDesignerLink(MakeEditorDesigner(page->ProductDesigner));
        shared.SetPageThumbsLink(MakeEditorPageThumbs(page->PageThumbView));
    }
    EXPECT_EQ(CurrentPhotoBookBase(), &shared);
    EXPECT_EQ(shared.Page(), nullptr) << "the controller would ask a freed page";
    EXPECT_EQ(shared.DesignerLink(), nullptr) << "the controller would show pages in a freed designer";
    EXPECT_EQ(shared.PageThumbsLink(), nullptr) << "the controller would count a freed page strip";
    EXPECT_EQ(shared.PageControls().MyPicImageView, nullptr);
    EXPECT_EQ(shared.PageControls().ScrollBox, nullptr);
    EXPECT_EQ(shared.PageControls().Frame, nullptr);
    EXPECT_EQ(shared.PictureSource(), nullptr);
}

// The controller with its cover list re-reads counted (the test has no definition files).
class TCoverCountingEditor : public TPhotoBookBase {
public:
    using TPhotoBookBase::TPhotoBookBase;
    void LoadCoverLayouts() override { Calls << QStringLiteral("cover layouts"); }
    void LoadCoverBackgrounds() override { Calls << QStringLiteral("cover colours"); }
    QStringList Calls;
};

// A cover colour dropped from its view gives the cover layouts that suit it, a cover layout the
// colours; a drag that ends nowhere reads nothing again.
TEST_F(FramePhotoBookTest, ADropFromACoverViewReadsTheOtherCoverListAgain)
{
    TCoverCountingEditor editor(std::make_unique<TEditorApplication>(App)); // made first: the page takes it
    auto page = MakePage(BookInside());
    ASSERT_EQ(page->Editor(), &editor);
    QWidget target;
    struct TCase {
        const char* what;
        TECImageView* view;
        QWidget* target;
        QStringList expected;
    };
    const TCase cases[] = {
        {"a cover colour dropped", page->CoverBkImageView, &target, {QStringLiteral("cover layouts")}},
        {"a cover layout dropped", page->CoverLayoutImageView, &target, {QStringLiteral("cover colours")}},
        {"a colour drag cancelled", page->CoverBkImageView, nullptr, {}},
        {"a layout drag cancelled", page->CoverLayoutImageView, nullptr, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        editor.Calls.clear();
        IDragSource* source = c.view;
        source->EndDrag(c.target, QPoint());
        EXPECT_EQ(editor.Calls, c.expected);
    }
}

// The controller on a system where every font is installed.
class TAllFontsEditor : public TPhotoBookBase {
public:
    using TPhotoBookBase::TPhotoBookBase;
    using TPhotoBookBase::FPBFonts;
    bool FontFamilyInstalled(const QString&) const override { return true; }
};

TEST_F(FramePhotoBookTest, TheControllersFontCheckAsksThePagesDialog)
{
    TAllFontsEditor controller(std::make_unique<TEditorApplication>(App)); // made first: the page takes it
    auto page = MakePage<TScriptedDialogs>(BookInside());
    TPhotoBookBase* editor = page->Editor();
    ASSERT_EQ(editor, &controller);
    auto known = std::make_unique<TFontAttr>();
    known->Name = "Known";
    controller.FPBFonts.Add(std::move(known));
    editor->FDocument = std::make_unique<TPhotoBookDef>();
    auto bookPage = std::make_unique<TPageDef>(editor->FDocument.get());
    TPageDef* rawPage = editor->FDocument->Pages.GetItem(editor->FDocument->InsertPage(std::move(bookPage), -1));
    TPrintDef* area = rawPage->PrintDefs.GetItem(rawPage->InsertPrintDef(std::make_unique<TPrintDef>(rawPage), -1));
    auto label = std::make_unique<TLabelDef>(area);
    label->Font->SetName("Missing");
    area->InsertLabelDef(std::move(label), -1);

    QStringList asked;
    Program<TScriptedDialogs>(*page).FontDialog = [&](TSubstituteFontDialog& dialog) {
        asked << dialog.windowTitle();
        return 0; // cancelled
    };
    EXPECT_EQ(editor->CheckDocumentFonts(), 2);
    EXPECT_EQ(asked.size(), 1);
}

// The page shows the two debug actions in debug mode only, from the moment it binds; it applies
// the rules' effects that need its controls: the add action's caption and the next book size.
TEST_F(FramePhotoBookTest, ThePageBindsTheDebugActionsAndAppliesTheRulesEffects)
{
    QTemporaryDir config;
    QFile debug(config.filePath(QStringLiteral("Debug.cfg")));
    ASSERT_TRUE(debug.open(QIODevice::WriteOnly));
    debug.write("DebugMode=1\n");
    debug.close();
    for (const bool debugMode : {false, true}) {
        SCOPED_TRACE(debugMode ? "debug mode" : "normal");
        if (debugMode)
            LoadDebugConfig(debug.fileName());
        else
            ResetDebugConfig();
        auto page = MakePage(BookInside());
        TEditorActions& actions = page->Editor()->Actions();
        EXPECT_EQ(actions.Action(TEditorAction::ActionSaveAsReduced)->isVisible(), debugMode);
        EXPECT_EQ(actions.Action(TEditorAction::ActionINTERNALQSRenderToBitmap)->isVisible(), debugMode);
    }
    ResetDebugConfig();

    auto page = MakePage(BookInside());
    TPhotoBookBase* editor = page->Editor();
    ASSERT_EQ(editor->Page(), page.get());
    QComboBox sizes;
    sizes.addItems({QStringLiteral("24 pages"), QStringLiteral("48 pages"), QStringLiteral("96 pages")});
    const TPageControls pageControls = editor->PageControls();
    TPageControls controls = pageControls;
    controls.PageCountSelectCB = &sizes;
    editor->AttachPageControls(controls);
    TActionUpdateEffects effects;
    effects.SelectSizeIndex = 1;
    effects.RunSelectionCaptions = true;
    editor->Page()->ApplyActionEffects(effects);
    EXPECT_EQ(sizes.currentIndex(), 1);
    EXPECT_EQ(editor->Actions().Action(TEditorAction::ActionAddPictures)->text(),
              App.TranslateSourceCaption("Add photos"));
    effects.SelectSizeIndex = 3;
    editor->Page()->ApplyActionEffects(effects);
    EXPECT_EQ(sizes.currentIndex(), 1) << "no such size";
    editor->AttachPageControls(pageControls);
}

TEST_F(FramePhotoBookTest, DefaultTabSevenShowsNoPageUntilAClick)
{
    App.Settings.SetValue("pb_default_tab", "7");
    auto page = MakePage(BookInside());
    EXPECT_EQ(page->CurrentTab(), pbtNone);
    page->RefreshTabs();
    EXPECT_EQ(page->ShownContentPage(), nullptr);
    for (int i = 0; i < pbbCount; ++i)
        EXPECT_FALSE(page->TabButton(i)->Down());
    page->TabButtonClick(page->TabButton(pbbBackGnd));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbBackGnd));
}

TEST_F(FramePhotoBookTest, OverridesRenameTabsAndTheLastSelectedWins)
{
    auto page = MakePage(BookInside());
    page->RefreshTabs();
    std::vector<TTabControlOverride> overrides{{"images", QStringLiteral("My photos"), false},
                                               {"layouts", QString(), true},
                                               {"backgrounds", QStringLiteral("Papers"), true}};
    page->ApplyTabOverrides(overrides);
    EXPECT_EQ(page->TabButton(pbbPictures)->Caption(), QByteArray("My photos"));
    EXPECT_EQ(page->TabButton(pbbBackGnd)->Caption(), QByteArray("Papers"));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbBackGnd));
    EXPECT_EQ(page->CurrentTab(), pbtBackgrounds);
}

TEST_F(FramePhotoBookTest, TextElementsOpenTheDialogInTheirModeAndOkApplies)
{
    auto page = MakePage<TScriptedDialogs>(BookInside());
    auto& dialogs = Program<TScriptedDialogs>(*page);
    TModelObject* none = nullptr;
    TLabelDef label(none);
    label.Text->SetWideText(QStringLiteral("Hello"));
    label.MaxLength = 3;
    struct Case {
        uint8_t AutoText;
        bool FixedFont;
        int Mode;
    };
    const Case cases[] = {{1, false, etmFontOnly}, {0, true, etmTextOnly}, {0, false, etmTextAndFont}};
    for (const Case& c : cases) {
        label.AutoText = c.AutoText;
        label.FixedFont = c.FixedFont;
        int mode = -1;
        QString text;
        dialogs.TextDialog = [&](TEditTextDialog& dialog) {
            mode = dialog.FontNameListBox->isHidden() ? etmTextOnly : dialog.TextMemo->isHidden() ? etmFontOnly : etmTextAndFont;
            text = dialog.Text();
            return 2;
        };
        EXPECT_FALSE(page->EditText(&label, false));
        EXPECT_EQ(mode, c.Mode);
        EXPECT_EQ(text, QStringLiteral("Hel"));
    }
    label.AutoText = 0;
    label.FixedFont = true;
    dialogs.TextDialog = [](TEditTextDialog& dialog) {
        dialog.TextMemo->setPlainText(QStringLiteral("Bye"));
        return 1;
    };
    // OK hands the dialog's text to the editor's undoable step (a label outside any book has none).
    EXPECT_TRUE(page->EditText(&label, false));
    EXPECT_EQ(dialogs.Applied, &label);
    EXPECT_EQ(dialogs.AppliedText, QStringLiteral("Bye"));

    // A vector panel chooses only its font, among the lab's allowed fonts (the demo's
    // PBFonts.dat); OK gives the panel the dialog's font.
    TVectorPanelDef panel(none);
    panel.FontName = "DejaVu Serif";
    panel.FontSize = 14;
    bool fontOnly = false;
    dialogs.TextDialog = [&](TEditTextDialog& dialog) {
        fontOnly = dialog.TextMemo->isHidden() && !dialog.FontSizeEdit->isHidden();
        EXPECT_EQ(dialog.WorkingFont().GetSize(), 14);
        EXPECT_GT(dialog.FontNameListBox->count(), 0);
        EXPECT_TRUE(dialog.FontNameListBox->findItems(QStringLiteral("Liberation Sans"), Qt::MatchExactly).size() == 1);
        const auto sizes = dialog.FontSizeListBox->findItems(QStringLiteral("24"), Qt::MatchExactly);
        EXPECT_EQ(sizes.size(), 1);
        if (!sizes.isEmpty())
            dialog.FontSizeListBox->setCurrentItem(sizes.front());
        dialog.FontSizeListBoxClick();
        return 1;
    };
    EXPECT_TRUE(page->EditText(&panel, false));
    EXPECT_TRUE(fontOnly);
    EXPECT_EQ(dialogs.AppliedPanel, &panel);
    EXPECT_EQ(dialogs.AppliedFont.GetSize(), 24);
    EXPECT_EQ(dialogs.AppliedFont.GetName(), QByteArray("DejaVu Serif"));
}

// The spine's text offers no font size above the book's largest spine size; another text of the
// book offers them all.
TEST_F(FramePhotoBookTest, TheSpinesTextOffersNoSizeAboveTheBooksSpineSize)
{
    auto page = MakePage<TScriptedDialogs>(BookInside());
    auto& dialogs = Program<TScriptedDialogs>(*page);
    TPhotoBookBase* editor = page->Editor();
    auto book = std::make_unique<TPhotoBookDef>();
    book->CoverLabelFontSize = 20;
    editor->FDocument = std::move(book);
    auto bookPage = std::make_unique<TPageDef>(editor->FDocument.get());
    TPageDef* rawPage = editor->FDocument->Pages.GetItem(editor->FDocument->InsertPage(std::move(bookPage), -1));
    TPrintDef* area = rawPage->PrintDefs.GetItem(rawPage->InsertPrintDef(std::make_unique<TPrintDef>(rawPage), -1));
    for (const char* name : {"SpineLabel", "Title"}) {
        SCOPED_TRACE(name);
        auto owned = std::make_unique<TLabelDef>(area);
        owned->Name = name;
        owned->Font->SetName("DejaVu Serif");
        owned->Font->SetSize(14);
        owned->Text->SetWideText(QStringLiteral("Holiday"));
        TLabelDef* label = area->LabelDefs.GetItem(area->InsertLabelDef(std::move(owned), -1));
        ASSERT_EQ(label->IsSpineLabel(), QByteArray(name) == "SpineLabel");
        int largest = 0;
        dialogs.TextDialog = [&](TEditTextDialog& dialog) {
            for (int i = 0; i < dialog.FontSizeListBox->count(); ++i)
                largest = std::max(largest, dialog.FontSizeListBox->item(i)->text().toInt());
            return 2;
        };
        EXPECT_FALSE(page->EditText(label, false));
        if (label->IsSpineLabel()) {
            EXPECT_LE(largest, 20);
            EXPECT_GE(largest, 14);
        } else {
            EXPECT_GT(largest, 20);
        }
    }
}

TEST_F(FramePhotoBookTest, UnknownPageEditorsRaiseAndKnownOnesAreMade)
{
    // A program that knows one page editor.
    struct TOneEditor : TFixedTabs {
        using TFixedTabs::TFixedTabs;
        QWidget* MakePageEditorFrame(const QByteArray& className, QWidget* parent) override
        {
            return className == "TDVDThemeEditor" ? new QWidget(parent) : nullptr;
        }
    };
    auto page = MakePage<TOneEditor>(BookInside());
    QWidget host;
    QWidget* frame = page->MakePageEditorFrame("TDVDThemeEditor", &host);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &host);
    try {
        page->MakePageEditorFrame("TNoSuchEditor", &host);
        FAIL() << "no maker, no frame";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unknown editor:TNoSuchEditor"));
    }
}

// The demo show in the page: its theme page shows the theme editor's frame and its picture
// page the content editor's, each in place of the designer and attached to its editor; the
// label page shows the designer again.
TEST_F(FramePhotoBookTest, TheShowsEditorPagesShowTheirFramesInPlaceOfTheDesigner)
{
    InstallDVDShowEditors();
    auto page = MakePage(BookInside());
    page->resize(1100, 760);
    page->show();
    TPhotoBookBase* editor = page->Editor();
    auto show = std::make_unique<TDVDShowDocument>();
    const QString file = DemoDataPath(QStringLiteral("Documents/DemoSlideShow.ppd"));
    int64_t version = 11000;
    ASSERT_TRUE(show->LoadFromFile(file, file, version, -1, -1, {}));
    editor->FDocument = std::move(show);
    QWidget* designer = page->ProductDesigner;

    editor->ShowPageEditor(0);
    // The frames have no meta-object of their own: a cast finds them, not the object tree's lookup.
    const auto frameOf = [&]<class T>(T*) -> T* {
        for (QWidget* child : page->ScrollBox->findChildren<QWidget*>())
            if (auto* frame = dynamic_cast<T*>(child))
                return frame;
        return nullptr;
    };
    auto* theme = frameOf(static_cast<TDVDThemeEditorFrame*>(nullptr));
    auto* content = frameOf(static_cast<TDVDContentFrame*>(nullptr));
    ASSERT_NE(theme, nullptr);
    ASSERT_NE(content, nullptr) << "made with the theme page's editor";
    EXPECT_TRUE(theme->isVisible());
    EXPECT_FALSE(content->isVisible());
    EXPECT_FALSE(designer->isVisible());
    EXPECT_EQ(theme->Editor(), editor->FindPageEditor("TDVDThemeEditor"));
    EXPECT_EQ(content->Editor(), editor->FindPageEditor("TDVDContentEditor"));
    EXPECT_EQ(theme->geometry(), page->ScrollBox->rect());
    EXPECT_EQ(theme->findChild<TECEdit*>(QStringLiteral("DVDTitleEdit"))->WideText(), "Summer by the sea");

    editor->ShowPageEditor(1);
    EXPECT_FALSE(theme->isVisible());
    EXPECT_TRUE(content->isVisible());
    auto* contentEditor = dynamic_cast<TDVDContentEditor*>(content->Editor());
    ASSERT_NE(contentEditor, nullptr);
    EXPECT_EQ(contentEditor->ViewFiles().size(), 10);

    editor->ShowPageEditor(2);
    EXPECT_FALSE(content->isVisible());
    EXPECT_TRUE(designer->isVisible());

    // The frames follow the scroll box's size.
    page->resize(1200, 800);
    editor->ShowPageEditor(0);
    EXPECT_EQ(theme->geometry(), page->ScrollBox->rect());
}

// The show's picture page fills the page's DVD footer: its count and running time follow the
// pictures as they are deleted, its order buttons move the selected picture on the page itself,
// and the footer's picture controls show only with the picture page.
TEST_F(FramePhotoBookTest, ThePicturePageKeepsTheDVDFooterCurrent)
{
    InstallDVDShowEditors();
    auto page = MakePage(BookInside());
    page->resize(1100, 760);
    page->show();
    TPhotoBookBase* editor = page->Editor();
    auto loaded = std::make_unique<TDVDShowDocument>();
    const QString file = DemoDataPath(QStringLiteral("Documents/DemoSlideShow.ppd"));
    int64_t version = 11000;
    ASSERT_TRUE(loaded->LoadFromFile(file, file, version, -1, -1, {}));
    TDVDShowDocument* show = loaded.get();
    editor->FDocument = std::move(loaded);
    // The footer is the controller's to choose; here it shows as for a show.
    page->FooterPBPage->hide();
    page->FooterDVDPage->show();
    const auto footerText = [&](TECLabel* label) { return Utf8ToWide(label->Caption()); };

    editor->ShowPageEditor(0);
    EXPECT_FALSE(page->DVDControlsPanel->isVisible());
    EXPECT_FALSE(page->DVDZoomSlider->isVisible());

    editor->ShowPageEditor(1);
    auto* content = dynamic_cast<TDVDContentEditor*>(editor->FindPageEditor("TDVDContentEditor"));
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->View, nullptr);
    EXPECT_TRUE(page->DVDControlsPanel->isVisible());
    EXPECT_TRUE(page->DVDZoomSlider->isVisible());
    const int pictures = content->View->GetImageCount();
    ASSERT_GE(pictures, 3);
    EXPECT_EQ(footerText(page->DVDPictureCountLabel), QString::number(pictures) + QStringLiteral(" pictures"));
    const QString fullTime = RunningTimeCaption(show->GetRunningTimeText());
    EXPECT_FALSE(fullTime.isEmpty());
    EXPECT_EQ(footerText(page->DVDOverallTimeLabel), fullTime);

    // Down with the first picture, then up with the third: the page's frames follow the view.
    const TPrintDef* area = show->Pages.GetItem(1)->PrintDefs.GetItem(0);
    const auto pageFiles = [&] {
        QStringList files;
        for (int i = 0; i < area->PictureDefs.Count(); ++i)
            files << area->PictureDefs.GetItem(i)->Photo->OriginalFileName;
        return files;
    };
    const QStringList before = content->ViewFiles();
    content->View->SelectImage(0, false);
    page->DVDImageDownButton->Click();
    content->View->ClearSelection();
    content->View->SelectImage(2, false);
    page->DVDImageUpButton->Click();
    QStringList expected = before;
    expected.swapItemsAt(0, 1);
    expected.swapItemsAt(1, 2);
    EXPECT_EQ(content->ViewFiles(), expected);
    EXPECT_EQ(pageFiles(), expected);

    // Deleting by key: one picture less in the footer at once, and a shorter show.
    content->View->ClearSelection();
    content->View->SelectImage(0, false);
    content->View->DeleteSelected();
    EXPECT_EQ(footerText(page->DVDPictureCountLabel), QString::number(pictures - 1) + QStringLiteral(" pictures"));
    EXPECT_EQ(footerText(page->DVDOverallTimeLabel), RunningTimeCaption(show->GetRunningTimeText()));
    EXPECT_NE(RunningTimeCaption(show->GetRunningTimeText()), fullTime);

    // A designed page hides the picture controls again.
    editor->ShowPageEditor(2);
    EXPECT_FALSE(page->DVDControlsPanel->isVisible());
    EXPECT_FALSE(page->DVDZoomSlider->isVisible());
}

TEST_F(FramePhotoBookTest, PreviewChoiceAndTheRestoreFailure)
{
    // A program whose previews are counted and fail as the test says.
    struct TCountedPreviews : TFixedTabs {
        using TFixedTabs::TFixedTabs;
        bool IsDVDShow() override { return DVDShow; }
        bool Use3DPreview() override { return false; }
        void ShowDVDPreview() override { ++DVDPreviews; }
        void ShowPagePreview() override
        {
            ++PagePreviews;
            if (PreviewFails)
                throw std::runtime_error("no preview");
        }
        void RestoreSavedPhotoBook() override
        {
            ++Restores;
            if (RestoreFails)
                throw std::runtime_error("no copy");
        }
        void ExitApplication() override { ++Exits; }
        bool DVDShow = true, PreviewFails = false, RestoreFails = false;
        int DVDPreviews = 0, PagePreviews = 0, Restores = 0, Exits = 0;
    };
    auto page = MakePage<TCountedPreviews>(BookInside());
    auto& program = Program<TCountedPreviews>(*page);
    page->ShowPreview();
    EXPECT_EQ(program.DVDPreviews, 1);
    EXPECT_EQ(program.PagePreviews, 0);

    // A failed preview restores the book; a failed restore tells the user and ends the program.
    program.DVDShow = false;
    program.PreviewFails = true;
    EXPECT_THROW(page->ShowPreview(), std::runtime_error);
    EXPECT_EQ(program.Restores, 1);
    EXPECT_EQ(program.Exits, 0);
    EXPECT_TRUE(Asked.empty());
    program.RestoreFails = true;
    EXPECT_THROW(page->ShowPreview(), std::runtime_error);
    EXPECT_EQ(program.Exits, 1);
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked[0].Text, QStringLiteral("The photobook is defect and could not be restored properly. The application "
                                            "will be closed."));
    EXPECT_EQ(program.DVDPreviews, 1);
}

// The clipboard view takes photo drags only (not its own pictures, no folders, no templates);
// what is dropped joins the application's picture clipboard once, and the view shows it; the
// Delete key takes the selected ones out again.
TEST_F(FramePhotoBookTest, PhotosDroppedOnTheClipboardViewJoinTheApplicationsClipboardOnceAndDeleteTakesThemOut)
{
    auto page = MakePage(BookInside());
    auto* target = dynamic_cast<IDragTarget*>(page->ImportImageView);
    ASSERT_NE(target, nullptr);
    const QString a = DemoDataPath(QStringLiteral("Samples/Demo-files/File_001.jpg"));
    const QString b = DemoDataPath(QStringLiteral("Samples/Demo-files/File_002.jpg"));
    const auto photos = [](QWidget* from, const QStringList& files, bool folder) {
        auto drag = std::make_unique<TPhotoFileDragObject>(from);
        for (const QString& file : files)
            drag->Data->AddFile(file, file, QString(), 0, 1);
        drag->Data->SetIsFolder(folder);
        return drag;
    };
    QWidget elsewhere;
    struct TCase {
        const char* what;
        std::unique_ptr<TDragObject> drag;
        bool accepted;
    };
    TCase cases[] = {
        {"photos from a page's frame", photos(page->ProductDesigner, {a}, false), true},
        {"photos from elsewhere", photos(&elsewhere, {a, b}, false), true},
        {"the view's own pictures", photos(page->ImportImageView, {a}, false), false},
        {"a folder", photos(&elsewhere, {DemoDataPath(QStringLiteral("Samples"))}, true), false},
        {"nothing", photos(&elsewhere, {}, false), false},
        {"a background", std::make_unique<TBackGndFileDragObject>(&elsewhere), false},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool accept = !c.accepted;
        target->DragOver(c.drag.get(), QPoint(5, 5), TDragState::Enter, accept);
        EXPECT_EQ(accept, c.accepted);
    }
    ASSERT_EQ(GetExternalPictureList(), nullptr);
    target->DragDrop(cases[0].drag.get(), QPoint(5, 5));
    ASSERT_NE(GetExternalPictureList(), nullptr);
    EXPECT_EQ(*GetExternalPictureList(), QStringList{a});
    EXPECT_EQ(page->ImportImageView->GetFileNames(true), QStringList{a});
    // The same photo again adds only the one not held yet, at the end.
    target->DragDrop(cases[1].drag.get(), QPoint(5, 5));
    EXPECT_EQ(*GetExternalPictureList(), (QStringList{a, b}));
    EXPECT_EQ(page->ImportImageView->GetFileNames(true), (QStringList{a, b}));

    // The Delete key in the view takes the selected picture out of the clipboard.
    page->ImportImageView->SelectImage(0, false);
    ASSERT_EQ(page->ImportImageView->GetFileNames(false), QStringList{a});
    QTest::keyClick(page->ImportImageView, Qt::Key_Delete);
    EXPECT_EQ(*GetExternalPictureList(), QStringList{b});
    EXPECT_EQ(page->ImportImageView->GetFileNames(true), QStringList{b});
    FreeExternalPictureList();
}


// The page as the main window shows it for the demo photo book: the catalogue knows the book's
// product, the page entry binds the book and the designer holds its first page.
class DemoBookPageTest : public UiTest {
protected:
    DemoBookPageTest()
    {
        App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(DemoDataPath(QStringLiteral("Products.dat"))).release(),
                                                   [](TProductItemList* l) { delete l; });
        ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
        QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY));
    }
    ~DemoBookPageTest() override
    {
        QuillmarSetLibraryFile(QString());
        ActiveProductInfo().Clear();
        FreeServers();
        App.Products.reset();
    }

    // The page, shown, with the layout library the program loads.
    static void Enter(TFramePhotoBook& page)
    {
        page.resize(1100, 760);
        page.show();
        SendWOCMessage(&page, kPageRefreshMessage, 0);
    }

    // The demo show entered on the page and its picture page shown; its editor, or none when
    // the show did not open there.
    static TPhotoBookBase* EnterShowsPicturePage(TFramePhotoBook& page)
    {
        InstallDVDShowEditors();
        ActiveProductInfo().InitWithDocumentFile(DemoDataPath(QStringLiteral("Documents/DemoSlideShow.ppd")), false);
        Enter(page);
        TPhotoBookBase* editor = page.Editor();
        if (dynamic_cast<TDVDShowDocument*>(editor->FDocument.get()) == nullptr)
            return nullptr;
        editor->ShowPageEditor(1);
        return editor->FindPageEditor("TDVDContentEditor") != nullptr ? editor : nullptr;
    }

    // The fit of the page in the designer's visible area, as a whole percentage.
    static int ExpectedFit(TFramePhotoBook& page)
    {
        const QWidget* viewport = static_cast<QScrollArea*>(page.ScrollBox)->viewport();
        const QSize extra = page.ZoomMachine()->ExtraSize();
        return int(std::min(std::nearbyint((viewport->width() - extra.width()) / page.Editor()->GetPageWidthPixels() * 100),
                            std::nearbyint((viewport->height() - extra.height()) / page.Editor()->GetPageHeightPixels() * 100)));
    }
};

TEST_F(DemoBookPageTest, EnteringThePageShowsTheBooksFirstPageAndStepsThroughItsPages)
{
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    ASSERT_TRUE(editor->FDocument);
    ASSERT_NE(ActiveProductInfo().Product, nullptr);
    EXPECT_EQ(ActiveProductInfo().Product->GetFullId(), QByteArray("PhotoBooks.A4Landscape"));
    EXPECT_TRUE(editor->IsPhotoBook());
    // The book opens as the file holds it; the strip has a thumb for each of its pages, a spread
    // being one.
    const int pages = editor->FDocument->Pages.Count();
    ASSERT_EQ(pages, kDemoBookPages);
    EXPECT_EQ(editor->GetCurrentPageIndex(), 0);
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), editor->FDocument->Pages.GetItem(0));
    EXPECT_FALSE(page.ProductDesigner->isHidden());
    EXPECT_EQ(page.PageThumbView->count(), pages);
    EXPECT_FALSE(page.PageThumbViewPanel->isHidden());
    // One row of thumbs, wider than the strip: it scrolls sideways.
    QCoreApplication::processEvents();
    for (int i = 1; i < pages; ++i)
        EXPECT_EQ(page.PageThumbView->visualItemRect(page.PageThumbView->item(i)).top(),
                  page.PageThumbView->visualItemRect(page.PageThumbView->item(0)).top())
            << i;
    // The title names the product and the book's file (not its folder), cut to the title's width.
    const QString caption = Utf8ToWide(page.ECLabel1->Caption());
    EXPECT_TRUE(caption.startsWith(ActiveProductInfo().Product->DisplayName + QStringLiteral(" - ")))
        << caption.toStdString();
    EXPECT_FALSE(caption.contains(u'/') || caption.contains(u'\\')) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(QStringLiteral(".pbf"))) << caption.toStdString();
    EXPECT_LE(QFontMetrics(page.ECLabel1->TextFont()).horizontalAdvance(caption), page.ECLabel1->width());
    EXPECT_EQ(Utf8ToWide(page.PageNameLabel->Caption()), editor->PageThumbCaption(0));
    EXPECT_FALSE(page.PageNameLabel->Caption().isEmpty());
    // The footer's steps follow the editor's page actions, brought up to date when idle.
    editor->UpdateActions();
    EXPECT_FALSE(page.PreviousPageButton->isEnabled());
    EXPECT_TRUE(page.NextPageButton->isEnabled());
    // The photos tab opens on the folder of the book's pictures, under the book's own caption.
    EXPECT_EQ(QFileInfo(page.MyPicImageView->Folder()), QFileInfo(DemoDataPath(QStringLiteral("Samples/Demo-files"))));
    EXPECT_EQ(page.ShownContentPage(), page.ContentPage(pbbPictures));
    EXPECT_EQ(page.TabButton(pbbPictures)->Caption(), QByteArray("Your photos"));
    // Showing the page activated the controller: the book auto-saves, and the picture view takes
    // several pictures only where the shown page's layout may change.
    ASSERT_NE(editor->AutoSaveTimer(), nullptr);
    EXPECT_TRUE(editor->AutoSaveTimer()->isActive());
    EXPECT_EQ(page.MyPicImageView->MultiSelect, editor->FDocument->Pages.GetItem(0)->CanEditLayout(false));

    // The cover's title is drawn in the designer, in its area.
    TPrintDef* cover = editor->FDocument->Pages.GetItem(0)->PrintDefs.GetItem(0);
    ASSERT_GT(cover->LabelDefs.Count(), 0);
    auto* title = dynamic_cast<TGraphicArea*>(page.ProductDesigner->FindArea(cover->LabelDefs.GetItem(0)));
    ASSERT_NE(title, nullptr);
    const QImage drawn = title->GetOwnerPrintArea()->grab().toImage();
    int dark = 0;
    const QRect bounds = title->GetBounds() & drawn.rect();
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            dark += qGray(drawn.pixel(x, y)) < 96 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the title's letters";
    Snapshot(page, QStringLiteral("photobook_page_demo_book"));

    // The designer fills the visible area at the fit, which the zoom box shows first.
    EXPECT_EQ(page.ZoomMachine()->FitZoom(), ExpectedFit(page));
    EXPECT_EQ(page.ZoomMachine()->CurrentZoom(), page.ZoomMachine()->FitZoom());
    EXPECT_EQ(page.ZoomCB->currentText(), QString::number(page.ZoomMachine()->FitZoom()) + u'%');

    // The cover keeps a band under the page for its "Back side" and "Front side" captions; an
    // inner page of this book (its cover not editable) keeps none.
    EXPECT_EQ(page.ProductDesigner->FooterHeight, 20);

    page.NextPageButtonClick();
    EXPECT_EQ(editor->GetCurrentPageIndex(), 1);
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), editor->FDocument->Pages.GetItem(1));
    EXPECT_EQ(page.ProductDesigner->FooterHeight, 0);
    EXPECT_EQ(page.PageThumbView->currentRow(), 1);
    // The strip marks the shown page alone: the step takes the mark off the one before.
    ASSERT_EQ(page.PageThumbView->selectedItems().size(), 1);
    EXPECT_EQ(page.PageThumbView->selectedItems().first(), page.PageThumbView->item(1));
    editor->UpdateActions();
    EXPECT_TRUE(page.PreviousPageButton->isEnabled());
    // Entering the page again keeps the bound book and its shown page.
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_EQ(editor->GetCurrentPageIndex(), 1);
    page.PreviousPageButtonClick();
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), editor->FDocument->Pages.GetItem(0));

    // Opening the book again binds a fresh copy of it; the old one's pages leave the views first.
    // Told apart by instance, not address: the fresh copy may take the freed one's memory.
    const uint64_t first = editor->FDocument->Pages.GetItem(0)->InstanceId();
    ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_TRUE(editor->FDocument);
    EXPECT_NE(editor->FDocument->Pages.GetItem(0)->InstanceId(), first);
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), editor->FDocument->Pages.GetItem(0));
    EXPECT_EQ(page.PageThumbView->count(), pages);
    QCoreApplication::processEvents();

    // A listed zoom above the fit widens the scrolled content to the designer; the fit stays the
    // visible area's.
    const int fit = page.ZoomMachine()->FitZoom();
    // The list: the fit, the presets between the fit and the largest zoom, "Whole page size".
    ASSERT_GT(page.ZoomCB->count(), 2);
    const QString preset = page.ZoomCB->itemText(1);
    page.ZoomCB->setCurrentIndex(1);
    page.ZoomMachine()->ApplyComboText();
    EXPECT_EQ(page.ZoomMachine()->CurrentZoom(), preset.chopped(1).toInt()) << preset.toStdString();
    EXPECT_GT(page.ZoomMachine()->CurrentZoom(), fit);
    const QWidget* content = static_cast<QScrollArea*>(page.ScrollBox)->widget();
    EXPECT_GE(content->width(), page.ProductDesigner->geometry().right() + 1);
    EXPECT_GE(content->height(), page.ProductDesigner->geometry().bottom() + 1);
    EXPECT_GT(page.ProductDesigner->width(), static_cast<QScrollArea*>(page.ScrollBox)->viewport()->width());
    EXPECT_EQ(page.ZoomMachine()->FitZoom(), fit);
    page.ZoomCB->setCurrentIndex(0);
    page.ZoomMachine()->ApplyComboText();
    EXPECT_EQ(page.ProductDesigner->size(), static_cast<QScrollArea*>(page.ScrollBox)->viewport()->size());

    // A larger page refits the designer to the new visible area.
    const int before = page.ZoomMachine()->FitZoom();
    page.resize(1500, 1000);
    QCoreApplication::processEvents();
    EXPECT_GT(page.ZoomMachine()->FitZoom(), before);
    EXPECT_EQ(page.ZoomMachine()->FitZoom(), ExpectedFit(page));
    EXPECT_EQ(page.ProductDesigner->size(), static_cast<QScrollArea*>(page.ScrollBox)->viewport()->size());
}

// The first page of the demo book, from the shown one on, whose print area holds several frames;
// the designer shows it. None when no later page has one.
TPrintArea* ShowPageWithSeveralFrames(TFramePhotoBook& page)
{
    for (;;) {
        for (const std::unique_ptr<TPrintArea>& area : page.ProductDesigner->GetPageArea()->PrintAreas())
            if (area->PictureAreas().size() > 1 && area->GetPrintDef()->PictureDefs.GetItem(0)->IsOnCollagePage())
                return area.get();
        if (!page.NextPageButton->isEnabled())
            return nullptr;
        page.NextPageButtonClick();
    }
}

// The layer entries of a photo's menu, on a page whose area holds several frames: the frames
// change their drawing order as one undo step, and their areas stay (the menu that runs the
// entry belongs to one of them).
TEST_F(DemoBookPageTest, ALayerEntryOfAPhotosMenuReordersTheFramesAndKeepsTheirAreas)
{
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    TProductDesigner* designer = page.ProductDesigner;
    struct TCase {
        const char* entry;
        int at; // where the first frame goes: from the end (-1) or the start (0)
    };
    for (const TCase& c : {TCase{"In the foreground", -1}, TCase{"One layer forward", 1}, TCase{"In the background", 0}}) {
        SCOPED_TRACE(c.entry);
        TPrintArea* area = ShowPageWithSeveralFrames(page);
        ASSERT_NE(area, nullptr) << "the demo book has a page with several frames in one area";
        TPrintDef* print = area->GetPrintDef();
        const int count = print->PictureDefs.Count();
        const int from = c.at == 0 ? count - 1 : 0;
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << print->PictureDefs.GetItem(i)->Photo->File;
        TGraphicArea* frameArea = area->PictureAreas()[size_t(from)].get();
        TGraphicDef* frame = frameArea->GetDef();
        designer->SelectArea(frameArea, false, -1);
        designer->ShowAreaPopupMenu(frameArea, designer->mapToGlobal(QPoint(10, 10)));
        QMenu* menu = frameArea->PopupMenu;
        ASSERT_NE(menu, nullptr);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromLatin1(c.entry))
                entry = action;
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        QCoreApplication::processEvents();

        const int now = c.at < 0 ? count - 1 : c.at;
        EXPECT_EQ(print->PictureDefs.GetItem(now), frame);
        ASSERT_EQ(area->PictureAreas().size(), size_t(count));
        EXPECT_EQ(area->PictureAreas()[size_t(now)].get(), frameArea) << "the frame keeps its area";
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(area->PictureAreas()[size_t(i)]->GetDef(), print->PictureDefs.GetItem(i)) << i;
        EXPECT_EQ(designer->GetSelectedArea(), frameArea);

        editor->ActionUndoExecute();
        TPrintArea* again = ShowPageWithSeveralFrames(page);
        ASSERT_NE(again, nullptr);
        QStringList restored;
        for (int i = 0; i < again->GetPrintDef()->PictureDefs.Count(); ++i)
            restored << again->GetPrintDef()->PictureDefs.GetItem(i)->Photo->File;
        EXPECT_EQ(restored, files) << "the undo gives the old order back";
    }
}

// A controller made by another creator (the wizard's, owned by the main window) outlives the
// page that showed its book: afterwards a document change finds no designer, not the freed one.
TEST_F(DemoBookPageTest, AControllerThatOutlivesItsPageLeavesThePagesDesignerAlone)
{
    TPhotoBookBase shared(std::make_unique<TEditorApplication>(App));
    {
        TFramePhotoBook page(App);
        Enter(page);
        ASSERT_EQ(page.Editor(), &shared);
        ASSERT_NE(shared.DesignerLink(), nullptr);
        ASSERT_NE(shared.PageThumbsLink(), nullptr);
    }
    EXPECT_EQ(shared.DesignerLink(), nullptr);
    EXPECT_EQ(shared.PageThumbsLink(), nullptr);
    EXPECT_FALSE(shared.BeginDocumentChange()) << "no designer to detach";
}

// A page is dragged along the strip with the mouse: the drag carries the pressed page, the strip
// marks where it may go, and the drop moves it there as one undo step, shown at its new place.
// The cover and the first page start no drag.
TEST_F(DemoBookPageTest, APageDraggedAlongTheStripMovesThereAsOneUndoStep)
{
    TFramePhotoBook page(App);
    Enter(page);
    // On the screen, where the drag finds its targets.
    page.setGeometry(QRect(QPoint(0, 0), page.screen()->availableSize()));
    TPhotoBookBase* editor = page.Editor();
    ASSERT_TRUE(editor->FDocument);
    TAreaThumbView* strip = page.PageThumbView;
    QCoreApplication::processEvents();
    QWidget* viewport = strip->viewport();
    const auto centre = [&](int i) { return strip->visualItemRect(strip->item(i)).center(); };
    ASSERT_TRUE(viewport->rect().contains(centre(1)));
    const auto release = [&](QPoint at) {
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        if (TDragController::Instance().IsActive())
            TDragController::Instance().CancelDrag();
    };

    for (const int fixed : {0, 1}) {
        SCOPED_TRACE(fixed);
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre(fixed));
        QTest::mouseMove(viewport, centre(fixed) + QPoint(30, 0));
        EXPECT_FALSE(TDragController::Instance().IsActive());
        release(centre(fixed) + QPoint(30, 0));
    }

    // The strip beside the tool column may show fewer pages than the book has: the customer
    // scrolls to the page first.
    strip->scrollToItem(strip->item(3), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    ASSERT_TRUE(viewport->rect().contains(centre(2)));
    ASSERT_TRUE(viewport->rect().contains(centre(3)));
    TPageDef* moved = editor->FDocument->Pages.GetItem(3);
    const int steps = editor->FUndoBuffer->GetCount();
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(3));
    QTest::mouseMove(viewport, centre(3) - QPoint(30, 0));
    ASSERT_TRUE(TDragController::Instance().IsActive());
    auto* drag = dynamic_cast<TPageDragObject*>(TDragController::Instance().GetDragObject());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->Page, moved);
    EXPECT_EQ(drag->PageIndex, 3);
    QTest::mouseMove(viewport, centre(2) + QPoint(4, 0));
    QTest::mouseMove(viewport, centre(2));
    EXPECT_EQ(strip->GetMarkerIndex(), 2);
    release(centre(2));
    EXPECT_EQ(strip->GetMarkerIndex(), -1);
    EXPECT_EQ(editor->FDocument->Pages.GetItem(2), moved);
    EXPECT_EQ(editor->FUndoBuffer->GetCount(), steps + 1);
    EXPECT_EQ(strip->currentRow(), 2);
}

// The first page from the current one on whose print area two frames show photos, shown; its
// print area, or none.
TPrintArea* ShowPageWithTwoPhotosInOneArea(TFramePhotoBook& page)
{
    for (;;) {
        for (const std::unique_ptr<TPrintArea>& area : page.ProductDesigner->GetPageArea()->PrintAreas()) {
            int filled = 0;
            for (const std::unique_ptr<TGraphicArea>& frame : area->PictureAreas())
                filled += frame->GetDef()->Photo && !frame->GetDef()->Photo->File.isEmpty() ? 1 : 0;
            if (filled >= 2)
                return area.get();
        }
        if (!page.NextPageButton->isEnabled())
            return nullptr;
        page.NextPageButtonClick();
    }
}

// The frames of a print area that show photos.
std::vector<TGraphicArea*> FilledFrames(TPrintArea& area)
{
    std::vector<TGraphicArea*> frames;
    for (const std::unique_ptr<TGraphicArea>& frame : area.PictureAreas())
        if (frame->GetDef()->Photo && !frame->GetDef()->Photo->File.isEmpty())
            frames.push_back(frame.get());
    return frames;
}

// A Shift-press on the frame's photo, the pointer out of the frame (which starts the photo's
// drag), onto `to` of `target` and released there, as the customer's hand does it.
void ShiftDragPhoto(TPrintArea& print, TGraphicArea& frame, QWidget& target, QPoint to)
{
    const QPoint from = frame.GetBounds().center();
    QTest::mousePress(&print, Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(&print, QPoint(from.x(), frame.GetBounds().bottom() + 4));
    QTest::mouseMove(&target, to);
    QTest::mouseRelease(&target, Qt::LeftButton, Qt::ShiftModifier, to);
    if (TDragController::Instance().IsActive())
        TDragController::Instance().CancelDrag();
}

// The page as the program shows it, on the screen where a drag finds its targets: a photo
// Shift-dragged out of its frame onto another frame trades places with that frame's photo as one
// undo step, which Ctrl+Z takes back.
TEST_F(DemoBookPageTest, AShiftDraggedPhotoTradesPlacesWithTheFrameItIsDroppedOn)
{
    TFramePhotoBook page(App);
    Enter(page);
    page.setGeometry(QRect(QPoint(0, 0), page.screen()->availableSize()));
    QCoreApplication::processEvents();
    TPhotoBookBase* editor = page.Editor();
    TPrintArea* print = ShowPageWithTwoPhotosInOneArea(page);
    ASSERT_NE(print, nullptr) << "the demo book has a page with two photos in one area";
    QCoreApplication::processEvents();
    std::vector<TGraphicArea*> frames = FilledFrames(*print);
    TGraphicDef* first = frames[0]->GetDef();
    TGraphicDef* second = frames[1]->GetDef();
    const QString a = first->Photo->File;
    const QString b = second->Photo->File;
    ASSERT_NE(a, b);
    const int steps = editor->FUndoBuffer->GetCount();

    ShiftDragPhoto(*print, *frames[0], *print, frames[1]->GetBounds().center());

    print = ShowPageWithTwoPhotosInOneArea(page);
    ASSERT_NE(print, nullptr);
    frames = FilledFrames(*print);
    EXPECT_EQ(frames[0]->GetDef()->Photo->File, b);
    EXPECT_EQ(frames[1]->GetDef()->Photo->File, a);
    ASSERT_EQ(editor->FUndoBuffer->GetCount(), steps + 1) << "one step, no pan before it";
    EXPECT_EQ(editor->FUndoBuffer->GetUndoCaption(), QStringLiteral("Exchange pictures"));

    editor->ActionUndoExecute();
    print = ShowPageWithTwoPhotosInOneArea(page);
    ASSERT_NE(print, nullptr);
    frames = FilledFrames(*print);
    EXPECT_EQ(frames[0]->GetDef()->Photo->File, a);
    EXPECT_EQ(frames[1]->GetDef()->Photo->File, b);
    EXPECT_FALSE(TDragController::Instance().IsActive());
}

// A photo Shift-dragged out of its frame onto another page's thumbnail in the strip moves there
// as one undo step: the other page shows it, its frame leaves the page it was on; Ctrl+Z puts
// both back.
TEST_F(DemoBookPageTest, AShiftDraggedPhotoDroppedOnAnotherPagesThumbnailMovesThere)
{
    TFramePhotoBook page(App);
    Enter(page);
    page.setGeometry(QRect(QPoint(0, 0), page.screen()->availableSize()));
    QCoreApplication::processEvents();
    TPhotoBookBase* editor = page.Editor();
    TPrintArea* print = ShowPageWithTwoPhotosInOneArea(page);
    ASSERT_NE(print, nullptr) << "the demo book has a page with two photos in one area";
    const int from = editor->GetCurrentPageIndex();
    ASSERT_GE(from, 2);
    const int to = from - 1;
    TAreaThumbView* strip = page.PageThumbView;
    strip->scrollToItem(strip->item(to), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    const QPoint thumb = strip->visualItemRect(strip->item(to)).center();
    ASSERT_TRUE(strip->viewport()->rect().contains(thumb));
    const auto photos = [&](int pageIndex) {
        QStringList files;
        const TPageDef* shown = editor->FDocument->Pages.GetItem(pageIndex);
        for (int i = 0; i < shown->PrintDefs.Count(); ++i)
            for (int j = 0; j < shown->PrintDefs.GetItem(i)->PictureDefs.Count(); ++j)
                if (const QString file = shown->PrintDefs.GetItem(i)->PictureDefs.GetItem(j)->Photo->File; !file.isEmpty())
                    files << QFileInfo(file).fileName();
        return files;
    };
    const QStringList source = photos(from);
    const QStringList target = photos(to);
    TGraphicArea* frame = FilledFrames(*print)[0];
    const QString moved = QFileInfo(frame->GetDef()->Photo->File).fileName();
    const int steps = editor->FUndoBuffer->GetCount();

    ShiftDragPhoto(*print, *frame, *strip->viewport(), thumb);

    QStringList left = source;
    left.removeOne(moved);
    EXPECT_EQ(photos(from), left);
    EXPECT_TRUE(photos(to).contains(moved)) << photos(to).join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(editor->FUndoBuffer->GetCount(), steps + 1);
    EXPECT_EQ(editor->FUndoBuffer->GetUndoCaption(), QStringLiteral("Move picture"));

    editor->ActionUndoExecute();
    EXPECT_EQ(photos(from), source);
    EXPECT_EQ(photos(to), target);
}

// A photo zoomed by the wheel in its selected frame, Ctrl+Z and Ctrl+Y: the redo shows the zoom
// with the frame selected again, as it was when the customer undid it.
TEST_F(DemoBookPageTest, TheRedoOfAWheelZoomSelectsItsFrameAgain)
{
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    TProductDesigner* designer = page.ProductDesigner;
    TPrintArea* print = ShowPageWithTwoPhotosInOneArea(page);
    ASSERT_NE(print, nullptr);
    TGraphicArea* frame = FilledFrames(*print)[0];
    const int frameIndex = frame->GetDef()->GetListIndex();
    const int printIndex = print->GetPrintDef()->GetListIndex();
    const QString file = frame->GetDef()->Photo->File;
    designer->SelectArea(frame, false, -1);
    const double size = frame->GetDef()->Photo->HSize;
    const int steps = editor->FUndoBuffer->GetCount();
    const QPoint at = print->mapTo(designer, frame->GetBounds().center());
    QWheelEvent wheel(at, designer->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(designer, &wheel);
    ASSERT_EQ(editor->FUndoBuffer->GetCount(), steps + 1);
    ASSERT_GT(frame->GetDef()->Photo->HSize, size);
    const double zoomed = frame->GetDef()->Photo->HSize;

    editor->ActionUndoExecute();
    editor->ActionRedoExecute();
    QCoreApplication::processEvents();

    const auto* selected = dynamic_cast<TGraphicArea*>(designer->GetSelectedArea());
    ASSERT_NE(selected, nullptr) << "no frame selected after the redo";
    EXPECT_EQ(selected->GetDef()->GetListIndex(), frameIndex);
    ASSERT_NE(selected->GetDef()->GetPrintDef(), nullptr);
    EXPECT_EQ(selected->GetDef()->GetPrintDef()->GetListIndex(), printIndex);
    EXPECT_EQ(selected->GetDef()->Photo->File, file);
    EXPECT_DOUBLE_EQ(selected->GetDef()->Photo->HSize, zoomed);
}

// Every book format of the demo catalogue starts a new book from its template, with its page's
// proportions (the wizard's formats failed with "Opening the file ... failed." without one).
TEST_F(DemoBookPageTest, EveryDemoBookFormatStartsANewBookFromItsTemplate)
{
    std::vector<test::TAskedDialog> asked;
    test::InstallScriptedDialogs(App, asked, {1});
    const struct {
        const char* id;
        double width, height; // one inner page, mm, without the bleed
    } formats[] = {{"PhotoBooks.Square21", 210, 210}, {"PhotoBooks.A4Landscape", 297, 210}, {"PhotoBooks.A4Portrait", 210, 297}};
    TFramePhotoBook page(App);
    for (const auto& format : formats) {
        SCOPED_TRACE(format.id);
        ActiveProductInfo().Clear();
        ActiveProductInfo().InitWithNewProduct(format.id);
        ASSERT_FALSE(ActiveProductInfo().DocumentFile.isEmpty());
        Enter(page);
        EXPECT_TRUE(asked.empty()) << (asked.empty() ? "" : asked[0].Text.toStdString());
        TPhotoBookBase* editor = page.Editor();
        ASSERT_TRUE(editor->IsPhotoBook());
        ASSERT_GE(editor->FDocument->GetPageCount(), 2);
        const TPrintDef* right = editor->FDocument->Pages.GetItem(1)->PrintDefs.GetItem(0);
        EXPECT_NEAR(right->HSize / right->VSize, format.width / format.height, 0.02);
        EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), editor->FDocument->Pages.GetItem(0));
        // The cover's title is a text of its own: a book expands no placeholder but page numbers.
        const TPrintDef* cover = editor->FDocument->Pages.GetItem(0)->PrintDefs.GetItem(0);
        ASSERT_GT(cover->LabelDefs.Count(), 0);
        const QString title = cover->LabelDefs.GetItem(0)->Text->GetWideText().trimmed();
        EXPECT_FALSE(title.isEmpty());
        EXPECT_FALSE(title.contains(u'{')) << title.toStdString();
    }
}

// A book opened while a DVD show's picture page shows: the show's editors are saved and end
// with the show, frames too, before the book takes its place (they were left behind and saved
// into the freed show on the next page change).
TEST_F(DemoBookPageTest, ABookOpenedOverAShowsPicturePageEndsTheShowsEditors)
{
    // The frames have no meta-object of their own.
    const auto contentFrames = [](QWidget& page) {
        int found = 0;
        for (QWidget* child : page.findChildren<QWidget*>())
            found += dynamic_cast<TDVDContentFrame*>(child) != nullptr ? 1 : 0;
        return found;
    };
    TFramePhotoBook page(App);
    TPhotoBookBase* editor = EnterShowsPicturePage(page);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(contentFrames(page), 1);

    // The book entered in its place (as a second start with its file does).
    ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_TRUE(editor->IsPhotoBook());
    EXPECT_EQ(editor->ShownPageEditor(), nullptr);
    EXPECT_EQ(editor->FindPageEditor("TDVDContentEditor"), nullptr);
    EXPECT_EQ(contentFrames(page), 0);
    EXPECT_FALSE(page.DVDControlsPanel->isVisible());
    EXPECT_FALSE(page.ProductDesigner->isHidden());
}

// Leaving the show's picture page asks whether its pictures fill the label; a book opened while
// that question is up (a second start's file) waits for the load under way, which takes it.
TEST_F(DemoBookPageTest, ABookOpenedWhileTheShowAsksToFillItsLabelWaitsForTheLoadUnderWay)
{
    TFramePhotoBook page(App);
    TPhotoBookBase* editor = EnterShowsPicturePage(page);
    ASSERT_NE(editor, nullptr);

    QStringList asked;
    App.DialogCallbackW = [&](const QString& text, const TMessageDialogParams&) {
        asked.append(text);
        if (asked.size() == 1) {
            ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
            SendWOCMessage(&page, kPageRefreshMessage, 0);
        }
        return 7; // No
    };
    // The card is opened first; the book comes while the question is up.
    ActiveProductInfo().InitWithDocumentFile(DemoDataPath(QStringLiteral("Documents/DemoGreetingCard.ppd")), false);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    App.DialogCallbackW = nullptr;
    // The label question comes once, and nothing else: the demo book binds without a notice.
    ASSERT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("label"))) << asked[0].toStdString();
    EXPECT_EQ(asked.filter(QStringLiteral("label")).size(), 1) << asked.join(u'|').toStdString();
    // The book opened during the question is the one loaded, and stays bound.
    ASSERT_TRUE(editor->IsPhotoBook());
    EXPECT_EQ(editor->FindPageEditor("TDVDContentEditor"), nullptr);
    EXPECT_FALSE(page.ProductDesigner->isHidden());
    const TMultiPageDef* book = editor->FDocument.get();
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_EQ(editor->FDocument.get(), book);
}

// Free layout switches the pages' collage flags as one step; redo gives back the flags the step
// set, the page shown included (showing a page the customer chooses sets its flag from its
// template, a page an undo or redo shows again keeps it).
TEST_F(DemoBookPageTest, TheRedoOfFreeLayoutGivesThePagesTheFlagsTheStepSet)
{
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    ASSERT_TRUE(editor->IsPhotoBook());
    const auto collageFlags = [editor] {
        QList<bool> flags;
        for (int p = 0; p < editor->FDocument->Pages.Count(); ++p)
            flags << editor->FDocument->Pages.GetItem(p)->Collage;
        return flags;
    };
    editor->PageThumbSelect(2, 1.0, true);
    editor->UpdateActions();
    // Free layout and fixed template share the handler; the page offers one of them.
    QAction* freeLayout = editor->Actions().Action(TEditorAction::ActionLayoutFree);
    if (!freeLayout->isEnabled())
        freeLayout = editor->Actions().Action(TEditorAction::ActionLayoutFixed);
    ASSERT_TRUE(freeLayout->isEnabled());
    editor->FUndoBuffer->Clear();
    const QList<bool> before = collageFlags();
    freeLayout->trigger();
    const QList<bool> after = collageFlags();
    ASSERT_NE(after, before);
    ASSERT_EQ(editor->FUndoBuffer->GetCount(), 1);
    editor->ActionUndoExecute();
    EXPECT_EQ(collageFlags(), before);
    editor->ActionRedoExecute();
    EXPECT_EQ(collageFlags(), after);
    EXPECT_EQ(editor->GetCurrentPageIndex(), 2);
}

// Leaving the show's picture page fills its label and inlay with the show's pictures: one undo
// step, which undo takes back and redo does again. An undo that leaves the picture page fills
// nothing and keeps the redo.
TEST_F(DemoBookPageTest, TheLabelFilledOnLeavingTheShowsPicturePageIsOneUndoStep)
{
    TFramePhotoBook page(App);
    TPhotoBookBase* editor = EnterShowsPicturePage(page);
    ASSERT_NE(editor, nullptr);
    App.DialogCallbackW = [](const QString&, const TMessageDialogParams&) { return 6; }; // Yes
    const auto photosBesideThePicturePage = [editor] {
        QStringList files;
        const TMultiPageDef& show = *editor->FDocument;
        for (int p = 0; p < show.Pages.Count(); ++p) {
            if (p == 1)
                continue;
            const TPageDef* onPage = show.Pages.GetItem(p);
            for (int a = 0; a < onPage->PrintDefs.Count(); ++a) {
                const TPrintDef* area = onPage->PrintDefs.GetItem(a);
                for (int f = 0; f < area->PictureDefs.Count(); ++f)
                    files << area->PictureDefs.GetItem(f)->Photo->File;
            }
        }
        return files;
    };
    editor->FUndoBuffer->Clear();
    const QStringList empty = photosBesideThePicturePage();

    editor->PageThumbSelect(2, 1.0, true);
    const QStringList filled = photosBesideThePicturePage();
    ASSERT_NE(filled, empty) << "the demo show's label has empty frames to fill";
    ASSERT_EQ(editor->FUndoBuffer->GetCount(), 1);
    EXPECT_EQ(editor->FUndoBuffer->GetUndoCaption(), QStringLiteral("Fill label and inlay"));
    editor->ActionUndoExecute();
    EXPECT_EQ(photosBesideThePicturePage(), empty);
    editor->ActionRedoExecute();
    EXPECT_EQ(photosBesideThePicturePage(), filled);

    // Back on the picture page, the undo returns to the label page: nothing is filled on the way.
    editor->PageThumbSelect(1, 1.0, true);
    editor->ActionUndoExecute();
    EXPECT_NE(editor->GetCurrentPageIndex(), 1);
    EXPECT_EQ(photosBesideThePicturePage(), empty);
    EXPECT_TRUE(editor->FUndoBuffer->CanRedo());
    App.DialogCallbackW = nullptr;
}

TEST_F(DemoBookPageTest, TheDemoCalendarOpensInThePageWithItsPagesAndAFlatPreview)
{
    ActiveProductInfo().InitWithDocumentFile(DemoDataPath(QStringLiteral("Documents/DemoCalendar.pcf")), false);
    App.Settings.SetValue("enable_3d_preview", "true");
    Init3DPresence();
    TFramePhotoBook page(App);
    Enter(page);
    const TMultiPageDef* calendar = page.Editor()->FDocument.get();
    ASSERT_NE(calendar, nullptr);
    EXPECT_FALSE(page.Editor()->IsPhotoBook());
    EXPECT_EQ(calendar->GetPageCount(), 13);
    EXPECT_NE(dynamic_cast<const TCalendarDocument*>(calendar), nullptr);
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), calendar->Pages.GetItem(0));
    EXPECT_TRUE(page.ECLabel1->WideCaption().startsWith(QStringLiteral("Wall calendar A4 - ")));
    // Its choices (variants, start month, design parameters) stand in the band below the title,
    // as many side by side as the designer's width takes: each wholly inside the band and the
    // page, its label whole, the designer below the band.
    int shown = 0;
    for (const TECPanel* choice : page.CustomizerBand->findChildren<TECPanel*>(Qt::FindDirectChildrenOnly)) {
        if (choice->isHidden())
            continue;
        ++shown;
        SCOPED_TRACE(choice->objectName().toStdString());
        EXPECT_TRUE(page.CustomizerBand->rect().contains(choice->geometry()));
        const auto* label = choice->findChild<TECLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_LE(QFontMetrics(label->TextFont()).horizontalAdvance(label->WideCaption()), label->width());
    }
    EXPECT_GE(shown, 5);
    EXPECT_FALSE(page.CustomizerBand->isHidden());
    EXPECT_LE(page.CustomizerBand->geometry().right(), page.ScrollBox->geometry().right());
    EXPECT_EQ(page.ScrollBox->y(), page.CustomizerBand->geometry().bottom() + 1);
    // No scene for calendars: the flat page preview, not the 3D window.
    page.ShowPreview();
    EXPECT_EQ(page.Preview3D(), nullptr);
    ASSERT_NE(page.PagePreview(), nullptr);
    EXPECT_TRUE(page.PagePreview()->isVisible());
    Init3DPresence([] { return std::unique_ptr<TSoftRenderDevice>(); });
}

// A calendar opened after a book is framed as a calendar: the book's page edges and dark board
// beside the page belong to books only.
TEST_F(DemoBookPageTest, ACalendarOpenedAfterABookGetsNoBookEdgesBesideItsPage)
{
    TFramePhotoBook page(App);
    Enter(page);
    ASSERT_TRUE(page.Editor()->IsPhotoBook());
    ActiveProductInfo().InitWithDocumentFile(DemoDataPath(QStringLiteral("Documents/DemoCalendar.pcf")), false);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    QCoreApplication::processEvents();
    ASSERT_NE(dynamic_cast<const TCalendarDocument*>(page.Editor()->FDocument.get()), nullptr);
    TPageArea* area = page.ProductDesigner->GetPageArea();
    ASSERT_NE(area, nullptr);
    const QRect shown = area->geometry();
    const QImage drawn = page.ProductDesigner->grab().toImage();
    if (qEnvironmentVariableIsSet("WOC_KEEP_GRABS"))
        drawn.save(QDir::temp().filePath(QStringLiteral("calendar_after_book.png")));
    ASSERT_GT(shown.left(), 0);
    // Beside the page at half its height: at most the calendar's soft shadow.
    int darkest = 255;
    for (int x = 0; x < shown.left(); ++x)
        darkest = std::min(darkest, qGray(drawn.pixel(x, shown.center().y())));
    EXPECT_GT(darkest, 120);
    // Room above the page for the whole wire binding (its picture 480 by 18, as wide as the page).
    EXPECT_GE(shown.top(), 18.0 * shown.width() / 480);
}

// A copy of a demo document whose text names a font nobody has: opening it asks the page's
// substitution dialog, and the font chosen there replaces the missing one.
TEST_F(DemoBookPageTest, ADemoDocumentWithAMissingFontAsksForAnother)
{
    class TFontAnswer : public TPhotoBookPageProgram {
    public:
        int RunFontDialog(TSubstituteFontDialog& dialog) override
        {
            Asked << dialog.InfoLabel->WideCaption();
            return 1; // OK
        }
        QStringList Asked;
    };
    const char* const documents[] = {"DemoCalendar.pcf", "DemoPoster.ppd"};
    for (const char* name : documents) {
        SCOPED_TRACE(name);
        QFile demo(DemoDataPath(QStringLiteral("Documents/") + QString::fromLatin1(name)));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        QByteArray content = demo.readAll();
        const qsizetype at = content.indexOf("<font ");
        ASSERT_GE(at, 0);
        const qsizetype nameAt = content.indexOf("name=\"", at) + 6;
        content.replace(nameAt, content.indexOf('"', nameAt) - nameAt, "Quorvandel Script");
        QTemporaryDir folder;
        const QString copy = folder.filePath(QString::fromLatin1(name));
        {
            QFile out(copy);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        ActiveProductInfo().InitWithDocumentFile(copy, false);
        auto program = std::make_unique<TFontAnswer>();
        TFontAnswer* answer = program.get();
        TFramePhotoBook page(App, nullptr, std::move(program));
        Enter(page);
        ASSERT_NE(page.Editor()->FDocument, nullptr);
        ASSERT_EQ(answer->Asked.size(), 1);
        EXPECT_TRUE(answer->Asked[0].contains(QStringLiteral("Quorvandel Script"))) << answer->Asked[0].toStdString();
        for (const TLabelDef* label : page.Editor()->FDocument->CollectLabels()) {
            if (label->Font) {
                EXPECT_NE(label->Font->GetName(), QByteArray("Quorvandel Script"));
            }
        }
    }
}

TEST_F(DemoBookPageTest, TheWizardsPicturesDrawTheDemoBooksCoverAndAnInnerPage)
{
    TFramePhotoBook page(App);
    Enter(page);
    ASSERT_NE(page.Editor()->GetPhotoBookDef(), nullptr);
    TEditorWizardHost host(App, *page.Editor());
    const QColor around(0xF0, 0xF0, 0xF0);
    const QImage cover = host.CoverPreview(QSize(260, 250), QString(), QStringLiteral("Summer"), around);
    ASSERT_EQ(cover.size(), QSize(260, 250));
    const QImage inner = host.InnerPagesPreview(QSize(220, 120), {}, false, around);
    ASSERT_EQ(inner.size(), QSize(220, 120));
    // Both show a page: more than the colour around it.
    for (const QImage* picture : {&cover, &inner}) {
        int other = 0;
        for (int y = 0; y < picture->height(); y += 5)
            for (int x = 0; x < picture->width(); x += 5)
                other += picture->pixelColor(x, y) != around;
        EXPECT_GT(other, 100) << (picture == &cover ? "cover" : "inner");
    }
}

TEST_F(DemoBookPageTest, TheDemoPosterShowsARowPerChoiceBelowItsProduct)
{
    ActiveProductInfo().InitWithDocumentFile(DemoDataPath(QStringLiteral("Documents/DemoPoster.ppd")), false);
    TFramePhotoBook page(App);
    Enter(page);
    ASSERT_NE(page.Editor()->FDocument, nullptr);
    ASSERT_NE(ActiveProductInfo().Product, nullptr);
    EXPECT_EQ(ActiveProductInfo().Product->Level, 3);
    // The poster's one page in the designer (a single page counts as no page of a book).
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), page.Editor()->FDocument->Pages.GetItem(0));
    page.Editor()->UpdateActions();
    EXPECT_FALSE(page.PreviousPageButton->isEnabled());
    EXPECT_FALSE(page.NextPageButton->isEnabled());
    // The size in the page's row, the paper in a second row right of it whose list is the next.
    ASSERT_FALSE(page.CustomizerPanel->isHidden());
    const auto* paper = page.findChild<TECPanel*>(QStringLiteral("CustomizerPanel1"));
    ASSERT_NE(paper, nullptr);
    EXPECT_FALSE(paper->isHidden());
    EXPECT_EQ(paper->geometry().left(), page.CustomizerPanel->geometry().right() + 1);
    EXPECT_EQ(paper->geometry().top(), page.CustomizerPanel->geometry().top());
    const auto* paperCombo = paper->findChild<TECComboBox*>();
    ASSERT_NE(paperCombo, nullptr);
    EXPECT_EQ(GetControlTag(paperCombo), GetControlTag(page.CustomizerCombo) + 1);
    EXPECT_EQ(page.CustomizerLabel->WideCaption(), QStringLiteral("Size:"));
    EXPECT_EQ(page.CustomizerCombo->currentText(), QStringLiteral("40 x 60 cm"));
    EXPECT_EQ(paperCombo->count(), 2);
    EXPECT_EQ(paperCombo->currentText(), QStringLiteral("Matt paper"));
    // The rows stand in a band below the title, the designer below them; with no page strip the
    // designer reaches down to the footer.
    EXPECT_GT(page.CustomizerBand->y(), page.ECLabel1->geometry().bottom());
    EXPECT_EQ(page.ScrollBox->y(), page.CustomizerBand->geometry().bottom() + 1);
    EXPECT_TRUE(page.PageThumbViewPanel->isHidden());
    EXPECT_GT(page.ScrollBox->geometry().bottom(), page.PageThumbViewPanel->y());
    EXPECT_LT(page.ScrollBox->geometry().bottom(), page.RightFooterPagePanel->y());

    // A product without choices below it (the demo book) shows no rows.
    ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_TRUE(page.CustomizerPanel->isHidden());
    // The old rows go when the event loop comes round (a row's own combo may still be handling
    // the choice that removed them).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.findChild<TECPanel*>(QStringLiteral("CustomizerPanel1")), nullptr);
    // The book's page strip takes its place below the designer again.
    EXPECT_FALSE(page.PageThumbViewPanel->isHidden());
    EXPECT_LT(page.ScrollBox->geometry().bottom(), page.PageThumbViewPanel->y());
}

// The footer panel shows the page of the product kind, one at a time, whatever was opened before:
// a product file opened for editing (the products module's item) its own footer, a book the
// photo book's.
TEST_F(DemoBookPageTest, TheFooterShowsThePageOfTheProductKind)
{
    App.Cart = TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
    SetCartItemAccess({
        [](const TCartItemData* item) { return item->Product; },
        [](const TCartItemData* item) { return item->DocumentFileName; },
        [](const TCartItemData* item) { return item->TemporaryDocument; },
        [](TCartItemData* item, bool flag) { item->SetTemporaryDocument(flag); },
        [](const TCartItemData*) { return false; },
        [](const TCartItemData* item) { return dynamic_cast<const TProductCartItemData*>(item) != nullptr; },
    });
    TBaseProducts& products = ProductPanel();
    const QString poster = DemoDataPath(QStringLiteral("Documents/DemoPoster.ppd"));
    {
        TFramePhotoBook page(App);
        struct TCase {
            const char* Name;
            QWidget* TFramePhotoBook::*Footer;
        };
        const TCase cases[] = {
            {"poster", &TFramePhotoBook::FooterProductsPage},
            {"book", &TFramePhotoBook::FooterPBPage},
            {"poster again", &TFramePhotoBook::FooterProductsPage},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            if (c.Footer == &TFramePhotoBook::FooterProductsPage) {
                ActiveProductInfo().InitWithDocumentFile(poster, false);
                Enter(page);
                TProductItem* product = ActiveProductInfo().Product;
                ASSERT_NE(product, nullptr);
                products.OpenProductDocument(
                    product, poster, LoadMultiPageDef(poster, TXMLNode(), product->GetDocumentClass(), 0, 0.8f, false));
                ASSERT_EQ(ActiveProductInfo().CartItem, products.Item);
            } else {
                ActiveProductInfo().Clear();
                ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
            }
            Enter(page);
            ASSERT_NE(page.Editor()->FDocument, nullptr);
            QWidget* shown = page.*c.Footer;
            ServeEventsUntil([shown] { return shown->isVisible(); });
            for (QWidget* footer : {page.FooterPBPage, page.FooterPrintsPage, page.FooterProductsPage, page.FooterDVDPage}) {
                SCOPED_TRACE(footer->objectName().toStdString());
                EXPECT_EQ(footer->parentWidget(), page.RightFooterPagePanel);
                EXPECT_EQ(footer->isVisibleTo(&page), footer == shown);
            }
            EXPECT_EQ(page.NextPageButton->parentWidget(), shown) << "the page steps go with it";
            EXPECT_EQ(page.ZoomCB->parentWidget(), shown);
            QCoreApplication::processEvents();
            EXPECT_EQ(shown->geometry(), page.RightFooterPagePanel->rect()) << "it fills the footer";
        }
        // The designed product's footer previews it and steps and zooms its pages as a book's.
        EXPECT_TRUE(page.ProductsPreviewButton->isVisible());
        EXPECT_TRUE(page.ProductsPreviewButton->isEnabled());
        for (QWidget* control : std::initializer_list<QWidget*>{page.PreviousPageButton, page.PageNameLabel,
                                                                page.NextPageButton, page.ZoomCB}) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_TRUE(control->isVisible());
            EXPECT_TRUE(page.FooterProductsPage->rect().contains(control->geometry()));
            EXPECT_FALSE(control->geometry().intersects(page.ProductsPreviewButton->geometry()));
        }
    }
    products.Item = nullptr;
    ActiveProductInfo().Clear();
    SetCartItemAccess({});
    App.Cart.reset();
}

TEST_F(DemoBookPageTest, ThePreviewShowsTheCurrentPageAndBackReturnsToIt)
{
    TFramePhotoBook page(App);
    Enter(page);
    page.NextPageButtonClick();
    page.ShowPreview();
    TFramePBPreview* preview = page.PagePreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->geometry(), page.rect());
    EXPECT_EQ(preview->Preview().PageIndex(), 1);
    EXPECT_TRUE(page.Editor()->HasSavedCopy());
    EXPECT_EQ(page.Preview3D(), nullptr);
    // The preview shows the pages as production cuts them (the demo book loses 3 mm at each
    // outer edge of a spread); the fixed cover keeps its size.
    const auto size = [&page](int index) {
        const TPageDef* shown = page.Editor()->FDocument->Pages.GetItem(index);
        return QSizeF(shown->GetHSize(), shown->GetVSize());
    };
    EXPECT_EQ(size(1), QSizeF(594, 204));
    EXPECT_EQ(size(0), QSizeF(632, 240));
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), nullptr) << "the designer lets go of the trimmed pages";
    preview->NextButtonClick();
    preview->BackButtonClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(preview->Closing);
    EXPECT_EQ(page.Editor()->GetCurrentPageIndex(), 2);
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), page.Editor()->FDocument->Pages.GetItem(2));
    EXPECT_EQ(size(1), QSizeF(600, 210)) << "the book is back as it was";
}

TEST_F(DemoBookPageTest, WithTheBooksSceneThePreviewIsTheFullScreen3DWindowOnTheCurrentPage)
{
    App.Settings.SetValue("enable_3d_preview", "true");
    Init3DPresence();
    struct Seen {
        int PageIndex = -1;
        bool Scene3D = false;
        QRect Geometry;
    };
    // The program's choice of preview, with the modal run of the 3D window watched.
    struct TWatched3D : TPhotoBookPageProgram {
                int RunPreview3D(TPreviewForm3D& form) override
        {
            Runs.push_back({form.Preview().PageIndex(), form.Preview().Is3DEnabled(), form.geometry()});
            return 1;
        }
        std::vector<Seen> Runs;
    };
    TFramePhotoBook page(App, nullptr, std::make_unique<TWatched3D>());
    const std::vector<Seen>& runs = dynamic_cast<TWatched3D&>(page.Program()).Runs;
    Enter(page);
    page.NextPageButtonClick();
    page.ShowPreview();
    page.NextPageButtonClick();
    page.ShowPreview();
    ASSERT_EQ(runs.size(), 2u);
    // The form read the product's scene once it knew the product, and is kept.
    EXPECT_TRUE(runs[0].Scene3D);
    EXPECT_EQ(runs[0].PageIndex, 1);
    EXPECT_EQ(runs[1].PageIndex, 2);
    EXPECT_EQ(runs[0].Geometry, page.screen()->geometry());
    ASSERT_NE(page.Preview3D(), nullptr);
    EXPECT_EQ(page.Preview3D()->Preview().Engine3D()->Scene() != nullptr, true);
    // The flat frame and its saved copy are not involved.
    EXPECT_EQ(page.PagePreview(), nullptr);
    EXPECT_FALSE(page.Editor()->HasSavedCopy());

    // Without the setting the same book previews flat.
    App.Settings.SetValue("enable_3d_preview", "false");
    page.ShowPreview();
    ASSERT_NE(page.PagePreview(), nullptr);
    EXPECT_TRUE(page.PagePreview()->isVisible());
    EXPECT_EQ(runs.size(), 2u);
    // Later tests start without the 3D device again.
    Init3DPresence([] { return std::unique_ptr<TSoftRenderDevice>(); });
}

// Books are written protected: the installation's key for one test.
struct TDataFileKey {
    TDataFileKey() { SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Page test words")); }
    ~TDataFileKey()
    {
        ResetInstallConfig();
        ClearPassphrases();
    }
};

// Leaving the page with a changed book asks whether to keep the changes: No leaves the book's
// file as it was, Cancel keeps the page.
TEST_F(DemoBookPageTest, LeavingAChangedBookAsksToSaveAndNoLeavesItUnsaved)
{
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    const QFileInfo file(DemoBookPath());
    const QDateTime written = file.lastModified();
    const struct {
        const char* name;
        int answer;
        intptr_t refused;
    } cases[] = {{"no", kMrNo, 0}, {"cancel", kMrCancel, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TAskedDialog> asked;
        InstallScriptedDialogs(App, asked, {c.answer});
        editor->SetModified(true);
        EXPECT_EQ(SendWOCMessage(&page, kCanLeavePageMessage, 0, 0), c.refused);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, QStringLiteral("Do you want to keep the changes made to the product?"));
        EXPECT_TRUE(editor->GetModified());
        EXPECT_EQ(QFileInfo(DemoBookPath()).lastModified(), written);
    }
    // An unchanged book with photos is left without a question.
    std::vector<TAskedDialog> asked;
    InstallScriptedDialogs(App, asked, {kMrCancel});
    editor->SetModified(false);
    EXPECT_EQ(SendWOCMessage(&page, kCanLeavePageMessage, 0, 0), 0);
    EXPECT_TRUE(asked.empty());
}

// The print area's menu offers "Brightness" only where its steps show (a freely arranged page):
// on a book's plain page the submenu is gone rather than empty.
TEST_F(DemoBookPageTest, TheBrightnessSubmenuShowsOnlyWithItsSteps)
{
    TFramePhotoBook page(App);
    Enter(page);
    TProductDesigner* designer = page.ProductDesigner;
    // A double page: two print areas, so only a collage page arranges freely.
    for (int step = 0; step < 4 && designer->GetCurrentPageDef() != nullptr
                       && designer->GetCurrentPageDef()->PrintDefs.Count() < 2; ++step)
        page.NextPageButtonClick();
    TPrintArea* area = designer->GetCurrentPrintArea();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(designer->PrintArea_PopupMenu, nullptr);
    QAction* submenu = nullptr;
    for (QAction* entry : designer->PrintArea_PopupMenu->actions())
        if (entry->menu() != nullptr && entry->menu()->objectName() == QLatin1String("BrightnessMenu"))
            submenu = entry;
    ASSERT_NE(submenu, nullptr);
    TPageDef* pageDef = designer->GetCurrentPageDef();
    ASSERT_NE(pageDef, nullptr);
    QAction* normal = page.Editor()->Actions().Action(TEditorAction::ActionBrightnessNormal);
    bool hidden = false;
    for (const bool collage : {false, true, false}) {
        SCOPED_TRACE(collage ? "collage page" : "plain page");
        pageDef->Collage = collage;
        pageDef->FixedLayout = false;
        page.Editor()->DesignerShowPopup(area);
        EXPECT_EQ(submenu->isVisible(), normal->isVisible());
        if (collage)
            EXPECT_TRUE(normal->isVisible());
        hidden = hidden || !normal->isVisible();
    }
    EXPECT_TRUE(hidden) << "the book's page offered the steps: nothing proved";
}

// Leaving the page takes the editor's actions off it, so their keys act nowhere; the next entry
// gives them back. "Unilateral guide allowed." sits in every element's menu, checked, and a click
// switches the designer to snapping within the element's own print area.
TEST_F(DemoBookPageTest, LeavingThePageTakesTheEditorsKeysAndTheGuideToggleSwitchesTheSnapRule)
{
    TFramePhotoBook page(App);
    Enter(page);
    TEditorActions& actions = page.Editor()->Actions();
    QAction* copy = actions.Action(TEditorAction::ActionClipboardCopy);
    QAction* selectAll = actions.Action(TEditorAction::ActionSelectAllThumbs);
    const auto keysInPlace = [&] {
        const auto undoKeys = page.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
        const bool keysOn = !undoKeys.isEmpty() && std::all_of(undoKeys.begin(), undoKeys.end(),
                                                               [](QShortcut* key) { return key->isEnabled(); });
        return page.ProductDesigner->actions().contains(copy) && page.MyPicImageView->actions().contains(selectAll)
               && keysOn;
    };
    ASSERT_TRUE(keysInPlace());
    SendWOCMessage(&page, kLeavePageMessage, 0);
    EXPECT_FALSE(page.EditorKeysAttached());
    for (QWidget* widget : {static_cast<QWidget*>(&page), static_cast<QWidget*>(page.ProductDesigner),
                            static_cast<QWidget*>(page.MyPicImageView), static_cast<QWidget*>(page.MyPicTreeView)})
        for (QAction* action : widget->actions())
            EXPECT_EQ(actions.IndexOf(action), -1) << widget->objectName().toStdString();
    for (QShortcut* key : page.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(key->isEnabled()) << key->objectName().toStdString();
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_TRUE(keysInPlace());
    const auto designerActions = page.ProductDesigner->actions().size();
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_EQ(page.ProductDesigner->actions().size(), designerActions) << "entering again adds nothing twice";

    QAction* guide = page.ActionToggleSnapOnlyWithinOwnPrintDef;
    ASSERT_NE(page.ProductDesigner->Common_PopupMenu, nullptr);
    EXPECT_EQ(page.ProductDesigner->Common_PopupMenu->actions().count(guide), 1);
    EXPECT_EQ(guide->text(), QStringLiteral("Unilateral guide allowed."));
    EXPECT_TRUE(guide->isChecked());
    EXPECT_FALSE(page.ProductDesigner->SnapOnlyWithinOwnPrintDef);
    guide->trigger();
    EXPECT_FALSE(guide->isChecked());
    EXPECT_TRUE(page.ProductDesigner->SnapOnlyWithinOwnPrintDef);
    guide->trigger();
    EXPECT_TRUE(guide->isChecked());
    EXPECT_FALSE(page.ProductDesigner->SnapOnlyWithinOwnPrintDef);
}

// Pictures handed over by another program fill the clipboard view and make the source menu
// offer the clipboard; the grouping button names the grouping in use.
TEST_F(DemoBookPageTest, HandedOverPicturesFillTheClipboardViewAndTheSourceMenuOffersIt)
{
    App.Settings.SetValue("support_picture_import_from_external", "true");
    TFramePhotoBook page(App);
    Enter(page);
    QMenu* sources = page.FolderButton->menu();
    ASSERT_NE(sources, nullptr);
    ASSERT_EQ(sources->actions().size(), 3);
    EXPECT_FALSE(sources->actions()[2]->isVisible()) << "nothing handed over yet";
    EXPECT_EQ(page.ImportImageView->GetImageCount(), 0);
    const QString folder = DemoDataPath(QStringLiteral("Samples/Demo-files"));
    ImportPictureList(App, {folder + QStringLiteral("/File_001.jpg"), folder + QStringLiteral("/File_002.jpg")});
    SendWOCMessage(&page, kPictureImportMessage, 0);
    EXPECT_TRUE(sources->actions()[2]->isVisible());
    EXPECT_EQ(page.ImportImageView->GetImageCount(), 2);
    EXPECT_FALSE(page.ClipboardShown()) << "the folders stay until the clipboard is chosen";
    EXPECT_TRUE(page.MyPicImageView->isVisibleTo(&page));
    SendWOCMessage(&page, kViewGroupingChangedMessage, 0);
    EXPECT_EQ(page.SortingDropDownButton->text(), QStringLiteral("None"));
    FreeExternalPictureList();
}

// The current page's thumbnail takes what the designer painted, framed in the lab's selection
// colour; a page with an icon shows the icon.
TEST_F(DemoBookPageTest, TheCurrentThumbnailIsDrawnFromTheDesignerInTheSelectionColour)
{
    App.Settings.SetValue("pb_pagethumb_selection_color", "255"); // red
    TFramePhotoBook page(App);
    EXPECT_EQ(page.Editor()->ThumbOffsetY(), 2);
    Enter(page);
    TAreaThumbView* strip = page.PageThumbView;
    ServeEventsUntil([&] { return !strip->ItemPicture(0).isNull(); });
    page.ProductDesigner->GetPageArea()->PrintAreas()[0]->repaint();
    ServeEventsUntil([&] {
        const QImage thumb = strip->ItemPicture(0);
        return thumb.pixelColor(0, thumb.height() / 2) == QColor(Qt::red);
    });
    const QImage thumb = strip->ItemPicture(0);
    EXPECT_EQ(thumb.pixelColor(thumb.width() - 1, thumb.height() / 2), QColor(Qt::red));
    EXPECT_EQ(thumb.pixelColor(thumb.width() / 2, 0), QColor(Qt::red));

    TPageDef* inner = page.Editor()->FDocument->Pages.GetItem(1);
    EXPECT_TRUE(page.Editor()->PageThumbGetIcon(inner).isNull());
    inner->Icon = QStringLiteral("Images/PhotoBook/pagethmbsrc.bmp");
    const QImage icon = page.Editor()->PageThumbGetIcon(inner);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon, App.Resources->GetGPBitmap(inner->Icon));
    inner->Icon.clear();
}

// The prints footer's arrangement box: filled from the single page's shape, the other
// arrangement turns the page, which the designer shows turned. A designed product keeps its own
// footer.
TEST_F(DemoBookPageTest, TheArrangementBoxTurnsTheSinglePage)
{
    ActiveProductInfo().InitWithDocumentFile(DemoDataPath(QStringLiteral("Documents/DemoPoster.ppd")), false);
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    ASSERT_NE(editor->FDocument, nullptr);
    EXPECT_TRUE(page.FooterPrintsPage->isHidden()) << "the poster is a designed product, no print";
    ASSERT_EQ(page.PrintOrientationCombo->count(), 2);
    EXPECT_EQ(page.PrintOrientationCombo->itemText(0), QStringLiteral("Horizontal"));
    EXPECT_EQ(page.PrintOrientationCombo->itemText(1), QStringLiteral("Vertical"));
    EXPECT_EQ(page.PrintOrientationCombo->currentIndex(), 0) << "600 x 400 mm";
    page.PrintOrientationCombo->setCurrentIndex(1);
    page.PrintOrientationComboChange();
    const TPageDef* turned = editor->FDocument->Pages.GetItem(0);
    EXPECT_EQ(QSizeF(turned->GetHSize(), turned->GetVSize()), QSizeF(400, 600));
    EXPECT_TRUE(editor->GetModified());
    EXPECT_EQ(page.ProductDesigner->GetCurrentPageDef(), turned);
    QCoreApplication::processEvents();
    const QWidget* shown = page.ProductDesigner->GetPageArea();
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(shown->height(), shown->width());
    editor->SetModified(false);
}

// Another document taking the page drops the undo steps of the one before: they hold its pages
// (a later clearing of the steps reached the freed book).
TEST_F(DemoBookPageTest, AnotherDocumentInThePageDropsTheStepsOfTheOneBefore)
{
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    TPhotoBookDef* book = editor->GetPhotoBookDef();
    ASSERT_NE(book, nullptr);
    ASSERT_FALSE(editor->FCoverBackgrounds.empty());
    ASSERT_TRUE(editor->FCoverBackgrounds[0]->Photo);
    ExecuteCommand(std::make_unique<TCoverColorTransferCommand>(book, editor->FCoverBackgrounds[0]->Photo.get(), false,
                                                                editor->FUndoBuffer.get(),
                                                                editor->CreateEditingContext()));
    ASSERT_GT(editor->FUndoBuffer->GetCount(), 0);

    std::vector<TAskedDialog> asked;
    InstallScriptedDialogs(App, asked, {kMrNo});
    ActiveProductInfo().InitWithDocumentFile(DemoDataPath(QStringLiteral("Documents/DemoPoster.ppd")), false);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_NE(editor->FDocument.get(), nullptr);
    EXPECT_NE(editor->GetPhotoBookDef(), book);
    EXPECT_EQ(editor->FUndoBuffer->GetCount(), 0);
}

// An online update read the catalogue again and enters the page once more: a product still there
// keeps the book open without a word; one that left closes the editor with its message.
TEST_F(DemoBookPageTest, AfterTheCatalogueWasReadAgainTheEditorKeepsOrClosesTheBook)
{
    // The catalogue read before the update, kept while the page may still point into it.
    TOwnedPtr<TProductItemList> before(nullptr, [](TProductItemList* l) { delete l; });
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    ASSERT_TRUE(editor->IsInitialized());
    std::vector<TAskedDialog> asked;
    InstallScriptedDialogs(App, asked, {1});
    SendWOCMessage(&page, kPageRefreshMessage, TFramePhotoBook::kEntryCatalogueReloaded);
    EXPECT_TRUE(asked.empty());
    ASSERT_TRUE(editor->FDocument);
    EXPECT_GT(editor->FDocument->Pages.Count(), 0);

    // An update whose catalogue no longer offers the book's format.
    before = std::move(App.Products);
    App.Products = TOwnedPtr<TProductItemList>(new TProductItemList, [](TProductItemList* l) { delete l; });
    SendWOCMessage(&page, kPageRefreshMessage, TFramePhotoBook::kEntryCatalogueReloaded);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("The currently edited product has been removed from the portfolio and "
                                            "the Editor will now close."));
}

// The auto-save timer's tick, once the interval passed on a changed book, runs the auto-save
// question; answered "do not ask again" it saves the book into its file at once.
TEST_F(DemoBookPageTest, TheAutoSaveTickWritesTheChangedBookIntoItsFile)
{
    const TDataFileKey key;
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    const QString target = TempPath(QStringLiteral("AutoSaved.pbf"));
    ActiveProductInfo().DocumentFile = target;
    App.RegConfig->WriteElement(TPBAutoSaveDialog::kIntervalValue, "5");
    App.RegConfig->SetMessageAnswer(TPBAutoSaveDialog::kMessageKey, 0);
    std::vector<int> actions;
    App.ActionCallback = [&](int32_t action, const QStringList&) {
        actions.push_back(action);
        if (action == kActAutoSaveDialog) {
            TPBAutoSaveDialog question(App); // silenced: it saves while it is made
            EXPECT_FALSE(question.PrepareShow(nullptr, {}));
        }
        return true;
    };
    // Changed, but saved a minute ago: too early.
    editor->SetModified(true);
    editor->SetLastSaveTime(QDateTime::currentDateTime().addSecs(-60));
    editor->AutoSaveTimerTick();
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(QFileInfo::exists(target));

    editor->SetLastSaveTime(QDateTime::currentDateTime().addSecs(-6 * 60));
    editor->AutoSaveTimerTick();
    EXPECT_EQ(actions, std::vector<int>{kActAutoSaveDialog});
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(editor->GetModified());
    EXPECT_TRUE(editor->AutoSaveTimer()->isActive());
    // The saved file is the book.
    const std::unique_ptr<TPhotoBookDef> saved = LoadDemoBook(target);
    EXPECT_EQ(saved->GetPageCount(), editor->FDocument->GetPageCount());
    App.ActionCallback = nullptr;
}

// A product file opened for editing becomes the products module's new item: going to the cart
// puts that item in, once; going there again finds it in the cart.
TEST_F(DemoBookPageTest, GoingToTheCartPutsTheOpenedProductIntoTheCartOnce)
{
    App.Cart = TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
    const QString file = DemoDataPath(QStringLiteral("Documents/DemoPoster.ppd"));
    // The record reads the cart's items as the program's product services let it.
    SetCartItemAccess({
        [](const TCartItemData* item) { return item->Product; },
        [](const TCartItemData* item) { return item->DocumentFileName; },
        [](const TCartItemData* item) { return item->TemporaryDocument; },
        [](TCartItemData* item, bool flag) { item->SetTemporaryDocument(flag); },
        [](const TCartItemData*) { return false; },
        [](const TCartItemData* item) { return dynamic_cast<const TProductCartItemData*>(item) != nullptr; },
    });
    TBaseProducts& products = ProductPanel();
    {
        ActiveProductInfo().InitWithDocumentFile(file, false);
        TFramePhotoBook page(App);
        Enter(page);
        TProductItem* poster = ActiveProductInfo().Product;
        ASSERT_NE(poster, nullptr);
        products.OpenProductDocument(poster, file,
                                     LoadMultiPageDef(file, TXMLNode(), poster->GetDocumentClass(), 0, 0.8f, false));
        ASSERT_NE(products.Item, nullptr);
        ASSERT_EQ(ActiveProductInfo().CartItem, products.Item);
        SendWOCMessage(&page, kPageRefreshMessage, 0);
        ASSERT_TRUE(page.Editor()->FDocument);
        EXPECT_FALSE(page.Editor()->IsPhotoBook());

        EXPECT_EQ(SendWOCMessage(&page, kGoToCartQueryMessage, 0, 0), 0);
        ASSERT_EQ(App.Cart->Count(), 1);
        EXPECT_EQ(App.Cart->GetItem(0), ActiveProductInfo().CartItem);
        EXPECT_EQ(products.OwnedItem, nullptr);
        EXPECT_EQ(SendWOCMessage(&page, kGoToCartQueryMessage, 0, 0), 0);
        EXPECT_EQ(App.Cart->Count(), 1);
    }
    // The cart's item goes with the cart.
    products.Item = nullptr;
    ActiveProductInfo().Clear();
    SetCartItemAccess({});
    App.Cart.reset();
}

// A show opened from a file while another opened show is edited: the products module's first
// item, whose document the editor shows, lives until the editor has taken the new one (it was
// freed under the editor, and the page's next entry read its pages).
TEST_F(DemoBookPageTest, AProductFileOpenedOverAnotherKeepsTheShownDocumentUntilTheEditorTakesTheNew)
{
    App.Cart = TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
    SetCartItemAccess({
        [](const TCartItemData* item) { return item->Product; },
        [](const TCartItemData* item) { return item->DocumentFileName; },
        [](const TCartItemData* item) { return item->TemporaryDocument; },
        [](TCartItemData* item, bool flag) { item->SetTemporaryDocument(flag); },
        [](const TCartItemData*) { return false; },
        [](const TCartItemData* item) { return dynamic_cast<const TProductCartItemData*>(item) != nullptr; },
    });
    InstallDVDShowEditors();
    TBaseProducts& products = ProductPanel();
    const QString show = DemoDataPath(QStringLiteral("Documents/DemoSlideShow.ppd"));
    {
        TFramePhotoBook page(App);
        TProductItem* product = nullptr;
        ASSERT_TRUE(App.Products->FindByFullId("DVD.SlideShow", product) && product != nullptr);
        for (int opened = 0; opened < 2; ++opened) {
            SCOPED_TRACE(opened);
            products.OpenProductDocument(
                product, show, LoadMultiPageDef(show, TXMLNode(), product->GetDocumentClass(), 0, 0.8f, false));
            ASSERT_NE(products.Item, nullptr);
            Enter(page);
            ASSERT_NE(page.Editor()->FDocument, nullptr);
            EXPECT_EQ(page.Editor()->FDocument.get(), products.Item->Document.get());
            page.Editor()->ShowPageEditor(1);
        }
    }
    products.Item = nullptr;
    products.OwnedItem.reset();
    ActiveProductInfo().Clear();
    SetCartItemAccess({});
    App.Cart.reset();
}

// The demo start page offers a new DVD slide show: its entry (a product group the catalogue
// lists) opens the photo book page on a show made of the catalogue's pages, with no picture yet,
// on its theme page; the theme editor's data are the page's, which the show's file writes.
TEST_F(DemoBookPageTest, TheStartPagesSlideShowEntryOpensANewEmptyShowOnItsThemePage)
{
    // The catalogue with its products' pages, as the program reads it.
    InstallModelCataloguePages();
    App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(DemoDataPath(QStringLiteral("Products.dat"))).release(),
                                               [](TProductItemList* l) { delete l; });
    QFile start(DemoDataPath(QStringLiteral("Overview.xnf")));
    ASSERT_TRUE(start.open(QIODevice::ReadOnly));
    const QString xnf = QString::fromUtf8(start.readAll());
    TProductItem* group = nullptr;
    QRegularExpressionMatchIterator entries =
        QRegularExpression(QStringLiteral(R"re(onclick="ViewGroup\(([^)]*)\)")re")).globalMatch(xnf);
    while (entries.hasNext()) {
        TProductItem* product = nullptr;
        if (App.Products->FindByFullId(entries.next().captured(1).toUtf8(), product) && product->IsDVDShow())
            group = product;
    }
    ASSERT_NE(group, nullptr) << "the start page has no entry of a DVD slide show";
    EXPECT_TRUE(group->IsListed());

    App.Cart = TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
    SetCartItemAccess({
        [](const TCartItemData* item) { return item->Product; },
        [](const TCartItemData* item) { return item->DocumentFileName; },
        [](const TCartItemData* item) { return item->TemporaryDocument; },
        [](TCartItemData* item, bool flag) { item->SetTemporaryDocument(flag); },
        [](const TCartItemData*) { return false; },
        [](const TCartItemData* item) { return dynamic_cast<const TProductCartItemData*>(item) != nullptr; },
    });
    InstallDVDShowEditors();
    TBaseProducts& products = ProductPanel();
    {
        TFramePhotoBook page(App);
        // What the main window does with the entry's group.
        products.EditProduct(kActViewGroup, group);
        ASSERT_NE(products.Item, nullptr);
        Enter(page);
        TPhotoBookBase* editor = page.Editor();
        auto* show = dynamic_cast<TDVDShowDocument*>(editor->FDocument.get());
        ASSERT_NE(show, nullptr) << "the new show is no DVD show document";
        ASSERT_NE(ActiveProductInfo().Product, nullptr);
        EXPECT_EQ(ActiveProductInfo().Product->GetFullId(), QByteArray("DVD.SlideShow"));
        ASSERT_EQ(show->Pages.Count(), 4) << "the theme, the pictures, the disc label and the inlay";
        EXPECT_EQ(show->UpdateImageCount(), 0);

        // The theme page shows its editor, whose data are the page's.
        editor->ShowPageEditor(0);
        TPageEditor* theme = editor->FindPageEditor("TDVDThemeEditor");
        ASSERT_NE(theme, nullptr);
        ASSERT_NE(theme->Frame, nullptr);
        EXPECT_TRUE(theme->Frame->isVisible());
        ASSERT_NE(editor->FindPageEditor("TDVDContentEditor"), nullptr);
        TPageDef* themePage = show->Pages.GetItem(0);
        ASSERT_TRUE(themePage->EditorData);
        EXPECT_EQ(themePage->EditorData, theme->Data);
        auto* data = dynamic_cast<TDVDThemeEditorData*>(theme->Data.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetParam(QStringLiteral("Theme")), QByteArray("Classic"));
        EXPECT_GT(show->MinImages, 0) << "the default theme's limits";
        EXPECT_TRUE(show->HasTooFewImages());

    }
    products.Item = nullptr;
    products.OwnedItem.reset();
    ActiveProductInfo().Clear();
    SetCartItemAccess({});
    App.Cart.reset();
    App.Products.reset();
    SetCataloguePages(nullptr);
}

// The layout and background transfers are those of the document bound: a book's halves, another
// product's whole page.
TEST_F(DemoBookPageTest, TheTransfersOfferedAreThoseOfTheBoundDocument)
{
    TFramePhotoBook page(App);
    for (const bool book : {false, true}) {
        SCOPED_TRACE(book);
        ActiveProductInfo().InitWithDocumentFile(
            book ? DemoBookPath() : DemoDataPath(QStringLiteral("Documents/DemoPoster.ppd")), false);
        Enter(page);
        ASSERT_EQ(page.Editor()->IsPhotoBook(), book);
        const TActionStates states = page.Editor()->Actions().States();
        for (const TEditorAction halves : {TEditorAction::ActionAssignLayoutLeft, TEditorAction::ActionAssignLayoutRight,
                                           TEditorAction::ActionAssignLayoutBothSides,
                                           TEditorAction::ActionAssignBackgroundLeft,
                                           TEditorAction::ActionAssignBackgroundRight,
                                           TEditorAction::ActionAssignBackgroundBothSides}) {
            SCOPED_TRACE(EditorActionSpec(halves).Name);
            EXPECT_EQ(states[halves].Visible, book);
        }
        EXPECT_EQ(states[TEditorAction::ActionTransferLayout].Visible, !book);
    }
}

// The prices the order interface would give, per catalogue node.
class TNodePrices : public IPriceSource {
public:
    std::map<const TProductItem*, float> Prices;
    bool HasCatalogue() const override { return true; }
    const TProductItem* FindByFullId(const QByteArray&) const override { return nullptr; }
    const TProductItem* GetTopGroup(const TProductItem* product) const override { return product; }
    std::vector<const TProductItem*> GetChildList(const TProductItem*) const override { return {}; }
    std::optional<float> GetQuantityPrice(const TProductItem* product, int32_t) override
    {
        const auto found = Prices.find(product);
        return found == Prices.end() ? std::nullopt : std::optional<float>(found->second);
    }
    TPriceListEntries GetPriceList(const TProductItem* product) override
    {
        const auto found = Prices.find(product);
        return found == Prices.end() ? TPriceListEntries{} : TPriceListEntries{{1, found->second}};
    }
    TPriceListEntries GetEffectivePriceList(const TProductItem* product) override { return GetPriceList(product); }
    std::vector<TShippingChargeEntry> GetShippingChargesList() override { return {}; }
    double GetBaseFee(int32_t, const QByteArray&) override { return 0; }
};

// With every tool shown on a low window (the customer's 1024 x 768 screen less the program's bars)
// the tool column's tools and its foot (price, save, print, order) stand clear of each other; the
// last tools ran into the price before.
TEST_F(DemoBookPageTest, EveryToolOfTheColumnStandsClearOfItsFootOnALowWindow)
{
    TFramePhotoBook page(App);
    Enter(page);
    for (QWidget* tool : {static_cast<QWidget*>(page.RemoveDecoButton), static_cast<QWidget*>(page.OstrevoButton),
                          static_cast<QWidget*>(page.CollageButton)})
        tool->show();
    page.PriceLabel->show();
    for (const int height : {720, 640, 600}) {
        SCOPED_TRACE(height);
        page.resize(1024, height);
        QApplication::processEvents();
        std::vector<QWidget*> shown;
        for (QWidget* child : page.CartBackground->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(&page) && child->height() > 0)
                shown.push_back(child);
        }
        ASSERT_GE(shown.size(), 8u);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_LE(shown[i]->geometry().bottom(), page.CartBackground->height()) << shown[i]->objectName().toStdString();
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " and " << shown[j]->objectName().toStdString();
        }
    }
}

// The price shown is that of the book's variant for its page count; a book grown into the next
// variant's range shows that one's price. Saved under another name, the title names the new file.
TEST_F(DemoBookPageTest, ThePriceFollowsThePageCountAndTheTitleTheSavedFile)
{
    const TDataFileKey key;
    TNodePrices prices;
    IPriceSource* const before = GetPriceSource();
    SetPriceSource(&prices);
    TXchg shortBooks;
    TXchg longBooks;
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    TProductItem* book = ActiveProductInfo().Product;
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->Children && book->Children->GetCount() == 2);
    // Without a price the label stays away.
    EXPECT_TRUE(page.PriceLabel->isHidden());

    // The two variants split at the book's page count.
    const int pages = editor->FDocument->GetPageCount();
    shortBooks.MinBookPages = 1;
    shortBooks.MaxBookPages = pages;
    longBooks.MinBookPages = pages + 1;
    longBooks.MaxBookPages = 1000;
    book->Children->GetItem(0)->Xchg = &shortBooks;
    book->Children->GetItem(1)->Xchg = &longBooks;
    prices.Prices = {{book->Children->GetItem(0), 19.5f}, {book->Children->GetItem(1), 29.5f}};
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_FALSE(page.PriceLabel->isHidden());
    // The price names the book's pages: the size box names only the range of its size.
    const auto priced = [&](int count, float price) -> QString {
        return book->DisplayName + QStringLiteral(", %1 pages ").arg(count) + FormatPrice(true, false, price);
    };
    EXPECT_EQ(page.PriceLabel->WideCaption(), priced(pages, 19.5f));
    // The label over the tool column's foot wraps its words: the text fits in its box.
    const QRect needed = QFontMetrics(page.PriceLabel->TextFont())
                             .boundingRect(QRect(0, 0, page.PriceLabel->width(), 10000), Qt::TextWordWrap,
                                           page.PriceLabel->WideCaption());
    EXPECT_LE(needed.width(), page.PriceLabel->width());
    EXPECT_LE(needed.height(), page.PriceLabel->height());
    Snapshot(page, QStringLiteral("photobook_page_price"));

    // What the size choice and undo run after the page count changed.
    TPhotoBookDef* def = editor->GetPhotoBookDef();
    ASSERT_NE(def, nullptr);
    def->GrowTo(def->Pages.Count() + 2);
    ASSERT_GT(editor->FDocument->GetPageCount(), pages);
    ASSERT_EQ(editor->Page(), &page);
    editor->Page()->UpdatePriceDisplay();
    EXPECT_EQ(page.PriceLabel->WideCaption(), priced(editor->FDocument->GetPageCount(), 29.5f));
    // Save as: the title follows the new file.
    const QSize shown = page.size();
    EXPECT_TRUE(editor->SavePhotoBookAs(false, TempPath(QStringLiteral("Renamed.pbf"))));
    EXPECT_EQ(page.ECLabel1->WideCaption(), book->DisplayName + QStringLiteral(" - Renamed.pbf"));

    // The title line names the book whole; the price at its end takes only the room the whole title
    // leaves: a narrow page, or a long file name, leaves it to the tool column's label; a long name
    // is cut in its middle only where the line itself is too short for it.
    const QString longName = QStringLiteral("Holiday_") + QString(120, u'x') + QStringLiteral("_end.pbf");
    const struct {
        QString File;
        int Width;
        bool PriceBeside;
    } cases[] = {{QStringLiteral("Renamed.pbf"), 1600, true},
                 {QStringLiteral("Renamed.pbf"), 560, false},
                 {QStringLiteral("Renamed.pbf"), 1600, true},
                 {longName, 1600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString() + " at " + std::to_string(c.Width));
        // The book as opened from that file.
        TActiveProductInfo& active = ActiveProductInfo();
        active.DocumentFile = TempPath(c.File);
        active.NewDocument = false;
        active.SetTemporaryDocument(false);
        page.resize(c.Width, shown.height());
        QCoreApplication::processEvents();
        editor->Page()->UpdatePriceDisplay();
        const QString caption = page.ECLabel1->WideCaption();
        const QString whole = book->DisplayName + QStringLiteral(" - ") + c.File;
        const QFontMetrics metrics(page.ECLabel1->TextFont());
        EXPECT_EQ(page.PriceLabel2->isHidden(), !c.PriceBeside);
        EXPECT_TRUE(caption.startsWith(book->DisplayName + QStringLiteral(" - "))) << caption.toStdString();
        if (c.PriceBeside) {
            EXPECT_EQ(caption, whole);
            EXPECT_EQ(page.PriceLabel2->WideCaption(), page.PriceLabel->WideCaption());
            EXPECT_LE(page.ECLabel1->geometry().right(), page.PriceLabel2->x());
        } else if (c.File == longName) {
            EXPECT_TRUE(caption.contains(QChar(0x2026)) && caption.endsWith(QStringLiteral("_end.pbf")))
                << caption.toStdString();
            // The whole line is the title's: cut in the middle as far as the line asks, no further.
            EXPECT_LE(metrics.horizontalAdvance(caption), page.ECLabel1->width()) << caption.toStdString();
            EXPECT_GT(metrics.horizontalAdvance(caption) + 2 * metrics.horizontalAdvance(u'x'), page.ECLabel1->width())
                << caption.toStdString();
        }
    }
    page.resize(shown);

    book->Children->GetItem(0)->Xchg = nullptr;
    book->Children->GetItem(1)->Xchg = nullptr;
    SetPriceSource(before);
}

// A new book (the wizard's) saved for the first time: the price at the title's end had the room
// beside the product's name alone; the saved file's name takes its place back instead of being
// shortened to nothing.
TEST_F(DemoBookPageTest, ANewBookSavedForTheFirstTimeNamesItsFileInTheTitle)
{
    TNodePrices prices;
    IPriceSource* const before = GetPriceSource();
    SetPriceSource(&prices);
    TXchg books;
    TFramePhotoBook page(App);
    Enter(page);
    TPhotoBookBase* editor = page.Editor();
    TProductItem* book = ActiveProductInfo().Product;
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->Children && book->Children->GetCount() == 2);
    books.MinBookPages = 1;
    books.MaxBookPages = 1000;
    book->Children->GetItem(0)->Xchg = &books;
    prices.Prices = {{book->Children->GetItem(0), 19.5f}};
    ActiveProductInfo().NewDocument = true;
    ActiveProductInfo().SetTemporaryDocument(false);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_EQ(page.ECLabel1->WideCaption(), book->DisplayName);

    // The narrowest page that shows the price beside the name alone: narrowed until the price
    // gives way, then widened until it shows again.
    const int height = page.height();
    int width = page.width();
    while (!page.PriceLabel2->isHidden() && width > 200) {
        page.resize(width -= 4, height);
        QCoreApplication::processEvents();
    }
    while (page.PriceLabel2->isHidden() && width < 2400) {
        page.resize(width += 4, height);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(page.PriceLabel2->isHidden()) << "the price beside the new book's name";

    EXPECT_TRUE(editor->SavePhotoBookAs(false, TempPath(QStringLiteral("First.pbf"))));
    const QString title = page.ECLabel1->WideCaption();
    EXPECT_EQ(title, book->DisplayName + QStringLiteral(" - First.pbf")) << title.toStdString();
    EXPECT_LE(QFontMetrics(page.ECLabel1->TextFont()).horizontalAdvance(title), page.ECLabel1->width());
    if (!page.PriceLabel2->isHidden()) {
        EXPECT_LE(page.ECLabel1->geometry().right(), page.PriceLabel2->x());
    }

    book->Children->GetItem(0)->Xchg = nullptr;
    SetPriceSource(before);
}

// The layout cache's render thread ends with the tests, before the static services it logs
// through go at exit.
class TLayoutCacheEnd : public ::testing::Environment {
public:
    void TearDown() override { FreeLayoutCache(); }
};
[[maybe_unused]] ::testing::Environment* const g_layoutCacheEnd = ::testing::AddGlobalTestEnvironment(new TLayoutCacheEnd);

// The template tabs of the demo book: the controller's lists filled as its loader fills them,
// from the demo product's definition files.
class TemplateTabsTest : public DemoBookPageTest {
protected:
    static QString ProductFile(const char* name)
    {
        return DemoDataPath(QStringLiteral("Products/PhotoBookA4Landscape/") + QLatin1String(name));
    }

    // The page entered, then the product's layouts, cover colours and cover layouts read into the
    // controller and the views filled as on the first activation.
    static void EnterWithTemplates(TFramePhotoBook& page)
    {
        Enter(page);
        // Inside the offscreen screen, where the pointer finds the controls under it.
        page.setGeometry(QRect(QPoint(0, 0), page.screen()->availableSize().boundedTo(QSize(1000, 700))));
        QCoreApplication::processEvents();
        TPhotoBookBase* editor = page.Editor();
        ASSERT_TRUE(editor->FDocument);
        TLayoutFilter filter;
        filter.ProductId = QString::fromUtf8(ActiveProductInfo().Product->GetFullId());
        filter.ProductKeywords = {QStringLiteral("books"), QStringLiteral("#") + filter.ProductId};
        editor->FLayouts = LoadProductLayoutsFile(ProductFile("Layouts.pbl"), "pb_layouts", filter, false);
        ASSERT_GE(editor->FLayouts.size(), 2u);
        const TPageDef* cover = editor->FDocument->Pages.GetItem(0);
        ASSERT_TRUE(LoadCoverBackgroundPages(ProductFile("CoverBkgnds.pbc"), *cover, editor->FCoverBackgrounds));
        // Each cover layout is a copy of the cover holding it.
        filter.CoverRule = true;
        for (const auto& layout : LoadProductLayoutsFile(ProductFile("CoverLayouts.pbl"), "pb_cover_layouts", filter, false)) {
            std::unique_ptr<TPageDef> copy = cover->CreateCopy(nullptr);
            copy->PrintDefs.GetItem(0)->Assign(layout.get(), 0);
            editor->FCoverLayouts.push_back(std::move(copy));
        }
        ASSERT_GE(editor->FCoverLayouts.size(), 1u);
        editor->BuildLayoutFilterMenu();
        editor->TemplateViews()->FillActivatedViews(false);
        editor->LayoutFilterMenuItemClick(-1);
        page.RefreshTabs();
    }

    static std::vector<int32_t> ShownLayoutIds(TECImageView* view)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < view->GetImageCount(); ++i) {
            auto* thumb = dynamic_cast<TLayoutThumb*>(view->GetImage(i));
            ids.push_back(thumb != nullptr && thumb->GetLayout() != nullptr ? thumb->GetLayout()->LayoutId : -2);
        }
        return ids;
    }

    // The selected cell dragged onto the designer's page at `at` (page area coordinates).
    static void DragSelectedOnto(TImageView* view, int index, QWidget* target, QPoint at)
    {
        view->grab(); // places the cells
        TImageInfo* cell = view->CellList().Get(index);
        ASSERT_NE(cell, nullptr);
        const QPoint centre((cell->CellRect.Left + cell->CellRect.Right) / 2, (cell->CellRect.Top + cell->CellRect.Bottom) / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, centre);
        QTest::mouseMove(view, centre + QPoint(30, 0));
        ASSERT_TRUE(TDragController::Instance().IsActive());
        QTest::mouseMove(target, at - QPoint(4, 0));
        QTest::mouseMove(target, at);
        EXPECT_EQ(TDragController::Instance().GetCursorId(), kCopyScreenCursor) << "the target takes it";
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        EXPECT_FALSE(TDragController::Instance().IsActive());
    }

    void TearDown() override
    {
        if (TDragController::Instance().IsActive())
            TDragController::Instance().CancelDrag();
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        DemoBookPageTest::TearDown();
    }
};

TEST_F(TemplateTabsTest, TheViewsShowWhatTheControllersListsHoldAndOutliveThem)
{
    TFramePhotoBook page(App);
    EnterWithTemplates(page);
    TPhotoBookBase* editor = page.Editor();
    // Every layout that is not the wizard's own, in the list's order.
    std::vector<int32_t> expected;
    for (const auto& layout : editor->FLayouts)
        if (!layout->WizardExclusive)
            expected.push_back(layout->LayoutId);
    EXPECT_EQ(ShownLayoutIds(page.LayoutImageView), expected);
    EXPECT_EQ(page.LayoutFilterDropDownButton->PopupMenu(), static_cast<QMenu*>(editor->LayoutFilterMenu()->Menu()));
    EXPECT_EQ(Utf8ToWide(page.LayoutFilterDropDownButton->Caption()), editor->LayoutFilterMenu()->Item(0)->text());
    std::vector<int32_t> covers;
    for (const auto& cover : editor->FCoverLayouts)
        covers.push_back(cover->PrintDefs.GetItem(0)->LayoutId);
    EXPECT_EQ(ShownLayoutIds(page.CoverLayoutImageView), covers);
    // The cover colours show their background pictures.
    ASSERT_EQ(page.CoverBkImageView->GetImageCount(), int(editor->FCoverBackgrounds.size()));
    for (size_t i = 0; i < editor->FCoverBackgrounds.size(); ++i)
        EXPECT_EQ(QFileInfo(page.CoverBkImageView->GetImage(int(i))->GetName()),
                  QFileInfo(ExpandPathMacros(editor->FCoverBackgrounds[i]->Photo->File)));
    // The stock backgrounds of the first category, and the decorations of the chosen group.
    EXPECT_GT(page.BKImageView->GetImageCount(), 0);
    EXPECT_EQ(page.BackGndDropDownButton->PopupMenu(), editor->BackgroundFilterMenu());
    EXPECT_EQ(page.DecoImageView->GetImageCount(), int(editor->DecoPreviewPages().size()));
    // The cover shows: its tabs offer the cover layouts.
    EXPECT_FALSE(page.TabButton(pbbCoverLayout)->isHidden());

    // The controller reads its lists again (its loader frees the old ones): the views still draw
    // their own copies until they are shown anew.
    editor->FLayouts.clear();
    editor->FCoverLayouts.clear();
    editor->FCoverBackgrounds.clear();
    page.SelectTab(pbtLayouts);
    // However long the renderer takes on a loaded machine: the hang guard bounds the wait.
    ASSERT_TRUE(GetLayoutCache()->WaitUntilRendered(std::numeric_limits<int>::max()));
    EXPECT_FALSE(page.LayoutImageView->grab().isNull());
    EXPECT_EQ(ShownLayoutIds(page.LayoutImageView), expected);
    // Emptying the views empties them all.
    editor->TemplateViews()->ClearViewImages();
    for (TECImageView* view : {page.LayoutImageView, page.CoverLayoutImageView, page.CoverBkImageView, page.DecoImageView})
        EXPECT_EQ(view->GetImageCount(), 0) << view->objectName().toStdString();
}

// On every page the visible tabs sit side by side inside the column of their pages, also with the
// most tabs a page offers (an inner page of a book with effects).
TEST_F(TemplateTabsTest, TheTabRowFitsItsColumnOnEveryPage)
{
    // Effects are offered wherever the lab ships masks.
    struct TWithEffects : TPhotoBookPageProgram {
                TPBTabInputs TabInputs() override
        {
            TPBTabInputs in = TPhotoBookPageProgram::TabInputs();
            in.HasEffects = true;
            return in;
        }
    };
    TFramePhotoBook page(App, nullptr, std::make_unique<TWithEffects>());
    EnterWithTemplates(page);
    TPhotoBookBase* editor = page.Editor();
    int mostTabs = 0;
    for (int index = 0; index < editor->FDocument->GetPageCount(); ++index) {
        page.RefreshTabs();
        int right = page.ContentBox->x();
        int shown = 0;
        for (int button = 0; button < pbbCount; ++button) {
            TECButton* tab = page.TabButton(button);
            if (tab->isHidden())
                continue;
            ++shown;
            EXPECT_GE(tab->x(), right) << "page " << index << ": " << tab->objectName().toStdString();
            right = tab->geometry().right();
            EXPECT_GE(tab->width(), QFontMetrics(tab->font()).horizontalAdvance(Utf8ToWide(tab->Caption())))
                << tab->objectName().toStdString();
        }
        EXPECT_LE(right, page.ContentBox->geometry().right()) << "page " << index;
        mostTabs = std::max(mostTabs, shown);
        if (page.NextPageButton->isEnabled())
            page.NextPageButtonClick();
    }
    EXPECT_EQ(mostTabs, 4) << "photos, backgrounds, effects and layouts";
}

TEST_F(TemplateTabsTest, APictureCountChoiceShowsTheLayoutsOfThatCount)
{
    TFramePhotoBook page(App);
    EnterWithTemplates(page);
    TPhotoBookBase* editor = page.Editor();
    TLayoutFilterMenu* menu = editor->LayoutFilterMenu();
    ASSERT_GT(menu->Count(), 2) << "the demo layouts hold different picture counts";
    EXPECT_FALSE(page.LayoutFilterDropDownButton->isHidden());
    EXPECT_FALSE(page.LayoutFilterLabel->isHidden());
    const TLayoutFilterRange range = menu->Ranges()[1];
    menu->Item(1)->trigger();
    std::vector<int32_t> expected;
    for (const auto& layout : editor->FLayouts) {
        const int count = layout->PictureDefs.Count();
        if (!layout->WizardExclusive && count >= range.Minimum && count <= range.Maximum)
            expected.push_back(layout->LayoutId);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_LT(expected.size(), editor->FLayouts.size());
    EXPECT_EQ(ShownLayoutIds(page.LayoutImageView), expected);
    EXPECT_EQ(Utf8ToWide(page.LayoutFilterDropDownButton->Caption()), menu->Item(1)->text());
}

TEST_F(TemplateTabsTest, TheCoverColourViewsSelectionIsTheControllersAndItsDragCarriesTheColour)
{
    TFramePhotoBook page(App);
    EnterWithTemplates(page);
    TPhotoBookBase* editor = page.Editor();
    ASSERT_GE(editor->FCoverBackgrounds.size(), 3u);
    page.CoverBkImageView->ClearSelection();
    page.CoverBkImageView->SelectImage(2, false);
    EXPECT_EQ(editor->TemplateViews()->SelectedCoverColor(), 2);
    editor->TemplateViews()->SelectCoverColor(1);
    EXPECT_EQ(page.CoverBkImageView->GetSelectedCount(), 1);
    EXPECT_EQ(editor->TemplateViews()->SelectedCoverColor(), 1);
    page.CoverBkImageView->ClearSelection();
    EXPECT_EQ(editor->TemplateViews()->SelectedCoverColor(), -1);

    // A drag out of the view carries the chosen colour's background.
    editor->TemplateViews()->SelectCoverColor(1);
    page.CoverBkImageView->StartImageDrag();
    auto* drag = dynamic_cast<TCoverBkgndDragObject*>(TDragController::Instance().GetDragObject());
    ASSERT_NE(drag, nullptr);
    ASSERT_NE(drag->Background, nullptr);
    EXPECT_EQ(drag->Background->File, editor->FCoverBackgrounds[1]->Photo->File);
    EXPECT_TRUE(drag->CopyCursor);
    TDragController::Instance().CancelDrag();
}

// A cover colour dragged onto the cover colours it as one undo step, and the cover layouts on
// offer are read again on the coloured cover, as after the colour's double click.
TEST_F(TemplateTabsTest, ACoverColourDraggedOntoTheCoverReadsTheCoverLayoutsAgainInThatColour)
{
    TFramePhotoBook page(App);
    EnterWithTemplates(page);
    TPhotoBookBase* editor = page.Editor();
    editor->PageThumbSelect(0, editor->PageZoom(), true);
    page.RefreshTabs();
    page.TabButtonClick(page.TabButton(pbbCoverBkgnd));
    ASSERT_EQ(page.ShownContentPage(), page.ContentPage(pbbCoverBkgnd));
    QCoreApplication::processEvents();
    TPageArea* pageArea = page.ProductDesigner->GetPageArea();
    ASSERT_NE(pageArea, nullptr);
    const TPageDef* cover = editor->FDocument->Pages.GetItem(0);
    ASSERT_EQ(pageArea->GetPageDef(), cover);
    int chosen = -1;
    for (int i = 0; i < int(editor->FCoverBackgrounds.size()) && chosen < 0; ++i)
        if (editor->FCoverBackgrounds[size_t(i)]->Photo->File != cover->Photo->File)
            chosen = i;
    ASSERT_GE(chosen, 0);
    const QString colour = editor->FCoverBackgrounds[size_t(chosen)]->Photo->File;
    const int steps = editor->FUndoBuffer->GetCount();

    DragSelectedOnto(page.CoverBkImageView, chosen, pageArea, QPoint(pageArea->width() / 2, pageArea->height() / 2));
    EXPECT_EQ(editor->FDocument->Pages.GetItem(0)->Photo->File, colour);
    EXPECT_EQ(editor->FUndoBuffer->GetCount(), steps + 1);
    ASSERT_FALSE(editor->FCoverLayouts.empty());
    for (const auto& layout : editor->FCoverLayouts)
        EXPECT_EQ(layout->Photo->File, colour);
    EXPECT_EQ(page.CoverLayoutImageView->GetImageCount(), int(editor->FCoverLayouts.size()));
}

TEST_F(TemplateTabsTest, ALayoutDraggedOntoThePageIsAppliedAsOneUndoStep)
{
    TFramePhotoBook page(App);
    EnterWithTemplates(page);
    TPhotoBookBase* editor = page.Editor();
    // An inner page, and the layouts tab on the left.
    const int pageIndex = 1;
    editor->PageThumbSelect(pageIndex, editor->PageZoom(), true);
    page.RefreshTabs();
    page.TabButtonClick(page.TabButton(pbbLayout));
    ASSERT_EQ(page.ShownContentPage(), page.ContentPage(pbbLayout));
    QCoreApplication::processEvents();
    TPageArea* pageArea = page.ProductDesigner->GetPageArea();
    ASSERT_NE(pageArea, nullptr);
    TPageDef* target = editor->FDocument->Pages.GetItem(pageIndex);
    ASSERT_EQ(pageArea->GetPageDef(), target);
    // A layout the half under the pointer takes, with another picture count than the page's area.
    const QPoint at(pageArea->width() * 3 / 4, pageArea->height() / 2);
    const TPrintDef* area = target->PrintDefs.GetItem(0);
    const int before = area->PictureDefs.Count();
    int chosen = -1;
    for (int i = 0; i < page.LayoutImageView->GetImageCount() && chosen < 0; ++i) {
        const TPrintDef* layout = static_cast<TLayoutThumb*>(page.LayoutImageView->GetImage(i))->GetLayout();
        if (PageAreaTakesLayout(target, layout, at.x(), pageArea->width()) && layout->PictureDefs.Count() != before)
            chosen = i;
    }
    ASSERT_GE(chosen, 0);
    const int pictures = static_cast<TLayoutThumb*>(page.LayoutImageView->GetImage(chosen))->GetLayout()->PictureDefs.Count();
    const int steps = editor->FUndoBuffer->GetCount();

    DragSelectedOnto(page.LayoutImageView, chosen, pageArea, at);
    EXPECT_EQ(target->PrintDefs.GetItem(0)->PictureDefs.Count(), pictures);
    EXPECT_EQ(editor->FUndoBuffer->GetCount(), steps + 1);
    // The page held the title page's linked frame: undo brings the frames back without reading
    // the replaced one.
    editor->ActionUndoExecute();
    EXPECT_EQ(editor->FDocument->Pages.GetItem(pageIndex)->PrintDefs.GetItem(0)->PictureDefs.Count(), before);
}

TEST_F(TemplateTabsTest, AnEffectDraggedOntoAPhotoFrameTakesItsMaskAsOneUndoStep)
{
    TFramePhotoBook page(App);
    EnterWithTemplates(page);
    TPhotoBookBase* editor = page.Editor();
    editor->FMasks = std::make_unique<TPictureMaskList>();
    for (const char* id : {"Round", "Oval"}) {
        auto mask = std::make_shared<TPictureMask>();
        mask->Id = QLatin1String(id);
        mask->GroupId = mask->Id;
        mask->Keywords = {QStringLiteral("Shapes")};
        editor->FMasks->Add(mask);
    }
    // Not the first page: its frame and the cover's show one linked picture, which takes no mask.
    const int pageIndex = 3;
    editor->PageThumbSelect(pageIndex, editor->PageZoom(), true);
    editor->BuildDecoFilterMenu();
    ASSERT_EQ(page.DecoImageView->GetImageCount(), 2);
    page.RefreshTabs();
    page.TabButtonClick(page.TabButton(pbbDeco));
    ASSERT_EQ(page.ShownContentPage(), page.ContentPage(pbbDeco));
    QCoreApplication::processEvents();
    // A frame of the page that shows a photo.
    TPictureDef* frame = nullptr;
    const TPageDef* shown = editor->FDocument->Pages.GetItem(pageIndex);
    for (int i = 0; i < shown->PrintDefs.Count() && frame == nullptr; ++i)
        for (int j = 0; j < shown->PrintDefs.GetItem(i)->PictureDefs.Count() && frame == nullptr; ++j)
            if (TPictureDef* candidate = shown->PrintDefs.GetItem(i)->PictureDefs.GetItem(j); candidate->CanApplyMask())
                frame = candidate;
    ASSERT_NE(frame, nullptr);
    auto* frameArea = dynamic_cast<TGraphicArea*>(page.ProductDesigner->FindArea(frame));
    ASSERT_NE(frameArea, nullptr);
    const int steps = editor->FUndoBuffer->GetCount();

    DragSelectedOnto(page.DecoImageView, 1, frameArea->GetOwnerPrintArea(), frameArea->GetBounds().center());
    ASSERT_NE(frame->PictureMask, nullptr);
    EXPECT_EQ(frame->PictureMask->Id, QStringLiteral("Oval"));
    EXPECT_EQ(editor->FUndoBuffer->GetCount(), steps + 1);
}

// The photo file a frame of the book holds ("" none), found by its place: undo puts copies of the
// page's frames back.
QString FrameFile(TPhotoBookBase& editor, int pageIndex, int printIndex, int frameIndex)
{
    const TPictureDef* frame =
        editor.FDocument->Pages.GetItem(pageIndex)->PrintDefs.GetItem(printIndex)->PictureDefs.GetItem(frameIndex);
    return frame->Photo ? QFileInfo(frame->Photo->File).fileName() : QString();
}

// The page on an inner page of the demo book, on the screen, with its picture view's folder read.
void EnterPicturesOfAnInnerPage(TFramePhotoBook& page, int pageIndex)
{
    page.show();
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    page.setGeometry(QRect(QPoint(0, 0), page.screen()->availableSize().boundedTo(QSize(1000, 700))));
    TPhotoBookBase* editor = page.Editor();
    ASSERT_TRUE(editor->FDocument);
    editor->PageThumbSelect(pageIndex, editor->PageZoom(), true);
    page.RefreshTabs();
    ASSERT_EQ(page.ShownContentPage(), page.ContentPage(pbbPictures));
    TImageViewEx* pictures = page.MyPicImageView;
    ServeEventsUntil([pictures] { return !pictures->ScanRunning() && pictures->GetImageCount() >= 2; });
    QCoreApplication::processEvents();
}

// A photo pressed in the page's picture view and dragged onto a frame of the page goes into the
// frames of its area as one undo step; Ctrl+Z in the page takes it out again and Ctrl+Y puts it back,
// and the book saved then keeps it.
TEST_F(TemplateTabsTest, APhotoDraggedFromThePictureViewFillsTheFrameAndTheKeysUndoAndRedoIt)
{
    TFramePhotoBook page(App);
    const int pageIndex = 1;
    EnterPicturesOfAnInnerPage(page, pageIndex);
    TPhotoBookBase* editor = page.Editor();
    TImageViewEx* pictures = page.MyPicImageView;
    EXPECT_EQ(pictures->DragMode, TImageView::dmAutomatic);
    // The first visible frame of the page, and a picture of the view it does not show yet.
    TPageArea* pageArea = page.ProductDesigner->GetPageArea();
    ASSERT_NE(pageArea, nullptr);
    TGraphicArea* frameArea = nullptr;
    int printIndex = -1;
    int frameIndex = -1;
    for (int p = 0; p < int(pageArea->PrintAreas().size()) && frameArea == nullptr; ++p)
        for (const std::unique_ptr<TGraphicArea>& area : pageArea->PrintAreas()[size_t(p)]->PictureAreas())
            if (area->IsVisible() && frameArea == nullptr) {
                frameArea = area.get();
                printIndex = p;
                frameIndex = area->GetElementIndex();
            }
    ASSERT_NE(frameArea, nullptr);
    const QString before = FrameFile(*editor, pageIndex, printIndex, frameIndex);
    const QStringList all = pictures->GetFileNames(true);
    int cell = -1;
    for (int i = 0; i < all.size() && cell < 0; ++i)
        if (QFileInfo(all[i]).fileName() != before)
            cell = i;
    ASSERT_GE(cell, 0);
    const QString photo = QFileInfo(all[cell]).fileName();
    const int steps = editor->FUndoBuffer->GetCount();

    // The page's frames holding the photo (the filling may choose an empty frame of the area).
    const auto holding = [&] {
        int n = 0;
        const TPageDef* shown = editor->FDocument->Pages.GetItem(pageIndex);
        for (int p = 0; p < shown->PrintDefs.Count(); ++p)
            for (int f = 0; f < shown->PrintDefs.GetItem(p)->PictureDefs.Count(); ++f)
                n += FrameFile(*editor, pageIndex, p, f) == photo;
        return n;
    };
    const int held = holding();
    DragSelectedOnto(pictures, cell, frameArea->GetOwnerPrintArea(), frameArea->GetBounds().center());
    EXPECT_EQ(holding(), held + 1);
    EXPECT_EQ(editor->FUndoBuffer->GetCount(), steps + 1);

    // The keys, as the customer presses them with the focus in the page.
    page.activateWindow();
    ServeEventsUntil([&page] { return page.isActiveWindow(); });
    page.ProductDesigner->setFocus();
    QAction* undo = editor->Actions().Action(TEditorAction::ActionUndo);
    QAction* redo = editor->Actions().Action(TEditorAction::ActionRedo);
    ServeEventsUntil([undo] { return undo->isEnabled(); });
    QTest::keyClick(page.ProductDesigner, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(holding(), held);
    EXPECT_EQ(FrameFile(*editor, pageIndex, printIndex, frameIndex), before);
    ServeEventsUntil([redo] { return redo->isEnabled(); });
    QTest::keyClick(page.ProductDesigner, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(holding(), held + 1);

    // The book saved after the redo and read back holds the photo, as the page showed it. The
    // saved book keeps its pictures in its own folder under numbered names: the photo is known
    // by its content there.
    const QString saved = TempPath(QStringLiteral("Redone.pbf"));
    const TDataFileKey key;
    ASSERT_TRUE(editor->SavePhotoBookAs(false, saved));
    const std::unique_ptr<TMultiPageDef> loaded =
        LoadMultiPageDef(saved, TXMLNode(), TDocumentClass::PhotoBookDef, 0, 0.8f, false);
    ASSERT_TRUE(loaded);
    const auto content = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray dropped = content(all[cell]);
    ASSERT_FALSE(dropped.isEmpty());
    const TPageDef* reread = loaded->Pages.GetItem(pageIndex);
    ASSERT_NE(reread, nullptr);
    int inFile = 0;
    for (int p = 0; p < reread->PrintDefs.Count(); ++p)
        for (int f = 0; f < reread->PrintDefs.GetItem(p)->PictureDefs.Count(); ++f) {
            const TPictureDef* frame = reread->PrintDefs.GetItem(p)->PictureDefs.GetItem(f);
            if (frame->Photo && !frame->Photo->File.isEmpty()) {
                EXPECT_TRUE(frame->Photo->File.startsWith(TempPath(QStringLiteral("Redone-files/"))))
                    << frame->Photo->File.toStdString();
                inFile += content(frame->Photo->File) == dropped;
            }
        }
    EXPECT_EQ(inFile, held + 1);
}

// A photo dragged from the page's picture view onto a frame: with the lab's switch on, the view
// then loses its selection; without it, the dragged photo stays selected.
TEST_F(TemplateTabsTest, APhotoDropClearsThePictureViewsSelectionWhenTheLabAsksForIt)
{
    for (const bool deselect : {true, false}) {
        SCOPED_TRACE(deselect ? "deselect after drop" : "selection kept");
        TSettingsList settings;
        settings.SetValue("deselect_images_after_drop", deselect ? "true" : "false");
        App.PatentRestrictions = TOwnedPtr<TPatentRestrictions>(new TPatentRestrictions(settings),
                                                                [](TPatentRestrictions* r) { delete r; });
        TFramePhotoBook page(App);
        EnterPicturesOfAnInnerPage(page, 1);
        TPhotoBookBase* editor = page.Editor();
        TImageViewEx* pictures = page.MyPicImageView;
        TPageArea* pageArea = page.ProductDesigner->GetPageArea();
        ASSERT_NE(pageArea, nullptr);
        TGraphicArea* frameArea = nullptr;
        for (const auto& print : pageArea->PrintAreas())
            for (const std::unique_ptr<TGraphicArea>& area : print->PictureAreas())
                if (area->IsVisible() && frameArea == nullptr)
                    frameArea = area.get();
        ASSERT_NE(frameArea, nullptr);
        const int steps = editor->FUndoBuffer->GetCount();
        DragSelectedOnto(pictures, 0, frameArea->GetOwnerPrintArea(), frameArea->GetBounds().center());
        ASSERT_EQ(editor->FUndoBuffer->GetCount(), steps + 1) << "the photo was dropped";
        QCoreApplication::sendPostedEvents(pictures);
        EXPECT_EQ(pictures->GetSelectedCount(), deselect ? 0 : 1);
    }
    App.PatentRestrictions.reset();
}

// The editor's keys are the page's: each action with a key acts in its own view of the page, and
// Ctrl+A there selects every picture of the picture view.
TEST_F(TemplateTabsTest, TheEditorsKeysActInTheirViewsOfThePage)
{
    TFramePhotoBook page(App);
    EnterPicturesOfAnInnerPage(page, 1);
    TEditorActions& actions = page.Editor()->Actions();
    const struct {
        TEditorAction Action;
        QWidget* View;
    } cases[] = {
        {TEditorAction::ActionClipboardCopy, page.ProductDesigner},
        {TEditorAction::ActionClipboardCut, page.ProductDesigner},
        {TEditorAction::ActionClipboardPaste, page.ProductDesigner},
        {TEditorAction::ActionSelectAllThumbs, page.MyPicImageView},
        {TEditorAction::ActionRefreshThumbs, page.MyPicImageView},
        {TEditorAction::ActionTVShowPreview, page.MyPicImageView},
        {TEditorAction::ActionRefreshFileSystemViews, page.MyPicTreeView},
    };
    for (const auto& c : cases) {
        QAction* action = actions.Action(c.Action);
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_FALSE(action->shortcut().isEmpty());
        EXPECT_TRUE(c.View->actions().contains(action));
        EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }

    page.activateWindow();
    ServeEventsUntil([&page] { return page.isActiveWindow(); });
    TImageViewEx* pictures = page.MyPicImageView;
    pictures->setFocus();
    pictures->ClearSelection();
    QTest::keyClick(pictures, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(pictures->GetFileNames(false).size(), pictures->GetImageCount());
}

// Picture files dragged in from another program go into the frame they are dropped on; other
// files are refused.
TEST_F(TemplateTabsTest, APictureFileFromAnotherProgramIsTakenByTheFrameItIsDroppedOn)
{
    TFramePhotoBook page(App);
    const int pageIndex = 1;
    EnterPicturesOfAnInnerPage(page, pageIndex);
    TPhotoBookBase* editor = page.Editor();
    EXPECT_EQ(page.ProductDesigner->GetAcceptedFileExtensions(),
              FormatSetExtensions(QString::fromLatin1(App.GetImageFormatSet())));
    TPageArea* pageArea = page.ProductDesigner->GetPageArea();
    ASSERT_NE(pageArea, nullptr);
    ASSERT_FALSE(pageArea->PrintAreas().empty());
    TPrintArea* print = pageArea->PrintAreas().front().get();
    ASSERT_FALSE(print->PictureAreas().empty());
    TGraphicArea* frame = print->PictureAreas().front().get();
    const int frameIndex = frame->GetElementIndex();
    const QPoint at = page.ProductDesigner->mapFromGlobal(print->mapToGlobal(frame->GetBounds().center()));
    const QString before = FrameFile(*editor, pageIndex, 0, frameIndex);
    const QString photo = before == QStringLiteral("File_002.jpg") ? QStringLiteral("File_001.jpg") : QStringLiteral("File_002.jpg");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    const struct {
        QString File;
        bool Taken;
    } cases[] = {{text, false}, {DemoDataPath(QStringLiteral("Samples/Demo-files/") + photo), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(c.File)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page.ProductDesigner, &enter);
        EXPECT_EQ(enter.isAccepted(), c.Taken);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page.ProductDesigner, &drop);
        EXPECT_EQ(FrameFile(*editor, pageIndex, 0, frameIndex), c.Taken ? photo : before);
    }
}

// Back from a larger zoom to the fit (as its percentage or as "Whole page size"), the scrolled
// content and the designer take the visible area at once, not at the next page change.
TEST_F(DemoBookPageTest, BackToTheFitTheDesignerAndItsContentTakeTheVisibleAreaAtOnce)
{
    TFramePhotoBook page(App);
    Enter(page);
    ASSERT_TRUE(page.Editor()->FDocument);
    QCoreApplication::processEvents();
    const auto choose = [&page](const QString& text) {
        const int index = page.ZoomCB->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        page.ZoomCB->setCurrentIndex(index);
        Q_EMIT page.ZoomCB->activated(index);
    };
    const QWidget* viewport = static_cast<QScrollArea*>(page.ScrollBox)->viewport();
    const QWidget* content = static_cast<QScrollArea*>(page.ScrollBox)->widget();
    const QString fit = QString::number(page.ZoomMachine()->FitZoom()) + u'%';
    for (const QString& back : {fit, page.ZoomCB->itemText(page.ZoomCB->count() - 1)}) {
        SCOPED_TRACE(back.toStdString());
        ASSERT_GT(page.ZoomCB->count(), 2);
        choose(page.ZoomCB->itemText(page.ZoomCB->count() - 2));
        ASSERT_GT(page.ProductDesigner->width(), viewport->width());
        choose(back);
        EXPECT_EQ(page.ZoomMachine()->CurrentZoom(), page.ZoomMachine()->FitZoom());
        EXPECT_EQ(content->size(), viewport->size());
        EXPECT_EQ(page.ProductDesigner->size(), viewport->size());
    }
}

} // namespace
} // namespace woc::test
