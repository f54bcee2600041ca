// The designer control offscreen on a small document: showing pages, the current print area,
// the deferred questions (another print area, elements outside), menus, dropped files, resizing,
// the mirroring of model events, and the painting of grids, markers, masks and lightweight areas.
#include "held_keys_designer.h"
#include "common/designer_owner_fake.h"
#include "editor/designer/page_fit.h"
#include "editor/designer/product_designer.h"

#include "controls/dragdrop/drag_controller.h"
#include "controls/dragdrop/drag_objects.h"
#include "foundation/messages/messages.h"
#include "imaging/server/bitmap_cache.h"
#include "imaging/server/image_server.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <numbers>

namespace woc {
namespace {

// ---- Page fitting ----

TEST(PageFitTest, FitsByWidthOrHeightKeepsTheFooterFreeAndRoundsOnlyTheMarginScale)
{
    // A row gives the input, the margin scale expected back and the page rectangle in pixels. Rows
    // without margins expect a margin scale of 0.
    struct Case {
        const char* name;
        TPageFitInput in;
        double marginScale;
        QRect bounds;
    };
    // 96 dpi: 100 screen pixels are 100 / (96 / 25.4) mm.
    const double ppmm = 96 / 25.4;
    // In the margins row the 40 gives 19 pixels on the left and on the right: 400 - 2 * 19 = 362
    // wide, 181 high at the page's 2:1, and (600 - 181) / 2 rounds down to 209. In the portrait
    // footer row the centred page would span 50 to 250, but only 300 - 80 = 220 rows are free, so
    // it moves up to 20.
    const Case cases[] = {
        // A tall designer: fitted by width, centred vertically.
        {"portrait", {200, 100, 400, 600, 0, 0, 0, ppmm, 0}, 0, QRect(0, 200, 400, 200)},
        // A wide designer: fitted by height, centred horizontally.
        {"landscape", {200, 100, 800, 200, 0, 0, 0, ppmm, 0}, 0, QRect(200, 0, 400, 200)},
        // The footer band stays free: fitted by height above it.
        {"landscape footer", {200, 100, 800, 200, 50, 0, 0, ppmm, 0}, 0, QRect(250, 0, 300, 150)},
        // Fitted by width, centred, then moved up off the footer band.
        {"portrait footer", {200, 100, 400, 300, 80, 0, 0, ppmm, 0}, 0, QRect(0, 20, 400, 200)},
        // Margins at a scale of 1.23 (246 / 200): ceil(100 / 3.7795 * 1.23) + 5 = 38, and
        // ceil(40 / 3.7795 * 1.23) + 5 = 19.
        {"margins", {200, 100, 400, 600, 0, 100, 40, ppmm, 246}, 1.23, QRect(19, 209, 362, 181)},
        // 757 / 500 = 1.514 counts as 1.51: ceil(26.458 * 1.51) + 5 = 45, where the unrounded
        // scale would give 46.
        {"margin scale two decimals", {500, 250, 800, 2000, 0, 100, 100, ppmm, 757}, 1.51, QRect(45, 822, 710, 355)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPageFitResult fit = FitPage(c.in);
        EXPECT_DOUBLE_EQ(fit.MarginScale, c.marginScale);
        EXPECT_EQ(fit.Bounds, c.bounds);
        // The scale comes from the final rectangle and not from the margin scale. In the margins
        // row it is 362 / 200 = 1.81, while the margins were worked out at 1.23.
        EXPECT_DOUBLE_EQ(fit.Scale, c.bounds.width() / c.in.PageWidth) << "the final scale is exact";
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge
        // that may touch the footer band but not enter it.
        EXPECT_LE(fit.Bounds.bottom() + 1, c.in.ClientHeight - c.in.FooterHeight);
    }
}

// ---- The designer ----

void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
{
    // The values are a centre and a full size, not a corner: a centre of 150 with a size of 100
    // covers 100 to 200.
    def.HCenter = hcenter;
    def.VCenter = vcenter;
    def.HSize = hsize;
    def.VSize = vsize;
}

// Page 0: 200 x 100 mm with two print areas side by side (100 x 100 each). Print area 0 holds
// three frames and a label, print area 1 one frame. Page 1 is a copy.
class ProductDesignerTest : public ::testing::Test {
protected:
    // Builds the document but shows no page; each test picks its page and may set designer options
    // before that. The out-of-bounds test also calls this by hand, after emptying the document, to
    // start its rows afresh.
    void SetUp() override
    {
        for (int p = 0; p < 2; ++p) {
            auto page = std::make_unique<TPageDef>(&Document);
            Place(*page, 100, 50, 200, 100);
            TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
            for (int a = 0; a < 2; ++a) {
                auto area = std::make_unique<TPrintDef>(raw);
                // The centres 50 and 150 make the areas meet at 100 mm, so a point in the second
                // area has the first area's width added in page coordinates.
                Place(*area, 50 + 100 * a, 50, 100, 100);
                TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
                const int frames = a == 0 ? 3 : 1;
                for (int i = 0; i < frames; ++i) {
                    TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
                    // SetRect takes centre and size. The frames span 10 to 30, 40 to 60 and 70 to
                    // 90 mm across and 20 to 40 mm down, so they do not overlap and a click in the
                    // middle of one meets only that one.
                    frame->SetRect(20 + 30 * i, 30, 20, 20);
                    // The name holds the area and the frame index, f02 being the third frame of
                    // the first area. Tests compare these names to see which definitions the shown
                    // areas stand for. Both pages use the same names.
                    frame->Name = "f" + QByteArray::number(a) + QByteArray::number(i);
                }
                if (a == 0) {
                    TLabelDef* label = print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1));
                    // The label covers 20 to 80 mm across and 75 to 85 mm down, well below the
                    // frames.
                    label->SetRect(50, 80, 60, 10);
                    label->Name = "l00";
                }
            }
        }
        Designer.resize(440, 240);
        Designer.show();
    }

    void TearDown() override
    {
        // Painting photos starts the image server; it ends here as at the end of the program,
        // not among the process's static destructors.
        Designer.SetPageDef(nullptr);
        FreeServers();
    }

    TPageDef* Page(int index) { return Document.Pages.GetItem(index); }
    // Looks the area up anew on each call. Showing another page or undoing may replace the area
    // objects, so tests call this again instead of keeping the pointer across such steps.
    TPrintArea* PrintArea(int index) { return Designer.GetPageArea()->PrintAreas()[size_t(index)].get(); }
    TGraphicArea* Picture(int print, int index) { return PrintArea(print)->PictureAreas()[size_t(index)].get(); }

    // A click in the middle of a graphic area, through its print area's window.
    void Click(TGraphicArea* area)
    {
        // Graphic areas are not widgets of their own, so the event goes to the print area's window
        // at the element's place. No modifier is passed here; held keys come from the Modifiers
        // member.
        QTest::mouseClick(area->GetOwnerPrintArea(), Qt::LeftButton, Qt::NoModifier, area->GetBounds().center());
    }

    // Delivers what was posted to the designer and nothing else. The deferred questions run only
    // here, which lets a test look at the state between the gesture and the answer.
    void Deliver() { QCoreApplication::sendPostedEvents(&Designer); }

    // Reads the names through the areas' definitions, in the order of the areas, so a comparison
    // checks the order as well as the binding of area to element.
    QList<QByteArray> AreaNames(TPrintArea* print)
    {
        QList<QByteArray> names;
        for (auto& area : print->PictureAreas())
            names << area->GetDef()->Name;
        return names;
    }

