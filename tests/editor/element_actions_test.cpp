// The editor's element, picture and text actions reached through its action table: the
// brightness of the print area a popup menu was opened on, the area handling with the product's
// text rule, the picture moves and the layer actions as one step each, the photo optimisation
// actions as the product allows.
#include "editor/photobook/photobook_editor.h"

#include "fake_template_views.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/picture_actions.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

namespace woc {
namespace {

// A controller whose designer shows a page of one print area with a background photo, two
// frames with photos and a text.
class ElementActionsTest : public ::testing::Test {
protected:
    // Ownership of the page and the print area moves into the document by unique_ptr, so the code
    // goes on with the raw pointer fetched for the index that the insert call returned. The order
    // follows from this: page into document, print area into page, then frames and text into the
    // print area.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        // The folders are resolved only after the picture has been written and both directories
        // have been set.
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        // Asked collects the dialogs that the editor raises, and the paste test reads the message
        // text from it.
        test::InstallScriptedDialogs(App, Asked, {1});
        ActiveProductInfo().Clear();
        Editor = std::make_unique<TPhotoBookBase>(std::make_unique<TEditorApplication>(App));
        Editor->FDocument = std::make_unique<TPhotoBookDef>();
        auto page = std::make_unique<TPageDef>(Editor->FDocument.get());
        page->HCenter = 100;
        page->VCenter = 50;
        page->HSize = 200;
        page->VSize = 100;
        Page = Editor->FDocument->Pages.GetItem(Editor->FDocument->InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(Page);
        area->HCenter = 100;
        area->VCenter = 50;
        area->HSize = 200;
        area->VSize = 100;
        TPrintDef* print = Page->PrintDefs.GetItem(Page->InsertPrintDef(std::move(area), -1));
        print->Photo->File = QStringLiteral("/backgrounds/sky.jpg");
        for (int i = 0; i < 2; ++i) {
            TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
            // SetRect takes the centre and the size: the frames are centred at 20 and 80 mm and 40
            // mm wide, so they cover 0 to 40 and 60 to 100 mm and do not overlap.
            frame->SetRect(20 + 60 * i, 30, 40, 30);
            const QString file = QStringLiteral("/photos/%1.jpg").arg(i);
            frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        }
        print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1))->SetRect(20, 70, 60, 20);
        Designer.resize(440, 240);
        // The designer shares the editor's own undo buffer, so Buffer() counts the steps of both.
        Designer.UndoBuffer = Editor->FUndoBuffer.get();
        Designer.SetPageDef(Page);
        Editor->AttachPageControls({.ProductDesigner = &Designer});
        Editor->BindActions();
    }
    // The designer outlives the editor here, so it must let go of the page before the reset
    // destroys the document that owns it. The active product is reached through a global accessor
    // and would otherwise keep pointing at this fixture's item in the next test. App is destroyed
    // after the resource manager, hence its pointer is cleared too.
    void TearDown() override
    {
        Designer.SetPageDef(nullptr);
        Editor->AttachPageControls({});
        Editor.reset();
        ActiveProductInfo().Product = nullptr;
        App.Resources = nullptr;
    }

    // The text is pasted unescaped into a product element, so it has to be well-formed XML
    // attributes; an empty string gives a product with just its id and name. Product owns the item
    // and the active product info only borrows it, so both are replaced together.
    void UseProduct(const char* attributes)
    {
        auto xml = TXMLDocument::Parse(QByteArray("<product id=\"BOOK\" name=\"Book\" ") + attributes + "/>");
        Product = std::make_unique<TProductItem>(nullptr, 1, xml->DocumentElement());
        ActiveProductInfo().Product = Product.get();
    }
    // The designer shows the page the buffer left after an undo.
    void Reshow()
    {
        // Page is fetched again by its index, because Print() goes through this pointer and has to
        // read the page that the document holds now. Areas looked up before the call belong to the
        // earlier display and have to be looked up again.
        Page = Editor->FDocument->Pages.GetItem(0);
        Designer.SetPageDef(Page);
    }
    TPrintDef* Print() const { return Page->PrintDefs.GetItem(0); }
    TPrintArea* PrintArea() { return Designer.GetPageArea()->PrintAreas()[0].get(); }
    TUndoBuffer& Buffer() { return *Editor->FUndoBuffer; }
    // Triggering the QAction instead of calling a handler means that the binding made by
    // BindActions is tested as well.
    void Run(TEditorAction action) { Editor->Actions().Action(action)->trigger(); }

