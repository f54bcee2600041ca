// The editor's clipboard, page, layout mode and text actions reached through its action table:
// elements copied from one page and pasted into another, cut with their removal, the halves of
// the current spread swapped, joined and separated, collage mode toggled on a designed product's
// page, and the text size stepped along the font's size list; each is one undo step.
#include "held_keys_designer.h"
#include "editor/photobook/photobook_editor.h"
#include "scripted_editor.h"

#include "clipboard_application.h"
#include "fake_photobook_page.h"
#include "fake_template_views.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "editor/commands/clipboard_port.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/picture_actions.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/drag_object.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "controls/base/ec_button.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QStackedWidget>

#include <algorithm>
#include <array>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

namespace woc {
namespace {

template <class Area>
void Place(Area* area, double hcenter, double vcenter, double hsize, double vsize)
{
    area->HCenter = hcenter;
    area->VCenter = vcenter;
    area->HSize = hsize;
    area->VSize = vsize;
}

// A controller whose document has three 400 x 200 mm collage pages: page 0 one area over the
// spread, pages 1 and 2 a left and a right half. Every half holds a frame with a photo named
// after its page and side; page 1's left half also holds a text.
class PageActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        test::InstallScriptedDialogs(App, Asked, {1});
        ActiveProductInfo().Clear();
        Editor = std::make_unique<test::TScriptedEditor>(std::make_unique<test::TClipboardApplication>(App, Clipboard));
    }
    void TearDown() override
    {
        Designer.SetPageDef(nullptr);
        Editor->AttachPageControls({});
        Editor.reset();
        SetCartItemAccess({});
        ActiveProductInfo().CartItem = nullptr;
        ActiveProductInfo().Product = nullptr;
        App.Resources = nullptr;
    }

    // Binds the document; the designer shows `page`.
    void Bind(std::unique_ptr<TMultiPageDef> document, int page)
    {
        Editor->FDocument = std::move(document);
        Designer.resize(440, 240);
        Designer.UndoBuffer = Editor->FUndoBuffer.get();
        Editor->AttachPageControls({.ProductDesigner = &Designer});
        Editor->FDesignerAttached = true;
        Editor->BindActions();
        Show(page);
    }
    void Show(int page)
    {
        Editor->SetCurrentPageIndex(page);
        Designer.SetPageDef(Editor->FDocument->Pages.GetItem(page));
        Designer.SetCurrentPrintArea(PrintArea(0));
    }