    // Stands for the keys held down. It is handed to the designer when that is built, so it is
    // declared before it, and tests change it between clicks.
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    TMultiPageDef Document;
    // Declared first: the designer may report to it until it is gone.
    test::TDesignerOwnerFake Owner;
    // Declared last and so destroyed first, while the document and the owner it works with still
    // exist.
    THeldKeysDesigner Designer{Modifiers};
};

TEST_F(ProductDesignerTest, ShowingTheSamePageAgainChangesNothing)
{
    Designer.SetPageDef(Page(0), 1);
    TPageArea* area = Designer.GetPageArea();
    ASSERT_EQ(Designer.GetSelectedPrintDefIndex(), 1);
    // Asks for print area 0 while area 1 is current. The page is already shown, so the whole call
    // is ignored, including the index, and the page area stays the same object.
    Designer.SetPageDef(Page(0), 0);
    EXPECT_EQ(Designer.GetPageArea(), area);
    EXPECT_EQ(Designer.GetSelectedPrintDefIndex(), 1);
}

TEST_F(ProductDesignerTest, PrintAreaIndexAndCollageFlagOnShowing)
{
    struct Case {
        int index;
        bool fixedLayout;
        int expectedIndex;
    };
    // The page has areas 0 and 1, so 2 and -1 are out of range and fall back to 0.
    for (const Case& c : {Case{2, false, 0}, Case{1, true, 1}, Case{-1, false, 0}, Case{0, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.index << " fixed " << c.fixedLayout);
        // The page is let go first, since showing a page that is already shown changes nothing and
        // the row's flags would not be looked at.
        Designer.SetPageDef(nullptr);
        Page(1)->FixedLayout = c.fixedLayout;
        // Collage starts as the opposite of what is expected afterwards, so the check below fails
        // unless showing the page really sets the flag from FixedLayout.
        Page(1)->Collage = c.fixedLayout;
        Designer.SetPageDef(Page(1), c.index);
        EXPECT_EQ(Designer.GetSelectedPrintDefIndex(), c.expectedIndex);
        EXPECT_EQ(Page(1)->Collage, !c.fixedLayout);
        EXPECT_EQ(Designer.GetPageArea()->PrintAreas().size(), 2u);
    }
}

TEST_F(ProductDesignerTest, CtrlClickInOtherPrintAreaAsksLaterAndSelectsAloneOnlyOnYes)
{
    struct Case {
        bool callback;
        int answer;
        bool selectedAlone;
    };
    // Only the answer 6 moves the selection to the clicked element. With 7 or 2, and without an
    // owner, the earlier selection and the current print area stay as they were.
    for (const Case& c : {Case{true, 6, true}, Case{true, 7, false}, Case{true, 2, false}, Case{false, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.callback << " " << c.answer);
        Designer.SetPageDef(nullptr);
        Designer.SetPageDef(Page(0));
        int asked = 0;
        // Without an owner nobody is asked.
        Designer.SetOwner(c.callback ? &Owner : nullptr);
        Owner.OtherPrintAreaAnswer = [&] { ++asked; return c.answer; };
        Modifiers = Qt::NoModifier;
        Click(Picture(0, 1));
        ASSERT_EQ(Designer.Selection().size(), 1u);
        Modifiers = Qt::ControlModifier;
        // The click with Ctrl lands in the other print area. A selection does not span two areas,
        // so the designer posts a question to itself instead of selecting right away.
        Click(Picture(1, 0));
        // Nothing yet: the question runs from the posted message.
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(Designer.Selection().front(), Picture(0, 1));
        Deliver();
        EXPECT_EQ(asked, c.callback ? 1 : 0);
        ASSERT_EQ(Designer.Selection().size(), 1u);
        EXPECT_EQ(Designer.Selection().front(), c.selectedAlone ? Picture(1, 0) : Picture(0, 1));
        EXPECT_EQ(Designer.GetSelectedPrintDefIndex(), c.selectedAlone ? 1 : 0);
    }
}

TEST_F(ProductDesignerTest, OtherPrintAreaQuestionIsDroppedWhenThePageChanges)
{
    Designer.SetPageDef(Page(0));
    int asked = 0;
    Designer.SetOwner(&Owner);
    Owner.OtherPrintAreaAnswer = [&] { ++asked; return 6; };
    Click(Picture(0, 0));
    Modifiers = Qt::ControlModifier;
    Click(Picture(1, 0));
    // The page changes between the click and the delivery. The posted question refers to an area
    // of the old page, so it has to lapse, even though the owner would have answered 6.
    Designer.SetPageDef(Page(1));
    Deliver();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(Designer.Selection().empty());
}

TEST_F(ProductDesignerTest, SelectedElementsGoBackToTheirSavedPlaces)
{
    Designer.SetPageDef(Page(0));
    Click(Picture(0, 0));
    Modifiers = Qt::ControlModifier;
    Click(Picture(0, 2));
    // Stores the places of the two selected frames, at 20 and 80 mm. The loop then moves them to
    // 25 and 85, and restoring has to bring back exactly the stored values.
    Designer.SaveSelectionBackup();
    for (TGraphicDef* element : Designer.GetSelectedDefs())
        element->SetHCenter(element->HCenter + 5);
    TPictureDef* unselected = Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(1);
    // This frame gets a saved place too but is not selected. That it stays at 55 shows that
    // restoring goes by the selection and not by whether a saved place exists.
    unselected->SaveBounds();
    unselected->SetHCenter(55);
    Designer.RestoreSelectedElements();
    TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
    EXPECT_DOUBLE_EQ(print->PictureDefs.GetItem(0)->HCenter, 20);
    EXPECT_DOUBLE_EQ(print->PictureDefs.GetItem(2)->HCenter, 80);
    EXPECT_DOUBLE_EQ(unselected->HCenter, 55);
    EXPECT_EQ(Designer.GetDragOutMode(), 1);
    EXPECT_FALSE(Designer.AskAutoRotatePhotos()) << "no callback: no question, no rotation";
}

TEST_F(ProductDesignerTest, DoubleClickOnAWindowAreaAndTheFooterBand)
{
    Designer.FooterHeight = 30;
    std::vector<IDesignerArea*> clicked;
    Designer.SetOwner(&Owner);
    Owner.DoubleClicked = [&](IDesignerArea* area) { clicked.push_back(area); };
    QRect footer;
    Owner.PaintFooter = [&](TProductDesigner*, QPainter&, const QRect& rect) { footer = rect; };
    Designer.SetPageDef(Page(0));
    // Print area 1 has a frame at its left only; its right part is empty.
    QTest::mouseDClick(PrintArea(1), Qt::LeftButton, Qt::NoModifier, QPoint(PrintArea(1)->width() - 3, 3));
    EXPECT_EQ(clicked, std::vector<IDesignerArea*>{PrintArea(1)});
    // Grabbing makes the designer paint, and only painting calls the footer callback that fills
    // the rectangle checked next.
    Designer.grab();
    EXPECT_EQ(footer, QRect(0, Designer.height() - 30, Designer.width(), 30));
    EXPECT_LE(Designer.GetPageArea()->geometry().bottom(), Designer.height() - 30);

    // A page with room below it (fitted to the width of a tall designer): the band and its
    // captions right under the page, not at the designer's far bottom.
    Designer.resize(440, 400);
    Designer.grab();
    const QRect page = Designer.GetPageArea()->geometry();
    // Makes sure that the tall designer really leaves room below the page. Without that room the
    // band would sit at the bottom edge and the next check would not test what it is meant to.
    ASSERT_LT(page.bottom() + 1 + Designer.ScaledExtraSpaceH + 30, Designer.height());
    EXPECT_EQ(footer, QRect(0, page.bottom() + 1 + Designer.ScaledExtraSpaceH, Designer.width(), 30));
}

TEST_F(ProductDesignerTest, DoubleClickOnAnElementOpensItsEditingUnlessItMayNotBeEdited)
{
    std::vector<IDesignerArea*> clicked;
    Designer.SetOwner(&Owner);
    Owner.DoubleClicked = [&](IDesignerArea* area) { clicked.push_back(area); };
    Designer.SetPageDef(Page(0));
    TGraphicArea* label = PrintArea(0)->LabelAreas()[0].get();
    QTest::mouseDClick(PrintArea(0), Qt::LeftButton, Qt::NoModifier, Picture(0, 0)->GetBounds().center());
    QTest::mouseDClick(PrintArea(0), Qt::LeftButton, Qt::NoModifier, label->GetBounds().center());
    EXPECT_EQ(clicked, (std::vector<IDesignerArea*>{Picture(0, 0), label}));

    // Off a collage page a text is edited only where the designer allows it.
    clicked.clear();
    // The page is hidden before its flags change, because showing it again while it is already
    // shown would be ignored. This also frees the old areas, so the label pointer has to be
    // fetched again below.
    Designer.SetPageDef(nullptr);
    Page(0)->FixedLayout = true;
    Designer.LabelArea_CanEdit = false;
    Designer.SetPageDef(Page(0));
    label = PrintArea(0)->LabelAreas()[0].get();
    QTest::mouseDClick(PrintArea(0), Qt::LeftButton, Qt::NoModifier, label->GetBounds().center());
    EXPECT_TRUE(clicked.empty());
}

TEST_F(ProductDesignerTest, TheCornersOfATurnedElementLetTheClickThrough)
{
    Designer.SetPageDef(Page(0));
    TGraphicArea* label = PrintArea(0)->LabelAreas()[0].get();
    TLabelDef* def = Page(0)->PrintDefs.GetItem(0)->LabelDefs.GetItem(0);
    // A 60 x 10 mm text turned a quarter: its box is 10 x 60, and so is what it covers.
    def->SetAngle(std::numbers::pi / 2);
    label->UpdateBounds();
    const QRect box = label->GetBounds();
    ASSERT_GT(box.height(), box.width());
    // HitTest takes points relative to the element's own box. The second probe, two pixels below
    // the top edge, only hits if the test follows the turned shape.
    EXPECT_TRUE(label->HitTest(QPoint(box.width() / 2, box.height() / 2)));
    EXPECT_TRUE(label->HitTest(QPoint(box.width() / 2, 2)));
    // At 45 degrees the box of the 60 x 10 mm text measures (60 + 10) / 1.414, about 49.5 mm, both
    // ways, while the text covers only a diagonal strip. The corners of the box are therefore
    // empty.
    def->SetAngle(std::numbers::pi / 4);
    label->UpdateBounds();
    const QRect turned = label->GetBounds();
    // The corner of the box lies outside the turned text: the click falls through to the area.
    EXPECT_TRUE(label->HitTest(QPoint(turned.width() / 2, turned.height() / 2)));
    EXPECT_FALSE(label->HitTest(QPoint(1, 1)));
    // GraphicChildAt takes points in the print area, so the corner of the box is added to the same
    // one-pixel offset that HitTest got alone.
    EXPECT_EQ(PrintArea(0)->GraphicChildAt(turned.topLeft() + QPoint(1, 1)), nullptr);
}

TEST_F(ProductDesignerTest, StateBeforeRecordsAGestureAsOnePageCommand)
{
    Designer.SetPageDef(Page(0));
    TUndoBuffer buffer(10);
    Click(Picture(0, 0));
    // Keeps a copy of the page from before the gesture. The frame is then changed directly,
    // outside any command, so this copy is the only record of the old place.
    Designer.SaveStateBefore();
    ASSERT_NE(Designer.GetStateBefore(), nullptr);
    TPictureDef* frame = Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    frame->SetHCenter(70);
    Designer.SaveStateBefore(); // kept from the gesture's start
    // The page is already changed at this point, so the command is given the saved copy to go back
    // to. Had the second SaveStateBefore replaced that copy, the undo would lead to 70 instead of
    // 20.
    ExecuteCommand(std::make_unique<TReplacePageDefCommand>(&Document, "Modify page", 0, *Designer.GetStateBefore(),
                                                            -1, -1, &buffer, nullptr));
    Designer.FreeStateBefore();
    EXPECT_EQ(Designer.GetStateBefore(), nullptr);
    buffer.Undo();
    EXPECT_DOUBLE_EQ(Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->HCenter, 20);
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f00", "f01", "f02"}));
    buffer.Redo();
    EXPECT_DOUBLE_EQ(Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->HCenter, 70);
}

TEST_F(ProductDesignerTest, CtrlClickInSamePrintAreaTogglesAndKeepsElementOrder)
{
    Designer.SetPageDef(Page(0));
    Click(Picture(0, 2));
    Modifiers = Qt::ControlModifier;
    Click(Picture(0, 0));
    ASSERT_EQ(Designer.Selection().size(), 2u);
    // The selection is sorted by element and not by the order of the clicks, so frame 0 comes
    // first although it was clicked second. The current element stays the one clicked first.
    EXPECT_EQ(Designer.Selection()[0], Picture(0, 0)) << "sorted by element index";
    EXPECT_EQ(Designer.GetCurrentElement(), Picture(0, 2));
    Click(Picture(0, 2));
    ASSERT_EQ(Designer.Selection().size(), 1u);
    // A click with Ctrl on a selected element normally takes it out, as the step before showed.
    // With NoDeselect the same click leaves it in.
    Designer.NoDeselect = true;
    Click(Picture(0, 0));
    EXPECT_EQ(Designer.Selection().size(), 1u) << "NoDeselect keeps it selected";
}

TEST_F(ProductDesignerTest, OutOfBoundsAnswersPutBackOrDelete)
{
    struct Case {
        int answer;
        bool deleted;
    };
    // The answers 6 and 1 delete the elements; 2 and 7 put them back to their saved places.
    for (const Case& c : {Case{2, false}, Case{7, false}, Case{6, true}, Case{1, true}}) {
        SCOPED_TRACE(c.answer);
        Designer.SetPageDef(nullptr);
        // Deleting frames changes the document, so each row tears everything down, empties the
        // document and builds it again. Without the Clear, SetUp would add its two pages behind
        // the old ones and Page(0) would still be the changed one.
        TearDown();
        Document.Pages.Clear();
        SetUp();
        Designer.SetPageDef(Page(0));
        Designer.SetOwner(&Owner);
        Owner.OutOfBoundsAnswer = [&] { return c.answer; };
        Click(Picture(0, 0));
        Modifiers = Qt::ControlModifier;
        Click(Picture(0, 2));
        for (int i : {0, 2}) {
            TPictureDef* frame = Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(i);
            // The place is saved before the move, since putting back needs it. A centre of 500 mm
            // lies far outside the 100 mm wide print area.
            frame->SaveBounds();
            frame->SetHCenter(500);
        }
        // Gathers the selected elements that lie outside and posts the question. The list keeps
        // both until Deliver runs the answer, which empties it.
        Designer.CollectElementsOutsidePrintArea();
        EXPECT_EQ(Designer.OutOfBoundsCount(), 2);
        Deliver();
        EXPECT_EQ(Designer.OutOfBoundsCount(), 0);
        TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
        if (c.deleted) {
            ASSERT_EQ(print->PictureDefs.Count(), 1);
            EXPECT_EQ(print->PictureDefs.GetItem(0)->Name, "f01");
            EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f01"}));
        } else {
            ASSERT_EQ(print->PictureDefs.Count(), 3);
            EXPECT_DOUBLE_EQ(print->PictureDefs.GetItem(0)->HCenter, 20);
            EXPECT_DOUBLE_EQ(print->PictureDefs.GetItem(2)->HCenter, 80);
        }
    }
}

TEST_F(ProductDesignerTest, OutOfBoundsAnswerAfterUndoTouchesNothing)
{
    Designer.SetPageDef(Page(0));
    Designer.SetOwner(&Owner);
    // The answer 6 would delete the frame, as the previous test shows. That all three frames
    // survive therefore means that the late answer had nothing left to act on.
    Owner.OutOfBoundsAnswer = [] { return 6; };
    Click(Picture(0, 1));
    TPictureDef* frame = Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(1);
    frame->SaveBounds();
    frame->SetHCenter(500);
    Designer.CollectElementsOutsidePrintArea();
    // The owner undoes before the posted answer arrives, and restores the selection.
    frame->SetHCenter(50);
    Designer.RestoreSelection();
    Deliver();
    EXPECT_EQ(Page(0)->PrintDefs.GetItem(0)->PictureDefs.Count(), 3);
    EXPECT_DOUBLE_EQ(frame->HCenter, 50);
}

TEST_F(ProductDesignerTest, OutOfBoundsWithoutCallbackKeepsTheListUntilAsked)
{
    Designer.SetPageDef(Page(0));
    Click(Picture(0, 1));
    Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(1)->SetHCenter(500);
    // There is no owner to ask, so delivery neither deletes nor puts back, and the element stays
    // on the list until another page is shown.
    Designer.CollectElementsOutsidePrintArea();
    Deliver();
    EXPECT_EQ(Designer.OutOfBoundsCount(), 1);
    EXPECT_EQ(Page(0)->PrintDefs.GetItem(0)->PictureDefs.Count(), 3);
    // Showing another page forgets it.
    Designer.SetPageDef(Page(1));
    EXPECT_EQ(Designer.OutOfBoundsCount(), 0);
}

QStringList ActionTexts(const QMenu* menu)
{
    // Writes a separator as a dash and a submenu as its title, so that a whole menu can be
    // compared as one list of texts.
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(MergePopupMenusTest, SeparatorsSubmenusAndMissingSources)
{
    QMenu a, b, empty, withSub, hiddenSub;
    a.addAction("a1");
    a.addAction("a2")->setCheckable(true);
    b.addAction("b1");
    QMenu* children = withSub.addMenu("More");
    children->menuAction()->setObjectName("More");
    children->addAction("c1");
    QMenu* hidden = hiddenSub.addMenu("Hidden");
    hidden->menuAction()->setObjectName("Hidden");
    // The only child of this submenu is invisible. Merging then makes a plain item of it, not a
    // submenu that would open empty.
    hidden->addAction("h1")->setVisible(false);

    struct Case {
        const char* name;
        std::vector<QMenu*> sources;
        QStringList expected; // empty: no menu
    };
    const Case cases[] = {
        {"all missing", {nullptr, nullptr}, {}},
        {"separator between", {&a, nullptr, &b}, {"a1", "a2", "-", "b1"}},
        {"no separator first or for empty", {&empty, &b, &empty}, {"b1"}},
        {"submenu", {&b, &withSub}, {"b1", "-", "More"}},
        {"submenu without visible child is a plain item", {&hiddenSub}, {"Hidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu* menu = nullptr;
        // The menu pointer is passed by reference: a null pointer gets a new menu as soon as a
        // source has items, an existing menu is refilled, and with all sources missing the menu is
        // freed and the pointer set to null.
        TProductDesigner::MergeMenus(menu, c.sources, nullptr);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(ActionTexts(menu), c.expected);
        if (QString(c.name) == "submenu") {
            QAction* more = menu->actions().last();
            ASSERT_NE(more->menu(), nullptr);
            // The copy's name is made of a fixed beginning and the object name of the source item,
            // so More becomes DynMenuItemMore.
            EXPECT_EQ(more->menu()->objectName(), "DynMenuItemMore");
            EXPECT_EQ(ActionTexts(more->menu()), QStringList{"c1"});
        }
        if (QString(c.name) == "submenu without visible child is a plain item") {
            EXPECT_EQ(menu->actions().last()->menu(), nullptr);
        }
        // The menu was made without a parent, so the test has to delete it itself.
        delete menu;
    }

    // A merged copy triggers the source item.
    QMenu* menu = nullptr;
    TProductDesigner::MergeMenus(menu, {&a}, nullptr);
    int triggered = 0;
    // The connection is made to the source item, while the trigger below comes from the copy, so
    // the count only rises if the copy passes the click on.
    QObject::connect(a.actions().first(), &QAction::triggered, [&] { ++triggered; });
    menu->actions().first()->trigger();
    EXPECT_EQ(triggered, 1);
    // Merging again replaces the items; all sources missing frees the menu.
    TProductDesigner::MergeMenus(menu, {&b}, nullptr);
    EXPECT_EQ(ActionTexts(menu), QStringList{"b1"});
    TProductDesigner::MergeMenus(menu, {nullptr}, nullptr);
    EXPECT_EQ(menu, nullptr);
}

TEST_F(ProductDesignerTest, MergePopupMenusChoosesSourcesByAreaAndPage)
{
    QMenu picture, pictureCollage, common, bio, commonCollage;
    picture.addAction("picture");
    pictureCollage.addAction("pictureCollage");
    common.addAction("common");
    bio.addAction("bio");
    commonCollage.addAction("commonCollage");
    Designer.PictureArea_PopupMenu = &picture;
    Designer.PictureArea_PopupMenuCollage = &pictureCollage;
    Designer.Common_PopupMenu = &common;
    Designer.BIO_PopupMenu = &bio;
    Designer.Common_PopupMenuCollage = &commonCollage;
    Page(0)->FixedLayout = false; // shown as a collage page
    Designer.SetPageDef(Page(0));
    Designer.MergePopupMenus(Picture(0, 0));
    ASSERT_NE(Picture(0, 0)->PopupMenu, nullptr);
    // A picture on a collage page gets all five menus. On a plain page the two collage menus drop
    // out and the order of the other two changes: bio then comes before common.
    EXPECT_EQ(ActionTexts(Picture(0, 0)->PopupMenu),
              (QStringList{"picture", "-", "pictureCollage", "-", "common", "-", "bio", "-", "commonCollage"}));
    // The flag is changed while the page is shown. The sources are chosen at each call of
    // MergePopupMenus, so calling it again is enough to get the plain page's menu.
    Page(0)->Collage = false;
    Designer.MergePopupMenus(Picture(0, 0));
    EXPECT_EQ(ActionTexts(Picture(0, 0)->PopupMenu), (QStringList{"picture", "-", "bio", "-", "common"}));
    // A print area without photo on a plain page.
    Designer.MergePopupMenus(PrintArea(0));
    ASSERT_NE(PrintArea(0)->PopupMenu, nullptr);
    EXPECT_EQ(ActionTexts(PrintArea(0)->PopupMenu), QStringList{"common"});
    // The menus go with their areas.
    QPointer<QMenu> menu = Picture(0, 0)->PopupMenu;
    // Hiding the page frees its areas. The guarded pointer turns null only if the menu was really
    // destroyed along with its area.
    Designer.SetPageDef(nullptr);
    EXPECT_TRUE(menu.isNull());
}

TEST_F(ProductDesignerTest, DroppedFilesAreFilteredByExtensionAndReadableSize)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.jpg");
    const QString broken = dir.filePath("broken.jpg");
    const QString text = dir.filePath("notes.txt");
    ASSERT_TRUE(QImage(30, 20, QImage::Format_RGB32).save(good));
    // The two files hold the same text and differ in the reason for being refused: broken.jpg has
    // an accepted extension but no readable picture size, notes.txt has the wrong extension.
    for (const QString& name : {broken, text}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // One extension is given without a dot and one with it, so both spellings have to be
    // understood.
    Designer.SetAcceptedFileExtensions("jpg,.png");
    Designer.SetPageDef(Page(0));
    QStringList dropped;
    IDesignerArea* target = nullptr;
    Designer.SetOwner(&Owner);
    Owner.DragDropped = [&](IDesignerArea* area, TDragObject* source, const QPoint&) {
        target = area;
        // The names are copied out while the drop is being handled; the check after the event does
        // not rely on the drag object still being there.
        dropped = static_cast<TPhotoFileDragObject*>(source)->Data->GetFileNames();
    };
    const QPoint onFrame = PrintArea(0)->mapTo(&Designer, Picture(0, 0)->GetBounds().center());

    // Returns a new object that belongs to the caller. Each block below holds it in a unique
    // pointer, which outlives the events that refer to it.
    auto mime = [](const QStringList& files) {
        auto data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        data->setUrls(urls);
        return data;
    };
    // Drags from other programs begin with an enter event; the move and drop go to the widget that
    // accepted it.
    {
        std::unique_ptr<QMimeData> data(mime({text}));
        QDragEnterEvent enter(onFrame, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Designer, &enter);
        EXPECT_FALSE(enter.isAccepted()) << ".txt is not accepted";
    }
    {
        // Such a drag mostly enters beside the page: taken there, so that its moves and drop
        // come; a point beside the page takes no drop.
        std::unique_ptr<QMimeData> data(mime({good}));
        const QPoint beside(1, 1);
        ASSERT_FALSE(PrintArea(0)->rect().contains(PrintArea(0)->mapFrom(&Designer, beside)));
        QDragEnterEvent enter(beside, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Designer, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent besideMove(beside, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Designer, &besideMove);
        EXPECT_FALSE(besideMove.isAccepted());
        QDragMoveEvent onFrameMove(onFrame, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Designer, &onFrameMove);
        EXPECT_TRUE(onFrameMove.isAccepted());
    }
    {
        std::unique_ptr<QMimeData> data(mime({text, broken, good}));
        QDragEnterEvent enter(onFrame, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Designer, &enter);
        // One usable file among the three is enough for the drag to be taken; the other two are
        // left out of the list at the drop.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(onFrame, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Designer, &drop);
    }
    EXPECT_EQ(dropped, QStringList{good});
    // The events are sent to the designer, but the owner is told the element under the pointer,
    // here the first frame.
    EXPECT_EQ(target, Picture(0, 0));
}

TEST_F(ProductDesignerTest, ResizeChangesScaleAndBoundsButNotTheModel)
{
    Designer.SetPageDef(Page(0));
    const double scale = Designer.GetScale();
    const QRect bounds = Picture(0, 0)->GetBounds();
    TPictureDef* frame = Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    // Doubles the designer in both directions. Scale and pixel bounds follow, while the
    // millimetres in the model must stay exactly as they were, or resizing a window would change
    // the product.
    Designer.resize(880, 480);
    EXPECT_NE(Designer.GetScale(), scale);
    EXPECT_NE(Picture(0, 0)->GetBounds(), bounds);
    EXPECT_DOUBLE_EQ(frame->HCenter, 20);
    EXPECT_DOUBLE_EQ(frame->HSize, 20);
    EXPECT_DOUBLE_EQ(Page(0)->HSize, 200);
}

TEST_F(ProductDesignerTest, AreasMirrorInsertedAndRemovedElements)
{
    Designer.SetPageDef(Page(0));
    TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
    // Inserted at index 1, between f00 and f01. The areas must take up the new one at the same
    // position and not at the end, since areas and elements are matched by index.
    TPictureDef* inserted = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, 1));
    inserted->Name = "new";
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f00", "new", "f01", "f02"}));
    EXPECT_EQ(PrintArea(0)->PictureAreas()[1]->GetDef(), inserted);
    // The later frame is drawn above the earlier one.
    const auto& children = PrintArea(0)->GraphicChildren();
    // Gives an area's position in the drawing order. If the area is not found the result equals
    // the size of the list, which is why the last comparison below checks that the fourth frame is
    // below that size.
    auto z = [&](int i) {
        return std::find(children.begin(), children.end(), Picture(0, i)) - children.begin();
    };
    EXPECT_EQ(children.size(), 5u) << "four frames and a label, each once";
    EXPECT_LT(z(0), z(1));
    EXPECT_LT(z(1), z(2));
    EXPECT_LT(z(2), z(3));
    EXPECT_LT(z(3), static_cast<long>(children.size()));

    print->InsertLabelDef(nullptr, 0);
    EXPECT_EQ(PrintArea(0)->LabelAreas().size(), 2u);
    // The new label went in at index 0, so the old one moved to index 1, and it moves back when
    // the new one is deleted.
    EXPECT_EQ(PrintArea(0)->LabelAreas()[1]->GetDef()->Name, "l00");
    print->DeleteLabelDef(0);
    ASSERT_EQ(PrintArea(0)->LabelAreas().size(), 1u);
    EXPECT_EQ(PrintArea(0)->LabelAreas()[0]->GetDef()->Name, "l00");

    Click(Picture(0, 2));
    ASSERT_EQ(Designer.Selection().size(), 1u);
    ASSERT_EQ(Designer.Selection().front(), Picture(0, 2));
    // After the insertion index 2 is f01, the frame just clicked. Its area is destroyed with it,
    // so neither the selection nor the current element may keep pointing at it.
    print->DeletePictureDef(2);
    EXPECT_TRUE(Designer.Selection().empty()) << "a removed area leaves the selection";
    EXPECT_EQ(Designer.GetCurrentElement(), nullptr);
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f00", "new", "f02"}));
}

TEST_F(ProductDesignerTest, AreasFollowThePageThroughUndoAndRedo)
{
    Designer.SetPageDef(Page(0));
    TUndoBuffer buffer(10);
    Click(Picture(0, 1));
    Designer.SetEditingContext(Designer.CreateEditingContext().get());
    ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(&Document, Picture(0, 0)->GetDef(), &buffer, nullptr));
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f01", "f02"}));
    // The undo brings back the page as it was before the removal. The frames return in their old
    // order and the second print area is not disturbed.
    buffer.Undo();
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f00", "f01", "f02"}));
    EXPECT_EQ(AreaNames(PrintArea(1)), (QList<QByteArray>{"f10"}));
    ASSERT_EQ(PrintArea(0)->LabelAreas().size(), 1u);
    // The print areas were made anew; changes after the undo still reach them.
    TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
    print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1))->Name = "after";
    EXPECT_EQ(AreaNames(PrintArea(0)).size(), 4);
    print->DeletePictureDef(3);
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f00", "f01", "f02"}));
    // The owner restores the selection by position.
    Designer.RestoreSelection();
    // Frame f01 was selected at index 1 before the removal and is found there again, although the
    // area object is a new one.
    ASSERT_EQ(Designer.Selection().size(), 1u);
    EXPECT_EQ(Designer.Selection().front(), Picture(0, 1));
    buffer.Redo();
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f01", "f02"}));
}

// A book-wide change: it takes the first frame of the shown page's first print area away.
class TRemoveFirstFrameOfTheBook : public TBookChangingCommand {
public:
    using TBookChangingCommand::TBookChangingCommand;

protected:
    // Does nothing but the change itself. Keeping the earlier state and going back to it are left
    // to the base class, whose snapshot is what the next test is about.
    void DoExecute() override { PrintAt(0, 0)->DeletePictureDef(0); }
};

TEST_F(ProductDesignerTest, ABookWideUndoLeavesNoAreaReadingAFreedDefinition)
{
    // The snapshot of a book command copies the print areas' hooks; its restore frees the shown
    // definitions and fires those hooks from the copies before the page's areas are rebuilt.
    Designer.SetPageDef(Page(0));
    TUndoBuffer buffer(10);
    int changes = 0;
    Designer.SetOwner(&Owner);
    Owner.Changed = [&](QObject*) { ++changes; };
    ExecuteCommand(std::make_unique<TRemoveFirstFrameOfTheBook>(&Document, QStringLiteral("Book"), &buffer, nullptr));
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f01", "f02"}));
    // The restore frees the shown page; the copies fire the hooks they carry along.
    changes = 0;
    buffer.Undo();
    // No area may answer the hooks fired during the restore, because the definitions they were
    // bound to are being freed at that moment.
    EXPECT_EQ(changes, 0) << "no hook of a copy reached an area";
    // The owner shows the restored page: the areas let go of what is gone without touching it.
    Designer.SetPageDef(Page(0));
    // After the page is shown again, each area must be bound to the restored definition at its
    // index and not to an address left from before the undo.
    ASSERT_EQ(Designer.GetPageArea()->PrintAreas().size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(PrintArea(i)->GetAreaDef(), Page(0)->PrintDefs.GetItem(i)) << i;
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f00", "f01", "f02"}));
    // The restored definitions still reach their areas.
    changes = 0;
    // Moves the print area by one millimetre only to cause a change. The silence during the
    // restore must not have cut the live definitions off from the owner.
    Page(0)->PrintDefs.GetItem(0)->SetHCenter(51);
    EXPECT_GT(changes, 0);
    buffer.Redo();
    Designer.SetPageDef(Page(0));
    EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f01", "f02"}));
}

TEST(ChangeSourceTest, OnlyTheBoundDefinitionOrItsPhotoCounts)
{
    // The two definitions are built alike and differ only in their address. What counts is the
    // identity of the object or of its own photo, so the copy is refused just like a null source.
    TPrintDef bound(nullptr);
    TPrintDef copy(nullptr);
    EXPECT_TRUE(ChangeComesFromBoundDef(&bound, &bound));
    EXPECT_TRUE(ChangeComesFromBoundDef(bound.Photo.get(), &bound));
    EXPECT_FALSE(ChangeComesFromBoundDef(&copy, &bound));
    EXPECT_FALSE(ChangeComesFromBoundDef(copy.Photo.get(), &bound));
    EXPECT_FALSE(ChangeComesFromBoundDef(nullptr, &bound));
}

TEST_F(ProductDesignerTest, PageCopiedFromASourceWithoutHooksStaysMirrored)
{
    Designer.SetPageDef(Page(0));
    TPageDef copy(&Document);
    copy.Assign(Page(0), 0);
    // The copy loses its hooks before it is assigned, so the shown page takes its content from a
    // source that cannot notify anyone. The missing first frame makes the new content
    // recognisable.
    copy.ClearPageEvents();
    copy.PrintDefs.GetItem(0)->DeletePictureDef(0);
    struct Case {
        const char* name;
        bool hooksLostBefore; // the page's own hooks were gone already: no remove events at all
    };
    for (const Case& c : {Case{"hooks replaced by the copy's", false}, Case{"no events at all", true}}) {
        SCOPED_TRACE(c.name);
        if (c.hooksLostBefore)
            Page(0)->ClearPageEvents();
        // Gives the page f01 and f02 in both rows. The frame named late from the first row
        // disappears again with the second assignment, so the rows do not depend on each other.
        Page(0)->Assign(&copy, 0);
        ASSERT_EQ(Designer.GetPageArea()->PrintAreas().size(), 2u);
        EXPECT_EQ(PrintArea(0)->GetAreaDef(), Page(0)->PrintDefs.GetItem(0));
        EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f01", "f02"}));
        // Later changes still reach the areas.
        TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
        print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1))->Name = "late";
        EXPECT_EQ(AreaNames(PrintArea(0)), (QList<QByteArray>{"f01", "f02", "late"}));
    }
    // Removing a print area after all these assignments must still reach the designer, so the
    // page's own events have to be bound again as well as those of the print areas.
    Page(0)->DeletePrintDef(1);
    EXPECT_EQ(Designer.GetPageArea()->PrintAreas().size(), 1u);
}

TEST_F(ProductDesignerTest, APrintAreaMadeWhereAFreedOneWasIsBoundAsANewOne)
{
    Designer.SetPageDef(Page(0));
    ASSERT_FALSE(AreaNames(PrintArea(0)).isEmpty());
    // The model frees the first print area and makes a new, empty one at its address, as the
    // allocator may, with no event reaching the designer; then the page reports a change.
    Page(0)->ClearPageEvents();
    // Takes the definition out of the list without freeing its memory. The destructor then ends
    // the object and the placement new builds another at the same address, which makes certain
    // what an allocator would do only now and then.
    TPrintDef* at = Page(0)->PrintDefs.Extract(0).release();
    at->~TPrintDef();
    new (at) TPrintDef(Page(0));
    Place(*at, 100, 50, 200, 100);
    // The unique pointer takes the storage back under ownership, so it is freed in the normal way
    // later.
    Page(0)->InsertPrintDef(std::unique_ptr<TPrintDef>(at), 0);
    // With the page events cleared, this is the one notice the designer gets. It has to compare
    // the page with its areas from this alone.
    Page(0)->Changed();
    ASSERT_EQ(Designer.GetPageArea()->PrintAreas().size(), size_t(Page(0)->PrintDefs.Count()));
    EXPECT_EQ(PrintArea(0)->GetAreaDef(), at);
    // The address is the same before and after, so comparing pointers cannot reveal the exchange.
    // The missing frames do: an area still bound as before would list f00 to f02.
    EXPECT_TRUE(AreaNames(PrintArea(0)).isEmpty());
}

TEST_F(ProductDesignerTest, RemovingTheCurrentPrintAreaClearsItAndTheSelection)
{
    Designer.SetPageDef(Page(0));
    Click(Picture(1, 0));
    ASSERT_EQ(Designer.GetSelectedPrintDefIndex(), 1);
    Page(0)->DeletePrintDef(1);
    EXPECT_EQ(Designer.GetCurrentPrintArea(), nullptr);
    // The index goes to -1; the designer does not move on to the remaining print area by itself.
    // Only an insertion on a page without print areas makes an area current, as checked below.
    EXPECT_EQ(Designer.GetSelectedPrintDefIndex(), -1);
    EXPECT_TRUE(Designer.Selection().empty());
    EXPECT_EQ(Designer.GetPageArea()->PrintAreas().size(), 1u);

    // On a page without print areas the first inserted one becomes current.
    Page(0)->DeletePrintDef(0);
    auto area = std::make_unique<TPrintDef>(Page(0));
    Place(*area, 100, 50, 200, 100);
    Page(0)->InsertPrintDef(std::move(area), -1);
    ASSERT_EQ(Designer.GetPageArea()->PrintAreas().size(), 1u);
    EXPECT_EQ(Designer.GetCurrentPrintArea(), PrintArea(0));
}

TEST_F(ProductDesignerTest, GridStepZeroDrawsNothing)
{
    Designer.SetPageDef(Page(0));
    TPrintArea* print = PrintArea(1);
    // The marker is switched off so that the grid is the only thing that can differ between the
    // pictures compared here.
    Designer.IsDrawPrintAreaMarkerEnabled = false;
    print->SetGridColor(Qt::blue);
    const QImage plain = print->grab().toImage();
    print->SetGridVisible(true);
    // A step of 0 gives no spacing to draw lines at, so the picture must equal the one without a
    // grid even though the grid is switched on.
    print->SetGridStep(0);
    EXPECT_EQ(print->grab().toImage(), plain);
    print->SetGridStep(10);
    const QImage grid = print->grab().toImage();
    EXPECT_NE(grid, plain);
    // With a step of 10 there is a line along row 0 and one along column 10. Each probe lies on
    // just one of them, which checks both directions.
    EXPECT_EQ(grid.pixelColor(5, 0), QColor(Qt::blue));
    EXPECT_EQ(grid.pixelColor(10, 5), QColor(Qt::blue));
}

TEST_F(ProductDesignerTest, MarkerOnlyOnTheCurrentPrintArea)
{
    Designer.SetPageDef(Page(0), 1);
    const QColor marker(0x36, 0xB0, 0xFE);
    // Pixel (3, 3) lies near the corner of the area. The frames start 10 mm from the left and 20
    // mm from the top, so none of them covers the probe.
    EXPECT_EQ(PrintArea(1)->grab().toImage().pixelColor(3, 3), marker);
    EXPECT_NE(PrintArea(0)->grab().toImage().pixelColor(3, 3), marker);
    Designer.SetCurrentPrintAreaIndex(0);
    EXPECT_EQ(PrintArea(0)->grab().toImage().pixelColor(3, 3), marker);
    EXPECT_NE(PrintArea(1)->grab().toImage().pixelColor(3, 3), marker);
}

TEST_F(ProductDesignerTest, KeysDuringADragFollowTheKeyTable)
{
    Designer.SetPageDef(Page(0));
    std::vector<int> steps;
    int previews = 0;
    TPhotoFileList photos;
    Designer.SetOwner(&Owner);
    Owner.CycleLayout = [&](TPrintDef* target, int modifier, bool fromDrag) {
        EXPECT_EQ(target, Page(0)->PrintDefs.GetItem(1));
        EXPECT_TRUE(fromDrag);
        steps.push_back(modifier);
    };
    Owner.UpdateLayoutProposals = [&](TPrintDef* target, TPhotoFileList* list) {
        EXPECT_EQ(target, Page(0)->PrintDefs.GetItem(1));
        EXPECT_EQ(list, &photos);
        ++previews;
    };
    // The message carries the key and, as a pointer, the list of dragged photos. Space and Down
    // step forward, Up steps back, Control asks for the layout proposals, and 65 stands for a key
    // that does nothing here.
    for (int key : {kVirtualKeySpace, kVirtualKeyDown, kVirtualKeyUp, kVirtualKeyControl, 65})
        SendWOCMessage(PrintArea(1), kDragKeyMessage, key, reinterpret_cast<intptr_t>(&photos));
    EXPECT_EQ(steps, (std::vector<int>{1, 1, -1}));
    EXPECT_EQ(previews, 1);
}

TEST_F(ProductDesignerTest, EscapeDuringADragRestoresThePreviewedPrintArea)
{
    Designer.SetPageDef(Page(0));
    TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
    // A preview replaced the layout: the saved definition holds the three frames.
    auto saved = std::make_unique<TPrintDef>(nullptr);
    saved->Assign(print, 0);
    Designer.PrintDefCurrentlyHoldingOstrevoPreview = std::move(saved);
    Designer.PrintDefIndexCurrentlyHoldingOstrevoPreview = 0;
    // The shown layout now has two frames while the saved definition has three, so the count after
    // Escape tells whether the saved one was put back.
    print->DeletePictureDef(0);
    ASSERT_TRUE(PrintArea(0)->IsOstrevoPreviewArea());
    SendWOCMessage(PrintArea(0), kDragKeyMessage, kVirtualKeyEscape, 0);
    EXPECT_EQ(print->PictureDefs.Count(), 3);
    EXPECT_FALSE(Designer.IsOstrevoPreviewActive());
    EXPECT_EQ(Designer.PrintDefIndexCurrentlyHoldingOstrevoPreview, -1);
    // The restore gave up the saved definition and set the index to -1, so a second end finds no
    // preview and says so by returning false.
    EXPECT_FALSE(Designer.EndOstrevoPreview()) << "nothing left to restore";
}

TEST_F(ProductDesignerTest, DragEnterReleasesAPreviewOfAnotherPrintArea)
{
    Designer.SetPageDef(Page(0), 0);
    auto saved = std::make_unique<TPrintDef>(nullptr);
    saved->Assign(Page(0)->PrintDefs.GetItem(0), 0);
    Designer.PrintDefCurrentlyHoldingOstrevoPreview = std::move(saved);
    Designer.PrintDefIndexCurrentlyHoldingOstrevoPreview = 0;
    Page(0)->PrintDefs.GetItem(0)->DeletePictureDef(0);
    std::vector<IDesignerArea*> asked;
    Designer.SetOwner(&Owner);
    // The designer has to reset the flag before it asks the owner. The second call passes in
    // whatever the first one left in the variable, and the owner must still see false.
    Owner.DragOver = [&](IDesignerArea* area, TDragObject*, const QPoint&, TDragState, bool& accept) {
        EXPECT_FALSE(accept) << "accept starts false";
        accept = true;
        asked.push_back(area);
    };
    TDragObject plain(nullptr);
    bool accept = false;
    // Moving over the area that holds the preview keeps it.
    PrintArea(0)->DragOver(&plain, QPoint(5, 5), TDragState::Enter, accept);
    EXPECT_TRUE(Designer.IsOstrevoPreviewActive());
    // The drag now enters the other print area. The preview belongs to area 0 and would be left
    // standing there, so entering area 1 ends it and brings the three frames back.
    PrintArea(1)->DragOver(&plain, QPoint(5, 5), TDragState::Enter, accept);
    EXPECT_TRUE(accept);
    EXPECT_EQ(asked, (std::vector<IDesignerArea*>{PrintArea(0), PrintArea(1)}));
    EXPECT_FALSE(Designer.IsOstrevoPreviewActive());
    EXPECT_EQ(Page(0)->PrintDefs.GetItem(0)->PictureDefs.Count(), 3);
    EXPECT_FALSE(Designer.GetDisableRefreshOfSomeUIElements());
}

TEST_F(ProductDesignerTest, LayoutForTheOtherSideTable)
{
    // A layout counts as left only with Tag 1 and at least one picture. The empty one and a
    // missing layout count as right, and so does a drag object that is no layout drag at all.
    TPrintDef left(nullptr), right(nullptr), emptyLeft(nullptr);
    left.Tag = 1;
    left.InsertPictureDef(nullptr, -1);
    right.InsertPictureDef(nullptr, -1);
    emptyLeft.Tag = 1;
    struct Case {
        TPrintDef* layout;
        bool proposalsLeft;
        bool other;
    };
    // The result is true when the side of the layout and the side of the proposals differ. A left
    // layout with right proposals gives true, and a right layout with right proposals gives false.
    for (const Case& c : {Case{&left, false, true}, Case{&left, true, false}, Case{&right, true, true},
                          Case{&right, false, false}, Case{&emptyLeft, true, true}, Case{nullptr, false, false}}) {
        TLayoutDragObject drag(nullptr);
        drag.Layout = c.layout;
        Designer.QuillmarLayoutIsLeftSide = c.proposalsLeft;
        EXPECT_EQ(Designer.IsLayoutForOtherSide(&drag), c.other);
    }
    TDragObject plain(nullptr);
    Designer.QuillmarLayoutIsLeftSide = true;
    EXPECT_TRUE(Designer.IsLayoutForOtherSide(&plain));
}

TEST_F(ProductDesignerTest, PhotoDraggedFromTheDesignerOverThePageGivesTheElementBackTheMouse)
{
    Designer.SetPageDef(Page(0));
    TGraphicArea* element = Picture(1, 0);
    // Set by hand to what a drag begun on this element would leave behind, so that no real drag
    // has to be run.
    PrintArea(1)->DragSourceArea = element;
    TPhotoFileDragObject drag(PrintArea(1));
    drag.Data->FromDesigner = true;
    QPoint seen;
    Designer.SetOwner(&Owner);
    Owner.DragOver = [&](IDesignerArea* area, TDragObject*, const QPoint& pos, TDragState, bool&) {
        EXPECT_EQ(area, Designer.GetPageArea());
        seen = pos;
    };
    bool accept = false;
    // Without the flag the drag goes on, in page coordinates.
    PrintArea(1)->DragOver(&drag, QPoint(7, 9), TDragState::Move, accept);
    // The owner gets the page area as the target, so the point is converted: the second print area
    // starts one area width to the right, and 7 becomes 7 plus that width.
    EXPECT_EQ(seen, QPoint(7 + PrintArea(1)->width(), 9));
    EXPECT_FALSE(element->IsClicked());
    // With this flag the same movement ends the drag over the page. The element counts as clicked
    // again and holds the mouse capture, so it can follow the pointer itself.
    element->CancelDragOverPage = true;
    PrintArea(1)->DragOver(&drag, QPoint(7, 9), TDragState::Move, accept);
    EXPECT_TRUE(element->IsClicked());
    EXPECT_EQ(PrintArea(1)->GetCaptured(), element);
    // A source area that went away is forgotten.
    Page(0)->PrintDefs.GetItem(1)->DeletePictureDef(0);
    // The print area keeps plain pointers to the element for the drag source and for the capture.
    // Both must be cleared when the element is deleted, or the next mouse event would use a freed
    // object.
    EXPECT_EQ(PrintArea(1)->DragSourceArea, nullptr);
    EXPECT_EQ(PrintArea(1)->GetCaptured(), nullptr);
}

TEST_F(ProductDesignerTest, BackgroundPicturesAreWantedWhileTheAreaIsShown)
{
    Designer.SetPageDef(Page(0));
    TPreloadQuery query;
    const intptr_t lparam = reinterpret_cast<intptr_t>(&query);
    // A result of 1 means that the picture is still wanted. Both kinds of window answer the query,
    // and a hidden print area answers 0 so that no work is done for it.
    EXPECT_EQ(SendWOCMessage(PrintArea(0), kPreloadQueryMessage, 0, lparam), 1);
    EXPECT_EQ(SendWOCMessage(Designer.GetPageArea(), kPreloadQueryMessage, 0, lparam), 1);
    PrintArea(0)->hide();
    EXPECT_EQ(SendWOCMessage(PrintArea(0), kPreloadQueryMessage, 0, lparam), 0);
}

TEST_F(ProductDesignerTest, QualityHintOnlyForALowResolutionBackground)
{
    QImage icon(6, 6, QImage::Format_ARGB32);
    icon.fill(Qt::cyan);
    bool low = false;
    // The check is installed for the whole program and captures variables of this test, so it is
    // removed at the end, before they go out of scope.
    SetCheckPrintQuality([&](int32_t, int32_t, QString& text, QImage& out, bool& warn, int32_t, int32_t, double,
                             double) {
        text = "ignored";
        out = icon;
        warn = low;
    });
    TPrintDef* print = Page(0)->PrintDefs.GetItem(1);
    // The photo is declared valid directly and no such file is needed: the quality check is
    // replaced and the test is only about the hint.
    print->Photo->File = "/pictures/back.jpg";
    print->Photo->Valid = true;
    Designer.IsDrawPrintAreaMarkerEnabled = false;
    Designer.SetPageDef(Page(0));
    struct Case {
        bool low;
        bool shown;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        low = c.low;
        // The area does not notice that the check would now answer differently, so the hint is
        // updated by hand in each row.
        PrintArea(1)->UpdateQualityHint();
        EXPECT_EQ(PrintArea(1)->HasQualityWarning(), c.shown);
        // The text is the area's own and not the one from the check. It is the same in both rows;
        // whether it is shown is decided by the tooltip and the icon.
        EXPECT_EQ(PrintArea(1)->QualityHintText(), "Warning: Background pictures have a low resolution.");
        EXPECT_EQ(PrintArea(1)->toolTip().isEmpty(), !c.shown);
        const QImage pixels = PrintArea(1)->grab().toImage();
        EXPECT_EQ(pixels.pixelColor(pixels.width() - 5, pixels.height() - 5) == QColor(Qt::cyan), c.shown);
    }
    SetCheckPrintQuality({});
}

TEST_F(ProductDesignerTest, PictureAreaToFillPrefersEmptyFrames)
{
    // Marks a frame as filled by setting the photo's fields directly, without loading a file.
    auto fill = [&](int print, int index) {
        TPictureDef* frame = Page(0)->PrintDefs.GetItem(print)->PictureDefs.GetItem(index);
        frame->Photo->File = "/pictures/x.jpg";
        frame->Photo->Valid = true;
    };
    Designer.SetPageDef(Page(0));
    EXPECT_EQ(Designer.GetPictureAreaToFill(), Picture(0, 0)) << "no selection: the first empty frame";
    Click(Picture(0, 2));
    EXPECT_EQ(Designer.GetPictureAreaToFill(), Picture(0, 2)) << "the current element when it is empty";
    fill(0, 2);
    EXPECT_EQ(Designer.GetPictureAreaToFill(), Picture(0, 0));
    // Fills the remaining frames of the first print area. The current element is full as well, so
    // the search has to go on to the next print area instead of replacing a photo.
    fill(0, 0);
    fill(0, 1);
    EXPECT_EQ(Designer.GetPictureAreaToFill(), Picture(1, 0)) << "print areas in order";
    fill(1, 0);
    EXPECT_EQ(Designer.GetPictureAreaToFill(), Picture(0, 2)) << "all full: the current frame";
    Designer.ClearSelection();
    Designer.SelectionChanged();
    // With every frame full there is nothing to fill, and without a current element there is also
    // no frame to replace, so the result is null.
    EXPECT_EQ(Designer.GetPictureAreaToFill(), nullptr);

    Designer.SetCurrentPrintAreaIndex(1);
    // True limits the search to the current print area, here area 1; false starts at the first
    // print area of the page.
    EXPECT_EQ(Designer.GetFirstPictureArea(true), Picture(1, 0));
    EXPECT_EQ(Designer.GetFirstPictureArea(false), Picture(0, 0));
}

TEST_F(ProductDesignerTest, SelectingWithGridShowsTheGridOfTheElementsPrintAreaOnCollagePages)
{
    Page(0)->FixedLayout = false;
    Designer.SetPageDef(Page(0));
    Designer.PaintGrid = true;
    Designer.SelectAreaWithGrid(Picture(0, 1));
    EXPECT_TRUE(PrintArea(0)->GetGridVisible());
    EXPECT_EQ(PrintArea(0)->GetGridStep(), 10);
    Designer.SelectAreaWithGrid(Picture(1, 0));
    EXPECT_TRUE(PrintArea(1)->GetGridVisible());
    EXPECT_FALSE(PrintArea(0)->GetGridVisible()) << "the previous print area hides its grid";
    EXPECT_EQ(Designer.GetSelectedPrintDefIndex(), 1);
    // Only pictures with AlwaysSelectPicture.
    Designer.AlwaysSelectPicture = true;
    // With AlwaysSelectPicture a label is refused, so the frame selected before stays the current
    // element.
    Designer.SelectAreaWithGrid(PrintArea(0)->LabelAreas().front().get());
    EXPECT_EQ(Designer.GetCurrentElement(), Picture(1, 0));
}

// The lab's grid setting shows the grid of a clicked element's print area; without it no click
// shows one.
TEST_F(ProductDesignerTest, AClickedElementShowsItsPrintAreasGridOnlyWithTheGridOn)
{
    Page(0)->FixedLayout = false;
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid);
        // The page is hidden and shown again so that the areas are new and no grid is left over
        // from the first round.
        Designer.SetPageDef(nullptr);
        Designer.SetPageDef(Page(0));
        Designer.PaintGrid = grid;
        Click(Picture(0, 1));
        ASSERT_EQ(Designer.GetCurrentElement(), Picture(0, 1));
        EXPECT_EQ(PrintArea(0)->GetGridVisible(), grid);
        Click(Picture(1, 0));
        ASSERT_EQ(Designer.GetCurrentElement(), Picture(1, 0));
        EXPECT_EQ(PrintArea(1)->GetGridVisible(), grid);
        EXPECT_FALSE(PrintArea(0)->GetGridVisible()) << "the previous print area hides its grid";
    }
}

