// The filter menus of the background and decoration views as the editor builds and applies
// them: the menus are never shown, the views are fakes of the page's template views.
#include "app/catalogue/active_product.h"
#include "app/core/patent_restrictions.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "controls/base/ec_button.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/editor_menus.h"
#include "editor/photobook/photobook_editor.h"
#include "fake_template_views.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/ui/unicode_menus.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// Members are destroyed in reverse order, so App outlives the editor built on it. The buttons and
// Views are declared after Editor and would go before it, which is why TearDown drops the editor
// by hand first. App.Resources borrows m_resources in the same way and is cleared before the
// members go.
class PhotoBookFiltersTest : public ::testing::Test {
protected:
    // The resource roots, the path macro and the scripted dialogs are in place before the editor
    // is constructed, and the page is selected only after it has been inserted.
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        // Both folder settings have to come before ResolveRoots, which works from them.
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        QString folder;
        // Binds the {Data} macro to the temporary folder, so that stored paths starting with it
        // lead into this fixture's own data. The preview test checks that the macro is replaced by
        // the real path.
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_program.filePath(QStringLiteral("Data")));
        InstallScriptedDialogs(App, Asked, {1});
        Editor = std::make_unique<TPhotoBookBase>(std::make_unique<TEditorApplication>(App));
        Editor->FDocument = std::make_unique<TPhotoBookDef>();
        auto page = std::make_unique<TPageDef>(Editor->FDocument.get());
        page->HSize = 200;
        page->VSize = 100;
        Editor->FDocument->InsertPage(std::move(page), -1);
        // FillDecoView does nothing without a current page, so the decoration tests depend on this
        // selection.
        Editor->SetCurrentPageIndex(0);
        // Only the two drop-down buttons are bound. The layout button and the background view stay
        // unset, and the tests that need them attach their own controls.
        Editor->AttachPageControls({.BackGndDropDownButton = &BackgroundButton, .DecoDropDownButton = &DecoButton});
        Editor->SetTemplateViews(&Views);
        // AddMask's product list is matched against this id: a mask limited to "Calendars." does
        // not apply here, while one without a product list does.
        ActiveProductInfo().ProductId = "Photobooks.A4";
    }
    void TearDown() override
    {
        // The editor holds pointers to the buttons and to Views, and App to m_resources, so the
        // editor goes first and the shared product id and path macros are cleared after it.
        Editor.reset();
        ActiveProductInfo().ProductId.clear();
        App.Resources = nullptr;
        ClearPathMacros();
    }

    // Adds one mask whose keywords are the menu groups it belongs to. With the default empty
    // product list the mask applies to the fixture's product.
    void AddMask(const QString& id, const QStringList& groups, const QStringList& products = {})
    {
        // Creates the list on first use, so a test may start without masks or swap in a fresh list
        // between two menu builds.
        if (!Editor->FMasks)
            Editor->FMasks = std::make_unique<TPictureMaskList>();
        auto mask = std::make_shared<TPictureMask>();
        mask->Id = id;
        mask->GroupId = id;
        mask->Keywords = groups;
        mask->ExclusiveProductIds = products;
        Editor->FMasks->Add(mask);
    }
    // Returns the entries in menu order. Hidden actions and separators are not skipped, so an
    // extra one would make the comparison with the expected list fail.
    QStringList MenuTexts(const QMenu* menu) const
    {
        QStringList texts;
        for (const QAction* item : menu->actions())
            texts << item->text();
        return texts;
    }
    // Creates an empty file below the backgrounds folder together with its parent folders. The
    // menu and the view are checked by file name only, so the files need no picture data.
    void Touch(const QString& relative)
    {
        const QString path = m_program.filePath(QStringLiteral("Data/Images/Backgrounds/") + relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TPhotoBookBase> Editor;
    TECButton DecoButton;
    TECButton BackgroundButton;
    TFakeTemplateViews Views;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

// Four masks yield three entries: "Frames" appears once although Oval and Round both carry it,
// "#wizard" makes no entry, and "Calendar" drops out because its mask is limited to another
// product.
TEST_F(PhotoBookFiltersTest, TheDecorationMenuOffersTheGroupsOfTheMasksThatApply)
{
    AddMask(QStringLiteral("Oval"), {QStringLiteral("Frames")});
    AddMask(QStringLiteral("Hidden"), {QStringLiteral("#wizard")});
    AddMask(QStringLiteral("Round"), {QStringLiteral("Frames"), QStringLiteral("Vintage")});
    AddMask(QStringLiteral("Other"), {QStringLiteral("Calendar")}, {QStringLiteral("Calendars.")});
    // No group has been chosen yet. The build itself selects the first entry, sets the button's
    // caption and fills the view, without a click.
    Editor->BuildDecoFilterMenu();
    ASSERT_NE(Editor->DecoFilterMenu(), nullptr);
    EXPECT_EQ(MenuTexts(Editor->DecoFilterMenu()),
              (QStringList{QStringLiteral("All effects"), QStringLiteral("Frames"), QStringLiteral("Vintage")}));
    EXPECT_EQ(DecoButton.PopupMenu(), Editor->DecoFilterMenu());
    EXPECT_EQ(Utf8ToWide(DecoButton.Caption()), QStringLiteral("All effects"));
    // Oval, Hidden and Round are counted. A "#" group keeps a mask out of the menu's entries but
    // not out of the unfiltered view.
    EXPECT_EQ(Views.DecoPreviews.size(), 3u) << "all effects: every mask that applies";

    // Choosing a group fills the view with its masks; a rebuild keeps it.
    Editor->DecoFilterMenuItemClick(Editor->DecoFilterMenu()->actions().at(2));
    EXPECT_EQ(Editor->GetDecoFilterText(), QStringLiteral("Vintage"));
    ASSERT_EQ(Views.DecoPreviews.size(), 1u);
    // The path through a preview is page, print area, picture frame, mask. Round is the only mask
    // with the Vintage keyword.
    EXPECT_EQ(Views.DecoPreviews[0]->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->PictureMask->Id, QStringLiteral("Round"));
    Editor->BuildDecoFilterMenu();
    EXPECT_EQ(Editor->GetDecoFilterText(), QStringLiteral("Vintage"));
    // The menu is fetched from the editor again, so the check mark is read from the menu in force
    // after the rebuild. Index 2 is Vintage, after "All effects" and "Frames".
    EXPECT_TRUE(Editor->DecoFilterMenu()->actions().at(2)->isChecked());
    EXPECT_EQ(Utf8ToWide(DecoButton.Caption()), QStringLiteral("Vintage"));

    // The group went away: back to all effects.
    Editor->FMasks = std::make_unique<TPictureMaskList>();
    AddMask(QStringLiteral("Oval"), {QStringLiteral("Frames")});
    Editor->BuildDecoFilterMenu();
    EXPECT_EQ(Editor->GetDecoFilterText(), QString());
    EXPECT_TRUE(Editor->DecoFilterMenu()->actions().at(0)->isChecked());
}

// The sizes share a ratio of 3 to 2: 104 / 1.5 is 69.33 and 80 / 1.5 is 53.33. The frame is
// centred at 104 / 2 = 52, which leaves 12 on its left and right and 8 above and below.
TEST_F(PhotoBookFiltersTest, ADecorationPreviewIsTheMaskOnTheEmptyPhotoInTheDefaultSize)
{
    AddMask(QStringLiteral("Oval"), {QStringLiteral("Frames")});
    Editor->FillDecoView(QStringLiteral("Frames"), false);
    ASSERT_EQ(Views.DecoPreviews.size(), 1u);
    const TPageDef* page = Views.DecoPreviews[0];
    EXPECT_DOUBLE_EQ(page->HSize, 104);
    EXPECT_NEAR(page->VSize, 69.33, 0.01);
    const TPrintDef* area = page->PrintDefs.GetItem(0);
    EXPECT_DOUBLE_EQ(area->HSize, page->HSize);
    const TPictureDef* frame = area->PictureDefs.GetItem(0);
    EXPECT_DOUBLE_EQ(frame->HSize, 80);
    EXPECT_NEAR(frame->VSize, 53.33, 0.01);
    EXPECT_DOUBLE_EQ(frame->HCenter, 52);
    EXPECT_EQ(QFileInfo(frame->Photo->File).fileName(), QStringLiteral("EmptyDeco.jpg"));
    // The macro must already be expanded in the photo's path, which points to a real file name.
    EXPECT_FALSE(frame->Photo->File.contains(QStringLiteral("{Data}")));

    // Without a current page nothing is filled.
    Editor->SetCurrentPageIndex(-1);
    // Taken after the page was deselected, so a fill caused by that change would not be mistaken
    // for one by FillDecoView. The counter is needed because DecoPreviews may still hold the
    // earlier preview.
    const int fills = Views.DecoFills;
    Editor->FillDecoView(QString(), true);
    EXPECT_EQ(Views.DecoFills, fills);
}

// The three files lie in two category folders and one nested folder. "old" gets no menu entry, as
// only the folders directly below Backgrounds count as categories.
TEST_F(PhotoBookFiltersTest, TheBackgroundMenuListsTheCategoryFoldersAndOnlyAllScansSubfolders)
{
    Touch(QStringLiteral("Summer/beach.jpg"));
    Touch(QStringLiteral("autumn/leaves.jpg"));
    Touch(QStringLiteral("autumn/old/tree.jpg"));
    QWidget view;
    // Starts from the current controls and changes one field, because attaching a fresh set would
    // unbind the buttons from SetUp.
    TPageControls controls = Editor->PageControls();
    controls.BKImageView = &view;
    Editor->AttachPageControls(controls);
    Editor->BuildBackgroundFilterMenu();
    ASSERT_NE(Editor->BackgroundFilterMenu(), nullptr);
    // "autumn" stands before "Summer", so case is ignored: by character code the capital S would
    // come first.
    EXPECT_EQ(MenuTexts(Editor->BackgroundFilterMenu()),
              (QStringList{QStringLiteral("All "), QStringLiteral("autumn"), QStringLiteral("Summer")}));

    // Reads Views.Backgrounds at each call, so the same lambda serves after every refill.
    const auto names = [this] {
        QStringList list;
        for (const QString& file : Views.Backgrounds)
            list << QFileInfo(file).fileName();
        return list;
    };
    // A null item stands for the "All " entry and takes in nested folders: autumn/leaves.jpg,
    // autumn/old/tree.jpg, then Summer/beach.jpg.
    Editor->BkGndFilterMenuItemClick(nullptr);
    // Sorted by path ignoring case: the file system's order is arbitrary.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("leaves.jpg"), QStringLiteral("tree.jpg"), QStringLiteral("beach.jpg")}));
    EXPECT_EQ(Utf8ToWide(BackgroundButton.Caption()), QStringLiteral("All "));
    // Entry 1 is "autumn". Its subfolder is not searched, so tree.jpg is left out this time.
    Editor->BkGndFilterMenuItemClick(Editor->BackgroundFilterMenu()->actions().at(1));
    EXPECT_EQ(names(), QStringList{QStringLiteral("leaves.jpg")}) << "a category folder alone";
    // The cells take the page thumbnails' proportions.
    EXPECT_EQ(Views.CellSize.width(), Editor->BackgroundCellWidth());
    // The cell height is the cell width scaled by the thumbnails' height over their width, so a
    // background cell has the shape of a page thumbnail.
    EXPECT_EQ(Views.CellSize.height(), Editor->BackgroundCellWidth() * Editor->ThumbHeight() / Editor->CalcThumbWidth());

    // Without a bound view the choice is only shown.
    Views.Backgrounds.clear();
    // Unbinding also keeps the editor from holding a pointer to the local widget, which is
    // destroyed at the end of the test while the editor lives on until TearDown.
    controls.BKImageView = nullptr;
    Editor->AttachPageControls(controls);
    Editor->BkGndFilterMenuItemClick(Editor->BackgroundFilterMenu()->actions().at(2));
    EXPECT_TRUE(Views.Backgrounds.isEmpty());
    EXPECT_EQ(Utf8ToWide(BackgroundButton.Caption()), QStringLiteral("Summer"));
}

TEST_F(PhotoBookFiltersTest, TheLayoutMenuFiltersTheLayoutsByTheirPictureCount)
{
    TPageDef* page = Editor->FDocument->Pages.GetItem(0);
    // Makes a layout with the given number of empty picture places, since the filter goes by their
    // count. The editor owns the layout through a unique_ptr, so the returned pointer stays valid
    // while FLayouts grows and ends with FLayouts.clear().
    const auto layout = [&](int pictures, bool wizardOnly) {
        auto print = std::make_unique<TPrintDef>(page);
        for (int i = 0; i < pictures; ++i)
            print->InsertPictureDef(nullptr, -1);
        print->WizardExclusive = wizardOnly;
        Editor->FLayouts.push_back(std::move(print));
        return Editor->FLayouts.back().get();
    };
    const TPrintDef* one = layout(1, false);
    const TPrintDef* three = layout(3, false);
    // Has as many pictures as the layout "three" but belongs to the wizard, so it would appear
    // both in the unfiltered list and under "3 Pictures" if its switch were ignored.
    layout(3, true);
    const TPrintDef* twelve = layout(12, false);
    // One inner list is added per fill, so back() is the latest state and the size tells how often
    // the view was filled.
    const std::vector<std::vector<const TPrintDef*>>& shown = Views.ShownLayouts;

    // Without the page's button there is no menu, and choosing shows nothing.
    Editor->BuildLayoutFilterMenu();
    Editor->LayoutFilterMenuItemClick(-1);
    EXPECT_EQ(Editor->LayoutFilterMenu(), nullptr);
    EXPECT_TRUE(shown.empty());

    TECButton button;
    QWidget label;
    TPageControls controls = Editor->PageControls();
    controls.LayoutFilterDropDownButton = &button;
    controls.LayoutFilterLabel = &label;
    Editor->AttachPageControls(controls);
    // The strip is bound in a second step, on top of the button and the label. After SetupView the
    // menu exists, with no further explicit build.
    TAreaThumbView strip;
    controls.PageThumbView = &strip;
    Editor->AttachPageControls(controls);
    Editor->SetupView();
    ASSERT_NE(Editor->LayoutFilterMenu(), nullptr);
    EXPECT_EQ(button.PopupMenu(), Editor->LayoutFilterMenu()->Menu());
    EXPECT_FALSE(button.isHidden());
    EXPECT_FALSE(label.isHidden());
    // "All ", 1, 3, "8 and more", the hidden automatic entry.
    ASSERT_EQ(Editor->LayoutFilterMenu()->Count(), 5);
    EXPECT_EQ(Editor->LayoutFilterMenu()->Item(3)->text(), QStringLiteral("8 and more pictures"));

    // The first activation shows all layouts but the wizard's own.
    Editor->ActivateEditor();
    // Exactly one fill: binding the controls and setting up the view have shown no layouts before
    // the activation.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back(), (std::vector<const TPrintDef*>{one, three, twelve}));
    EXPECT_EQ(Utf8ToWide(button.Caption()), QStringLiteral("All "));

    // Choosing an entry in the menu filters by it.
    Editor->LayoutFilterMenu()->Item(2)->trigger();
    EXPECT_EQ(shown.back(), std::vector<const TPrintDef*>{three});
    EXPECT_TRUE(Editor->LayoutFilterMenu()->Item(2)->isChecked());
    EXPECT_EQ(Utf8ToWide(button.Caption()), QStringLiteral("3 Pictures"));
    Editor->LayoutFilterMenu()->Item(3)->trigger();
    EXPECT_EQ(shown.back(), std::vector<const TPrintDef*>{twelve});

    // Static layouts switched off: the filter keeps what it had.
    TSettingsList settings;
    settings.SetValue("disable_static_layouts", "true");
    App.PatentRestrictions = TOwnedPtr<TPatentRestrictions>(new TPatentRestrictions(settings),
                                                            [](TPatentRestrictions* r) { delete r; });
    // Makes sure the setting was understood, as the next check would prove nothing with the
    // restriction still off.
    ASSERT_TRUE(App.PatentRestrictions->DisableStaticLayouts);
    // Entry 1 would show the layout with one picture. The last list shown is still the one with
    // twelve, so nothing was filled in.
    Editor->LayoutFilterMenu()->Item(1)->trigger();
    EXPECT_EQ(shown.back(), std::vector<const TPrintDef*>{twelve});

    // Layouts without pictures leave "All " alone: the button hides.
    Editor->FLayouts.clear();
    layout(0, false);
    Editor->BuildLayoutFilterMenu();
    EXPECT_TRUE(button.isHidden());
    EXPECT_TRUE(label.isHidden());
    // The strip stays bound while DisconnectViews runs, and the last call unbinds it too. Button,
    // label and strip are locals that die before the fixture's editor does.
    Editor->AttachPageControls({.PageThumbView = &strip});
    Editor->DisconnectViews();
    Editor->AttachPageControls({});
}

} // namespace
} // namespace woc::test
