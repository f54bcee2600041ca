#include "imaging/editor/calc_rect.h"

#include "imaging/files/vector2d.h"

#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace woc {
namespace {

using TCorners = TCalcRect::TCorners;

QRect BoundingBox(const TCorners& c)
{
    int left = c[0].x(), right = c[0].x(), top = c[0].y(), bottom = c[0].y();
    for (const QPoint& p : c) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Width and height of an axis-aligned frame (corner to corner, not QRect's inclusive size).
QSize Extent(const TCorners& c)
{
    const QRect r = BoundingBox(c);
    return {r.right() - r.left(), r.bottom() - r.top()};
}

::testing::AssertionResult AllInside(const TCalcRect& r)
{
    for (const QPoint& p : r.Corners) {
        if (p.x() < r.Bounds[0].x() || p.x() > r.Bounds[1].x() || p.y() < r.Bounds[0].y() || p.y() > r.Bounds[1].y())
            return ::testing::AssertionFailure() << "corner (" << p.x() << ", " << p.y() << ") is outside";
    }
    return ::testing::AssertionSuccess();
}

// Long side against short side, measured on the corners.
double MeasuredRatio(const TCorners& c)
{
    const double e0 = VectorLength(c[1] - c[0]);
    const double e1 = VectorLength(c[2] - c[1]);
    return std::max(e0, e1) / std::min(e0, e1);
}

// A frame laid out by Reset on the given area.
void ResetOn(TCalcRect& r, int width, int height)
{
    r.SetBounds(QPoint(0, 0), QPoint(width, height));
    r.Reset();
}

TEST(CalcRect, ConstructorDefaults)
{
    TCalcRect r;
    EXPECT_EQ(r.DragType, 3);
    EXPECT_EQ(r.MinWidth, 20);
    EXPECT_EQ(r.MinHeight, 20);
    EXPECT_DOUBLE_EQ(r.Ratio, 1.5);
    EXPECT_DOUBLE_EQ(r.MinRatio, 1.5);
    EXPECT_DOUBLE_EQ(r.MaxRatio, 1.5);
    EXPECT_FALSE(r.CentreLocked);
    EXPECT_FALSE(r.SnapRotation);
    EXPECT_EQ(r.ResetInset, 20);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.Corners[i], QPoint(0, 0));
        EXPECT_EQ(r.Handles[i], QPoint(0, 0));
    }
    EXPECT_EQ(r.Bounds[0], QPoint(0, 0));
    EXPECT_EQ(r.Bounds[1], QPoint(0, 0));
}

TEST(CalcRect, ResetTakesTheLargestFrameInThePicturesOrientation)
{
    struct Case {
        int width, height;
        double minRatio, maxRatio;
        QRect frame; // left, top, right, bottom as corner coordinates
        int angle;
    };
    const Case cases[] = {
        // Landscape wider than the ratio: full height, centred horizontally.
        {1000, 500, 1.5, 1.5, QRect(QPoint(125, 0), QPoint(875, 500)), 0},
        // Landscape narrower than the ratio: full width, centred vertically.
        {1200, 1000, 1.5, 1.5, QRect(QPoint(0, 100), QPoint(1200, 900)), 0},
        // Portrait: the frame stands upright.
        {500, 1000, 1.5, 1.5, QRect(QPoint(0, 125), QPoint(500, 875)), 270},
        // 403 * 1.5 = 604.5 rounds to the even 604.
        {1000, 403, 1.5, 1.5, QRect(QPoint(198, 0), QPoint(802, 403)), 0},
        {403, 1000, 1.5, 1.5, QRect(QPoint(0, 198), QPoint(403, 802)), 270},
        // Centring halves toward zero: (1001 - 750) / 2 = 125.
        {1001, 500, 1.5, 1.5, QRect(QPoint(125, 0), QPoint(875, 500)), 0},
        // The area's ratio above the range: the range's top.
        {1000, 250, 1.0, 3.0, QRect(QPoint(125, 0), QPoint(875, 250)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        TCalcRect r;
        r.SetRatioRange(c.minRatio, c.maxRatio);
        ResetOn(r, c.width, c.height);
        EXPECT_EQ(BoundingBox(r.Corners), c.frame);
        EXPECT_EQ(r.GetAngle(), c.angle);
        // Corners in order around the frame, starting top-left and going down first.
        EXPECT_EQ(r.Corners[0], c.frame.topLeft());
        EXPECT_EQ(r.Corners[1], c.frame.bottomLeft());
        EXPECT_EQ(r.Corners[2], c.frame.bottomRight());
        EXPECT_EQ(r.Corners[3], c.frame.topRight());
        EXPECT_EQ(r.Centre, Midpoint(c.frame.topLeft(), c.frame.bottomRight())); // halves to even
        EXPECT_EQ(r.CornerVector, r.Corners[0] - r.Centre);
        EXPECT_TRUE(r.NotWholePicture());
    }
}

TEST(CalcRect, ResetInsetsAFrameOfThePicturesOwnRatio)
{
    TCalcRect r;
    ResetOn(r, 600, 400);
    // The half diagonal (360.6) shrinks by 20 about the centre, keeping the ratio.
    EXPECT_EQ(r.Corners[0], QPoint(17, 11));
    EXPECT_EQ(r.Corners[1], QPoint(17, 389));
    EXPECT_EQ(r.Corners[2], QPoint(583, 389));
    EXPECT_EQ(r.Corners[3], QPoint(583, 11));
    EXPECT_NEAR(VectorLength(r.Corners[0] - r.Centre), std::hypot(300.0, 200.0) - 20, 1.0);
    EXPECT_TRUE(r.NotWholePicture());

    // Without the inset the frame covers the whole picture.
    TCalcRect whole;
    whole.ResetInset = 0;
    ResetOn(whole, 600, 400);
    EXPECT_EQ(BoundingBox(whole.Corners), QRect(QPoint(0, 0), QPoint(600, 400)));
    EXPECT_FALSE(whole.NotWholePicture());

    // A ratio range containing the area's ratio fits it exactly, then insets.
    TCalcRect ranged;
    ranged.SetRatioRange(1, 3);
    ResetOn(ranged, 1000, 500);
    EXPECT_DOUBLE_EQ(ranged.Ratio, 2.0);
    EXPECT_EQ(BoundingBox(ranged.Corners), QRect(QPoint(18, 9), QPoint(982, 491)));
}

TEST(CalcRect, ResetNeedsBounds)
{
    TCalcRect r;
    int changes = 0;
    r.OnChange = [&](TCalcRect&, const TCorners&) { ++changes; };
    r.Reset();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(r.Corners[2], QPoint(0, 0));
}

TEST(CalcRect, ChangedRecomputesHandlesAndNotifies)
{
    TCalcRect r;
    int changes = 0;
    TCorners seen{};
    r.OnChange = [&](TCalcRect& sender, const TCorners& corners) {
        EXPECT_EQ(&sender, &r);
        seen = corners;
        ++changes;
    };
    ResetOn(r, 1000, 500);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, r.Corners);
    EXPECT_EQ(r.Handles[0], QPoint(125, 250));
    EXPECT_EQ(r.Handles[1], QPoint(500, 500));
    EXPECT_EQ(r.Handles[2], QPoint(875, 250));
    EXPECT_EQ(r.Handles[3], QPoint(500, 0));
}

TEST(CalcRect, HitTestZones)
{
    TCalcRect r;
    ResetOn(r, 1000, 500); // corners (125,0) (125,500) (875,500) (875,0)
    struct Case {
        int x, y;
        int result;
        int index;         // selected corner or edge
        bool edgeAlongAxis; // for handles
    };
    const Case cases[] = {
        {127, 3, 1, 0, false},
        {121, 496, 1, 1, false},
        {874, 498, 1, 2, false},
        {879, -4, 1, 3, false},
        {130, 0, 3, 0, false},  // 5 pixels away is no longer the corner, but on the frame
        {128, 250, 2, 0, true}, // the short edges' handles move along the long side
        {500, 497, 2, 1, false},
        {871, 254, 2, 2, true},
        {504, 4, 2, 3, false},
        {500, 250, 3, 0, false},
        {50, 50, 0, 0, false},
        {900, 250, 0, 0, false},
        {500, 506, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(r.HitTest(c.x, c.y), c.result);
        if (c.result == 1) {
            EXPECT_EQ(r.SelectedCorner, c.index);
            EXPECT_EQ(r.CornerVector, r.Corners[c.index] - r.Centre);
        } else if (c.result == 2) {
            EXPECT_EQ(r.SelectedEdge, c.index);
            EXPECT_EQ(r.EdgeAlongAxis, c.edgeAlongAxis);
        }
    }

    // A turned frame: inside is the turned rectangle, not its bounding box.
    r.SetAngle(45);
    const QRect box = BoundingBox(r.Corners);
    EXPECT_EQ(r.HitTest(r.Centre.x(), r.Centre.y()), 3);
    EXPECT_EQ(r.HitTest(box.left() + 3, box.top() + 3), 0);
}

TEST(CalcRect, SelectionHelpers)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    r.SelectCorner(3); // top-right: the following edge (to top-left) is the long one
    r.UpdateCornerOrder();
    EXPECT_TRUE(r.CornerOrder);
    r.SelectCorner(0);
    r.UpdateCornerOrder();
    EXPECT_FALSE(r.CornerOrder);
    r.SelectCorner(7); // ignored
    EXPECT_EQ(r.SelectedCorner, 0);

    const auto pair = r.GetCornerPair();
    EXPECT_EQ(pair[0], QPoint(125, 0));
    EXPECT_EQ(pair[1], QPoint(875, 500));

    r.Axis = QPoint(0, 100);
    r.SetFirstMove(false);
    EXPECT_EQ(r.Axis, QPoint(0, 100));
    r.SetFirstMove(true); // re-derived from the diagonal, which is wider than high
    EXPECT_TRUE(r.FirstMove);
    EXPECT_EQ(r.Axis, QPoint(100, 0));
}

TEST(CalcRect, SetBoundsRescalesTheFrame)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    int changes = 0;
    r.OnChange = [&](TCalcRect&, const TCorners&) { ++changes; };
    r.SetBounds(QPoint(0, 0), QPoint(500, 250));
    EXPECT_EQ(changes, 1);
    // 62.5 and 437.5 round to even.
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(62, 0), QPoint(438, 250)));
    EXPECT_EQ(r.AreaWidth, 500);
    EXPECT_EQ(r.AreaHeight, 250);
    EXPECT_EQ(r.Centre, QPoint(250, 125));
}