TEST_F(ProductDesignerTest, WarningIconOnlyOnLabelsWhoseTextDoesNotFit)
{
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::magenta);
    Designer.LabelArea_WarningPng = icon;
    Designer.IsDrawPrintAreaMarkerEnabled = false;
    Designer.SetPageDef(Page(0));
    TGraphicArea* label = PrintArea(0)->LabelAreas().front().get();
    // Near the bottom-right corner, inside the label.
    const QPoint probe = label->GetBounds().bottomRight() - QPoint(icon.width() * 5 / 8, icon.height() * 5 / 8);
    for (bool overflow : {false, true}) {
        // The flag is set directly instead of laying out a long text, so the test depends only on
        // how the label is drawn and not on font sizes.
        static_cast<TLabelDef*>(label->GetDef())->TextOverflow = overflow;
        EXPECT_EQ(PrintArea(0)->grab().toImage().pixelColor(probe) == QColor(Qt::magenta), overflow);
    }
}

TEST(ProductDesignerScrollboxTest, NeverScrollsToTheDesigner)
{
    TProductDesignerScrollbox box;
    box.resize(100, 100);
    auto* content = new QWidget;
    content->resize(1000, 1000);
    auto* designer = new TProductDesigner(content);
    // The designer lies far outside the 100 x 100 view, so any other widget at this place would
    // make the box scroll.
    designer->setGeometry(800, 800, 100, 100);
    auto* other = new QWidget(content);
    other->setGeometry(500, 500, 20, 20);
    box.setWidget(content);
    box.show();
    box.AutoScrollInView(designer);
    box.AutoScrollInView(nullptr);
    EXPECT_EQ(box.verticalScrollBar()->value(), 0);
    box.AutoScrollInView(other);
    // The second widget is a plain child of the same content. That the box scrolls for it shows
    // that the earlier standstill was due to the designer and not to a box unable to scroll.
    EXPECT_GT(box.verticalScrollBar()->value(), 0);
}

