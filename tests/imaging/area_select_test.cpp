/*
 * Drives an area selection over a 400 x 300 host window with simulated mouse input and checks the
 * frame that results. Presses, moves and releases go straight to the selection widget, and the
 * tests then read its rectangle, hit kind, visibility, cursor or change counter, or the painted
 * pixels. Tests that need free space around the frame call Reset and then Enlarge with a negative
 * value, which gives the same starting frame each time. Coordinates are inclusive, so a width of
 * 400 ends at 399.
 */
#include "imaging/editor/area_select.h"

#include "imaging/files/vector2d.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace woc {
namespace {

// A mouse move with the left button held and the given modifier keys (QTest moves carry none).
void DragMove(QWidget* w, QPoint p, Qt::KeyboardModifiers modifiers)
{
    // A move event changes no button, so the button argument is NoButton and the held left button
    // appears only in the button state. Local and global positions describe the same point.
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, modifiers);
    // sendEvent delivers at once, so the event can live on the stack and its effects are there
    // when the call returns.
    QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    // The drag is one jump from start to end, with the same keys at press, move and release. A
    // test therefore sees the result of a single move step.
    QTest::mousePress(w, Qt::LeftButton, modifiers, from);
    DragMove(w, to, modifiers);
    QTest::mouseRelease(w, Qt::LeftButton, modifiers, to);
}

int IndexOf(const TCalcRect::TCorners& corners, QPoint p)
{
    const auto it = std::find(corners.begin(), corners.end(), p);
    return it == corners.end() ? -1 : static_cast<int>(it - corners.begin());
}

// The selection over a blue host of 400 x 300 (area 0..399, 0..299).
class AreaSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(400, 300);
        // Blue differs from the black and white of the frame, so the drawing test can tell painted
        // pixels from background.
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Qt::blue);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        sel = new TAreaSelect(&host);
        sel->SetBoundsRect(QRect(0, 0, 400, 300));
        // The handler is set after the bounds, and the counter stands at 0 when a test begins.
        sel->OnChange = [this](TAreaSelect&) { ++changes; };
        host.show();
        // Painting and input need a window that is really on screen. If this fails, the test body
        // is not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // For an upright frame these are the top-left and the bottom-right corner, in that order.
    std::array<QPoint, 2> Pair() const { return sel->Rect.GetCornerPair(); }

    QWidget host;
    TAreaSelect* sel = nullptr;
    int changes = 0;
};

TEST_F(AreaSelectTest, StartsAsAShownCropFrame)
{
    EXPECT_EQ(sel->Mode(), TAreaSelect::smCropFrame);
    EXPECT_TRUE(sel->RotateStepwise);
    EXPECT_TRUE(sel->ResizeSymmetric);
    EXPECT_FALSE(sel->RatioRange());
    EXPECT_EQ(sel->ShiftState(), 0);
    EXPECT_EQ(sel->Rect.Bounds[1], QPoint(399, 299));
    EXPECT_TRUE(sel->Shown());
    sel->Reset();
    // The default frame is 3:2 and takes the full width: 399 / 1.5 = 266 steps high. Centred in 0
    // to 299 this gives rows 16 to 282, with the odd row left over below.
    EXPECT_EQ(Pair()[0], QPoint(0, 16));
    EXPECT_EQ(Pair()[1], QPoint(399, 282));
    EXPECT_EQ(changes, 1);
}