TEST(CalcRect, FreeRectanglesHaveAMinimumSize)
{
    struct Case {
        QPoint anchor, point;
        QRect frame;
    };
    const Case cases[] = {
        {{100, 100}, {300, 250}, QRect(QPoint(100, 100), QPoint(300, 250))},
        {{100, 100}, {105, 103}, QRect(QPoint(100, 100), QPoint(120, 120))}, // grows to 20 x 20
        {{100, 100}, {97, 100}, QRect(QPoint(80, 100), QPoint(100, 120))},  // grows the way it was dragged
        {{5, 50}, {0, 55}, QRect(QPoint(5, 50), QPoint(25, 70))},           // at the left border: opens right
        {{300, 5}, {310, -10}, QRect(QPoint(300, 5), QPoint(320, 25))},     // at the top border: opens down
        {{995, 490}, {1200, 700}, QRect(QPoint(975, 470), QPoint(995, 490))}, // right and bottom: opens back
        {{-50, -50}, {200, 200}, QRect(QPoint(0, 0), QPoint(200, 200))},    // both ends clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor.x() << "," << c.anchor.y() << " -> " << c.point.x() << ","
                                        << c.point.y());
        TCalcRect r;
        r.SetBounds(QPoint(0, 0), QPoint(1000, 500));
        r.SetFreeRect(c.anchor, c.point);
        EXPECT_EQ(BoundingBox(r.Corners), c.frame);
        EXPECT_TRUE(AllInside(r));
        const QSize size = Extent(r.Corners);
        EXPECT_GE(size.width(), 20);
        EXPECT_GE(size.height(), 20);
        EXPECT_EQ(r.Axis, size.width() > size.height() ? QPoint(100, 0) : QPoint(0, 100));
    }

    TCalcRect centred;
    centred.SetBounds(QPoint(0, 0), QPoint(1000, 500));
    centred.SetCentredRect(QPoint(300, 200), QPoint(302, 201));
    EXPECT_EQ(BoundingBox(centred.Corners), QRect(QPoint(290, 190), QPoint(310, 210)));
    centred.SetCentredRect(QPoint(300, 200), QPoint(400, 150));
    EXPECT_EQ(BoundingBox(centred.Corners), QRect(QPoint(200, 150), QPoint(400, 250)));
}