    TWOCApp App;
    std::vector<test::TAskedDialog> Asked;
    std::unique_ptr<TPhotoBookBase> Editor;
    std::unique_ptr<TProductItem> Product;
    TPageDef* Page = nullptr;
    TProductDesigner Designer;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

// The same action runs before and after a popup is remembered, which shows that the target comes
// from the remembered menu and not from the selection: nothing is selected in this test.
TEST_F(ElementActionsTest, BrightnessActsOnThePopupsPrintAreaAndFollowsTheProductsImprovement)
{
    UseProduct("default_bio=\"true\"");
    QMenu menu;
    menu.addAction(Editor->Actions().Action(TEditorAction::ActionBrightnessNormal));
    menu.addAction(Editor->Actions().Action(TEditorAction::ActionBrightnessPlus25));

    Run(TEditorAction::ActionBrightnessNormal);
    EXPECT_EQ(Buffer().GetCount(), 0) << "no popup was opened";

    // This ties the menu that contains the actions to the print area it was opened on; the
    // brightness actions find their photo through it.
    Editor->PopupPoints().Remember(&menu, PrintArea(), {10, 10});
    // Starting from false makes the next check meaningful: the true found afterwards can only come
    // from the action, which takes over the product's default_bio. The plus 25 step then switches
    // it off again.
    Print()->Photo->SetBackendImageOptimization(false);
    Run(TEditorAction::ActionBrightnessNormal);
    EXPECT_TRUE(Print()->Photo->GetBackendImageOptimization());
    EXPECT_EQ(Buffer().GetCount(), 1);
    Run(TEditorAction::ActionBrightnessPlus25);
    EXPECT_FALSE(Print()->Photo->GetBackendImageOptimization());
    EXPECT_EQ(Buffer().GetCount(), 2);
}

// The photo optimisation actions are offered as the product's catalogue entry allows (its
// reading of the attribute, letter case and all), once the setting shows them.
TEST_F(ElementActionsTest, OptimisationActionsFollowTheProductsSupport)
{
    App.Settings.SetValue("backend_img_opt_ui_activated", "1");
    Editor->SetCurrentPageIndex(0);
    struct TCase {
        const char* Attributes;
        bool Single;
        bool ForAll;
    };
    // The upper-case ALL is understood and offers only the switch for all photos, indiv offers
    // both kinds, and a missing attribute counts like none.
    const TCase cases[] = {
        {"backend_img_opt_support=\"indiv\"", true, true},
        {"backend_img_opt_support=\"ALL\"", false, true},
        {"backend_img_opt_support=\"none\"", false, false},
        {"", false, false},
    };
    // The single switches concern a selected frame, so one is selected before the rules are
    // evaluated.
    Designer.SelectArea(PrintArea()->PictureAreas()[0].get(), false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        // A product sent whole: a partly sent one offers no single frame's switch on a free page.
        UseProduct(QByteArray("transfer_complete_def_file=\"true\" ").append(c.Attributes).constData());
        // The visibility is worked out in this call, so it has to follow each change of product or
        // setting.
        Editor->UpdateActions();
        EXPECT_EQ(Editor->Actions().Action(TEditorAction::ActionActivateBIO)->isVisible(), c.Single);
        EXPECT_EQ(Editor->Actions().Action(TEditorAction::ActionDeactivateBIO)->isVisible(), c.Single);
        EXPECT_EQ(Editor->Actions().Action(TEditorAction::ActionActivateBIOForAll)->isVisible(), c.ForAll);
    }
    // The product used here allows both kinds of switch, so the hidden action is due to the
    // setting alone.
    App.Settings.SetValue("backend_img_opt_ui_activated", "0");
    UseProduct("transfer_complete_def_file=\"true\" backend_img_opt_support=\"indiv\"");
    Editor->UpdateActions();
    EXPECT_FALSE(Editor->Actions().Action(TEditorAction::ActionActivateBIOForAll)->isVisible());
}

// On a page with a fixed layout the action either deletes a text or just empties it, depending on
// the product. With "false" the label count stays 1, with "true" it drops to 0, and the undo
// brings it back to 1 in both rounds.
TEST_F(ElementActionsTest, AreaHandlingFollowsTheProductsTextRule)
{
    Page->SetFixedLayoutMode(1);
    for (const char* rule : {"always_allow_labeldefs=\"false\"", "always_allow_labeldefs=\"true\""}) {
        SCOPED_TRACE(rule);
        UseProduct(rule);
        const bool allowed = QByteArray(rule).contains("true");
        // The label area is looked up in every round, since Reshow has set the page anew in
        // between.
        Designer.SelectArea(PrintArea()->LabelAreas()[0].get(), false);
        Run(TEditorAction::ActionPictureAreaHandling);
        ASSERT_EQ(Buffer().GetCount(), 1);
        EXPECT_EQ(Print()->LabelDefs.Count(), allowed ? 0 : 1) << "texts allowed are deleted, else emptied";
        Buffer().Undo();
        Reshow();
        EXPECT_EQ(Print()->LabelDefs.Count(), 1);
        // Emptying the buffer lets the next round expect exactly one step again.
        Buffer().Clear();
    }
    // The product that allows texts is still active, yet the picture is not deleted: both frames
    // remain and only the photo file of the first is gone.
    Designer.SelectArea(PrintArea()->PictureAreas()[0].get(), false);
    Run(TEditorAction::ActionPictureAreaHandling);
    EXPECT_EQ(Print()->PictureDefs.Count(), 2);
    EXPECT_TRUE(Print()->PictureDefs.GetItem(0)->Photo->File.isEmpty()) << "a picture on a fixed page is emptied";
}

// Two equal moves in a row stay two steps and are not merged. Sending frame 1 to the back puts it
// at index 0, so the lowest index is the rearmost layer; undoing that step alone puts photo 0 back
// there.
TEST_F(ElementActionsTest, PictureMovesAndLayersAreOneStepEach)
{
    Designer.SelectArea(PrintArea()->PictureAreas()[1].get(), false);
    Run(TEditorAction::ActionPictureMoveUp);
    Run(TEditorAction::ActionPictureMoveUp);
    EXPECT_EQ(Buffer().GetCount(), 2);
    Run(TEditorAction::ActionPictureToBack);
    ASSERT_EQ(Buffer().GetCount(), 3);
    EXPECT_EQ(Print()->PictureDefs.GetItem(0)->Photo->File, QStringLiteral("/photos/1.jpg"));
    Buffer().Undo();
    Reshow();
    EXPECT_EQ(Print()->PictureDefs.GetItem(0)->Photo->File, QStringLiteral("/photos/0.jpg"));
}

// The editor's clipboard is the system one here (in-process under the offscreen platform).
TEST_F(ElementActionsTest, PagePasteThatDoesNotFitIsRefusedWithTheMessage)
{
    const QString format = QString::fromLatin1(kClipboardFormatPrintDef);
    // The height equals the print area's 100 mm, but the width is 50 mm against 200 mm, so the
    // width alone makes the page unfit.
    const QString small = QStringLiteral("<print_def client_h_size=\"50\" client_v_size=\"100\"/>");
    auto* data = new QMimeData;
    // The format carries the XML as UTF-16 without a closing zero, so the byte count is twice the
    // number of code units. QByteArray copies the bytes, and the clipboard takes ownership of the
    // mime data.
    data->setData(format, QByteArray(reinterpret_cast<const char*>(small.utf16()), small.size() * 2));
    QGuiApplication::clipboard()->setMimeData(data);
    Designer.SetCurrentPrintArea(PrintArea());
    // These three checks establish the conditions of the paste, so that a missing dialog below
    // points at the paste itself.
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(format));
    ASSERT_EQ(Designer.GetCurrentPrintArea(), PrintArea());
    ASSERT_EQ(PrintArea()->GetPrintDef(), Print());
    Asked.clear();
    ASSERT_TRUE(Editor->Actions().RunHandler("ActionPastePageExecute"));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QStringLiteral("The page you are trying to paste doesn't fit into the destination page"));
    // A refused paste must leave no undo step behind.
    EXPECT_EQ(Buffer().GetCount(), 0);

    ASSERT_TRUE(Editor->Actions().RunHandler("ActionCopyPageExecute"));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(format));
    EXPECT_TRUE(Editor->Application()->Clipboard()->HasFormat(format)) << "the paste rule sees the copy";
    EXPECT_TRUE(Editor->CopiedDouble()) << "the page's one print area";
    // The system clipboard outlives the fixture, so its content is removed for the tests that
    // follow.
    QGuiApplication::clipboard()->clear();
}

