/*
 * Checks the TImageUtils helpers on small in-memory bitmaps: creating, filling, framing, copying,
 * resizing, blending and stacking them, and converting colours between RGB and HSL. Many bitmap
 * tests build an image with Filled, hand it to one helper, and then probe single pixels on both
 * sides of an expected boundary. Case tables hold the expected numbers where rounding decides the
 * result. Two colour notations stand side by side: the integers given to the helpers have red in
 * the low byte, while qRgb values have blue there. The tests share no state and need no order.
 */
#include "imaging/files/image_utils.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace woc {
namespace {

using U = TImageUtils;

// A single uniform colour means that any pixel of another colour in a result was put there by the
// helper under test.
QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

TEST(BitmapHelpers, InitBitmapFormatsAndCustomKeepsTheFormat)
{
    const struct {
        TPixelFormat Format;
        QImage::Format Expected;
    } cases[] = {
        {pf24bit, QImage::Format_RGB888}, {pf32bit, QImage::Format_RGB32}, {pfDevice, QImage::Format_RGB32},
        {pf16bit, QImage::Format_RGB16},  {pf8bit, QImage::Format_Indexed8}, {pf1bit, QImage::Format_Mono},
    };
    for (const auto& c : cases) {
        // The bitmap starts smaller and dark, so (6, 4), the last pixel of the new 7 x 5 area,
        // lies outside the old one and must have been set to white.
        QImage bitmap = Filled(3, 3, qRgb(1, 2, 3));
        U::InitBitmap(bitmap, 7, 5, c.Format);
        EXPECT_EQ(bitmap.format(), c.Expected) << int(c.Format);
        EXPECT_EQ(bitmap.size(), QSize(7, 5));
        EXPECT_EQ(bitmap.pixel(6, 4), qRgb(255, 255, 255)) << int(c.Format);   // fresh, no old pixels
    }
    // pfCustom names no format of its own, so the bitmap's present one, RGB888 here, has to
    // survive the new size.
    QImage kept = Filled(3, 3, qRgb(1, 2, 3), QImage::Format_RGB888);
    U::InitBitmap(kept, 4, 2, pfCustom);
    EXPECT_EQ(kept.format(), QImage::Format_RGB888);
    EXPECT_EQ(kept.size(), QSize(4, 2));
    EXPECT_EQ(kept.pixel(0, 0), qRgb(255, 255, 255));

    // A zero dimension yields a null image, not one of height 5 without columns.
    U::InitBitmap(kept, 0, 5, pfCustom);
    EXPECT_TRUE(kept.isNull());
}

TEST(BitmapHelpers, FillAndFrameLine)
{
    QImage bitmap = Filled(5, 4, qRgb(255, 255, 255));
    // clNone means no colour: the fill must leave the pixels alone.
    U::FillBitmap(bitmap, clNone);
    EXPECT_EQ(bitmap.pixel(2, 2), qRgb(255, 255, 255));
    U::FillBitmap(bitmap, 0x0000FF);   // red in the low byte
    EXPECT_EQ(bitmap.pixel(2, 2), qRgb(255, 0, 0));

    QImage framed = Filled(5, 4, qRgb(255, 255, 255), QImage::Format_RGB888);
    U::DrawFrameLine(framed, clNone);
    EXPECT_EQ(framed.pixel(0, 0), qRgb(255, 255, 255));
    U::DrawFrameLine(framed, 0xFF0000);   // blue
    // The frame is one pixel wide: the four corners and a point each on the top and right edges
    // are blue, while the interior, x 1 to 3 and y 1 to 2, stays white.
    for (const QPoint p : {QPoint(0, 0), QPoint(4, 0), QPoint(0, 3), QPoint(4, 3), QPoint(2, 0), QPoint(4, 2)})
        EXPECT_EQ(framed.pixel(p), qRgb(0, 0, 255)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(1, 1), QPoint(3, 2)})
        EXPECT_EQ(framed.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    EXPECT_EQ(framed.format(), QImage::Format_RGB888);

    // pixel() resolves an Indexed8 value through the colour table, so this needs both a stored
    // index and a table entry that is black.
    QImage indexed;
    U::InitBitmap(indexed, 4, 4, pf8bit);
    U::FillBitmap(indexed, 0x000000);
    EXPECT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed.pixel(1, 1), qRgb(0, 0, 0));
}