    static std::unique_ptr<TMultiPageDef> Book(std::unique_ptr<TMultiPageDef> document)
    {
        for (int p = 0; p < 3; ++p) {
            auto page = std::make_unique<TPageDef>(document.get());
            Place(page.get(), 200, 100, 400, 200);
            page->Tag = 0x7;
            page->Collage = true;
            TPageDef* raw = document->Pages.GetItem(document->InsertPage(std::move(page), -1));
            const int halves = p == 0 ? 1 : 2;
            for (int h = 0; h < halves; ++h) {
                auto area = std::make_unique<TPrintDef>(raw);
                Place(area.get(), halves == 1 ? 200 : 100 + 200 * h, 100, 400 / halves, 200);
                area->Tag = halves == 1 ? 0x4 : 0x1 << h;
                TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
                TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
                frame->SetRect(20, 30, 60, 40);
                const QString file = QStringLiteral("/photos/%1%2.jpg").arg(p).arg(h == 0 ? "L" : "R");
                frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
                if (p == 1 && h == 0) {
                    TLabelDef* label = print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1));
                    label->SetRect(20, 120, 80, 30);
                    label->Text->SetWideText(QStringLiteral("Summer"));
                    label->Font->SetName("Arial");
                    label->Font->SetSize(12);
                }
            }
        }
        return document;
    }

    TPageDef* Page(int page) const { return Editor->FDocument->Pages.GetItem(page); }
    TPrintDef* Print(int page, int area = 0) const { return Page(page)->PrintDefs.GetItem(area); }
    TPrintArea* PrintArea(int area) const { return Designer.GetPageArea()->PrintAreas()[size_t(area)].get(); }
    TUndoBuffer& Buffer() { return *Editor->FUndoBuffer; }
    void Run(TEditorAction action) { Editor->Actions().Action(action)->trigger(); }
    // As the editor's undo does: the designer lets go of the page while the buffer puts copies
    // of the pages back, then shows the page the buffer left.
    void Undo(int showPage)
    {
        Designer.SetPageDef(nullptr);
        Buffer().Undo();
        Show(showPage);
    }
    void Redo(int showPage)
    {
        Designer.SetPageDef(nullptr);
        Buffer().Redo();
        Show(showPage);
    }
    static QStringList Files(const TPrintDef* print)
    {
        QStringList files;
        for (int i = 0; i < print->PictureDefs.Count(); ++i)
            files << QFileInfo(print->PictureDefs.GetItem(i)->Photo->File).fileName();
        return files;
    }
    static QStringList Texts(const TPrintDef* print)
    {
        QStringList texts;
        for (int i = 0; i < print->LabelDefs.Count(); ++i)
            texts << print->LabelDefs.GetItem(i)->Text->GetWideText().trimmed();
        return texts;
    }

    TWOCApp App;
    std::vector<test::TAskedDialog> Asked;
    TMemoryClipboard Clipboard;
    std::unique_ptr<test::TScriptedEditor> Editor;
    // The modifier keys the designer reads.
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    THeldKeysDesigner Designer{Modifiers};

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(PageActionsTest, CopiedElementsArePastedIntoAnotherPageAndSelectedThere)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    Designer.SelectArea(PrintArea(0)->PictureAreas()[0].get(), false);
    Designer.SelectArea(PrintArea(0)->LabelAreas()[0].get(), true);
    ASSERT_EQ(Designer.Selection().size(), 2u);
    Run(TEditorAction::ActionClipboardCopy);
    ASSERT_TRUE(Clipboard.HasFormat(QLatin1String(kClipboardFormatMulti)));
    const int afterCopy = Buffer().GetCount();
    EXPECT_EQ(Files(Print(1)), QStringList{"1L.jpg"}) << "a copy leaves the page as it is";

    Show(2);
    Designer.SetCurrentPrintArea(PrintArea(1));
    Run(TEditorAction::ActionClipboardPaste);
    EXPECT_EQ(Buffer().GetCount(), afterCopy + 1);
    EXPECT_EQ(Files(Print(2, 1)), (QStringList{"2R.jpg", "1L.jpg"}));
    EXPECT_EQ(Texts(Print(2, 1)), QStringList{"Summer"});
    EXPECT_EQ(Files(Print(2, 0)), QStringList{"2L.jpg"}) << "only the designer's current area takes them";
    ASSERT_EQ(Designer.Selection().size(), 2u) << "the pasted elements are selected";
    for (const IDesignerArea* area : Designer.Selection()) {
        const auto* element = dynamic_cast<const TGraphicArea*>(area);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetDef()->GetPrintDef(), Print(2, 1));
        EXPECT_NE(element->GetDef(), Print(2, 1)->PictureDefs.GetItem(0));
    }

    Undo(2);
    EXPECT_EQ(Files(Print(2, 1)), QStringList{"2R.jpg"});
    EXPECT_TRUE(Texts(Print(2, 1)).isEmpty());
}

TEST_F(PageActionsTest, CutRemovesTheSelectionInOneStepAndUndoBringsItBack)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    Designer.SelectArea(PrintArea(0)->PictureAreas()[0].get(), false);
    Designer.SelectArea(PrintArea(0)->LabelAreas()[0].get(), true);
    Run(TEditorAction::ActionClipboardCut);
    EXPECT_EQ(Buffer().GetCount(), 1);
    EXPECT_TRUE(Files(Print(1)).isEmpty());
    EXPECT_TRUE(Texts(Print(1)).isEmpty());
    EXPECT_TRUE(Clipboard.HasFormat(QLatin1String(kClipboardFormatMulti)));

    Undo(1);
    EXPECT_EQ(Files(Print(1)), QStringList{"1L.jpg"});
    EXPECT_EQ(Texts(Print(1)), QStringList{"Summer"});

    // What the clipboard refuses is not removed.
    Clipboard.Refuse = true;
    Designer.SelectArea(PrintArea(0)->PictureAreas()[0].get(), false);
    Run(TEditorAction::ActionClipboardCut);
    EXPECT_EQ(Files(Print(1)), QStringList{"1L.jpg"});
}

TEST_F(PageActionsTest, PasteWithOnlyAPageOnTheClipboardPastesNothing)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    Clipboard.Content.Formats.emplace_back(QString::fromLatin1(kClipboardFormatPrintDef),
                                           ClipboardXMLBytes(QStringLiteral("<print_def client_h_size=\"200\" "
                                                                            "client_v_size=\"200\"/>")));
    Run(TEditorAction::ActionClipboardPaste);
    EXPECT_EQ(Buffer().GetCount(), 0);
    EXPECT_EQ(Page(1)->PrintDefs.Count(), 2);
    EXPECT_EQ(Files(Print(1)), QStringList{"1L.jpg"});
}

