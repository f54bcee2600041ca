/*
 * Checks the vector helpers for points in screen coordinates, mostly through tables of inputs and
 * expected results. Two conventions run through all the expected values: y grows downwards while
 * positive angles turn counter-clockwise as seen on screen, and results stored in a QPoint are
 * rounded to whole pixels, with exact halves going to the even number. Degenerate input, such as a
 * zero vector or a line of a single point, has a defined result and never divides by zero.
 */
#include "imaging/files/vector2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace woc {
namespace {

constexpr double pi = std::numbers::pi;

TEST(Vector2D, BasicArithmetic)
{
    EXPECT_DOUBLE_EQ(VectorLength(QPoint(3, -4)), 5.0);
    EXPECT_DOUBLE_EQ(VectorLength(QPoint(0, 0)), 0.0);
    // Argument order matters: the result leads from the first point to the second, (4 - 1, 6 - 2)
    // = (3, 4).
    EXPECT_EQ(SubtractPoints(QPoint(1, 2), QPoint(4, 6)), QPoint(3, 4)); // b - a
    EXPECT_EQ(AddPoints(QPoint(1, 2), QPoint(4, -6)), QPoint(5, -4));
    EXPECT_EQ(NegatePoint(QPoint(3, -7)), QPoint(-3, 7));
    EXPECT_TRUE(IsZeroPoint(QPoint(0, 0)));
    EXPECT_FALSE(IsZeroPoint(QPoint(0, 1)));
    EXPECT_EQ(DotProduct(QPoint(2, 3), QPoint(4, -5)), -7);
    // Large coordinates do not overflow 32 bits.
    EXPECT_EQ(DotProduct(QPoint(100000, 100000), QPoint(100000, 100000)), int64_t(20000000000));
    EXPECT_DOUBLE_EQ(RadToDeg(pi), 180.0);
}

// Rounding to even differs from the usual rounding away from zero, which would turn 0.5 into 1 and
// 2.5 into 3, so replacing the rounding function shifts pixels.
TEST(Vector2D, MidpointRoundsHalvesToEven)
{
    struct Case {
        QPoint a, b, expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 20}, {5, 10}},
        {{0, 0}, {1, 1}, {0, 0}},   // 0.5 -> 0
        {{0, 0}, {3, 3}, {2, 2}},   // 1.5 -> 2
        {{0, 0}, {5, 5}, {2, 2}},   // 2.5 -> 2
        {{-1, 0}, {0, -3}, {0, -2}}, // -0.5 -> 0, -1.5 -> -2
    };
    for (const Case& c : cases)
        EXPECT_EQ(Midpoint(c.a, c.b), c.expected) << c.a.x() << "," << c.a.y() << " " << c.b.x() << "," << c.b.y();
}

TEST(Vector2D, DirectionAngleIsCounterClockwiseOnScreen)
{
    EXPECT_NEAR(DirectionAngle(QPoint(0, 0), QPoint(10, -10)), pi / 4, 1e-12);
    EXPECT_NEAR(DirectionAngle(QPoint(0, 0), QPoint(10, 0)), 0.0, 1e-12);
    EXPECT_NEAR(DirectionAngle(QPoint(0, 0), QPoint(0, 10)), -pi / 2, 1e-12); // screen down
    // Straight left must give +pi. A y difference computed as negative zero would make atan2
    // return -pi instead.
    EXPECT_NEAR(DirectionAngle(QPoint(5, 5), QPoint(0, 5)), pi, 1e-12);
}

// The two directions lie on either side of the jump at pi, so their plain difference is about 2 *
// pi - 0.084 = 6.199 although the lines are only 0.084 apart. The last argument asks for 2 * pi to
// be taken off when the difference exceeds 6.
TEST(Vector2D, AngleBetweenWrapsAboveSix)
{
    const QPoint a(0, 0);
    const QPoint b(-1000, 42);  // just below -pi
    const QPoint c(-1000, -42); // just below +pi
    const double raw = DirectionAngle(a, c) - DirectionAngle(a, b);
    ASSERT_GT(raw, 6.0);
    EXPECT_NEAR(AngleBetween(a, b, c, false), raw, 1e-12);
    EXPECT_NEAR(AngleBetween(a, b, c, true), raw - 2 * pi, 1e-12);
    EXPECT_NEAR(AngleBetween(a, b, c, true), -0.084, 0.001);
    // Below 6 nothing is wrapped, and negative results stay.
    EXPECT_NEAR(AngleBetween(a, QPoint(10, 0), QPoint(0, -10), true), pi / 2, 1e-12);
    EXPECT_NEAR(AngleBetween(a, QPoint(0, -10), QPoint(10, 0), true), -pi / 2, 1e-12);
}