TEST(CalcRect, DrawingDragsKeepTheCentreLocked)
{
    TCalcRect r;
    r.SetBounds(QPoint(0, 0), QPoint(1000, 500));
    r.SetCentre(QPoint(300, 200));
    r.Anchor = QPoint(300, 200);
    r.SetFirstMove(true);
    r.DragType = TCalcRect::dtFreeFromAnchor;
    r.DragTo(QPoint(400, 300));
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(300, 200), QPoint(400, 300)));
    EXPECT_EQ(r.Centre, QPoint(300, 200)); // kept for a switch to the centred drag
    EXPECT_TRUE(r.FirstMove);
    EXPECT_FALSE(r.CentreLocked);

    r.DragType = TCalcRect::dtCentredFree;
    r.DragTo(QPoint(400, 300));
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(200, 100), QPoint(400, 300)));
    EXPECT_FALSE(r.FirstMove);
    EXPECT_FALSE(r.CentreLocked);

    r.DragType = TCalcRect::dtFreeFromAnchor;
    r.DragTo(QPoint(500, 450));
    r.UpdateCentre();
    EXPECT_EQ(r.Centre, QPoint(400, 325));
}

TEST(CalcRect, MoveStopsAtTheBorderWithoutResizing)
{
    TCalcRect r;
    ResetOn(r, 1000, 500); // (125,0)-(875,500)
    r.LastPoint = QPoint(500, 250);
    r.MoveTo(QPoint(700, 260));
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(250, 0), QPoint(1000, 500)));
    EXPECT_EQ(r.LastPoint, QPoint(625, 250));
    EXPECT_EQ(r.Centre, QPoint(625, 250));
    EXPECT_FALSE(r.CanMove(0));
    EXPECT_FALSE(r.CanMove(1));
    EXPECT_FALSE(r.CanMove(2));
    EXPECT_TRUE(r.CanMove(3));
    EXPECT_TRUE(r.CanMove(9));

    r.MoveBy(1, -50);
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(200, 0), QPoint(950, 500)));
    EXPECT_TRUE(r.CanMove(1));
    r.MoveBy(2, -10); // already at the top
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(200, 0), QPoint(950, 500)));
    r.MoveBy(3, 40); // not an axis
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(200, 0), QPoint(950, 500)));
    r.MoveBy(1, -5000);
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(0, 0), QPoint(750, 500)));
    EXPECT_FALSE(r.CanMove(3));

    // A turned frame stops when its first corner reaches a border.
    TCalcRect turned;
    ResetOn(turned, 1000, 500);
    turned.SetAngle(30);
    const QSize before = BoundingBox(turned.Corners).size();
    turned.LastPoint = turned.Centre;
    turned.MoveTo(turned.Centre + QPoint(-2000, 1000));
    EXPECT_TRUE(AllInside(turned));
    EXPECT_EQ(BoundingBox(turned.Corners).size(), before);
    EXPECT_EQ(BoundingBox(turned.Corners).left(), 0);
    EXPECT_EQ(BoundingBox(turned.Corners).bottom(), 500);
}