TEST_F(AreaSelectTest, ClickWithoutDragShowsNoFreeRectangle)
{
    sel->SetMode(TAreaSelect::smFreeRect);
    EXPECT_FALSE(sel->Shown());

    // Up to 3 pixels of jitter is still a click.
    QTest::mousePress(sel, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(sel, QPoint(103, 97));
    EXPECT_FALSE(sel->Shown());
    QTest::mouseRelease(sel, Qt::LeftButton, {}, QPoint(103, 97));
    EXPECT_FALSE(sel->Shown());
    // A press that never became a drag must not leave this flag set for the next one.
    EXPECT_FALSE(sel->Rect.FirstMove);

    // More than 3 pixels starts a rectangle (at least the minimum size).
    QTest::mousePress(sel, Qt::LeftButton, {}, QPoint(100, 100));
    // Four pixels pass the threshold, but the pointer is still closer than the minimum size. Both
    // sides are therefore raised to 20, even the vertical one, where the pointer has not moved at
    // all.
    QTest::mouseMove(sel, QPoint(104, 100));
    EXPECT_TRUE(sel->Shown());
    EXPECT_EQ(Pair()[0], QPoint(100, 100));
    EXPECT_EQ(Pair()[1], QPoint(120, 120));
    QTest::mouseMove(sel, QPoint(200, 180));
    QTest::mouseRelease(sel, Qt::LeftButton, {}, QPoint(200, 180));
    EXPECT_TRUE(sel->Shown());
    EXPECT_EQ(Pair()[0], QPoint(100, 100));
    EXPECT_EQ(Pair()[1], QPoint(200, 180));
    // Free rectangles are not crop-frame drag steps.
    EXPECT_EQ(changes, 0);

    // A click without a drag outside it removes the rectangle.
    QTest::mouseClick(sel, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_FALSE(sel->Shown());
}

TEST_F(AreaSelectTest, FreeRectangleIsMovedAndResized)
{
    sel->SetMode(TAreaSelect::smFreeRect);
    Drag(sel, QPoint(100, 100), QPoint(200, 180));
    ASSERT_TRUE(sel->Shown());

    // Inside: moves.
    QTest::mousePress(sel, Qt::LeftButton, {}, QPoint(150, 140));
    EXPECT_EQ(sel->HitKind, TAreaSelect::hkInside);
    QTest::mouseMove(sel, QPoint(180, 160));
    QTest::mouseRelease(sel, Qt::LeftButton, {}, QPoint(180, 160));
    EXPECT_EQ(Pair()[0], QPoint(130, 120));
    EXPECT_EQ(Pair()[1], QPoint(230, 200));

    // A corner: resized from the opposite corner.
    QTest::mousePress(sel, Qt::LeftButton, {}, QPoint(232, 198));
    EXPECT_EQ(sel->HitKind, TAreaSelect::hkCorner);
    EXPECT_EQ(sel->DragStart, QPoint(130, 120));
    QTest::mouseMove(sel, QPoint(300, 260));
    QTest::mouseRelease(sel, Qt::LeftButton, {}, QPoint(300, 260));
    EXPECT_EQ(Pair()[0], QPoint(130, 120));
    EXPECT_EQ(Pair()[1], QPoint(300, 260));

    // A click inside keeps it.
    QTest::mouseClick(sel, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_TRUE(sel->Shown());
}

TEST_F(AreaSelectTest, CtrlDrawsAroundThePressPoint)
{
    sel->SetMode(TAreaSelect::smFreeRect);
    // The press point becomes the centre: the offset (50, 40) is mirrored to the other side, so
    // 200 - 50 = 150 and 150 - 40 = 110.
    Drag(sel, QPoint(200, 150), QPoint(250, 190), Qt::ControlModifier);
    EXPECT_TRUE(sel->Shown());
    EXPECT_EQ(Pair()[0], QPoint(150, 110));
    EXPECT_EQ(Pair()[1], QPoint(250, 190));
}

TEST_F(AreaSelectTest, PresetRectangleMode)
{
    sel->SetPresetRect(); // only in its own mode
    EXPECT_TRUE(sel->Shown());
    EXPECT_EQ(sel->Mode(), TAreaSelect::smCropFrame);

    sel->SetMode(TAreaSelect::smPresetRect);
    // Entering this mode hides the selection until SetPresetRect places the rectangle.
    EXPECT_FALSE(sel->Shown());
    sel->SetPresetRect();
    EXPECT_TRUE(sel->Shown());
    EXPECT_EQ(Pair()[0], QPoint(20, 20));
    EXPECT_EQ(Pair()[1], QPoint(299, 59));
    // A click without a drag keeps the preset rectangle (only the red-eye mode drops it).
    QTest::mouseClick(sel, Qt::LeftButton, {}, QPoint(350, 250));
    EXPECT_TRUE(sel->Shown());
}

TEST_F(AreaSelectTest, HandlesAreHitTestedThroughTheGeometry)
{
    // Edge handles belong to a range of ratios, so one is set before the edge points are tested.
    sel->SetRatioRange(1.0, 3.0);
    sel->Reset();
    // The frame is pulled away from the border so that there is room to press outside it.
    sel->Enlarge(-60);
    // These are copies, so the test points stay the same whatever a press does to the frame.
    const auto corners = sel->Rect.Corners;
    const auto handles = sel->Rect.Handles;
    struct Case {
        QPoint point;
        uint8_t kind;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 4; ++i) {
        cases.push_back({corners[i], TAreaSelect::hkCorner});
        // The handle is a 9 x 9 square centred on the corner, so 4 pixels in each direction is the
        // farthest point that still hits it.
        cases.push_back({corners[i] + QPoint(4, -4), TAreaSelect::hkCorner});
        cases.push_back({handles[i] + QPoint(-4, 4), TAreaSelect::hkEdge});
    }
    cases.push_back({sel->Rect.Centre, TAreaSelect::hkInside});
    cases.push_back({QPoint(2, 2), TAreaSelect::hkNothing});
    for (const Case& c : cases) {
        QTest::mousePress(sel, Qt::LeftButton, {}, c.point);
        EXPECT_EQ(sel->HitKind, c.kind) << c.point.x() << "," << c.point.y();
        QTest::mouseRelease(sel, Qt::LeftButton, {}, c.point);
    }
    // Five pixels off is outside the square (and, off the corner, outside the frame).
    const QPoint topLeft = Pair()[0];
    QTest::mousePress(sel, Qt::LeftButton, {}, topLeft + QPoint(-5, 0));
    EXPECT_EQ(sel->HitKind, TAreaSelect::hkNothing);
    QTest::mouseRelease(sel, Qt::LeftButton, {}, topLeft + QPoint(-5, 0));

    // The mouse over a corner shows the hand.
    QTest::mouseMove(sel, topLeft);
    EXPECT_EQ(sel->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(sel, QPoint(2, 2));
    EXPECT_EQ(sel->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AreaSelectTest, CropFrameMovesWithTheMouse)
{
    sel->Reset();
    sel->Enlarge(-60);
    const auto start = sel->Rect.Corners;
    // Reset reports a change of its own, so the count starts again just before the drag.
    changes = 0;
    const QPoint centre = sel->Rect.Centre;
    Drag(sel, centre, centre + QPoint(20, -10));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sel->Rect.Corners[i], start[i] + QPoint(20, -10));
    // A whole drag of press, move and release reports one change.
    EXPECT_EQ(changes, 1);

    // It stops at the border.
    Drag(sel, sel->Rect.Centre, sel->Rect.Centre + QPoint(-500, 0));
    EXPECT_EQ(Pair()[0].x(), 0);
}

TEST_F(AreaSelectTest, CornerDragResizesAboutTheCentreOrFromTheOppositeCorner)
{
    sel->Reset();
    sel->Enlarge(-100);
    const auto start = sel->Rect.Corners;
    const QPoint centre = sel->Rect.Centre;
    const QPoint topLeft = Pair()[0];
    const QPoint bottomRight = Pair()[1];
    // The diagonal measures the size of the frame whatever its angle.
    const double diagonal = VectorLength(bottomRight - topLeft);

    // Default: symmetric, the centre stays.
    Drag(sel, topLeft, topLeft + QPoint(-30, -20));
    EXPECT_TRUE(sel->Rect.SnapRotation);
    EXPECT_NEAR(sel->Rect.Centre.x(), centre.x(), 1);
    EXPECT_NEAR(sel->Rect.Centre.y(), centre.y(), 1);
    EXPECT_GT(VectorLength(Pair()[1] - Pair()[0]), diagonal + 40);
    EXPECT_FALSE(sel->Dragging);

    // Ctrl: from the fixed opposite corner.
    sel->Reset();
    sel->Enlarge(-100);
    // The second drag reuses topLeft, which is only right if Reset and Enlarge give back exactly
    // the first frame.
    ASSERT_EQ(sel->Rect.Corners, start);
    Drag(sel, topLeft, topLeft + QPoint(-30, -20), Qt::ControlModifier);
    EXPECT_EQ(Pair()[1], bottomRight);
    EXPECT_GT(VectorLength(Pair()[1] - Pair()[0]), diagonal + 20);

    // With the setting turned off the keys swap roles.
    sel->ResizeSymmetric = false;
    sel->Reset();
    sel->Enlarge(-100);
    Drag(sel, topLeft, topLeft + QPoint(-30, -20));
    EXPECT_EQ(Pair()[1], bottomRight);
}

TEST_F(AreaSelectTest, CornerDragTurnsInStepsUnlessShiftIsHeld)
{
    // Starts from a fresh frame, drags one corner to the point 20 degrees further round the centre
    // and returns the angle the frame ends up with. The distance to the centre stays nearly the
    // same, so the drag is almost a pure turn.
    auto turnBy20 = [&](Qt::KeyboardModifiers modifiers) {
        sel->Reset();
        sel->Enlarge(-150);
        const QPoint corner = Pair()[1];
        const QPointF v(corner - sel->Rect.Centre);
        // The rotation takes radians.
        const QPointF turned = RotateRealVector(v, 20 * std::numbers::pi / 180);
        const QPoint target = sel->Rect.Centre + QPoint(qRound(turned.x()), qRound(turned.y()));
        Drag(sel, corner, target, modifiers);
        return sel->Rect.GetAngle();
    };
    const int stepped = turnBy20({});
    // Steps are 15 degrees apart, and 20 is nearer to 15 than to 30.
    EXPECT_EQ(stepped, 15);
    const int free = turnBy20(Qt::ShiftModifier);
    // The target was rounded to whole pixels, so the free angle can miss 20 slightly.
    EXPECT_NEAR(free, 20, 2);
    EXPECT_NE(free % 15, 0);

    // Without the stepwise setting Shift brings the steps back.
    sel->RotateStepwise = false;
    EXPECT_EQ(turnBy20(Qt::ShiftModifier), 15);
}

TEST_F(AreaSelectTest, EdgeHandleChangesTheRatioWithinTheRange)
{
    sel->SetRatio(1.5);
    EXPECT_FALSE(sel->RatioRange());
    sel->SetRatioRange(1.5, 2.0 / 3.0); // the same ratio either way round
    EXPECT_FALSE(sel->RatioRange());
    sel->SetRatioRange(1.0, 2.0);
    EXPECT_TRUE(sel->RatioRange());
    sel->Reset();
    sel->Enlarge(-80);
    const double before = sel->Rect.Ratio;
    // The right-hand edge's handle, dragged outward.
    int right = 0;
    // Searches for the handle with the largest x, so the test does not depend on the order of the
    // handles.
    for (int i = 1; i < 4; ++i) {
        if (sel->Rect.Handles[i].x() > sel->Rect.Handles[right].x())
            right = i;
    }
    const QPoint handle = sel->Rect.Handles[right];
    changes = 0;
    Drag(sel, handle, handle + QPoint(25, 0));
    EXPECT_EQ(changes, 1);
    EXPECT_NE(sel->Rect.Ratio, before);
    // The handle may change the ratio, but only within the range set above.
    EXPECT_GE(sel->Rect.Ratio, 1.0);
    EXPECT_LE(sel->Rect.Ratio, 2.0);
}

TEST_F(AreaSelectTest, OperationsOfTheEngine)
{
    sel->Reset();
    const auto start = sel->Rect.Corners;
    sel->Enlarge(-40);
    EXPECT_GT(Pair()[0].x(), 0);
    sel->SetAngle(30);
    EXPECT_EQ(sel->Rect.GetAngle(), 30);
    sel->SetAngle(0);
    // The two moves add up to (3, 0). Reset must undo this offset as well as the smaller size and
    // give back the first corners.
    sel->MoveBy(2, 5);
    sel->MoveBy(1, -5);
    sel->Reset();
    EXPECT_EQ(sel->Rect.Corners, start);
}

TEST_F(AreaSelectTest, DrawsADottedFrameWithHandles)
{
    sel->Reset();
    sel->Enlarge(-60);
    QImage shot = host.grab().toImage();
    const QColor black(Qt::black), white(Qt::white), blue(Qt::blue);
    const QPoint c = Pair()[0];
    // Corner handle: 9 x 9, white with a black border.
    EXPECT_EQ(shot.pixelColor(c), white);
    EXPECT_EQ(shot.pixelColor(c + QPoint(-4, -4)), black);
    EXPECT_EQ(shot.pixelColor(c + QPoint(4, 4)), black);
    EXPECT_EQ(shot.pixelColor(c + QPoint(-3, 3)), white);
    EXPECT_EQ(shot.pixelColor(c + QPoint(-5, -5)), blue); // transparent around it
    // The edge between the handles alternates black and white.
    int blacks = 0, whites = 0;
    // The run starts 10 pixels from the corner, clear of the handle, and covers 20 pixels. Ten
    // black and ten white leave none over for another colour.
    for (int x = c.x() + 10; x < c.x() + 30; ++x) {
        const QColor p = shot.pixelColor(x, c.y());
        blacks += p == black;
        whites += p == white;
    }
    EXPECT_EQ(blacks, 10);
    EXPECT_EQ(whites, 10);
    // No edge handles with a fixed ratio.
    const QPoint h = sel->Rect.Handles[0];
    EXPECT_EQ(shot.pixelColor(h + QPoint(-4, -4)), blue);

    sel->SetRatioRange(1.0, 2.0);
    shot = host.grab().toImage();
    // The position is read again because it must belong to the frame as it was grabbed after the
    // range was set.
    const QPoint h2 = sel->Rect.Handles[0];
    EXPECT_EQ(shot.pixelColor(h2 + QPoint(-4, -4)), black);
    EXPECT_EQ(shot.pixelColor(h2 + QPoint(-3, -3)), white);

    // Hidden: nothing drawn.
    sel->SetShown(false);
    shot = host.grab().toImage();
    EXPECT_EQ(shot.pixelColor(Pair()[0]), blue);
}

TEST_F(AreaSelectTest, ShownChangesAreReported)
{
    int shownChanges = 0;
    sel->OnShownChanged = [&](TAreaSelect&) { ++shownChanges; };
    sel->SetShown(true); // unchanged
    EXPECT_EQ(shownChanges, 0);
    // Only real changes of visibility count: the free mode hides the crop frame (1), the mode
    // without selection finds it already hidden (still 1), and the crop mode shows it again (2).
    sel->SetMode(TAreaSelect::smFreeRect);
    EXPECT_EQ(shownChanges, 1);
    sel->SetMode(TAreaSelect::smNone);
    EXPECT_EQ(shownChanges, 1);
    sel->SetMode(TAreaSelect::smCropFrame);
    EXPECT_EQ(shownChanges, 2);
    EXPECT_TRUE(sel->Shown());
}

TEST_F(AreaSelectTest, ResizingScalesTheFrame)
{
    sel->Reset();
    sel->Enlarge(-60);
    const auto before = sel->Rect.Corners;
    sel->SetBoundsRect(QRect(0, 0, 800, 600));
    EXPECT_EQ(sel->Rect.Bounds[1], QPoint(799, 599));
    for (int i = 0; i < 4; ++i) {
        // The scale is the ratio of the last coordinates, 799 / 399, and not 2. A corner on the
        // right border at 399 thus lands on 799, again on the border. One pixel is allowed for
        // rounding.
        EXPECT_NEAR(sel->Rect.Corners[i].x(), before[i].x() * 799.0 / 399.0, 1);
        EXPECT_NEAR(sel->Rect.Corners[i].y(), before[i].y() * 599.0 / 299.0, 1);
    }
    EXPECT_EQ(IndexOf(sel->Rect.Corners, QPoint(-1, -1)), -1);
}

TEST(AreaSelectShiftState, ModifierStateOfEvents)
{
    // The result is a sum of bits: Shift gives 1 and Ctrl gives 4, so both together give 5. Alt
    // adds nothing, as the last case shows.
    EXPECT_EQ(TAreaSelect::ShiftStateOf({}), 0);
    EXPECT_EQ(TAreaSelect::ShiftStateOf(Qt::ShiftModifier), 1);
    EXPECT_EQ(TAreaSelect::ShiftStateOf(Qt::ControlModifier), 4);
    EXPECT_EQ(TAreaSelect::ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 5);
}

} // namespace
} // namespace woc