// The actions work on the controller's current page, not on the first or the shown one.
TEST_F(PageActionsTest, HalvesOfTheCurrentSpreadSwapJoinAndSeparateEachAsOneStep)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    Editor->SetCurrentPageIndex(2);
    Run(TEditorAction::ActionSwapPages);
    EXPECT_EQ(Files(Print(2, 0)), QStringList{"2R.jpg"});
    EXPECT_EQ(Files(Print(2, 1)), QStringList{"2L.jpg"});
    EXPECT_EQ(Files(Print(1, 0)), QStringList{"1L.jpg"});
    Run(TEditorAction::ActionJoinPages);
    ASSERT_EQ(Page(2)->PrintDefs.Count(), 1);
    EXPECT_EQ(Files(Print(2)), (QStringList{"2R.jpg", "2L.jpg"}));
    Run(TEditorAction::ActionSeparatePages);
    ASSERT_EQ(Page(2)->PrintDefs.Count(), 2);
    Run(TEditorAction::ActionEmptyLeftPageContent);
    EXPECT_TRUE(Files(Print(2, 0)).isEmpty());
    EXPECT_EQ(Files(Print(2, 1)), QStringList{"2L.jpg"});
    ASSERT_EQ(Buffer().GetCount(), 4);

    for (int step = 3; step >= 0; --step)
        Undo(1);
    ASSERT_EQ(Page(2)->PrintDefs.Count(), 2);
    EXPECT_EQ(Files(Print(2, 0)), QStringList{"2L.jpg"});
    EXPECT_EQ(Files(Print(2, 1)), QStringList{"2R.jpg"});
    Redo(1);
    EXPECT_EQ(Files(Print(2, 0)), QStringList{"2R.jpg"}) << "a redo swaps again";
}

TEST_F(PageActionsTest, CollageModeOfADesignedProductsPageTogglesAndUndoes)
{
    int someItem = 0;
    SetCartItemAccess({{}, {}, {}, {}, {}, [](const TCartItemData*) { return true; }});
    ActiveProductInfo().CartItem = reinterpret_cast<TCartItemData*>(&someItem);
    Bind(Book(std::make_unique<TMultiPageDef>()), 1);
    ASSERT_TRUE(Editor->IsDesignedProduct());
    Page(1)->SetFixedLayoutMode(1);

    Run(TEditorAction::ActionToggleCollageMode);
    EXPECT_FALSE(Page(1)->HasFixedLayoutMode()) << "a fixed page becomes a collage page";
    Run(TEditorAction::ActionToggleCollageMode);
    EXPECT_TRUE(Page(1)->HasFixedLayoutMode()) << "and back";
    EXPECT_EQ(Buffer().GetCount(), 2);
    EXPECT_FALSE(Page(0)->HasFixedLayoutMode()) << "other pages keep their mode";
    Undo(1);
    EXPECT_FALSE(Page(1)->HasFixedLayoutMode());
    Undo(1);
    EXPECT_TRUE(Page(1)->HasFixedLayoutMode());

    // A photo book's pages have no collage switch of their own.
    Editor->FUndoBuffer->Clear();
    Designer.SetPageDef(nullptr);
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    Page(1)->SetFixedLayoutMode(1);
    Run(TEditorAction::ActionToggleCollageMode);
    EXPECT_TRUE(Page(1)->HasFixedLayoutMode());
    EXPECT_EQ(Buffer().GetCount(), 0);
}

TEST_F(PageActionsTest, TextSizeStepsAlongTheFontsSizeList)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    auto arial = std::make_unique<TFontAttr>();
    arial->Name = "Arial";
    arial->Sizes = {10, 12, 14};
    Editor->FPBFonts.Add(std::move(arial));
    Designer.SelectArea(PrintArea(0)->LabelAreas()[0].get(), false);
    const auto size = [this] { return Print(1)->LabelDefs.GetItem(0)->Font->GetSize(); };

    const auto enabled = [this](TEditorAction action) {
        Editor->UpdateActions();
        return Editor->Actions().Action(action)->isEnabled();
    };
    EXPECT_TRUE(enabled(TEditorAction::ActionTextSizeBigger));
    Run(TEditorAction::ActionTextSizeBigger);
    EXPECT_EQ(size(), 14);
    EXPECT_EQ(Buffer().GetCount(), 1);
    EXPECT_EQ(Buffer().GetUndoCaption(), QStringLiteral("Increase font size"));
    EXPECT_FALSE(enabled(TEditorAction::ActionTextSizeBigger)) << "the list ends at 14";
    EXPECT_TRUE(enabled(TEditorAction::ActionTextSizeSmaller));
    Run(TEditorAction::ActionTextSizeBigger);
    EXPECT_EQ(size(), 14) << "the list's end stays";
    Undo(1);
    Undo(1);
    EXPECT_EQ(size(), 12);
    Designer.SelectArea(PrintArea(0)->LabelAreas()[0].get(), false);
    Run(TEditorAction::ActionTextSizeSmaller);
    EXPECT_EQ(size(), 10);
}

