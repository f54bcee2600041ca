// The designer's keys and wheel offscreen: a held arrow is one command at its release, Tab walks
// the frames of a print area and wraps both ways, Delete removes on collage pages and empties
// on pages with a fixed layout mode, and wheel steps on one photo form one undo step unless an
// undo came between them.
#include "picture_page_fixture.h"

#include "editor/commands/designer_commands.h"
#include "editor/designer/designer_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

namespace woc {
namespace {

// Delivers the event straight to the target and returns once it is handled, so neither focus nor a
// shown window matters. The modifiers here are only those carried by the event; tests that also
// need a held keyboard state set the fixture's Modifiers as well.
void SendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

// Puts delta into the vertical angle and leaves the pixel delta empty. Qt counts 120 for one notch
// of an ordinary wheel, so 60 is half a notch and a negative delta turns the wheel back. The
// position is in the target's own coordinates; the global one is derived from it.
void SendWheel(QWidget* target, const QPoint& pos, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// The click goes to the print area that owns the frame, not to the frame, because the bounds are
// in print area pixels. The area pointer must belong to the page now set on the designer.
void Click(TGraphicArea* area, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(area->GetOwnerPrintArea(), Qt::LeftButton, modifiers, area->GetBounds().center());
}

TEST_F(PicturePageTest, HeldArrowMovesStepByStepAndRecordsOneCommandAtTheRelease)
{
    struct Case {
        const char* name;
        std::vector<int> frames;
        Qt::KeyboardModifiers modifiers;
        // Distance after five steps, the first press and four repeats: 5 * 1 with a plain arrow, 5
        // * 5 with Ctrl.
        double moved;
        const char* caption;
    };
    const Case cases[] = {
        {"arrow", {0}, Qt::NoModifier, 5, "Adjust image area"},
        {"Ctrl+arrow", {0}, Qt::ControlModifier, 25, "Adjust image area"},
        {"two frames", {0, 1}, Qt::NoModifier, 5, "Move multiple objects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Take the page off the designer while its frames are put back, so no case inherits
        // positions, selection or undo entries from the one before. The areas are looked up again
        // after the page is set.
        Designer.SetPageDef(nullptr);
        Buffer.Clear();
        // The first argument is the centre, so the frames sit at 20, 50 and 80, each 20 wide with
        // 10 free between neighbours. A move by 5 therefore never makes them touch.
        for (int i = 0; i < 3; ++i)
            Frame(0, i)->SetRect(20 + 30 * i, 30, 20, 20);
        Designer.SetPageDef(Page());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // The first click selects one frame, the second one adds to it because Modifiers says
            // Ctrl is down. The click event itself carries no modifiers.
            Modifiers = i ? Qt::ControlModifier : Qt::NoModifier;
            Click(Area(0, c.frames[i]));
        }
        Modifiers = c.modifiers;
        // A held key repeats as release and press pairs marked as repeats.
        SendKey(&Designer, QEvent::KeyPress, Qt::Key_Right, c.modifiers);
        // Each repeat brings a release too. If that release ended the hold, the buffer would get
        // one command per repeat instead of one for the whole hold.
        for (int i = 0; i < 4; ++i) {
            SendKey(&Designer, QEvent::KeyRelease, Qt::Key_Right, c.modifiers, true);
            SendKey(&Designer, QEvent::KeyPress, Qt::Key_Right, c.modifiers, true);
        }
        EXPECT_EQ(Buffer.GetCount(), 0) << "nothing recorded while the key is held";
        SendKey(&Designer, QEvent::KeyRelease, Qt::Key_Right, c.modifiers);
        Modifiers = Qt::NoModifier;

        // With two frames the centres go from 20 and 50 to 25 and 55; both have to move by the
        // same amount.
        for (int frame : c.frames)
            EXPECT_NEAR(Frame(0, frame)->HCenter, 20 + 30 * frame + c.moved, 1e-9);
        ASSERT_EQ(Buffer.GetCount(), 1);
        EXPECT_EQ(Buffer.GetUndoCaption(), c.caption);
        // A single undo has to bring back all frames of the case over the full distance, and redo
        // has to apply that distance again, not just the last step.
        Buffer.Undo();
        for (int frame : c.frames)
            EXPECT_NEAR(Frame(0, frame)->HCenter, 20 + 30 * frame, 1e-9);
        Buffer.Redo();
        for (int frame : c.frames)
            EXPECT_NEAR(Frame(0, frame)->HCenter, 20 + 30 * frame + c.moved, 1e-9);
    }
}

// With Fixed set, an arrow moves neither the frame nor its photo. With Fixed off and the page's
// Collage off, the same key moves the photo inside a frame that stays where it is.
TEST_F(PicturePageTest, ArrowsOnAFixedFrameMoveItsPhotoInstead)
{
    Fill(0, 1, "a.png");
    Frame(0, 1)->Fixed = true;
    Designer.SetPageDef(Page());
    Designer.SelectArea(Area(0, 1), false);
    const double photoX = Frame(0, 1)->Photo->HCenter;
    SendKey(&Designer, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    SendKey(&Designer, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 50) << "the selection is locked";
    EXPECT_DOUBLE_EQ(Frame(0, 1)->Photo->HCenter, photoX);

    // Not locked, on a page that is no collage: the photo moves, the frame stays.
    Frame(0, 1)->Fixed = false;
    // Both flags change while the page stays on the designer and the frame stays selected, so the
    // key handling has to read them at the key press and not when the areas are made.
    Page()->Collage = false;
    SendKey(&Designer, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    SendKey(&Designer, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->HCenter, 50);
    // One press without Ctrl is one unit to the left, and its release records one command.
    EXPECT_DOUBLE_EQ(Frame(0, 1)->Photo->HCenter, photoX - 1);
    ASSERT_EQ(Buffer.GetCount(), 1);
    Buffer.Undo();
    EXPECT_DOUBLE_EQ(Frame(0, 1)->Photo->HCenter, photoX);

    // Apply the command again first, so the buffer stands at position 0 with nothing left to redo.
    // A step recorded by mistake below would then show as a second entry and a moved position.
    Buffer.Redo();

    // An empty frame off a collage page has nothing to move: no empty undo step.
    Designer.SelectArea(Area(0, 0), false);
    SendKey(&Designer, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    SendKey(&Designer, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetPosition(), 0);
}

// A pan can end in two ways, by the mouse button or by letting go of Shift. Whichever comes first
// records the command, and the other one must then find nothing left to do.
TEST_F(PicturePageTest, ReleasingShiftEndsAPanAsOneCommand)
{
    Fill(0, 1, "a.png");
    Designer.SetPageDef(Page());
    TPictureArea* area = Area(0, 1);
    const double photoX = Frame(0, 1)->Photo->HCenter;
    const QPoint start = area->GetBounds().center();
    // Shift is given twice, as the keyboard state in Modifiers and in the mouse event.
    Modifiers = Qt::ShiftModifier;
    QTest::mousePress(PrintArea(0), Qt::LeftButton, Qt::ShiftModifier, start);
    QTest::mouseMove(PrintArea(0), start + QPoint(8, 0));
    ASSERT_TRUE(area->IsPhotoMoveMode());
    Modifiers = Qt::NoModifier;
    // The release still carries ShiftModifier, since a modifier key's event reports the state
    // before it, while Modifiers already says that nothing is held.
    SendKey(&Designer, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);

    EXPECT_FALSE(area->IsPhotoMoveMode());
    ASSERT_EQ(Buffer.GetCount(), 1);
    EXPECT_NE(dynamic_cast<TPictureMoveCommand*>(Buffer.GetLastCommand()), nullptr);
    // Taken after the pan has ended, to compare with the position after the later mouse movement.
    const double panned = Frame(0, 1)->Photo->HCenter;
    EXPECT_GT(panned, photoX);
    // The button's own release later changes nothing more.
    QTest::mouseMove(PrintArea(0), start + QPoint(16, 0));
    QTest::mouseRelease(PrintArea(0), Qt::LeftButton, Qt::NoModifier, start + QPoint(16, 0));
    EXPECT_EQ(Buffer.GetCount(), 1);
    EXPECT_DOUBLE_EQ(Frame(0, 1)->Photo->HCenter, panned);
}

// An element area whose edit frame is being dragged; it records the steps run again.
class TDraggingArea : public TGraphicArea {
public:
    using TGraphicArea::TGraphicArea;
    // Reports a drag at all times, so the designer passes modifier changes on without a real edit
    // frame being pulled.
    bool IsDragging() const override { return true; }
    // Keeps the flags of each call in order. They are stored as int so that a failing comparison
    // prints numbers and not characters.
    void RedoDragStep(uint8_t flags) override { Steps.push_back(flags); }
    std::vector<int> Steps;
};

TEST_F(PicturePageTest, ModifierKeysDuringADragRunItsStepAgain)
{
    TDraggingArea* dragged = nullptr;
    // The designer calls this for the areas it makes while the page is being set. Only the first
    // one is remembered; the pointer does not own it and holds only as long as the page stays set.
    Designer.AreaFactory = [&](TPrintArea* print, TGraphicDef* def, uint8_t kind) -> std::unique_ptr<TGraphicArea> {
        auto area = std::make_unique<TDraggingArea>(print, def, kind);
        if (!dragged)
            dragged = area.get();
        return area;
    };
    Designer.SetPageDef(Page());
    ASSERT_NE(dragged, nullptr);
    // The press makes the area the current element, which is where the designer sends the modifier
    // keys.
    QTest::mousePress(PrintArea(0), Qt::LeftButton, Qt::NoModifier, dragged->GetBounds().center());
    ASSERT_EQ(Designer.GetCurrentElement(), dragged);
    struct Step {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // Shift locks to vertical moves, Ctrl to horizontal ones, Alt turns snapping off; each
    // release runs the step again without it. A modifier key's own event carries the state
    // before it, as the window system reports it (the event gives the state after).
    const Step steps[] = {
        {QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier},  {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier},
        {QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier}, {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier},
        {QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier},    {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier},
    };
    for (const Step& s : steps)
        SendKey(&Designer, s.type, s.key, s.modifiers);
    QTest::mouseRelease(PrintArea(0), Qt::LeftButton, Qt::NoModifier, dragged->GetBounds().center());
    // Shift gives 1, Ctrl 4 and Alt 2, and each release gives 0. Six events leave exactly six
    // entries, so no event runs the step twice or is dropped.
    EXPECT_EQ(dragged->Steps, (std::vector<int>{1, 0, 4, 0, 2, 0}));
}

TEST_F(PicturePageTest, TabWalksTheFramesOfThePrintAreaAndWraps)
{
    Designer.SetPageDef(Page());
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        int selected;
    };
    // Nothing selected: the first frame of the first print area.
    const Step steps[] = {{Qt::Key_Tab, Qt::NoModifier, 0},  {Qt::Key_Tab, Qt::NoModifier, 1},
                          {Qt::Key_Tab, Qt::NoModifier, 2},  {Qt::Key_Tab, Qt::NoModifier, 0},
                          {Qt::Key_Backtab, Qt::ShiftModifier, 2}, {Qt::Key_Backtab, Qt::ShiftModifier, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.selected);
        SendKey(&Designer, QEvent::KeyPress, s.key, s.modifiers);
        SendKey(&Designer, QEvent::KeyRelease, s.key, s.modifiers);
        // Has to be fatal, because front() on an empty selection is undefined.
        ASSERT_EQ(Designer.Selection().size(), 1u) << "selected alone";
        EXPECT_EQ(Designer.Selection().front(), Area(0, s.selected));
    }
    // Walking the frames changes the selection only, so it leaves no undo step.
    EXPECT_EQ(Buffer.GetCount(), 0);
}

TEST_F(PicturePageTest, CtrlSSelectsEveryFrameOfTheCurrentPrintArea)
{
    Designer.SetPageDef(Page());
    // Start with a frame of print area 1 selected and then make print area 0 current. The key has
    // to follow the current print area and drop the old selection, which is why exactly three
    // frames are expected.
    Designer.SelectArea(Area(1, 0), false);
    Designer.SetCurrentPrintAreaIndex(0);
    Modifiers = Qt::ControlModifier;
    SendKey(&Designer, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    Modifiers = Qt::NoModifier;
    ASSERT_EQ(Designer.Selection().size(), 3u);
    // The selection lists the frames in the order of their index.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Designer.Selection()[size_t(i)], Area(0, i));
    EXPECT_FALSE(Designer.NoDeselect);
}

TEST_F(PicturePageTest, LayoutKeysWithNothingSelectedStepThroughTheProposals)
{
    Designer.SetPageDef(Page());
    std::vector<int> steps;
    Designer.SetOwner(&Owner);
    Owner.CycleLayout = [&](TPrintDef* target, int step, bool fromDrag) {
        EXPECT_EQ(target, Print(0));
        EXPECT_FALSE(fromDrag);
        steps.push_back(step);
    };
    // Up gives -1, Down and Space give 1. Escape and Ctrl must not reach the callback, so five
    // keys leave three steps.
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Space, Qt::Key_Escape, Qt::Key_Control})
        SendKey(&Designer, QEvent::KeyPress, key, Qt::NoModifier);
    EXPECT_EQ(steps, (std::vector<int>{-1, 1, 1}));

    steps.clear();
    Designer.SelectArea(Area(0, 0), false);
    SendKey(&Designer, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(steps.empty()) << "with a selection the keys are the element's";
}

// With layout mode 0 the frame itself goes and two are left. With mode 1 all three stay and only
// the photo is taken out. Both are one undoable command with the same caption.
TEST_F(PicturePageTest, DeleteRemovesOnCollagePagesAndEmptiesWithAFixedLayoutMode)
{
    struct Case {
        const char* name;
        uint8_t fixedLayoutMode;
        int framesLeft;
    };
    for (const Case c : {Case{"collage page", 0, 2}, Case{"fixed layout mode", 1, 3}}) {
        SCOPED_TRACE(c.name);
        Designer.SetPageDef(nullptr);
        Buffer.Clear();
        Page()->SetFixedLayoutMode(c.fixedLayoutMode);
        Fill(0, 1, "a.png");
        Designer.SetPageDef(Page());
        // Collage is on in both cases, so the different outcome comes from the fixed layout mode
        // alone.
        ASSERT_TRUE(Page()->Collage);
        int afterDelete = 0;
        Designer.SetOwner(&Owner);
        // The callback refers to a counter local to this pass of the loop, so it is taken off
        // again at the end of the pass.
        Owner.ElementsDeleted = [&] { ++afterDelete; };
        Designer.SelectArea(Area(0, 1), false);
        SendKey(&Designer, QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        SendKey(&Designer, QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);

        EXPECT_EQ(afterDelete, 1);
        ASSERT_EQ(Print(0)->PictureDefs.Count(), c.framesLeft);
        // With two frames left, index 1 is the frame that used to be at index 2, so its photo says
        // nothing about the deleted one.
        if (c.framesLeft == 3) {
            EXPECT_TRUE(Frame(0, 1)->Photo->File.isEmpty());
        }
        ASSERT_EQ(Buffer.GetCount(), 1);
        EXPECT_EQ(Buffer.GetUndoCaption(), "Delete image area");
        // The undo must restore the frame at its old index along with its photo. It also gives the
        // second case its three frames to start from.
        Buffer.Undo();
        ASSERT_EQ(Print(0)->PictureDefs.Count(), 3);
        EXPECT_EQ(Frame(0, 1)->Photo->File, File("a.png"));
        Owner.ElementsDeleted = nullptr;
    }
}

// ---- Wheel ----

struct PhotoGeometry {
    // Zooming can change position as well as size, so the tests compare all four values. It is a
    // copy and does not follow the photo.
    double hcenter, vcenter, hsize, vsize;
};

PhotoGeometry GeometryOf(const TPictureDef* frame)
{
    return {frame->Photo->HCenter, frame->Photo->VCenter, frame->Photo->HSize, frame->Photo->VSize};
}

void ExpectGeometry(const PhotoGeometry& actual, const PhotoGeometry& expected)
{
    EXPECT_NEAR(actual.hcenter, expected.hcenter, 1e-9);
    EXPECT_NEAR(actual.vcenter, expected.vcenter, 1e-9);
    EXPECT_NEAR(actual.hsize, expected.hsize, 1e-9);
    EXPECT_NEAR(actual.vsize, expected.vsize, 1e-9);
}

TEST_F(PicturePageTest, WheelStepsOnOnePhotoAreOneUndoStepUnlessAnUndoCameBetween)
{
    Fill(0, 1, "a.png");
    Designer.SetPageDef(Page());
    Designer.SelectArea(Area(0, 1), false);
    // The wheel events go to the designer, not to the print area, so the point has to be in
    // designer coordinates.
    const QPoint at = CentreInDesigner(Area(0, 1));
    const PhotoGeometry start = GeometryOf(Frame(0, 1));

    // Half notches count together: two of them are one step.
    SendWheel(&Designer, at, 60);
    ExpectGeometry(GeometryOf(Frame(0, 1)), start);
    EXPECT_EQ(Buffer.GetCount(), 0);
    SendWheel(&Designer, at, 60);
    const PhotoGeometry first = GeometryOf(Frame(0, 1));
    EXPECT_NEAR(first.hsize, start.hsize * 1.1, 1e-9);
    SendWheel(&Designer, at, 120);
    const PhotoGeometry second = GeometryOf(Frame(0, 1));
    // Each step multiplies the size by 1.1, so two steps give 1.1 * 1.1 = 1.21 times the start.
    EXPECT_NEAR(second.hsize, start.hsize * 1.21, 1e-9);
    ASSERT_EQ(Buffer.GetCount(), 1) << "consecutive steps extend one command";
    EXPECT_NE(dynamic_cast<TMouseZoomCommand*>(Buffer.GetLastCommand()), nullptr);

    // One undo takes back both steps at once, and redo goes straight to the size after the second.
    Buffer.Undo();
    ExpectGeometry(GeometryOf(Frame(0, 1)), start);
    Buffer.Redo();
    ExpectGeometry(GeometryOf(Frame(0, 1)), second);

    // An undo in between: the next step is a command of its own.
    Buffer.Undo();
    SendWheel(&Designer, at, 120);
    EXPECT_NEAR(Frame(0, 1)->Photo->HSize, start.hsize * 1.1, 1e-9);
    // If the new step had extended the undone command, this undo and redo would not move between
    // the start and one single step of 1.1.
    Buffer.Undo();
    ExpectGeometry(GeometryOf(Frame(0, 1)), start);
    Buffer.Redo();
    EXPECT_NEAR(Frame(0, 1)->Photo->HSize, start.hsize * 1.1, 1e-9);
}

TEST_F(PicturePageTest, ShiftWheelResizesTheSelectionExceptWithAFixedLayoutMode)
{
    struct Case {
        uint8_t fixedLayoutMode;
        Qt::KeyboardModifiers modifiers;
        int delta;
        double size;
    };
    // From a size of 30, a notch with Shift adds or takes 5 (35 or 25), and Ctrl makes the step
    // finer at 2 (32). With a fixed layout mode the size stays at 30.
    const Case cases[] = {
        {0, Qt::ShiftModifier, 120, 35},
        {0, Qt::ShiftModifier | Qt::ControlModifier, 120, 32},
        {0, Qt::ShiftModifier, -120, 25},
        {1, Qt::ShiftModifier, 120, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.fixedLayoutMode) << " " << c.delta << " " << c.size);
        Designer.SetPageDef(nullptr);
        Frame(0, 1)->SetRect(50, 40, 30, 30);
        Page()->SetFixedLayoutMode(c.fixedLayoutMode);
        Designer.SetPageDef(Page());
        Designer.SelectArea(Area(0, 1), false);
        // The keyboard state and the event have to agree while the wheel turns; the state is
        // cleared before the checks so the next case starts with no key held.
        Modifiers = c.modifiers;
        SendWheel(&Designer, CentreInDesigner(Area(0, 1)), c.delta, c.modifiers);
        Modifiers = Qt::NoModifier;
        EXPECT_NEAR(Frame(0, 1)->HSize, c.size, 1e-9);
        EXPECT_NEAR(Frame(0, 1)->HCenter, 50, 1e-9) << "around the centre";
    }
}

// A step down undoes a step up exactly, so wheeling back and forth never drifts.
TEST(WheelStepTest, DownIsTheInverseOfUp)
{
    // For a step up of 1.1 the step down has to be 1 / 1.1, about 0.909. Taking 0.9 instead would
    // give 1.1 * 0.9 = 0.99 and lose one percent with every turn back and forth.
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl);
        EXPECT_NEAR(WheelZoomFactor(true, ctrl) * WheelZoomFactor(false, ctrl), 1, 1e-12);
    }
}

} // namespace
} // namespace woc