TEST(ProductDesignerMaskTest, MaskPaintedThroughTheMaskAreaLandsOnThePagePixels)
{
    TMultiPageDef document;
    auto owned = std::make_unique<TProductPageDef>(&document);
    Place(*owned, 100, 50, 200, 100);
    owned->PageMaskFile = "mask.png";
    TPageDef* page = document.Pages.GetItem(document.InsertPage(std::move(owned), -1));
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The loader ignores the file name and hands out the red image, so no mask file is needed on
    // disk.
    TProductMaskPainter masks([&](const QString&) { return red; });
    test::TDesignerOwnerFake designerOwner;
    TProductDesigner designer;
    designer.resize(440, 240);
    designer.SetOwner(&designerOwner);
    designerOwner.Painted = [&](QWidget* sender, QPainter&) {
        // The callback receives every widget that reports painting. Without this check the mask
        // would also be drawn when one of the others does so.
        if (sender == designer.GetPageArea())
            masks.PaintOnArea(*designer.GetPageArea(), false, nullptr, page);
    };
    designer.show();
    designer.SetPageDef(page);
    const QImage pixels = designer.GetPageArea()->grab().toImage();
    // The mask is only 4 x 4 pixels. It can colour both the middle and the corner only if it is
    // stretched over the page.
    EXPECT_EQ(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(1, 1), QColor(Qt::red));

    // Without a mask the page shows its own background colour (red in the low byte).
    designerOwner.Painted = nullptr;
    static_cast<TProductPageDef*>(page)->PageBackgroundColor = 0x00FF00;
    designer.SetPageDef(nullptr);
    designer.SetPageDef(page);
    const QImage plain = designer.GetPageArea()->grab().toImage();
    EXPECT_EQ(plain.pixelColor(plain.width() / 2, plain.height() / 2), QColor(Qt::green));
    FreeServers();
}