TEST_F(PageActionsTest, TheFrameToolsGoOnlyWhereTheSelectedFrameCanGo)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    TPictureDef* frame = Print(1)->PictureDefs.GetItem(0);
    using A = TEditorAction;
    const A tools[] = {A::ActionElementMoveUp, A::ActionElementMoveDown, A::ActionElementMoveLeft,
                       A::ActionElementMoveRight, A::ActionElementBigger, A::ActionElementSmaller};
    const auto enabled = [this](A action) {
        Editor->UpdateActions();
        return Editor->Actions().Action(action)->isEnabled();
    };
    for (const A tool : tools)
        EXPECT_FALSE(enabled(tool)) << "nothing selected: " << int(tool);

    // Inside its 200 x 200 half a 60 x 40 frame can go every way; at the farthest its share of
    // overlap lets it reach beyond a side, not that way.
    const double reachH = frame->OverlapFraction * 60, reachV = frame->OverlapFraction * 40;
    struct Case {
        double HCenter, VCenter;
        std::array<bool, 6> Enabled; // up, down, left, right, bigger, smaller
    };
    const Case cases[] = {
        {100, 100, {true, true, true, true, true, true}},
        {200 + reachH - 30, 100, {true, true, true, false, true, true}},
        {30 - reachH, 200 + reachV - 20, {true, false, false, true, true, true}},
        {100, 20 - reachV, {false, true, true, true, true, true}},
    };
    Designer.SelectArea(PrintArea(0)->PictureAreas()[0].get(), false);
    for (const Case& c : cases) {
        frame->SetRect(c.HCenter, c.VCenter, 60, 40);
        for (size_t i = 0; i < std::size(tools); ++i)
            EXPECT_EQ(enabled(tools[i]), c.Enabled[i]) << "frame at " << c.HCenter << ", " << c.VCenter << ", tool " << i;
    }

    // A move goes through and is one step back.
    frame->SetRect(100, 100, 60, 40);
    ASSERT_TRUE(enabled(A::ActionElementMoveRight));
    const double centre = frame->GetHCenter();
    Run(A::ActionElementMoveRight);
    EXPECT_DOUBLE_EQ(frame->GetHCenter(), centre + 5);
    Undo(1);
    EXPECT_DOUBLE_EQ(Print(1)->PictureDefs.GetItem(0)->GetHCenter(), centre);
}

TEST_F(PageActionsTest, AutoLayoutTogglesAreOneStepEachAndOnlyTheBookToggleTellsIt)
{
    const QString notice = QStringLiteral("With Auto-Layout activated, your pictures will be automatically arranged.");
    const auto told = [&] {
        return std::count_if(Asked.begin(), Asked.end(), [&](const test::TAskedDialog& d) {
            return d.Text == notice && d.Params.DontShowKey == "OstrevoActivatedMsg";
        });
    };
    for (const auto& [action, tells] : {std::pair{TEditorAction::ActionToggleOstrevoMode, true},
                                        std::pair{TEditorAction::ActionToggleQuillmarProductsMode, false}}) {
        SCOPED_TRACE(tells ? "book" : "products");
        Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
        Buffer().Clear();
        Designer.SetCurrentPrintArea(PrintArea(1));
        for (int area = 0; area < 2; ++area)
            Print(1, area)->OstrevoEnabled = false;
        Asked.clear();
        Run(action);
        EXPECT_TRUE(Print(1, 1)->OstrevoEnabled);
        EXPECT_FALSE(Print(1, 0)->OstrevoEnabled) << "only the designer's current area";
        EXPECT_EQ(told(), tells ? 1 : 0);
        Run(action);
        EXPECT_FALSE(Print(1, 1)->OstrevoEnabled);
        EXPECT_EQ(told(), tells ? 1 : 0) << "nothing is told when it goes off";
        EXPECT_EQ(Buffer().GetCount(), 2);
        Undo(1);
        EXPECT_TRUE(Print(1, 1)->OstrevoEnabled);
        Designer.SetPageDef(nullptr);
    }
}

