// Rounding, point, angle and colour helpers of the product model, and the reading-direction names.

#include "model/elements/bidi_names.h"
#include "model/elements/model_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace woc {
namespace {

// The angle is negated, turned into degrees and brought into the range from 0 up to but not
// including 360. M_PI / 2 becomes -90 and then 270, and a full turn either way becomes 0.
TEST(ModelHelpers, RadiansToDegrees360ReversesTheSenseAndStaysBelow360)
{
    struct Case {
        int digits;
        double radians;
        double degrees;
    };
    // digits is a power of ten: 0 rounds to whole degrees, -2 to hundredths. 0.1 radians are about
    // 5.7296 degrees, so the result is 354.2704, rounded to 354.27.
    const Case cases[] = {
        {0, M_PI / 2, 270},
        {0, -M_PI / 2, 90},
        {0, 0, 0},
        {0, -2 * M_PI, 0},
        {0, 2 * M_PI, 0},
        {-2, 0.1, 354.27},
        {0, M_PI, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "digits " << c.digits << " angle " << c.radians);
        const double result = RadiansToDegrees360(c.digits, c.radians);
        EXPECT_NEAR(result, c.degrees, 1e-9);
        // The near comparison alone would let a tiny negative value pass for 0, so the range is
        // checked separately.
        EXPECT_GE(result, 0.0);
        EXPECT_LT(result, 360.0);
    }
}

// Ties go to the even neighbour, not away from zero, so code that adds a half and truncates would
// give other results.
TEST(ModelHelpers, RoundingHalvesToEven)
{
    EXPECT_EQ(ScalePoint(QPoint(3, 5), 0.5), QPoint(2, 2)); // 1.5 and 2.5 both round to 2
    // -1.5 goes to -2 and 3.5 to 4, so the rule holds for negative values too.
    EXPECT_EQ(ScalePoint(QPoint(-3, 7), 0.5), QPoint(-2, 4));
    EXPECT_EQ(RoundPointF(QPointF(0.5, 1.5)), QPoint(0, 2));
    // Floor goes towards minus infinity: -0.5 becomes -1, where truncation would give 0.
    EXPECT_EQ(FloorPointF(QPointF(-0.5, 1.9)), QPoint(-1, 1));
    // A decimal tie at hundredths goes to the even neighbour.
    EXPECT_DOUBLE_EQ(RoundTo(0.125, -2), 0.12);
    EXPECT_DOUBLE_EQ(RoundTo(0.135, -2), 0.14);
    // A positive exponent rounds to tens: 25 is 2.5 tens and goes to 2, 35 is 3.5 tens and goes to
    // 4.
    EXPECT_DOUBLE_EQ(RoundTo(25, 1), 20);
    EXPECT_DOUBLE_EQ(RoundTo(35, 1), 40);
}

// The limits of plus and minus 0.000001 do not count as zero themselves; only values strictly
// between them do.
TEST(ModelHelpers, IsAlmostZeroExcludesItsBounds)
{
    EXPECT_FALSE(IsAlmostZero(0.000002L));
    EXPECT_FALSE(IsAlmostZero(-0.000002L));
    EXPECT_FALSE(IsAlmostZero(0.000001L));
    EXPECT_FALSE(IsAlmostZero(-0.000001L));
    EXPECT_TRUE(IsAlmostZero(0.0000005L));
    EXPECT_TRUE(IsAlmostZero(0));
}

TEST(ModelHelpers, PointLengthDoesNotOverflowForLargeSizes)
{
    EXPECT_DOUBLE_EQ(PointLength(QPoint(3, 4)), 5.0);
    // 50000^2 + 50000^2 is beyond 32 bits.
    EXPECT_NEAR(PointLength(QPoint(50000, 50000)), 70710.678118654752, 1e-6);
    // An empty array sums to the origin and is no error.
    EXPECT_EQ(SumPointArray({}), QPoint(0, 0));
    EXPECT_EQ(SumPointArray({QPoint(1, 2), QPoint(3, -4)}), QPoint(4, -2));
    EXPECT_EQ(AddPointF(MakePointF(1, 2), QPointF(0.5, 0.5)), QPointF(1.5, 2.5));
    // Unlike ScalePoint, the floating-point form does not round: 3 times 1.5 stays 4.5.
    EXPECT_EQ(ScalePointF(QPointF(2, 3), 1.5), QPointF(3, 4.5));
}

TEST(ModelHelpers, ColoursAsHexText)
{
    // Red sits in the lowest byte, so the hex text in RGB order reverses the bytes of the number,
    // while the BGR text reads like the number itself.
    const uint32_t color = 0x563412; // red 0x12, green 0x34, blue 0x56
    EXPECT_EQ(ColorToHexRGB(color), QByteArray("123456"));
    EXPECT_EQ(ColorToHexBGR(color), QByteArray("563412"));
    // The text always has six digits here: the zero green and blue bytes are written out after the
    // red 0A.
    EXPECT_EQ(ColorToHexRGB(0x00000A), QByteArray("0A0000"));
    // A system colour is resolved to an RGB value before it is written.
    const QByteArray window = ColorToHexRGB(0x80000005);
    // No particular colour is expected; the text only has to have full length and agree with what
    // ResolveColor returns.
    EXPECT_EQ(window.size(), 6);
    EXPECT_EQ(window, ColorToHexRGB(ResolveColor(0x80000005)));
}

// The switches belong to no object, so a change outlives the test. Setting each to its opposite
// proves the setter works whatever the start value was, and the old values are put back at the
// end.
TEST(ModelHelpers, PhotoBookSwitchesKeepTheirValues)
{
    const bool rotate = PhotoBookCanRotate();
    const bool overlap = PhotoBookPreventOverlap();
    SetPhotoBookCanRotate(!rotate);
    SetPhotoBookPreventOverlap(!overlap);
    EXPECT_EQ(PhotoBookCanRotate(), !rotate);
    EXPECT_EQ(PhotoBookPreventOverlap(), !overlap);
    SetPhotoBookCanRotate(rotate);
    SetPhotoBookPreventOverlap(overlap);
}

// Names are matched without regard to letter case, and an unknown name falls back to mode 0
// without an error.
TEST(BiDiNames, NamesAndModes)
{
    struct Case {
        const char* name;
        uint8_t mode;
    };
    const Case cases[] = {
        {"LeftToRight", 0},
        {"RightToLeft", 1},
        {"RightToLeftNoAlign", 2},
        {"righttoleftnoalign", 2},
        {"RIGHTTOLEFTREADINGONLY", 3},
        {"UpsideDown", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameToBiDiMode(QString::fromLatin1(c.name)), c.mode);
    }

    // 7 is no mode, so the name is left as it was. Callers must therefore give it a value before
    // the call.
    QByteArray name = "unchanged";
    BiDiModeToName(7, name);
    EXPECT_EQ(name, QByteArray("unchanged"));
    BiDiModeToName(3, name);
    EXPECT_EQ(name, QByteArray("RightToLeftReadingOnly"));

    // Documents know only 1 as right to left.
    EXPECT_EQ(RightToLeftName(2), QByteArray("LeftToRight"));
    EXPECT_EQ(RightToLeftName(1), QByteArray("RightToLeft"));
    EXPECT_TRUE(IsRightToLeftName(QStringLiteral("righttoleft")));
    // Only the plain name counts as right to left; the names of the other two right-to-left modes
    // are not accepted by prefix.
    EXPECT_FALSE(IsRightToLeftName(QStringLiteral("RightToLeftNoAlign")));
    EXPECT_TRUE(IsRightToLeftMode(1));
    EXPECT_FALSE(IsRightToLeftMode(2));
    // Mode 2 separates the two checks: IsRightToLeftMode accepts 1 but not 2, whereas
    // IsAnyRightToLeft accepts 2 as well.
    EXPECT_TRUE(IsAnyRightToLeft(2));
    EXPECT_FALSE(IsAnyRightToLeft(0));
}

} // namespace
} // namespace woc