TEST(CalcRect, CornerDragAboutTheCentre)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    r.SelectCorner(2);
    r.DragType = TCalcRect::dtSymmetric;

    r.DragTo(QPoint(650, 350)); // on the diagonal: half size
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(350, 150), QPoint(650, 350)));
    EXPECT_EQ(r.Centre, QPoint(500, 250));

    r.DragTo(r.Centre); // never smaller than the minimum: 20 high at the ratio
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(485, 240), QPoint(515, 260)));

    r.DragTo(QPoint(3000, 2000)); // far outside: stops at the border
    EXPECT_TRUE(AllInside(r));
    EXPECT_EQ(Extent(r.Corners).height(), 500);
    EXPECT_NEAR(MeasuredRatio(r.Corners), 1.5, 0.01);
    EXPECT_EQ(r.Centre, QPoint(500, 250));
}

TEST(CalcRect, CornerDragFromTheAnchor)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    r.HitTest(875, 500); // bottom-right
    r.UpdateCornerOrder();
    r.Anchor = r.Corners[0];
    r.DragType = TCalcRect::dtFromAnchor;

    r.DragTo(QPoint(500, 250));
    EXPECT_EQ(r.Corners[0], QPoint(125, 0));
    EXPECT_EQ(r.Corners[1], QPoint(125, 250));
    EXPECT_EQ(r.Corners[2], QPoint(500, 250));
    EXPECT_EQ(r.Corners[3], QPoint(500, 0));
    EXPECT_EQ(r.Centre, QPoint(312, 125));

    r.DragTo(QPoint(130, 3)); // nearer than 8 pixels to the anchor: nothing
    EXPECT_EQ(r.Corners[2], QPoint(500, 250));

    r.DragTo(QPoint(140, 10)); // short diagonal: lengthened to the minimum 30 x 20
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(125, 0), QPoint(155, 20)));

    r.DragTo(QPoint(2000, 2000)); // far out: the largest frame from the anchor
    EXPECT_TRUE(AllInside(r));
    EXPECT_EQ(r.Corners[0], QPoint(125, 0));
    EXPECT_EQ(BoundingBox(r.Corners).bottom(), 500);
    EXPECT_NEAR(MeasuredRatio(r.Corners), 1.5, 0.01);

    const TCorners before = r.Corners;
    r.DragTo(QPoint(50, -60)); // behind the anchor, which sits on the top border: no room
    EXPECT_EQ(r.Corners, before);
}

