// Segments, their intersections and overlaps, and turned rectangles.

#include "foundation/errors/woc_error.h"
#include "model/elements/line_geometry.h"
#include "foundation/errors/woc_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace woc {
namespace {

// Takes the coordinates as long double, so integer and double literals in the tables below widen
// before they reach TPointE.
TPointE P(long double x, long double y)
{
    return TPointE{x, y};
}

// Kind tells how many of the two segments end at the common point: 0 when it lies inside both, 1
// when one segment ends on the other's interior, 2 when both end there. In the T junction (5, 0)
// is inside the first segment but an end of the second, so Kind is 1.
TEST(LineGeometry, IntersectionKinds)
{
    struct Case {
        const char* name;
        TPointE a0, a1, b0, b1;
        bool crossing; // a TLineIntersection
        int kind;
        TPointE point;
    };
    const Case cases[] = {
        {"X crossing", P(0, 0), P(10, 10), P(0, 10), P(10, 0), true, 0, P(5, 5)},
        {"T junction", P(0, 0), P(10, 0), P(5, 0), P(5, 10), true, 1, P(5, 0)},
        {"shared corner", P(0, 0), P(10, 0), P(10, 0), P(10, 10), true, 2, P(10, 0)},
        {"collinear, shared end, pointing away", P(0, 0), P(5, 0), P(5, 0), P(10, 0), true, 2, P(5, 0)},
        {"off-origin crossing", P(1, 3), P(7, 3), P(4, 1), P(4, 8), true, 0, P(4, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLine a(c.a0, c.a1);
        const TLine b(c.b0, c.b1);
        const auto result = a.Intersect(b);
        ASSERT_TRUE(result);
        const auto* crossing = dynamic_cast<const TLineIntersection*>(result.get());
        // Every row has crossing set to true, so passing this assertion also guarantees a non-null
        // pointer for the dereferences that follow.
        ASSERT_EQ(crossing != nullptr, c.crossing);
        EXPECT_EQ(crossing->Kind, c.kind);
        EXPECT_TRUE(SamePoint(crossing->Point, c.point, true));
    }
}

// Segments on one line that share a stretch give a TLineOverlap instead of a TLineIntersection.
// Kind is 0 when one lies wholly inside the other, as 2..6 does in 0..10, and 1 when each reaches
// past the other, as 8..12 does.
TEST(LineGeometry, CollinearSegmentsOverlap)
{
    const TLine longer(P(0, 0), P(10, 0));
    const TLine inner(P(2, 0), P(6, 0));
    auto result = longer.Intersect(inner);
    auto* overlap = dynamic_cast<TLineOverlap*>(result.get());
    ASSERT_NE(overlap, nullptr);
    EXPECT_EQ(overlap->Kind, 0);
    // The overlap holds the address of the operand itself, so both segments must outlive the
    // result.
    EXPECT_EQ(overlap->Longer, &longer);

    // Partly overlapping: the shorter is taken second whatever the order of the call.
    const TLine part(P(8, 0), P(12, 0));
    // Assigning the new result drops the object that overlap pointed to, so the cast has to be
    // repeated before overlap is used again.
    result = part.Intersect(longer);
    overlap = dynamic_cast<TLineOverlap*>(result.get());
    ASSERT_NE(overlap, nullptr);
    EXPECT_EQ(overlap->Kind, 1);
    EXPECT_EQ(overlap->Longer, &longer);
    EXPECT_EQ(overlap->LongerInner, 1);  // (10, 0) lies inside the shorter
    EXPECT_EQ(overlap->ShorterInner, 0); // (8, 0) lies inside the longer

    // Parallel segments apart have nothing in common.
    EXPECT_FALSE(TLine(P(0, 0), P(10, 0)).Intersect(TLine(P(0, 1), P(10, 1))));
    // Segments whose lines cross outside them neither.
    EXPECT_FALSE(TLine(P(0, 0), P(1, 1)).Intersect(TLine(P(5, 0), P(6, -1))));
}

TEST(LineGeometry, FourDecimalTolerance)
{
    EXPECT_TRUE(SameCoord(true, 1.00001L, 1.00004L));
    EXPECT_FALSE(SameCoord(true, 1.00004L, 1.00006L));
    // With false as first argument there is no rounding, so the pair that was equal above now
    // differs.
    EXPECT_FALSE(SameCoord(false, 1.00001L, 1.00004L));
    EXPECT_TRUE(GreaterOrSame(1.00001L, 1.00004L));
    EXPECT_FALSE(GreaterNotSame(1.00004L, 1.00001L));
    EXPECT_TRUE(LessNotSame(1.00004L, 1.00006L));
    EXPECT_FALSE(LessOrSame(1.00006L, 1.00004L));
    // Coordinates are clamped to +-100000.
    EXPECT_EQ(RoundCoord(false, 250000.0L), 100000.0L);
    // The clamp holds on both sides and with either value of the rounding flag.
    EXPECT_EQ(RoundCoord(true, -250000.0L), -100000.0L);
}

// The ends differ by 0.00002, which disappears when rounded to four decimals, so the constructor
// sees two equal points and throws.
TEST(LineGeometry, ZeroLengthSegmentIsRefused)
{
    try {
        TLine line(P(1, 1), P(1.00002L, 1));
        // FAIL leaves the test at once, and it is reached only when the constructor accepted the
        // segment.
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorGeometry);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("LN-CSTR"));
    }
}

// The arguments are angle, height, width, then the centre as y before x. After a quarter turn the
// width of 10 runs along y, giving 15 to 25, and the height of 4 along x, giving 28 to 32.
TEST(LineGeometry, RectangleTurnedByNinetyDegrees)
{
    const TRectangle rect(M_PI / 2, 4, 10, 20, 30); // width 10, height 4, centre (30, 20)
    // The start values lie far outside the corners, so the first corner replaces all four of them.
    long double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < 4; ++i) {
        const TPointE& c = rect.GetCorner(i);
        minX = std::min(minX, c.X);
        maxX = std::max(maxX, c.X);
        minY = std::min(minY, c.Y);
        maxY = std::max(maxY, c.Y);
    }
    // The cosine of M_PI / 2 is not exactly zero in floating point, so the extents are compared
    // with rounding.
    EXPECT_TRUE(SameCoord(true, minX, 28));
    EXPECT_TRUE(SameCoord(true, maxX, 32));
    EXPECT_TRUE(SameCoord(true, minY, 15));
    EXPECT_TRUE(SameCoord(true, maxY, 25));