// ---- Lightweight areas ----

// A fake element area: a filled rectangle whose left half is transparent to the mouse; its PaintEx
// draws a band along its right edge in a colour of its own.
class TFakeArea : public TGraphicArea {
public:
    TFakeArea(TPrintArea* print, TGraphicDef* def, uint8_t kind, QColor fill, QColor frame)
        : TGraphicArea(print, def, kind), Fill(fill), Frame(frame)
    {
    }
    // The painter's origin is the area's own corner, so the rectangle starts at (0, 0) and only
    // the size is taken from the bounds.
    void Paint(QPainter& painter) override { painter.fillRect(QRect(QPoint(0, 0), GetBounds().size()), Fill); }
    void PaintEx(QPainter& painter) override
    {
        painter.fillRect(QRect(GetBounds().width() - 4, 0, 4, GetBounds().height()), Frame);
    }
    // Only the right half counts as hit, which makes the left half act like transparent pixels
    // that let the mouse through to what lies beneath.
    bool HitTest(const QPoint& pos) const override { return pos.x() >= GetBounds().width() / 2; }
    void MousePress(const QPoint&, Qt::MouseButton, Qt::KeyboardModifiers) override { ++Presses; }
    QColor Fill;
    QColor Frame;
    int Presses = 0;
};

TEST_F(ProductDesignerTest, TransparentPixelReachesThePrintAreaAndPaintExLiesOverLaterSiblings)
{
    std::vector<TFakeArea*> fakes;
    Designer.AreaFactory = [&](TPrintArea* print, TGraphicDef* def, uint8_t kind) -> std::unique_ptr<TGraphicArea> {
        // Only the first area made is green and the later ones are yellow, so a pixel tells which
        // of two overlapping frames was drawn on top.
        const QColor fill = fakes.empty() ? Qt::green : Qt::yellow;
        auto area = std::make_unique<TFakeArea>(print, def, kind, fill, Qt::magenta);
        fakes.push_back(area.get());
        return area;
    };
    // Frames 0 and 1 of print area 0 overlap: frame 1 (drawn later) covers frame 0's right edge.
    TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
    // Frame 1 now spans 25 to 45 mm and frame 0 spans 10 to 30, so they share the strip from 25 to
    // 30, which holds the right edge of frame 0.
    print->PictureDefs.GetItem(1)->SetRect(35, 30, 20, 20);
    Designer.PrintArea_CanSelect = true;
    // Print area 1 is made current, so that the later click visibly changes the current area to 0.
    Designer.SetPageDef(Page(0), 1);
    TFakeArea* first = fakes[0];
    TFakeArea* second = fakes[1];
    ASSERT_TRUE(first->GetBounds().intersects(second->GetBounds()));

    const QImage pixels = PrintArea(0)->grab().toImage();
    // One pixel inside the right edge falls into the four pixels wide band that PaintEx draws.
    // Frame 1 covers this spot with yellow, so magenta there means that PaintEx runs after the
    // normal painting of all siblings.
    const QPoint firstFrame(first->GetBounds().right() - 1, first->GetBounds().center().y());
    ASSERT_TRUE(second->GetBounds().contains(firstFrame));
    EXPECT_EQ(pixels.pixelColor(firstFrame), QColor(Qt::magenta)) << "PaintEx of the earlier area on top";
    EXPECT_EQ(pixels.pixelColor(second->GetBounds().center() - QPoint(3, 0)), QColor(Qt::yellow));

    // The left (transparent) half of the label area lets the click through to the print area,
    // which becomes current and selected; the right half goes to the area.
    TFakeArea* label = fakes[3];
    // Areas are made in the order of the frames and then the label, which puts the label at index
    // 3. The kind is checked because the clicks below rely on it.
    ASSERT_EQ(label->GetKind(), TMultiElementInformation::kTextLabel);
    QTest::mouseClick(PrintArea(0), Qt::LeftButton, Qt::NoModifier,
                      label->GetBounds().topLeft() + QPoint(2, label->GetBounds().height() / 2));
    EXPECT_EQ(label->Presses, 0);
    EXPECT_EQ(Designer.GetCurrentPrintArea(), PrintArea(0));
    ASSERT_EQ(Designer.Selection().size(), 1u);
    EXPECT_EQ(Designer.Selection().front(), PrintArea(0));
    QTest::mouseClick(PrintArea(0), Qt::LeftButton, Qt::NoModifier,
                      label->GetBounds().topRight() + QPoint(-2, label->GetBounds().height() / 2));
    EXPECT_EQ(label->Presses, 1);
}