TEST(CalcRect, TurnedFrameStaysInsideWhenEnlarged)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    r.SetAngle(45);
    EXPECT_EQ(r.GetAngle(), 45);
    EXPECT_TRUE(AllInside(r));
    const double before = VectorLength(r.Corners[0] - r.Centre);

    r.Enlarge(-100);
    EXPECT_TRUE(AllInside(r));
    EXPECT_LT(VectorLength(r.Corners[0] - r.Centre), before - 90);

    for (int i = 0; i < 10; ++i) {
        r.Enlarge(60);
        EXPECT_TRUE(AllInside(r));
        EXPECT_EQ(r.GetAngle(), 45);
    }
    // It grew until a corner reached the border, keeping its shape.
    const QRect box = BoundingBox(r.Corners);
    EXPECT_TRUE(box.top() <= 2 || box.bottom() >= 498);
    EXPECT_NEAR(MeasuredRatio(r.Corners), 1.5, 0.02);
    const QPoint e0 = r.Corners[1] - r.Corners[0];
    const QPoint e1 = r.Corners[2] - r.Corners[1];
    EXPECT_LT(std::abs(DotProduct(e0, e1)) / (VectorLength(e0) * VectorLength(e1)), 0.01); // right angles

    r.Enlarge(-100000); // shrinking past nothing keeps the frame
    EXPECT_TRUE(AllInside(r));
}