    // The turned left edge is at x = 28, so this point is on the border, while the centre is
    // inside but not on it.
    EXPECT_TRUE(rect.OnBorder(P(28, 20)));
    EXPECT_FALSE(rect.OnBorder(P(30, 20)));
    EXPECT_TRUE(rect.ContainsStrictly(P(30, 20)));
    EXPECT_FALSE(rect.ContainsStrictly(P(33, 20)));
}

TEST(LineGeometry, RotationAndNormalForm)
{
    // Turning by -angle: a quarter turn takes (1, 0) to (0, -1) (upwards on the page).
    const TPointE turned = RotatePoint(P(1, 0), P(0, 0), M_PI / 2);
    EXPECT_TRUE(SamePoint(turned, P(0, -1), true));
    long double x = 1, y = 0;
    // The coordinates are changed in place, and turning back by the same angle must restore (1,
    // 0).
    RotateAroundOrigin(x, y, M_PI / 2);
    RotateAroundOriginBack(x, y, M_PI / 2);
    EXPECT_TRUE(SamePoint(P(x, y), P(1, 0), true));

    // Both ends must satisfy a * x + b * y = c. The lines are a slanted one, one through the
    // origin, for which c has to be 0, and a vertical one.
    for (const TLine& line : {TLine(P(1, 2), P(4, 8)), TLine(P(0, 0), P(3, 3)), TLine(P(0, 0), P(0, 5))}) {
        long double a, b, c;
        line.NormalForm(a, b, c);
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(double(a * line.GetPoint(i).X + b * line.GetPoint(i).Y), double(c), 1e-9);
    }
    // Each end moves outwards by one unit here. The result is copied into ext because the
    // temporaries are gone after this statement.
    const TLine ext = *TLine(P(1, 1), P(2, 1)).Extended();
    EXPECT_TRUE(SamePoint(ext.P0, P(0, 1), true));
    EXPECT_TRUE(SamePoint(ext.P1, P(3, 1), true));
    // For a segment pointing right, "inner" is above it (y down).
    EXPECT_TRUE(TLine(P(0, 0), P(10, 0)).IsInnerSide(P(5, -1)));
    EXPECT_FALSE(TLine(P(0, 0), P(10, 0)).IsInnerSide(P(5, 1)));
}

TEST(LineGeometry, NearestAndFarthestCrossing)
{
    const TRectangle rect(0, 10, 10, 5, 5); // (0, 0) to (10, 10)
    const TLine ray(P(5, 5), P(20, 5));
    TPointE point;
    // The ray starts at the centre, so it meets the border once, at x = 10. The point is read only
    // after the call reported a crossing.
    ASSERT_TRUE(FarthestCrossing(rect, ray, P(5, 5), point));
    EXPECT_TRUE(SamePoint(point, P(10, 5), true));
    // This segment meets the border at x = 0 and x = 10, which are 5 and 15 away from the start
    // point (-5, 5), so the nearest is (0, 5).
    const TLine across(P(-5, 5), P(20, 5));
    ASSERT_TRUE(NearestCrossing(rect, across, P(-5, 5), point));
    EXPECT_TRUE(SamePoint(point, P(0, 5), true));
}

} // namespace
} // namespace woc
