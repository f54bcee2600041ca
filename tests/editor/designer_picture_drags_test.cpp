// Drags reaching the picture frames of a running designer: the print area hands drag-over and
// drop to the frame under the pointer (Enter and Leave following the pointer from frame to frame),
// keeps photos a frame handed on from a view, a photo drag between frames through the drag
// controller exchanges the photos and always ends the photo drag, and the designer makes picture
// areas and takes its picture-border setting by itself.
#include "picture_page_fixture.h"

#include "controls/dragdrop/drag_controller.h"
#include "imaging/server/photo_file_data.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <QTest>

#include <utility>
#include <vector>

namespace woc {
namespace {

using TDragCall = std::pair<const IDesignerArea*, TDragState>;

// Records what the designer's owner is told during a drag: Calls holds the drag-over calls with
// area and state, Drops the areas that got a drop. The areas in both lists are compared by address
// only.
class DesignerPictureDragTest : public PicturePageTest {
protected:
    void SetUp() override
    {
        PicturePageTest::SetUp();
        Designer.SetOwner(&Owner);
        // The accept flag is left alone here, so a drag counts as taken only if the designer's own
        // code takes it.
        Owner.DragOver = [this](IDesignerArea* area, TDragObject*, const QPoint&, TDragState state, bool&) {
            Calls.emplace_back(area, state);
        };
        Designer.SetOwner(&Owner);
        Owner.DragDropped = [this](IDesignerArea* area, TDragObject*, const QPoint&) { Drops.push_back(area); };
    }

    void TearDown() override
    {
        // The drag controller is shared by the whole process. A test that stops at a failed ASSERT
        // in the middle of a drag would otherwise leave that drag to the next test. It is ended
        // before the base class tears down the fixture.
        if (TDragController::Instance().IsActive())
            TDragController::Instance().CancelDrag();
        SetPhotoDragRunning(false);
        PicturePageTest::TearDown();
    }

    // Print area 0's pixels between frames 0 and 1.
    QPoint Gap()
    {
        // Halfway between the right edge of frame 0 and the left edge of frame 1, at the height of
        // frame 0's centre. This needs the two frames side by side with free space between them,
        // and a page set on the designer.
        const QRect a = Area(0, 0)->GetBounds();
        const QRect b = Area(0, 1)->GetBounds();
        return QPoint((a.right() + b.left()) / 2, a.center().y());
    }

    // Hands out the calls so far and leaves the list empty, so each check sees only what happened
    // since the one before.
    std::vector<TDragCall> Take() { return std::exchange(Calls, {}); }