TEST(CalcRect, SetAngleRefitsTheFrame)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    r.SetAngle(90);
    EXPECT_EQ(r.GetAngle(), 90);
    EXPECT_TRUE(AllInside(r));
    EXPECT_EQ(Extent(r.Corners).height(), 500);
    EXPECT_NEAR(Extent(r.Corners).width(), 333, 1);
    EXPECT_EQ(r.DragType, TCalcRect::dtAboutCentre);

    r.SetAngle(0);
    EXPECT_EQ(r.GetAngle(), 0);
    EXPECT_TRUE(AllInside(r));
    EXPECT_NEAR(MeasuredRatio(r.Corners), 1.5, 0.01);

    r.SetAngle(-30);
    EXPECT_EQ(r.GetAngle(), 330);
}

// A point at `degrees` from the selected corner's direction, seen from the centre.
QPoint TurnedPoint(const TCalcRect& r, double degrees)
{
    const double base = DirectionAngle(QPoint(0, 0), r.CornerVector);
    const double a = base + degrees * std::numbers::pi / 180;
    return r.Centre + QPoint(static_cast<int>(std::lround(400 * std::cos(a))), static_cast<int>(std::lround(-400 * std::sin(a))));
}

TEST(CalcRect, RotationSnapsToFifteenDegrees)
{
    struct Case {
        double turn;
        int angle;
    };
    const Case snapped[] = {{7.0, 0}, {8.0, 15}, {-7.0, 0}, {-8.0, 345}, {22.0, 15}, {23.0, 30}, {-40.0, 315}};
    for (const Case& c : snapped) {
        SCOPED_TRACE(c.turn);
        TCalcRect r;
        ResetOn(r, 1000, 500);
        r.SelectCorner(2);
        r.SnapRotation = true;
        const TCorners before = r.Corners;
        r.RotateAboutCentre(TurnedPoint(r, c.turn));
        EXPECT_EQ(r.GetAngle(), c.angle);
        EXPECT_EQ(r.Corners, before); // the corners follow at the next drag
        r.DragType = TCalcRect::dtSymmetric;
        r.DragTo(r.Centre + r.CornerVector);
        const QPoint longEdge = VectorLength(r.Corners[1] - r.Corners[0]) > VectorLength(r.Corners[2] - r.Corners[1])
                                    ? r.Corners[1] - r.Corners[0]
                                    : r.Corners[2] - r.Corners[1];
        const double edgeDegrees = RadToDeg(DirectionAngle(QPoint(0, 0), longEdge));
        const double offset = std::fmod(edgeDegrees - c.angle + 720, 180.0);
        EXPECT_LT(std::min(offset, 180 - offset), 1.0);
        EXPECT_TRUE(AllInside(r));
    }

    // From a snapped step, a movement counts from that step.
    TCalcRect r;
    ResetOn(r, 1000, 500);
    r.SelectCorner(2);
    r.SnapRotation = true;
    r.RotateAboutCentre(TurnedPoint(r, 8));
    EXPECT_EQ(r.GetAngle(), 15);
    r.RotateAboutCentre(TurnedPoint(r, 7));
    EXPECT_EQ(r.GetAngle(), 15);
    r.RotateAboutCentre(TurnedPoint(r, -8));
    EXPECT_EQ(r.GetAngle(), 0);

    // Free turning follows the mouse.
    r.SnapRotation = false;
    r.RotateAboutCentre(TurnedPoint(r, 8));
    EXPECT_EQ(r.GetAngle(), 8);

    // Too near the pivot (under the 28.3-pixel diagonal of the minimum): nothing.
    const QPoint axis = r.Axis;
    r.RotateAboutCentre(r.Centre + QPoint(0, -25));
    EXPECT_EQ(r.Axis, axis);
}