// Free placement switches every page but a cover that cannot be edited, and never turns a page of
// fixed layout into a collage page; without it only the current page switches.
TEST_F(PageActionsTest, FreeLayoutSwitchesThePagesAsOneStep)
{
    struct TCase {
        const char* FreePlacement;
        std::array<bool, 3> Collage;
    } cases[] = {{"true", {true, true, false}}, {"false", {true, false, true}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FreePlacement);
        App.Settings.SetValue("pb_freeplacement", c.FreePlacement);
        Designer.SetPageDef(nullptr);
        Bind(Book(std::make_unique<TPhotoBookDef>()), 2);
        Buffer().Clear();
        Page(1)->Collage = false;
        Page(2)->Collage = false;
        Page(2)->FixedLayout = true;
        Run(TEditorAction::ActionLayoutFixed);
        EXPECT_EQ(Buffer().GetCount(), 1);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(Page(p)->Collage, c.Collage[size_t(p)]) << "page " << p;
        Undo(2);
        EXPECT_FALSE(Page(1)->Collage);
        EXPECT_FALSE(Page(2)->Collage);
    }
}

// The fields go onto the print area the popup menu was opened on, not the designer's current one.
TEST_F(PageActionsTest, PopupFieldsGoOntoThePopupsPrintArea)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    QMenu menu;
    menu.addAction(Editor->Actions().Action(TEditorAction::ActionTextInsertFromPopup));
    menu.addAction(Editor->Actions().Action(TEditorAction::ActionPictureAreaInsertFromPopup));
    Run(TEditorAction::ActionTextInsertFromPopup);
    EXPECT_EQ(Buffer().GetCount(), 0) << "no popup was opened";

    Editor->PopupPoints().Remember(&menu, PrintArea(1), {20, 20});
    Run(TEditorAction::ActionTextInsertFromPopup);
    EXPECT_EQ(Print(1, 1)->LabelDefs.Count(), 1);
    Run(TEditorAction::ActionPictureAreaInsertFromPopup);
    ASSERT_EQ(Print(1, 1)->PictureDefs.Count(), 2);
    EXPECT_TRUE(Print(1, 1)->PictureDefs.GetItem(1)->Photo->File.isEmpty()) << "an empty photo field";
    EXPECT_EQ(Print(1, 0)->LabelDefs.Count(), 1);
    EXPECT_EQ(Print(1, 0)->PictureDefs.Count(), 1);
    EXPECT_EQ(Buffer().GetCount(), 2);
}

// A designed product's area holding one photo: photos dropped with the control key held turn
// free and automatic layout on; without it an area laid out automatically gets a fixed layout
// again, and a free area without automatic layout stays as it is. The control key pressed during
// the drag (the print area's drag-key message) reaches the controller, which switches nothing
// for a product without the layout library. None of it is an undo step.
TEST_F(PageActionsTest, PhotosDroppedOnAOnePhotoAreaFollowTheControlKey)
{
    struct TCase {
        const char* Name;
        bool Control;
        bool AutoBefore;
        uint8_t ModeBefore;
        uint8_t Mode;
        bool Auto;
        bool KeyInDrag;
    } cases[] = {
        {"control held on a fixed area", true, false, 1, 0, true, false},
        {"control up on an automatic area", false, true, 0, 1, false, false},
        {"control up on a free area", false, false, 0, 0, false, false},
        {"control pressed in a drag, no layout library", true, false, 1, 1, false, true},
    };
    int someItem = 0;
    SetCartItemAccess({{}, {}, {}, {}, {}, [](const TCartItemData*) { return true; }});
    ActiveProductInfo().CartItem = reinterpret_cast<TCartItemData*>(&someItem);
    TPhotoFileList photos;
    photos.Add(QStringLiteral("/photos/new.jpg"), QStringLiteral("/photos/new.jpg"), QString(), 0, 1, 0, 0, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Designer.SetPageDef(nullptr);
        Bind(Book(std::make_unique<TMultiPageDef>()), 1);
        ASSERT_TRUE(Editor->IsDesignedProduct());
        Buffer().Clear();
        Page(1)->SetFixedLayoutMode(c.ModeBefore);
        Print(1, 0)->OstrevoEnabled = c.AutoBefore;
        Modifiers = c.Control ? Qt::ControlModifier : Qt::NoModifier;
        if (c.KeyInDrag) {
            Editor->ConnectEvents();
            ASSERT_NE(Designer.GetOwner(), nullptr);
            SendWOCMessage(PrintArea(0), kDragKeyMessage, kVirtualKeyControl, reinterpret_cast<intptr_t>(&photos));
        } else {
            Editor->PhotosDroppedOnProduct(PrintArea(0)->GetPrintDef(), &photos);
        }
        EXPECT_EQ(Page(1)->FixedLayoutMode, c.Mode);
        EXPECT_EQ(Print(1, 0)->OstrevoEnabled, c.Auto);
        EXPECT_EQ(Buffer().GetCount(), 0);
    }
}