// A decoration goes only to the selected frame 1, and both transferring and removing it count as
// one step. Without a view that supplies a decoration the action changes nothing.
TEST_F(ElementActionsTest, DecorationsComeFromTheDecorationViewAndLeaveTheCurrentFrame)
{
    TPictureMask deco;
    // Both frames get the same permission, so frame 0 ending up without a mask is due to its not
    // being selected.
    for (int i = 0; i < 2; ++i)
        Print()->PictureDefs.GetItem(i)->AllowMaskOnEmptyPhoto = true;
    Designer.SelectArea(PrintArea()->PictureAreas()[1].get(), false);
    Run(TEditorAction::ActionTransferDeco);
    EXPECT_EQ(Buffer().GetCount(), 0) << "no decoration selected in its view";

    test::TFakeTemplateViews views;
    views.Deco = &deco;
    Editor->SetTemplateViews(&views);
    Run(TEditorAction::ActionTransferDeco);
    ASSERT_EQ(Buffer().GetCount(), 1);
    EXPECT_EQ(Print()->PictureDefs.GetItem(0)->PictureMask, nullptr);
    EXPECT_NE(Print()->PictureDefs.GetItem(1)->PictureMask, nullptr);

    Run(TEditorAction::ActionRemoveDeco);
    EXPECT_EQ(Buffer().GetCount(), 2);
    EXPECT_EQ(Print()->PictureDefs.GetItem(1)->PictureMask, nullptr);
}

} // namespace
} // namespace woc