// ---- Gestures on the selection ----

// Starts a keyboard-style gesture on the selection, as the key handlers do.
void BeginGesture(TProductDesigner& designer)
{
    // The page copy is taken first, while nothing has changed, and serves the undo. The backup of
    // the selection holds the single places that the movement starts from. EndAreaDrag later
    // releases both.
    designer.SaveStateBefore();
    designer.BeginSelectionChange();
    designer.SaveSelectionBackup();
}

TEST_F(ProductDesignerTest, MovingTheSelectionByKeepsDistancesAtTheTightestLimit)
{
    Designer.SetPageDef(Page(0));
    Click(Picture(0, 0));
    Modifiers = Qt::ControlModifier;
    Click(Picture(0, 2));
    TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
    TPictureDef* left = print->PictureDefs.GetItem(0);
    TPictureDef* right = print->PictureDefs.GetItem(2);
    struct Case {
        const char* name;
        double dx, dy;
    };
    const Case cases[] = {{"far right", 500, 0}, {"far left", -500, 0}, {"far down", 0, 500}, {"small", 3, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same places and takes a new backup of them, since the movement
        // is measured from the backup and not from where the previous row ended.
        left->SetRect(20, 30, 20, 20);
        right->SetRect(80, 30, 20, 20);
        Designer.SaveSelectionBackup();
        Designer.MoveSelectionBy(c.dx, c.dy);
        // Each frame alone could go a different way before reaching its limit: moving right, frame
        // 2 is stopped long before frame 0. The smaller allowance applies to both, so the distance
        // stays at 80 - 20 = 60.
        EXPECT_DOUBLE_EQ(right->HCenter - left->HCenter, 60) << "one common offset";
        EXPECT_DOUBLE_EQ(right->VCenter, left->VCenter);
        EXPECT_LE(right->GetLeft() + right->GetHSize(), right->GetBoundsRight() + 1e-9);
        EXPECT_GE(left->GetLeft(), left->GetBoundsLeft() - 1e-9);
        EXPECT_LE(left->GetTop() + left->GetVSize(), left->GetBoundsBottom() + 1e-9);
        if (QString(c.name) == "small") {
            EXPECT_DOUBLE_EQ(left->HCenter, 23);
            EXPECT_DOUBLE_EQ(left->VCenter, 28);
        } else {
            // The starting centre is 20 + 30 = 50. These rows move along one axis only, so a
            // changed sum means that the selection moved as far as allowed instead of being
            // refused.
            EXPECT_NE(left->HCenter + left->VCenter, 50) << "limited, but moved";
        }
    }
}

TEST_F(ProductDesignerTest, ResizingTheSelectionByIsOneUndoableStepAroundTheCentres)
{
    TUndoBuffer buffer(10);
    Designer.UndoBuffer = &buffer;
    Designer.SetPageDef(Page(0));
    Click(Picture(0, 0));
    Modifiers = Qt::ControlModifier;
    Click(Picture(0, 2));
    TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
    // The values are added to the full size: 20 + 4 = 24 wide and 20 + 2 = 22 high. Half of it
    // goes to each side, so the centres stay where they are.
    Designer.ResizeSelectionBy(4, 2);
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        TPictureDef* frame = print->PictureDefs.GetItem(i);
        EXPECT_NEAR(frame->HSize, 24, 1e-9);
        EXPECT_NEAR(frame->VSize, 22, 1e-9);
        EXPECT_NEAR(frame->HCenter, 20 + 30 * i, 1e-9);
        EXPECT_NEAR(frame->VCenter, 30, 1e-9);
    }
    EXPECT_EQ(buffer.GetCount(), 1);
    EXPECT_EQ(buffer.GetUndoCaption(), "Change size of multiple elements");
    buffer.Undo();
    for (int i : {0, 2}) {
        // The definitions are looked up from the page again, because undoing may put new objects
        // in place of the old ones.
        TPictureDef* frame = Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(i);
        EXPECT_DOUBLE_EQ(frame->HSize, 20);
        EXPECT_DOUBLE_EQ(frame->VSize, 20);
    }
    // The redo resizes every element again, around the same centres.
    buffer.Redo();
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        TPictureDef* frame = Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(i);
        EXPECT_NEAR(frame->HSize, 24, 1e-9);
        EXPECT_NEAR(frame->VSize, 22, 1e-9);
        EXPECT_NEAR(frame->HCenter, 20 + 30 * i, 1e-9);
    }
    buffer.Undo();

    // A page of fixed layout keeps its sizes and records nothing.
    Designer.SetPageDef(Page(1));
    Page(1)->FixedLayout = true;
    Modifiers = Qt::NoModifier;
    Click(Picture(0, 1));
    // Taken after the click, so that the comparison covers only what the resize itself records.
    const int count = buffer.GetCount();
    Designer.ResizeSelectionBy(4, 4);
    EXPECT_DOUBLE_EQ(Page(1)->PrintDefs.GetItem(0)->PictureDefs.GetItem(1)->HSize, 20);
    EXPECT_EQ(buffer.GetCount(), count);
}