// An area left with one photo (or none) is neither free nor laid out automatically; with
// commands each switch is an undo step, and undoing them brings both modes back.
TEST_F(PageActionsTest, AnAreaLeftWithOnePhotoGetsAFixedLayoutAsUndoSteps)
{
    int someItem = 0;
    SetCartItemAccess({{}, {}, {}, {}, {}, [](const TCartItemData*) { return true; }});
    ActiveProductInfo().CartItem = reinterpret_cast<TCartItemData*>(&someItem);
    Bind(Book(std::make_unique<TMultiPageDef>()), 0);
    Page(0)->SetFixedLayoutMode(0);
    Print(0)->OstrevoEnabled = true;

    // A document change has the designer detached: its events change nothing.
    Editor->FDesignerAttached = false;
    Editor->SyncLayoutModes(0, true, true);
    EXPECT_FALSE(Page(0)->HasFixedLayoutMode());
    EXPECT_EQ(Buffer().GetCount(), 0);
    Editor->FDesignerAttached = true;

    Editor->SyncLayoutModes(0, true, true);
    EXPECT_TRUE(Page(0)->IsFillLayoutMode());
    EXPECT_FALSE(Page(0)->FixedLayout) << "the fixed-layout flag goes with the switch";
    EXPECT_FALSE(Print(0)->OstrevoEnabled);
    EXPECT_EQ(Buffer().GetCount(), 2);
    Editor->SyncLayoutModes(0, true, true);
    EXPECT_EQ(Buffer().GetCount(), 2) << "modes that already match give no step";
    Undo(0);
    Undo(0);
    EXPECT_FALSE(Page(0)->HasFixedLayoutMode());
    EXPECT_TRUE(Print(0)->OstrevoEnabled);

    // Two photos on the area and two more coming: the user's modes stay.
    TPictureDef* second = Print(0)->PictureDefs.GetItem(Print(0)->InsertPictureDef(nullptr, -1));
    second->Photo->SetPhotoFile(QStringLiteral("/photos/two.jpg"), QStringLiteral("/photos/two.jpg"), false, QString(),
                                paOutsideDefault, false);
    Show(0);
    Editor->SyncLayoutModes(2, true, false);
    EXPECT_FALSE(Page(0)->HasFixedLayoutMode());
    EXPECT_TRUE(Print(0)->OstrevoEnabled);
}

// The transfer actions follow what the template views have selected: a cover layout, a
// background, one layout (of either side) or none.
TEST_F(PageActionsTest, TheTransferActionsFollowTheTemplateViewsSelection)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    test::TFakeTemplateViews views;
    Editor->SetTemplateViews(&views);
    TPageDef cover(nullptr);
    TPrintDef single(nullptr);
    single.Tag = 0x1;
    const auto enabled = [this](TEditorAction action) {
        Editor->UpdateActions();
        return Editor->Actions().Action(action)->isEnabled();
    };
    using A = TEditorAction;
    struct Case {
        const char* Name;
        bool CoverLayout, Background, Layout;
    } cases[] = {
        {"nothing selected", false, false, false},
        {"a cover layout", true, false, false},
        {"a background", false, true, false},
        {"a layout", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        views.CoverLayouts = c.CoverLayout ? std::vector<TPageDef*>{&cover} : std::vector<TPageDef*>{};
        views.BackgroundFiles = c.Background ? QStringList{QStringLiteral("sand.jpg")} : QStringList{};
        views.Layouts = c.Layout ? std::vector<TPrintDef*>{&single} : std::vector<TPrintDef*>{};
        EXPECT_EQ(enabled(A::ActionTransferCoverLayout), c.CoverLayout);
        EXPECT_EQ(enabled(A::ActionTransferBkGndToAll), c.Background);
        EXPECT_EQ(enabled(A::ActionTransferLayoutToAll), c.Layout);
    }
    Editor->SetTemplateViews(nullptr);
}