// With y pointing down, the turned x is x * cos + y * sin and the turned y is y * cos - x * sin.
// For (100, 0) by pi / 4 both are 70.7 in size, which rounds to (71, -71).
TEST(Vector2D, RotateVector)
{
    struct Case {
        QPoint p;
        double angle;
        QPoint expected;
    };
    const Case cases[] = {
        {{10, 0}, pi / 2, {0, -10}}, // counter-clockwise on screen: up
        {{10, 0}, -pi / 2, {0, 10}},
        {{10, 0}, pi, {-10, 0}},
        {{3, 4}, 0, {3, 4}},
        {{100, 0}, pi / 4, {71, -71}},
        {{0, 100}, pi / 2, {100, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RotateVector(c.p, c.angle), c.expected) << c.p.x() << "," << c.p.y() << " by " << c.angle;
    EXPECT_EQ(RotateVectorDegrees(QPoint(10, 0), 90), QPoint(0, -10));
    EXPECT_EQ(RotateVectorDegrees(QPoint(100, 0), 30), QPoint(87, -50));

    // The real-valued version does not round, so the exact cosine and sine of 30 degrees are
    // expected.
    const QPointF r = RotateRealVector(QPointF(1, 0), pi / 6);
    EXPECT_NEAR(r.x(), std::sqrt(3.0) / 2, 1e-12);
    EXPECT_NEAR(r.y(), -0.5, 1e-12);
    EXPECT_EQ(RotateRealVector(QPointF(0.3, 0.7), 0), QPointF(0.3, 0.7));
}

// The foot of the perpendicular from p, found from p's share along the line. For (3, 0) on the
// line to (10, 10) that share is 30 / 200 = 0.15, giving (1.5, 1.5) and after rounding (2, 2).
TEST(Vector2D, ProjectOntoLine)
{
    struct Case {
        QPoint a, b, p, expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {5, 5}, {5, 0}},
        {{0, 0}, {10, 0}, {15, 7}, {15, 0}},   // beyond the segment: on the extended line
        {{3, 3}, {3, 3}, {9, -4}, {3, 3}},     // degenerate line: its point
        {{0, 0}, {10, 10}, {10, 0}, {5, 5}},
        {{0, 0}, {10, 10}, {1, 0}, {0, 0}},    // 0.5 -> 0 (halves to even)
        {{0, 0}, {10, 10}, {3, 0}, {2, 2}},    // 1.5 -> 2
        {{2, 1}, {2, 9}, {-4, 6}, {2, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectOntoLine(c.a, c.b, c.p), c.expected) << c.p.x() << "," << c.p.y();
}

// The signs are compared for x and y separately, not the angle between the vectors: (1, -1) and
// (1, 1) agree in x but not in y, so the result is false.
TEST(Vector2D, SameAxisDirections)
{
    struct Case {
        QPoint p, q;
        bool expected;
    };
    const Case cases[] = {
        {{1, 2}, {3, 4}, true},
        {{1, 0}, {-1, 0}, false},
        {{0, 5}, {-3, 1}, true}, // zero is compatible with either sign
        {{1, -1}, {1, 1}, false},
        {{0, 0}, {-7, -7}, true},
        {{-2, -3}, {-1, -9}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameAxisDirections(c.p, c.q), c.expected) << c.p.x() << "," << c.p.y() << " " << c.q.x() << "," << c.q.y();
}

// The second point is the corner and the other two end its arms. A point is inside when its
// projection on each arm lies between 0 and the arm's length, ends included. In the diamond, (50,
// 5) is (50, -45) from the corner (0, 50); its dot products with the arms are 4750 and 250, both
// within 0 to 5000.
TEST(Vector2D, PointInsideCorner)
{
    // Square spanned at (0, 0) by (0, 10) and (10, 0).
    const QPoint p1(0, 10), p2(0, 0), p3(10, 0);
    struct Case {
        QPoint p;
        bool expected;
    };
    const Case square[] = {{{5, 5}, true}, {{10, 10}, true}, {{0, 0}, true}, {{11, 5}, false},
                           {{-1, 5}, false}, {{5, -1}, false}, {{5, 11}, false}};
    for (const Case& c : square)
        EXPECT_EQ(PointInsideCorner(p1, p2, p3, c.p), c.expected) << c.p.x() << "," << c.p.y();

    // A diamond turned by 45 degrees: (50, 0), (100, 50), (50, 100), (0, 50).
    const Case diamond[] = {{{50, 50}, true}, {{10, 10}, false}, {{90, 90}, false}, {{50, 5}, true}};
    for (const Case& c : diamond)
        EXPECT_EQ(PointInsideCorner(QPoint(50, 0), QPoint(0, 50), QPoint(50, 100), c.p), c.expected)
            << c.p.x() << "," << c.p.y();
}

// New lengths keep the direction, and a zero vector stays zero because it has none. Shortening (3,
// 4) by 2.5 leaves half its length, (1.5, 2), rounded to (2, 2).
TEST(Vector2D, LengthChanges)
{
    EXPECT_EQ(SetVectorLength(QPoint(3, 4), 10), QPoint(6, 8));
    EXPECT_EQ(SetVectorLength(QPoint(0, 0), 10), QPoint(0, 0));
    EXPECT_EQ(SetVectorLength(QPoint(-3, 4), 2.5), QPoint(-2, 2)); // (-1.5, 2)

    EXPECT_EQ(ExtendVector(QPoint(3, 4), 5), QPoint(6, 8));
    EXPECT_EQ(ExtendVector(QPoint(3, 4), -2.5), QPoint(2, 2)); // (1.5, 2)
    EXPECT_EQ(ExtendVector(QPoint(3, 4), -5), QPoint(3, 4));   // would reach length 0: unchanged
    EXPECT_EQ(ExtendVector(QPoint(3, 4), -9), QPoint(3, 4));
    EXPECT_EQ(ExtendVector(QPoint(0, 0), 5), QPoint(0, 0));

    EXPECT_EQ(ScaleVector(QPoint(3, 4), 2), QPoint(6, 8));
    EXPECT_EQ(ScaleVector(QPoint(3, 4), -2), QPoint(6, 8)); // the size of the factor only
    EXPECT_EQ(ScaleVector(QPoint(3, 4), 0), QPoint(0, 0));
    EXPECT_EQ(ScaleVector(QPoint(3, 4), 0.5), QPoint(2, 2));
}

// Each step keeps the sign of its own coordinate difference and is at least the minimum in size.
// From (10, 10) to (0, -5) the differences are -10 and -15, so neither needs enlarging.
TEST(Vector2D, Steps)
{
    struct Case {
        QPoint from, to;
        int minimum;
        QPoint horizontal, vertical;
    };
    const Case cases[] = {
        {{0, 0}, {25, 30}, 10, {25, 0}, {0, 30}},
        {{0, 0}, {5, 9}, 10, {10, 0}, {0, 10}},
        {{0, 0}, {-3, -4}, 10, {-10, 0}, {0, -10}},
        {{4, 4}, {4, 4}, 10, {10, 0}, {0, 10}}, // no difference: the positive minimum
        {{10, 10}, {0, -5}, 10, {-10, 0}, {0, -15}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HorizontalStep(c.from, c.to, c.minimum), c.horizontal) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(VerticalStep(c.from, c.to, c.minimum), c.vertical) << c.to.x() << "," << c.to.y();
    }
}

// One coordinate is shortened by d and the other follows in proportion: (10, 5) by 4 gives x = 6
// and y = 5 * 6 / 10 = 3. If the leading coordinate is 0 there is no ratio, and the vector is
// returned unchanged.
TEST(Vector2D, Shortening)
{
    EXPECT_EQ(ShortenAlongX(QPoint(10, 5), 4), QPoint(6, 3));
    EXPECT_EQ(ShortenAlongX(QPoint(10, 5), -4), QPoint(6, 3)); // the size of d
    EXPECT_EQ(ShortenAlongX(QPoint(-10, 5), 4), QPoint(-6, 3));
    EXPECT_EQ(ShortenAlongX(QPoint(0, 7), 3), QPoint(0, 7));
    EXPECT_EQ(ShortenAlongX(QPoint(20, 0), 5), QPoint(15, 0));

    EXPECT_EQ(ShortenAlongY(QPoint(5, 10), 4), QPoint(3, 6));
    EXPECT_EQ(ShortenAlongY(QPoint(5, -10), 4), QPoint(3, -6));
    EXPECT_EQ(ShortenAlongY(QPoint(7, 0), 3), QPoint(7, 0));
    EXPECT_EQ(ShortenAlongY(QPoint(0, 20), 5), QPoint(0, 15));
}

} // namespace
} // namespace woc