TEST_F(ProductDesignerTest, EndingAGestureRecordsOneCommandOfTheRightScope)
{
    struct Case {
        const char* name;
        std::vector<int> frames;
        double dx;
        int commands;
        bool wholePage;
        int target; // the print area an element moved across into; -1 none
    };
    // One element moved within its area is recorded as a change of its bounds. Several elements,
    // or one that crosses into another area, need the whole page. A gesture that changed nothing
    // records nothing.
    const Case cases[] = {
        {"one element moved", {0}, 5, 1, false, -1},
        {"two elements moved", {0, 1}, 5, 1, true, -1},
        {"one element unchanged", {0}, 0, 0, false, -1},
        {"one element moved across", {0}, 5, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUndoBuffer buffer(10);
        Designer.UndoBuffer = &buffer;
        Designer.SetPageDef(nullptr);
        // Puts the frames back to 20, 50 and 80 mm while no page is shown, so that the designer
        // builds its areas on the starting places.
        for (int frame = 0; frame < 3; ++frame)
            Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(frame)->SetRect(20 + 30 * frame, 30, 20, 20);
        Designer.SetPageDef(Page(0));
        Modifiers = Qt::NoModifier;
        for (int frame : c.frames) {
            Click(Picture(0, frame));
            Modifiers = Qt::ControlModifier;
        }
        BeginGesture(Designer);
        Designer.MoveSelectionBy(c.dx, 0);
        // The first argument says that an element crossed over and the second names the area. The
        // named area then becomes the current one.
        Designer.EndAreaDrag(c.target != -1, c.target);
        EXPECT_EQ(Designer.GetSelectedPrintDefIndex(), c.target == -1 ? 0 : c.target);

        EXPECT_EQ(Designer.GetStateBefore(), nullptr);
        EXPECT_EQ(buffer.GetCount(), c.commands);
        TPrintDef* print = Page(0)->PrintDefs.GetItem(0);
        const std::vector<TGraphicDef*> selected = Designer.GetSelectedDefs();
        ASSERT_EQ(selected.size(), c.frames.size()) << "the selection stays on the live elements";
        for (size_t i = 0; i < selected.size(); ++i) {
            // The frame is still found in print area 0 even in the row that crosses over: ending
            // the gesture sets the current area and the kind of command but does not move the
            // element between lists.
            EXPECT_EQ(selected[i], print->PictureDefs.GetItem(c.frames[i]));
            EXPECT_EQ(selected[i]->Backup, nullptr);
            EXPECT_DOUBLE_EQ(selected[i]->HCenter, 20 + 30 * c.frames[i] + c.dx);
        }
        if (c.commands == 0)
            continue;
        TCommand* last = buffer.GetLastCommand();
        // Exactly one of the two casts may succeed, which pins the kind of command and not just
        // its effect.
        EXPECT_EQ(dynamic_cast<TReplacePageDefCommand*>(last) != nullptr, c.wholePage);
        EXPECT_EQ(dynamic_cast<TGraphicAreaBoundsChangeCommand*>(last) != nullptr, !c.wholePage);
        buffer.Undo();
        for (int frame : c.frames)
            EXPECT_DOUBLE_EQ(Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(frame)->HCenter, 20 + 30 * frame);
        buffer.Redo();
        for (int frame : c.frames)
            EXPECT_DOUBLE_EQ(Page(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(frame)->HCenter, 25 + 30 * frame);
        // The undo buffer belongs to this round, so the designer lets go of the page and the
        // buffer before that buffer is destroyed.
        Designer.SetPageDef(nullptr);
        Designer.UndoBuffer = nullptr;
    }
}

TEST_F(ProductDesignerTest, HoverHighlightOnlyOnAnUnselectedAreaOutsideASnappingDrag)
{
    Designer.Frame_BorderColor = Qt::blue;
    Designer.SetPageDef(Page(0));
    TGraphicArea* hovered = Picture(0, 1);
    // Repaints the print area and looks at the corner pixel of the frame, so the outline is
    // checked as drawn and not only as a flag.
    auto outlinePixel = [&] {
        return PrintArea(0)->grab().toImage().pixelColor(hovered->GetBounds().topLeft()) == QColor(Qt::blue);
    };
    EXPECT_FALSE(outlinePixel());

    Designer.SetHoverArea(hovered);
    EXPECT_TRUE(hovered->HasHighlightFrame());
    EXPECT_TRUE(outlinePixel());

    Designer.SetHoverArea(Picture(0, 0));
    EXPECT_FALSE(hovered->HasHighlightFrame()) << "the old hover area loses it";
    EXPECT_FALSE(outlinePixel());
    EXPECT_TRUE(Picture(0, 0)->HasHighlightFrame());

    Click(Picture(0, 0));
    EXPECT_FALSE(Picture(0, 0)->HasHighlightFrame()) << "selected areas show their selection instead";

    // Set by hand to stand for a drag that is snapping. The hovered frame is not selected, so the
    // snapping is the only reason left to withhold the highlight.
    Designer.SnapLinesShown = true;
    Designer.SetHoverArea(hovered);
    EXPECT_FALSE(hovered->HasHighlightFrame()) << "not while a drag snaps";
    Designer.SnapLinesShown = false;
}

TEST_F(ProductDesignerTest, AreasAndControlsUnderAPoint)
{
    Designer.SetPageDef(Page(0));
    ASSERT_EQ(Designer.GetCurrentPrintArea(), PrintArea(0));
    const QPoint middle = Picture(0, 1)->GetBounds().center();
    // The point is given in the current print area's own pixels, which is why the check above
    // makes sure that area 0 is current.
    EXPECT_EQ(Designer.GetGraphicAreaAt(middle.x(), middle.y()), Picture(0, 1));
    // 5 mm from the left, 60 mm down: between the frames and the label.
    const double scale = Designer.GetScale();
    // At 5 mm across the point is left of both the frames (from 10) and the label (from 20), and
    // 60 mm down lies between 40 and 75, so no element is hit.
    EXPECT_EQ(Designer.GetGraphicAreaAt(qRound(5 * scale), qRound(60 * scale)), nullptr);

    TPageArea* page = Designer.GetPageArea();
    const QPoint inSecond = PrintArea(1)->mapTo(&Designer, PrintArea(1)->rect().center());
    // Here the point is in the designer's pixels. The type asked for decides the result: the same
    // point gives the print area or the page around it.
    EXPECT_EQ(Designer.FindControlAt<TPrintArea>(inSecond), PrintArea(1));
    EXPECT_EQ(Designer.FindControlAt<TPageArea>(inSecond), page);
    PrintArea(1)->setEnabled(false);
    EXPECT_EQ(Designer.FindControlAt<TPrintArea>(inSecond), PrintArea(1)) << "disabled controls count";
    PrintArea(1)->setEnabled(true);
    ASSERT_GT(page->geometry().top(), 0);
    // Row 0 is above the page, as just checked, so no page area is found there and the result is
    // null.
    EXPECT_EQ(Designer.FindControlAt<TPageArea>(QPoint(page->geometry().left() + 2, 0)), nullptr);
}

TEST_F(ProductDesignerTest, RotatingTheSelectionTakesTheAngleTheElementsAllow)
{
    Designer.SetPageDef(Page(0));
    Click(Picture(0, 0));
    Modifiers = Qt::ControlModifier;
    Click(Picture(0, 1));
    struct Case {
        bool canRotate;
        double expected;
    };
    for (const Case c : {Case{true, 0.3}, Case{false, 0}}) {
        SCOPED_TRACE(c.canRotate);
        // This setting applies to the whole program, so it is put back at the end of the test.
        SetPhotoBookCanRotate(c.canRotate);
        for (TGraphicDef* element : Designer.GetSelectedDefs())
            element->InvalidateRotationTable();
        Designer.SaveSelectionBackup();
        double angle = 0.3;
        // The angle is passed by reference and comes back as the one really used: 0.3 stays 0.3
        // when turning is allowed and becomes 0 when it is not.
        Designer.RotateSelection(angle);
        EXPECT_NEAR(angle, c.expected, 0.001);
    }
    SetPhotoBookCanRotate(false);
}

// An element area whose edit frame is being dragged; it records the steps run again.
class TDraggingArea : public TGraphicArea {
public:
    using TGraphicArea::TGraphicArea;
    bool IsDragging() const override { return Dragging; }
    // Keeps the flags of each repeated step, so a test sees both that the step ran and what it was
    // told.
    void RedoDragStep(uint8_t flags) override { Steps.push_back(flags); }
    bool Dragging = false;
    std::vector<uint8_t> Steps;
};

TEST_F(ProductDesignerTest, RedoDragWithModifiersRunsTheStepAgainAndAltTurnsSnappingOff)
{
    std::vector<TDraggingArea*> areas;
    Designer.AreaFactory = [&](TPrintArea* print, TGraphicDef* def, uint8_t kind) -> std::unique_ptr<TGraphicArea> {
        auto area = std::make_unique<TDraggingArea>(print, def, kind);
        areas.push_back(area.get());
        return area;
    };
    Designer.SetPageDef(Page(0));
    // The areas are collected in the order they are made, so the first one belongs to the first
    // frame of print area 0.
    TDraggingArea* area = areas[0];
    Designer.SelectArea(area, false);
    ASSERT_EQ(Designer.GetCurrentElement(), area);

    Designer.SnapLinesShown = true;
    // The flag value 2 would turn snapping off, but no area is being dragged. The call must
    // therefore run no step and leave the snapping state alone.
    Designer.RedoDragWithModifiers(2);
    EXPECT_TRUE(area->Steps.empty()) << "no drag running";
    EXPECT_TRUE(Designer.SnapLinesShown);

    area->Dragging = true;
    struct Case {
        uint8_t flags;
        bool snapping;
    };
    // Only the bit with the value 2 decides about snapping: 7 contains it and turns snapping off,
    // while 0 and 1 do not and turn it on again. The flags reach the area unchanged in each row.
    for (const Case c : {Case{2, false}, Case{0, true}, Case{1 | 2 | 4, false}, Case{1, true}}) {
        SCOPED_TRACE(c.flags);
        Designer.RedoDragWithModifiers(c.flags);
        ASSERT_FALSE(area->Steps.empty());
        EXPECT_EQ(area->Steps.back(), c.flags);
        EXPECT_EQ(Designer.SnapLinesShown, c.snapping);
    }
    Designer.SetPageDef(nullptr);
}

} // namespace
} // namespace woc