// Over a preview the designer steps through the layouts: back from the first gives the last,
// on from the last the first; in a drag the layout goes straight onto the area, otherwise it is
// an undo step. The cover steps through the cover layouts.
TEST_F(PageActionsTest, CyclingLayoutsWrapsAroundTheListOfThePage)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    test::TFakeTemplateViews views;
    Editor->SetTemplateViews(&views);
    const std::vector<int>& chosen = views.LayoutSelections;
    const std::vector<int>& chosenCovers = views.CoverLayoutSelections;
    for (const int number : {10, 11, 12}) {
        auto layout = std::make_unique<TPrintDef>(nullptr);
        Place(layout.get(), 100, 100, 200, 200);
        layout->Tag = 0x1;
        layout->LayoutIndex = number;
        layout->PictureDefs.GetItem(layout->InsertPictureDef(nullptr, -1))->SetRect(10, 10, 50 + number, 50);
        Editor->FLayouts.push_back(std::move(layout));
    }
    Editor->FilterLayouts(0, 100);
    ASSERT_EQ(Editor->FilteredLayouts().size(), 3u);
    Print(1, 0)->LayoutIndex = 10;

    Editor->CycleLayout(Print(1, 0), -1, true);
    EXPECT_TRUE(chosen.empty()) << "no preview runs";
    Designer.PrintDefCurrentlyHoldingOstrevoPreview = std::make_unique<TPrintDef>(nullptr);
    Print(1, 1)->FinishedInFreePageMode = true;
    Editor->CycleLayout(Print(1, 0), -1, true);
    EXPECT_TRUE(chosen.empty()) << "a page finished in free page mode keeps its layout";
    Print(1, 1)->FinishedInFreePageMode = false;

    Editor->CycleLayout(Print(1, 0), -1, true);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(Print(1, 0)->LayoutIndex, 12) << "the last layout, given to the area directly";
    EXPECT_EQ(Buffer().GetCount(), 0);
    Editor->CycleLayout(Print(1, 0), 1, false);
    EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
    EXPECT_EQ(Buffer().GetCount(), 1) << "outside a drag the layout is an undo step";

    for (const int key : {5, 6, 7}) {
        auto cover = std::make_unique<TPageDef>(nullptr);
        Place(cover.get(), 200, 100, 400, 200);
        auto area = std::make_unique<TPrintDef>(cover.get());
        Place(area.get(), 200, 100, 400, 200);
        area->Tag = 0x4;
        area->LayoutId = key;
        cover->InsertPrintDef(std::move(area), -1);
        Editor->FCoverLayouts.push_back(std::move(cover));
    }
    Page(0)->IsCover = true;
    Print(0)->LayoutId = 5;
    Editor->CycleLayout(Print(0), -1, false);
    EXPECT_EQ(chosenCovers, std::vector<int>{2}) << "the cover's list, not the page layouts";
    EXPECT_EQ(chosen.size(), 2u);
    Designer.PrintDefCurrentlyHoldingOstrevoPreview.reset();
}

// The debug rendering writes every print area of the shown page: one area to the chosen name,
// more to the chosen name's folder and base name with the area's number. Outside debug mode and
// for photo books nothing is asked.
TEST_F(PageActionsTest, DebugRenderingWritesEachPrintAreaOfThePage)
{
    struct TCase {
        const char* Name;
        bool Debug;
        bool PhotoBook;
        int Page;
        QStringList Files;
    } cases[] = {
        {"two areas", true, false, 1, {"page0.jpg", "page1.jpg"}},
        {"one area", true, false, 0, {"page.jpg"}},
        {"not in debug mode", false, false, 1, {}},
        {"a photo book", true, true, 1, {}},
    };
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QFile debug(config.filePath(QStringLiteral("Debug.cfg")));
    ASSERT_TRUE(debug.open(QIODevice::WriteOnly));
    debug.write("DebugMode=1\n");
    debug.close();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Debug)
            LoadDebugConfig(debug.fileName());
        else
            ResetDebugConfig();
        QTemporaryDir out;
        Designer.SetPageDef(nullptr);
        Bind(c.PhotoBook ? Book(std::make_unique<TPhotoBookDef>()) : Book(std::make_unique<TMultiPageDef>()), c.Page);
        test::TFakePhotoBookPage page;
        page.RenderFileName = out.filePath(QStringLiteral("page.jpg"));
        Editor->SetPage(&page);
        Editor->ActionINTERNALQSRenderToBitmapExecute();
        Editor->SetPage(nullptr);
        EXPECT_EQ(page.Count(QStringLiteral("render file")), c.Files.isEmpty() ? 0 : 1);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), c.Files);
        for (const QString& file : c.Files) {
            // Without a product the page comes out at 10 dots per millimetre of the area.
            const QSize size = QImage(out.filePath(file)).size();
            EXPECT_EQ(size, c.Page == 0 ? QSize(4000, 2000) : QSize(2000, 2000)) << file.toStdString();
        }
    }
    ResetDebugConfig();

    // A cancelled dialog writes nothing.
    LoadDebugConfig(debug.fileName());
    QTemporaryDir out;
    test::TFakePhotoBookPage cancelling;
    Editor->SetPage(&cancelling);
    Designer.SetPageDef(nullptr);
    Bind(Book(std::make_unique<TMultiPageDef>()), 1);
    Editor->ActionINTERNALQSRenderToBitmapExecute();
    Editor->SetPage(nullptr);
    EXPECT_EQ(cancelling.Count(QStringLiteral("render file")), 1);
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    ResetDebugConfig();
}