TEST(BitmapHelpers, CopyIntoAtOriginOrCentredHalfToEven)
{
    // The centred offset is half the size difference, with halves going to the even neighbour: (10
    // - 3) / 2 = 3.5 gives 4, but (9 - 4) / 2 = 2.5 gives 2. Ordinary rounding up would give 3 for
    // the second.
    const struct {
        int Target, Source;
        bool Centre;
        int Offset;
    } cases[] = {
        {10, 3, true, 4},   // 3.5 -> 4
        {9, 4, true, 2},    // 2.5 -> 2
        {9, 3, true, 3},
        {9, 4, false, 0},
        {3, 5, true, 0},    // a larger source is not centred
    };
    for (const auto& c : cases) {
        QImage target = Filled(c.Target, c.Target, qRgb(255, 255, 255));
        const QImage source = Filled(c.Source, c.Source, qRgb(200, 0, 0));
        U::CopyBitmapInto(source, target, false, c.Centre);
        EXPECT_EQ(target.pixel(c.Offset, c.Offset), qRgb(200, 0, 0)) << c.Target << "/" << c.Source;
        // The pixel diagonally before the copy must still be background, which fixes the offset
        // from the other side. At offset 0 there is no such pixel.
        if (c.Offset > 0) {
            EXPECT_EQ(target.pixel(c.Offset - 1, c.Offset - 1), qRgb(255, 255, 255)) << c.Target << "/" << c.Source;
        }
        EXPECT_EQ(target.size(), QSize(c.Target, c.Target));
    }
}

TEST(BitmapHelpers, CloneStretchAndResize)
{
    QImage original = Filled(8, 6, qRgb(10, 20, 30), QImage::Format_RGB888);
    QImage clone = U::CloneBitmap(original);
    EXPECT_EQ(clone, original);
    // Writing to the clone must not reach the original's pixels.
    clone.setPixel(0, 0, qRgb(0, 0, 0));
    EXPECT_EQ(original.pixel(0, 0), qRgb(10, 20, 30));

    const QImage stretched = U::StretchedCopy(original, 16, 3);
    EXPECT_EQ(stretched.size(), QSize(16, 3));
    EXPECT_EQ(stretched.format(), QImage::Format_RGB888);
    EXPECT_EQ(stretched.pixel(7, 1), qRgb(10, 20, 30));
    EXPECT_TRUE(U::StretchedCopy(original, 0, 3).isNull());

    QImage bitmap = original;
    // QImage gives changed pixel data a new cache key, so an equal key shows that resizing to the
    // present size did no work.
    const qint64 key = bitmap.cacheKey();
    U::ResizeBitmap(bitmap, 8, 6);
    EXPECT_EQ(bitmap.cacheKey(), key);
    U::ResizeBitmap(bitmap, 4, 3);
    EXPECT_EQ(bitmap.size(), QSize(4, 3));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
}

TEST(BitmapHelpers, AlphaBlendUsesRoundedConstantAlpha)
{
    // The percentage is first turned into an alpha of 0 to 255, and white under black keeps the
    // rest: 20 % is 255 * 20 / 100 = 51, which leaves 255 - 51 = 204.
    const struct {
        int Percent;
        int Expected;
    } cases[] = {
        {50, 127},   // alpha 127.5 rounds to 128: 255 * 127 / 255
        {100, 0},
        {0, 255},
        {20, 204},   // alpha 51
    };
    for (const auto& c : cases) {
        QImage target = Filled(4, 4, qRgb(255, 255, 255));
        // A smaller source is stretched over the whole target.
        EXPECT_TRUE(U::AlphaBlendBitmap(Filled(2, 2, qRgb(0, 0, 0)), target, c.Percent));
        EXPECT_EQ(target.pixel(3, 3), qRgb(c.Expected, c.Expected, c.Expected)) << c.Percent;
        EXPECT_EQ(target.format(), QImage::Format_RGB32);
    }
    QImage target = Filled(4, 4, qRgb(255, 255, 255));
    EXPECT_FALSE(U::AlphaBlendBitmap(QImage(), target, 50));
}