TEST(CalcRect, FreeCornerDragTurnsAndResizesUnderTheMouse)
{
    // As the selection control drives a symmetric corner drag: turn toward the mouse, then drag.
    // Small steps matter: a turn rounded into the integer Axis at every mouse move would leave
    // the frame behind (or ahead of) the mouse.
    for (const double stepDegrees : {1.0, 0.25}) {
        SCOPED_TRACE(stepDegrees);
        TCalcRect r;
        ResetOn(r, 1000, 500);
        ASSERT_EQ(r.HitTest(875, 500), 1);
        r.UpdateCornerOrder();
        const QPoint start = r.CornerVector;
        for (int step = 1; step * stepDegrees <= 30; ++step) {
            const double degrees = step * stepDegrees;
            const QPoint mouse = r.Centre + RotateVectorDegrees(ScaleVector(start, 0.6), degrees);
            r.RotateAboutCentre(mouse);
            r.DragType = TCalcRect::dtSymmetric;
            r.DragTo(mouse);
            ASSERT_TRUE(AllInside(r)) << degrees;
            ASSERT_NEAR(MeasuredRatio(r.Corners), 1.5, 0.01) << degrees;
            ASSERT_NEAR(r.GetAngle(), degrees, 0.6) << degrees;
            double nearest = 1e9;
            for (const QPoint& c : r.Corners)
                nearest = std::min(nearest, VectorLength(c - mouse));
            ASSERT_LT(nearest, 2.0) << degrees;
        }
    }
}

TEST(CalcRect, RotateAboutTheAnchorTurnsTheDiagonal)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    r.HitTest(875, 500);
    r.Anchor = r.Corners[0];
    r.SnapRotation = true;
    r.DragType = TCalcRect::dtFromAnchor;
    // From the anchor the diagonal points at -33.7 degrees; the mouse 9 degrees further down.
    const double a = DirectionAngle(QPoint(0, 0), r.CornerVector) - 9 * std::numbers::pi / 180;
    const QPoint point = r.Anchor + QPoint(std::lround(300 * std::cos(a)), std::lround(-300 * std::sin(a)));
    r.Rotate(r.Anchor, point);
    EXPECT_EQ(r.GetAngle(), 345);
    r.DragTo(point);
    EXPECT_TRUE(AllInside(r));
    EXPECT_EQ(r.Corners[0], r.Anchor);
}

TEST(CalcRect, EdgeDragWithinARatioRange)
{
    TCalcRect r;
    ResetOn(r, 1000, 500); // 750 x 500 at the fixed 1.5
    r.SetRatioRange(1.8, 1);
    EXPECT_DOUBLE_EQ(r.MinRatio, 1.0);
    EXPECT_DOUBLE_EQ(r.MaxRatio, 1.8);
    EXPECT_DOUBLE_EQ(r.Ratio, 1.5); // the frame's ratio is in the range: unchanged
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(125, 0), QPoint(875, 500)));

    ASSERT_EQ(r.HitTest(875, 250), 2);
    ASSERT_TRUE(r.EdgeAlongAxis);
    r.DragEdgeTo(QPoint(825, 250)); // 650 x 500
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(175, 0), QPoint(825, 500)));
    EXPECT_DOUBLE_EQ(r.Ratio, 1.3);

    r.DragEdgeTo(QPoint(990, 250)); // would be 980 wide: limited to 1.8
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(50, 0), QPoint(950, 500)));
    EXPECT_DOUBLE_EQ(r.Ratio, 1.8);

    r.DragEdgeTo(QPoint(500, 250)); // zero: nothing
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(50, 0), QPoint(950, 500)));

    // Across the long side: the short side's handle, clamped to the minimum height.
    TCalcRect thin;
    ResetOn(thin, 1000, 500);
    thin.SetRatioRange(1, 100);
    ASSERT_EQ(thin.HitTest(500, 0), 2);
    ASSERT_FALSE(thin.EdgeAlongAxis);
    thin.DragEdgeTo(QPoint(500, 245));
    EXPECT_EQ(BoundingBox(thin.Corners), QRect(QPoint(125, 240), QPoint(875, 260)));
    EXPECT_DOUBLE_EQ(thin.Ratio, 37.5);
    thin.DragEdgeTo(QPoint(500, -300)); // beyond the border: limited to it
    EXPECT_EQ(BoundingBox(thin.Corners), QRect(QPoint(125, 0), QPoint(875, 500)));
    EXPECT_TRUE(AllInside(thin));
}