// The tool panel shows the text page for a text and the photo page for a picture; a kind it has
// no page for leaves it as it is.
TEST_F(PageActionsTest, TheToolPanelFollowsTheCurrentElement)
{
    Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
    QStackedWidget panel;
    QWidget* pages[3];
    TECButton* tabs[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget(&panel);
        panel.addWidget(pages[i]);
        tabs[i] = new TECButton(&panel);
    }
    EXPECT_EQ(Editor->GetToolPage(), -1) << "no panel bound";
    Editor->SelectToolPage(3);
    {
        TPageControls controls = Editor->PageControls();
        controls.ObjectPagesPanel = &panel;
        controls.ObjectPage = pages[0];
        controls.CuttingPage = pages[1];
        controls.TextPage = pages[2];
        controls.ObjectTabButton = tabs[0];
        controls.CuttingTabButton = tabs[1];
        controls.TextTabButton = tabs[2];
        Editor->AttachPageControls(controls);
    }
    EXPECT_EQ(Editor->GetToolPage(), 1);

    Designer.SelectArea(PrintArea(0)->LabelAreas()[0].get(), false);
    Editor->DesignerSelect();
    EXPECT_EQ(Editor->GetToolPage(), 3);
    EXPECT_TRUE(tabs[2]->Down());
    Designer.SelectArea(PrintArea(0)->PictureAreas()[0].get(), false);
    Editor->DesignerSelect();
    EXPECT_EQ(Editor->GetToolPage(), 2);
    EXPECT_TRUE(tabs[1]->Down());
    for (const int other : {0, 4, -1}) {
        Editor->SelectToolPage(other);
        EXPECT_EQ(Editor->GetToolPage(), 2) << other;
    }
    // The customer's tab stays while the frame it works on is selected again after each step.
    Editor->SelectToolPage(1);
    EXPECT_EQ(Editor->GetToolPage(), 1);
    Designer.SelectArea(PrintArea(0)->PictureAreas()[0].get(), false);
    Editor->DesignerSelect();
    EXPECT_EQ(Editor->GetToolPage(), 1) << "the same frame again";
    Designer.SelectArea(PrintArea(0)->LabelAreas()[0].get(), false);
    Editor->DesignerSelect();
    Designer.SelectArea(PrintArea(0)->PictureAreas()[0].get(), false);
    Editor->DesignerSelect();
    EXPECT_EQ(Editor->GetToolPage(), 2) << "a frame chosen anew";
    Editor->AttachPageControls({});
}

// A new book's cover is prepared through the editor's own handler: the cover's automatic texts
// take today's date; a book whose first page is no cover is left alone.
TEST_F(PageActionsTest, ANewBooksCoverTakesTodaysAutomaticTexts)
{
    for (const bool cover : {true, false}) {
        SCOPED_TRACE(cover ? "cover" : "no cover");
        Designer.SetPageDef(nullptr);
        Bind(Book(std::make_unique<TPhotoBookDef>()), 1);
        Page(0)->IsCover = cover;
        TLabelDef* title = Print(0)->LabelDefs.GetItem(Print(0)->InsertLabelDef(nullptr, -1));
        title->AutoText = 3;
        title->Text->SetWideText(QStringLiteral("old"));
        Editor->PrepareNewBookCover();
        EXPECT_EQ(title->Text->GetWideText().trimmed(),
                  cover ? QString::number(QDate::currentDate().year()) : QStringLiteral("old"));
    }
}

} // namespace
} // namespace woc