    std::vector<TDragCall> Calls;
    std::vector<const IDesignerArea*> Drops;
};

TEST_F(DesignerPictureDragTest, EnterAndLeaveFollowThePointerFromFrameToFrame)
{
    Designer.SetPageDef(Page());
    TPrintArea* print = PrintArea(0);
    const IDesignerArea* a0 = Area(0, 0);
    const IDesignerArea* a2 = Area(0, 2);
    struct Step {
        // Each step gives the position in print area pixels, the state passed to the print area,
        // and the calls the owner should see for it.
        const char* name;
        QPoint pos;
        TDragState state;
        std::vector<TDragCall> calls;
    };
    // The incoming state is Move for most steps; the print area itself turns a change of target
    // into Leave for the old one and then Enter for the new one. Off the frames it counts as the
    // target itself. The final Leave goes to frame 2 alone, as the print area was not the target
    // then.
    const Step steps[] = {
        {"onto frame 0", Area(0, 0)->GetBounds().center(), TDragState::Enter, {{a0, TDragState::Enter}}},
        {"within frame 0", Area(0, 0)->GetBounds().center() + QPoint(1, 1), TDragState::Move, {{a0, TDragState::Move}}},
        {"off the frames", Gap(), TDragState::Move, {{a0, TDragState::Leave}, {print, TDragState::Enter}}},
        {"still off", Gap() + QPoint(0, 1), TDragState::Move, {{print, TDragState::Move}}},
        {"onto frame 2", Area(0, 2)->GetBounds().center(), TDragState::Move,
         {{print, TDragState::Leave}, {a2, TDragState::Enter}}},
        {"out of the print area", Area(0, 2)->GetBounds().center(), TDragState::Leave, {{a2, TDragState::Leave}}},
    };
    TDragObject drag(nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Starts as true, so the check below shows that the flag is really cleared when nobody
        // takes the drag.
        bool accept = true;
        print->DragOver(&drag, step.pos, step.state, accept);
        EXPECT_EQ(Take(), step.calls);
        EXPECT_FALSE(accept) << "nobody took it";
    }
    EXPECT_EQ(print->GetDragOverPicture(), nullptr);

    // A drop finds its target from its own position. The drag has already left here, so no earlier
    // Enter is needed: over frame 1 the frame gets it, between frames the print area does.
    print->DragDrop(&drag, Area(0, 1)->GetBounds().center());
    print->DragDrop(&drag, Gap());
    EXPECT_EQ(Drops, (std::vector<const IDesignerArea*>{Area(0, 1), print}));
}

TEST_F(DesignerPictureDragTest, PhotosFromAViewStayWithThePrintAreaOverAFrame)
{
    Designer.PictureArea_AutoDragDrop = true;
    Designer.SetPageDef(Page());
    TPrintArea* print = PrintArea(0);
    QWidget view;
    TPhotoFileDragObject drag(&view);
    drag.Data->AddFile(File("a.png"), File("a.png"), QString(), 0, 0);

    bool accept = false;
    // The frame under the pointer hands the photos on at once, so the owner hears only of the
    // print area, and Retargeted marks the drag as handed on.
    print->DragOver(&drag, Area(0, 1)->GetBounds().center(), TDragState::Enter, accept);
    EXPECT_EQ(Take(), (std::vector<TDragCall>{{print, TDragState::Enter}}));
    EXPECT_TRUE(drag.Retargeted);
    // One pixel further is still the same frame. Without remembering that it handed the drag on,
    // the target would change back and forth with every move.
    print->DragOver(&drag, Area(0, 1)->GetBounds().center() + QPoint(1, 0), TDragState::Move, accept);
    EXPECT_EQ(Take(), (std::vector<TDragCall>{{print, TDragState::Move}})) << "the frame is not asked again";
    // The frame that handed the photos on must not stay marked as the one under the pointer.
    EXPECT_EQ(Designer.GetHoverArea(), nullptr);

    // The next frame hands them on again.
    print->DragOver(&drag, Area(0, 2)->GetBounds().center(), TDragState::Move, accept);
    EXPECT_EQ(Take(), (std::vector<TDragCall>{{Area(0, 1), TDragState::Leave},
                                              {print, TDragState::Leave},
                                              {print, TDragState::Enter}}));
    EXPECT_TRUE(drag.Retargeted);

    // The drop clears Retargeted, so nothing of this drag is left in the object.
    print->DragDrop(&drag, Area(0, 2)->GetBounds().center());
    EXPECT_EQ(Drops, std::vector<const IDesignerArea*>{print}) << "the print area shows the layout proposals";
    EXPECT_FALSE(drag.Retargeted);
}

// Shift-presses frame 0's photo and pans out below the frame, which starts the photo drag.
void StartPhotoDragFromFrame(TPrintArea* print, TPictureArea* area, Qt::KeyboardModifiers& modifiers)
{
    // This sets the fixture's keyboard state through the reference and clears it after the move.
    // The mouse button stays down, so the caller has to release it.
    modifiers = Qt::ShiftModifier;
    QTest::mousePress(print, Qt::LeftButton, Qt::ShiftModifier, area->GetBounds().center());
    // A full frame height below the centre lies half a height below the bottom edge: for a frame
    // 40 pixels high, 20 pixels outside it.
    QTest::mouseMove(print, area->GetBounds().center() + QPoint(0, area->GetBounds().height()));
    modifiers = Qt::NoModifier;
}

TEST_F(DesignerPictureDragTest, APhotoDragThroughTheControllerExchangesAndAlwaysEnds)
{
    Designer.PictureArea_AutoStartDrag = true;
    Designer.PictureArea_AutoDragDrop = true;
    struct Case {
        const char* name;
        bool ontoFrame;
        int commands;
    };
    // A drop on a frame exchanges the photos with one command. A drop between the frames changes
    // nothing and records nothing, but the drag has to end just the same.
    for (const Case c : {Case{"dropped on frame 2", true, 1}, Case{"dropped between frames", false, 0}}) {
        SCOPED_TRACE(c.name);
        Designer.SetPageDef(nullptr);
        Buffer.Clear();
        // Both frames are filled again in each pass, so the second case does not depend on what
        // the first left behind.
        Fill(0, 0, "a.png");
        Fill(0, 2, "b.png");
        Designer.SetPageDef(Page());
        TPrintArea* print = PrintArea(0);
        TDragController& controller = TDragController::Instance();

        StartPhotoDragFromFrame(print, Area(0, 0), Modifiers);
        ASSERT_TRUE(controller.IsActive());
        ASSERT_TRUE(IsPhotoDragRunning());
        const QPoint end = c.ontoFrame ? Area(0, 2)->GetBounds().center() : Gap();
        QTest::mouseMove(print, end);
        QTest::mouseRelease(print, Qt::LeftButton, Qt::NoModifier, end);

        EXPECT_FALSE(controller.IsActive());
        EXPECT_FALSE(IsPhotoDragRunning()) << "the end of the drag reached the frame";
        // The print area must forget its source frame too, whether or not the drop was taken.
        EXPECT_EQ(print->DragSourceArea, nullptr);
        ASSERT_EQ(Buffer.GetCount(), c.commands);
        EXPECT_EQ(Frame(0, 2)->Photo->File, File(c.ontoFrame ? "a.png" : "b.png"));
        EXPECT_EQ(Frame(0, 0)->Photo->File, File(c.ontoFrame ? "b.png" : "a.png"));
        if (c.ontoFrame) {
            EXPECT_EQ(Buffer.GetUndoCaption(), "Exchange pictures");
            // The exchange is undone as a whole. Frame 0 then holds a.png again in both cases, so
            // the second drag below has a photo to start with.
            Buffer.Undo();
            EXPECT_EQ(Frame(0, 2)->Photo->File, File("b.png"));
            EXPECT_EQ(Frame(0, 0)->Photo->File, File("a.png"));
        }

        // A finished drag lets the next one start.
        StartPhotoDragFromFrame(PrintArea(0), Area(0, 0), Modifiers);
        EXPECT_TRUE(controller.IsActive());
        controller.CancelDrag();
        EXPECT_FALSE(IsPhotoDragRunning());
        // Lets go of the button that the helper left pressed, as cancelling the drag does not send
        // a mouse release.
        QTest::mouseRelease(PrintArea(0), Qt::LeftButton, Qt::NoModifier, Gap());
    }
}

// A photo Shift-dragged out of a frame the press cannot select (a fixed layout's) onto another:
// the drag carries the photo, the photos are exchanged as one undo step.
TEST_F(DesignerPictureDragTest, AShiftDragFromAFixedFrameExchangesThePhotos)
{
    Designer.PictureArea_AutoStartDrag = true;
    Designer.PictureArea_AutoDragDrop = true;
    Fill(0, 0, "a.png");
    Fill(0, 2, "b.png");
    // The press cannot select this frame, so the drag has to take the photo from the frame that
    // was pressed and not from the selection.
    Frame(0, 0)->Fixed = true;
    Designer.SetPageDef(Page());
    TPrintArea* print = PrintArea(0);
    // Before the pointer leaves the frame, the Shift drag may already have panned the photo. The
    // position is kept here so the undo can be checked for more than the file name.
    const QPointF before(Frame(0, 0)->Photo->HCenter, Frame(0, 0)->Photo->VCenter);
    const QPoint centre = Area(0, 0)->GetBounds().center();
    Modifiers = Qt::ShiftModifier;
    QTest::mousePress(print, Qt::LeftButton, Qt::ShiftModifier, centre);
    QTest::mouseMove(print, centre + QPoint(0, Area(0, 0)->GetBounds().height()));
    Modifiers = Qt::NoModifier;
    ASSERT_TRUE(TDragController::Instance().IsActive());
    const QPoint end = Area(0, 2)->GetBounds().center();
    QTest::mouseMove(print, end);
    QTest::mouseRelease(print, Qt::LeftButton, Qt::NoModifier, end);

    EXPECT_EQ(Frame(0, 2)->Photo->File, File("a.png"));
    EXPECT_EQ(Frame(0, 0)->Photo->File, File("b.png"));
    // Panning and exchange together count as one command, so the single undo restores files and
    // position alike.
    ASSERT_EQ(Buffer.GetCount(), 1);
    Buffer.Undo();
    EXPECT_EQ(Frame(0, 0)->Photo->File, File("a.png"));
    EXPECT_EQ(QPointF(Frame(0, 0)->Photo->HCenter, Frame(0, 0)->Photo->VCenter), before);
}

TEST_F(DesignerPictureDragTest, AFrameGoneDuringItsDragStillEndsThePhotoDrag)
{
    Designer.PictureArea_AutoStartDrag = true;
    Fill(0, 0, "a.png");
    Designer.SetPageDef(Page());
    StartPhotoDragFromFrame(PrintArea(0), Area(0, 0), Modifiers);
    ASSERT_TRUE(TDragController::Instance().IsActive());
    // Setting the page anew replaces the areas while the drag is still active, so the frame that
    // started it is no longer there to be told about the end. The cancel has to clear the running
    // state without it.
    Designer.SetPageDef(nullptr);
    Designer.SetPageDef(Page());
    TDragController::Instance().CancelDrag();
    EXPECT_FALSE(IsPhotoDragRunning());
}

// A frame moved off the page leaves the designer as a photo drag; the moved frame goes home at
// once (mode 1), when the drag reaches a place that takes it (mode 2), or stays (mode 0).
TEST_F(DesignerPictureDragTest, AFrameMovedOffThePageLeavesAsAPhotoDragAndGoesHomeAsTheModeSays)
{
    Designer.PictureArea_AutoStartDrag = true;
    struct Case {
        const char* name;
        int mode;
        bool homeAtOnce;
        bool homeWhenTaken;
    };
    // In mode 1 the frame is already home when the drag is taken, so both columns are true. In
    // mode 2 it goes home only with the notification, and in mode 0 neither event moves it.
    const Case cases[] = {{"mode 0", 0, false, false}, {"mode 1", 1, true, true}, {"mode 2", 2, false, true}};
    TDragController& controller = TDragController::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Designer.SetPageDef(nullptr);
        Fill(0, 1, "a.png");
        // Mode 0 leaves the frame where it was dragged, so each case first puts it back to centre
        // 50, the value that stands for home below.
        Frame(0, 1)->SetRect(50, 30, 20, 20);
        Designer.SetPageDef(Page());
        Designer.SetOwner(&Owner);
        Owner.DragOutMode = [&c] { return c.mode; };
        TPrintArea* print = PrintArea(0);
        const QPoint from = Area(0, 1)->GetBounds().center();
        QTest::mousePress(print, Qt::LeftButton, Qt::NoModifier, from);
        // The first move stays on the page: an ordinary frame move with no drag yet. This makes
        // sure that the frame really has left 50 before the checks on going home.
        QTest::mouseMove(print, from + QPoint(-30, 0));
        ASSERT_LT(Frame(0, 1)->HCenter, 50) << "moved on the page";
        EXPECT_FALSE(controller.IsActive());
        // Left of the page, outside it.
        const QRect page = Designer.GetPageArea()->geometry();
        // The point is 4 pixels left of the page edge in designer coordinates. It is mapped to the
        // print area because that widget holds the pressed button and gets the mouse events.
        QTest::mouseMove(print, print->mapFrom(&Designer, QPoint(page.left() - 4, page.top() + 60)));
        ASSERT_TRUE(controller.IsActive()) << "the photo leaves as a drag";
        EXPECT_TRUE(IsPhotoDragRunning());
        EXPECT_EQ(Frame(0, 1)->HCenter == 50, c.homeAtOnce);
        // Plays the part of a target that takes the drag, without needing a real one; only mode 2
        // reacts with a move home.
        SendWOCMessage(print, kDragSourceNotifyMessage, 0, 0);
        EXPECT_EQ(Frame(0, 1)->HCenter == 50, c.homeWhenTaken);
        controller.CancelDrag();
        EXPECT_FALSE(IsPhotoDragRunning());
        QTest::mouseRelease(PrintArea(0), Qt::LeftButton, Qt::NoModifier, from);
    }
}

// ---- The designer's own set-up ----

TEST(DesignerPictureSetupTest, PictureAreasUnlessTheOwnerSetsAnotherFactory)
{
    // Built by hand because these tests run without the fixture. The document is declared outside
    // the loop and so outlives every designer that shows its page.
    TMultiPageDef document;
    auto page = std::make_unique<TPageDef>(&document);
    PicturePageTest::Place(*page, 50, 50, 100, 100);
    // The document takes over the page, so the pointer to work with is fetched back by the index
    // the insert returns. The print area below is handled the same way.
    TPageDef* raw = document.Pages.GetItem(document.InsertPage(std::move(page), -1));
    auto area = std::make_unique<TPrintDef>(raw);
    PicturePageTest::Place(*area, 50, 50, 100, 100);
    TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
    // No definition is passed in, yet the print area gets a frame from this, which the lookup of
    // the first picture area relies on.
    print->InsertPictureDef(nullptr, -1);

    for (const bool ownFactory : {false, true}) {
        SCOPED_TRACE(ownFactory);
        TProductDesigner designer;
        // This factory makes no area. The cast below gives null for a missing area as well as for
        // one of another type, so the check only asks whether the designer made a TPictureArea on
        // its own.
        if (ownFactory)
            designer.AreaFactory = [](TPrintArea*, TGraphicDef*, uint8_t) { return std::unique_ptr<TGraphicArea>(); };
        designer.resize(200, 200);
        designer.SetPageDef(raw);
        const TGraphicArea* frame = designer.GetPageArea()->PrintAreas()[0]->PictureAreas()[0].get();
        EXPECT_EQ(dynamic_cast<const TPictureArea*>(frame) != nullptr, !ownFactory);
        // Take the page off before the designer goes out of scope; the next pass shows the same
        // page in a new designer.
        designer.SetPageDef(nullptr);
    }
}

TEST(DesignerPictureSetupTest, PictureBorderFollowsTheStartupSetting)
{
    struct Case {
        // Null means the setting is absent, which counts as shown. "false" and "0" hide the
        // border, and "True" shows it despite the capital letter.
        const char* value;
        bool shown;
    };
    for (const Case c : {Case{nullptr, true}, Case{"false", false}, Case{"0", false}, Case{"True", true}}) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        TSettingsList settings;
        if (c.value)
            settings.SetValue("pb_showpictureborder", c.value);
        TProductDesigner designer;
        // Start from the opposite of the expected value, so the check fails if ApplySettings
        // leaves the member alone, also when the setting is absent.
        designer.ShowPictureBorder = !c.shown;
        designer.ApplySettings(settings);
        EXPECT_EQ(designer.ShowPictureBorder, c.shown);
    }
}

} // namespace
} // namespace woc