TEST(BitmapHelpers, BorderByRatio)
{
    const QImage source = Filled(100, 50, qRgb(0, 0, 200));
    // The 2.5 is half of a tenth of the shorter side, 50; the width would give 5. Three pixels on
    // each side put the picture at x 3 to 102 and y 3 to 52.
    const QImage bordered = U::AddBorderByRatio(source, 0.1);   // ceil(2.5) = 3
    ASSERT_EQ(bordered.size(), QSize(106, 56));
    EXPECT_EQ(bordered.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(bordered.pixel(3, 3), qRgb(0, 0, 200));
    EXPECT_EQ(bordered.pixel(102, 52), qRgb(0, 0, 200));
    EXPECT_EQ(bordered.pixel(103, 53), qRgb(255, 255, 255));
    EXPECT_TRUE(U::AddBorderByRatio(QImage(), 0.1).isNull());
}

TEST(BitmapHelpers, FitBoxToRatioTable)
{
    // The box shrinks along one side until it has the picture's ratio: 3000 x 2000 in 100 x 100
    // keeps the width and gets a height of 66.7, rounded to 67. In 200 x 100 the height is the
    // limit, so the width becomes 150.
    const struct {
        int A, B, BoxW, BoxH;
        QSize Expected;
    } cases[] = {
        {3000, 2000, 100, 100, QSize(100, 67)},
        {2000, 3000, 100, 100, QSize(67, 100)},
        {3000, 2000, 200, 100, QSize(150, 100)},
        {3000, 2000, 100, 200, QSize(100, 67)},
        {2000, 3000, 100, 50, QSize(33, 50)},
        {500, 500, 100, 50, QSize(50, 50)},
        {100, 75, 100, 100, QSize(100, 75)},
    };
    for (const auto& c : cases) {
        // Both variables go in as the box and come back as the fitted size, so each case needs its
        // own copies.
        int w = c.BoxW;
        int h = c.BoxH;
        U::FitBoxToRatio(c.A, c.B, w, h, std::max(c.A, c.B), std::min(c.A, c.B));
        EXPECT_EQ(QSize(w, h), c.Expected) << c.A << "x" << c.B << " in " << c.BoxW << "x" << c.BoxH;
    }
}

TEST(BitmapHelpers, PhotoStackFansOutDiagonally)
{
    const std::vector<QImage> pictures = {Filled(100, 75, qRgb(255, 0, 0)), Filled(100, 75, qRgb(0, 255, 0)),
                                          Filled(100, 75, qRgb(0, 0, 255))};
    const QImage stack = U::BuildPhotoStack(pictures, 100, 15, 4, pf24bit);
    ASSERT_EQ(stack.size(), QSize(119, 94));   // offsets 0, 11, 19
    EXPECT_EQ(stack.format(), QImage::Format_RGB888);
    EXPECT_EQ(stack.pixel(0, 0), qRgb(255, 0, 0));      // the first lies on top
    EXPECT_EQ(stack.pixel(99, 74), qRgb(255, 0, 0));
    EXPECT_EQ(stack.pixel(105, 80), qRgb(0, 255, 0));   // the second, from 11 to 110
    EXPECT_EQ(stack.pixel(110, 85), qRgb(0, 255, 0));
    EXPECT_EQ(stack.pixel(111, 86), qRgb(0, 0, 255));   // the third, from 19 to 118
    EXPECT_EQ(stack.pixel(118, 93), qRgb(0, 0, 255));
    // This point is right of the first picture and above the second, which starts at row 11, so
    // the background shows.
    EXPECT_EQ(stack.pixel(105, 5), qRgb(255, 255, 255));

    // Pictures larger than the box are fitted into it.
    const QImage big = U::BuildPhotoStack({Filled(3000, 2000, qRgb(1, 2, 3))}, 100, 15, 4, pf32bit);
    // A single picture adds no offset, so the stack has exactly its fitted size.
    EXPECT_EQ(big.size(), QSize(100, 67));
    EXPECT_TRUE(U::BuildPhotoStack({}, 100, 15, 4, pf32bit).isNull());
}

TEST(ColourConversion, RgbToHslBytes)
{
    // Bytes are fractions of 255: green's hue of one third gives 85, and a lightness of 0.5 gives
    // 127.5, rounded to 128. Greys have no hue or saturation, and both must come out as 0.
    const struct {
        uint8_t R, G, B, H, S, L;
    } cases[] = {
        {255, 0, 0, 0, 255, 128},
        {0, 255, 0, 85, 255, 128},
        {0, 0, 255, 170, 255, 128},
        {128, 128, 128, 0, 0, 128},
        {0, 0, 0, 0, 0, 0},
        {255, 255, 255, 0, 0, 255},
    };
    for (const auto& c : cases) {
        // Starting at 9 exposes an output that is never written, since several expected values are
        // 0.
        uint8_t h = 9, s = 9, l = 9;
        U::RGBToHSLBytes(c.R, c.G, c.B, h, s, l);
        EXPECT_EQ(h, c.H) << int(c.R) << "," << int(c.G) << "," << int(c.B);
        EXPECT_EQ(s, c.S) << int(c.R) << "," << int(c.G) << "," << int(c.B);
        EXPECT_EQ(l, c.L) << int(c.R) << "," << int(c.G) << "," << int(c.B);
    }
    double h = 0, s = 0, l = 0;
    U::RGBToHSL(0, 128, 255, h, s, l);
    // With blue largest the hue is (4 + (R - G) / (max - min)) / 6, here about 0.583 of a turn.
    EXPECT_NEAR(h, (4 - 128.0 / 255) / 6, 1e-12);   // blue is the largest
    EXPECT_NEAR(l, 0.5, 1e-12);
    EXPECT_NEAR(s, 1.0, 1e-12);
}

TEST(ColourConversion, HslToColour)
{
    EXPECT_EQ(U::HSLToRGBColor(0, 0, 0.5), 0x808080u);   // 127.5 rounds to 128
    EXPECT_EQ(U::HSLToRGBColor(0, 1, 0.5), 0x0000FFu);   // red in the low byte
    EXPECT_EQ(U::HSLToRGBColor(1.0 / 3, 1, 0.5), 0x00FF00u);
    EXPECT_EQ(U::HSLToRGBColor(2.0 / 3, 1, 0.5), 0xFF0000u);

    // Hue byte 254 is a full turn for HSLBytesToColor, which divides by 254.
    EXPECT_EQ(U::HSLBytesToColor(254, 255, 128), U::HSLBytesToColor(0, 255, 128));
    // Lightness 128 / 255 lies a little above one half, so at full saturation the lowest channel
    // is 2 * 128 / 255 - 1 = 1 / 255. That is the 1 in the cyan values below.
    EXPECT_EQ(U::HSLBytesToColor(0, 255, 128) & 0xFF, 0xFFu);
    // The two byte forms differ by their hue divisor: 127/254 is exactly cyan, 127/255 not quite.
    EXPECT_EQ(U::HSLBytesToColor(127, 255, 128), 1u + 255u * 256 + 255u * 65536);
    uint8_t r = 0, g = 0, b = 0;
    // 127 / 255 of a turn is 2.988 sixths, just short of cyan at 3. Blue has therefore climbed
    // only 0.988 of the way from 1 to 255: 1 + 254 * 0.988 = 252.
    U::HSLBytesToRGBBytes(127, 255, 128, r, g, b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 252);

    // Round trips stay within rounding.
    for (QRgb c : {qRgb(12, 200, 99), qRgb(250, 10, 128), qRgb(40, 40, 41)}) {
        // Quantising to bytes loses most for near-greys: (40, 40, 41) has a saturation of 1 / 81,
        // which is stored as just 3.
        uint8_t h = 0, s = 0, l = 0;
        U::RGBToHSLBytes(qRed(c), qGreen(c), qBlue(c), h, s, l);
        U::HSLBytesToRGBBytes(h, s, l, r, g, b);
        EXPECT_NEAR(r, qRed(c), 3);
        EXPECT_NEAR(g, qGreen(c), 3);
        EXPECT_NEAR(b, qBlue(c), 3);
    }
}

} // namespace
} // namespace woc