TEST(CalcRect, EdgeDragPastTheSquareFlipsTheOrientation)
{
    TCalcRect r;
    ResetOn(r, 1000, 500); // 750 x 500
    r.SetRatioRange(1, 100);
    ASSERT_EQ(r.HitTest(125, 250), 2); // the left edge's handle
    ASSERT_TRUE(r.EdgeAlongAxis);

    r.DragEdgeTo(QPoint(400, 250)); // 200 wide against 500 high: portrait, not a ratio below 1
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(400, 0), QPoint(600, 500)));
    EXPECT_DOUBLE_EQ(r.Ratio, 2.5);
    EXPECT_EQ(r.GetAngle(), 270); // as Reset lays out a portrait frame
    EXPECT_FALSE(r.EdgeAlongAxis);
    EXPECT_GE(r.Ratio, r.MinRatio);

    r.DragEdgeTo(QPoint(450, 250)); // the same handle goes on moving horizontally
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(450, 0), QPoint(550, 500)));
    EXPECT_DOUBLE_EQ(r.Ratio, 5.0);

    r.DragEdgeTo(QPoint(200, 250)); // wider than high again: landscape
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(200, 0), QPoint(800, 500)));
    EXPECT_DOUBLE_EQ(r.Ratio, 1.2);
    EXPECT_EQ(r.GetAngle(), 0);
    EXPECT_TRUE(r.EdgeAlongAxis);

    // With a fixed ratio an edge drag changes nothing until it passes the square the other way
    // round; then the frame turns upright at the same ratio.
    TCalcRect fixed;
    ResetOn(fixed, 1000, 500);
    ASSERT_EQ(fixed.HitTest(125, 250), 2);
    const TCorners before = fixed.Corners;
    fixed.DragEdgeTo(QPoint(200, 250));
    EXPECT_EQ(fixed.Corners, before);
    fixed.DragEdgeTo(QPoint(400, 250));
    EXPECT_DOUBLE_EQ(fixed.Ratio, 1.5);
    EXPECT_EQ(BoundingBox(fixed.Corners), QRect(QPoint(333, 0), QPoint(667, 500)));
    EXPECT_EQ(fixed.GetAngle(), 270);
}

TEST(CalcRect, RatioChanges)
{
    TCalcRect r;
    ResetOn(r, 1000, 500);
    int changes = 0;
    r.OnChange = [&](TCalcRect&, const TCorners&) { ++changes; };

    r.SetRatio(1.5); // unchanged: nothing happens
    EXPECT_EQ(changes, 0);

    r.SetRatio(0.5); // taken as 2: the long side stays, the short one follows (187.5 -> 188)
    EXPECT_DOUBLE_EQ(r.Ratio, 2.0);
    EXPECT_EQ(BoundingBox(r.Corners), QRect(QPoint(125, 62), QPoint(875, 438)));
    EXPECT_GT(changes, 0);

    // A range that excludes the frame's ratio refits it to the nearest end.
    TCalcRect ranged;
    ResetOn(ranged, 1000, 500);
    ranged.SetRatioRange(2, 3);
    EXPECT_DOUBLE_EQ(ranged.Ratio, 2.0);
    EXPECT_EQ(BoundingBox(ranged.Corners), QRect(QPoint(125, 62), QPoint(875, 438)));

    // A single ratio too wide for the picture shrinks the frame into it.
    TCalcRect tall;
    ResetOn(tall, 1000, 500);
    tall.SetRatio(1.0);
    EXPECT_TRUE(AllInside(tall));
    EXPECT_NEAR(MeasuredRatio(tall.Corners), 1.0, 0.01);
    EXPECT_EQ(Extent(tall.Corners).height(), 500);
}

} // namespace
} // namespace woc
