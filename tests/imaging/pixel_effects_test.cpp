// Pixel effects on bitmaps in place.

#include "imaging/files/pixel_effects.h"

#include "imaging/files/image_utils.h"

#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace woc {
namespace {

using namespace woc::test;

// The same seed gives the same picture again, so a failing comparison can be repeated.
QImage Noise(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))));
    return image;
}

// The levels repeat in reading order across row ends, so rows are shifted against each other
// unless the width is a multiple of the number of levels. The list must not be empty, as its size
// is the divisor.
QImage Greys(int w, int h, const std::vector<int>& levels)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int g = levels[size_t(y * w + x) % levels.size()];
            image.setPixel(x, y, qRgb(g, g, g));
        }
    return image;
}

TEST(PixelEffects, InvertGreyAndBrightnessContrast)
{
    QImage rgb = Filled(3, 2, qRgb(100, 150, 200));
    EXPECT_EQ(InvertGPBitmap(rgb), TGPStatus::Ok);
    EXPECT_EQ(rgb.pixel(1, 1), qRgb(155, 105, 55));

    // The alpha of 77 has to come through unchanged while the colours become 255 minus their
    // value.
    QImage argb = Filled(3, 2, qRgba(100, 150, 200, 77), QImage::Format_ARGB32);
    InvertGPBitmap(argb);
    EXPECT_EQ(argb.pixel(0, 0), qRgba(155, 105, 55, 77));

    QImage packed = Filled(3, 2, qRgb(100, 150, 200), QImage::Format_RGB888);
    EXPECT_EQ(GreyscaleGPBitmap(packed), TGPStatus::Ok);
    EXPECT_EQ(packed.format(), QImage::Format_RGB888);
    // The weights 0.299, 0.587 and 0.114 give 29.9 + 88.05 + 22.8, which rounds up to 141.
    EXPECT_EQ(packed.pixel(2, 1), qRgb(141, 141, 141));   // 140.75

    QImage image = Greys(4, 1, {0, 100, 200, 255});
    EXPECT_EQ(BrightnessContrastGP(image, 1.0, 1.0), TGPStatus::Ok);
    EXPECT_EQ(image.pixel(1, 0), qRgb(100, 100, 100));
    // Contrast turns about the middle, 127.5, which is where the offset comes from. 0 gives -63.75
    // and 255 gives 318.75, both held to the range; 100 gives 86.25 and 200 gives 236.25, rounded
    // down.
    BrightnessContrastGP(image, 1.0, 1.5);   // 1.5 c - 63.75
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(86, 86, 86));
    EXPECT_EQ(image.pixel(2, 0), qRgb(236, 236, 236));
    EXPECT_EQ(image.pixel(3, 0), qRgb(255, 255, 255));
    // The effects work in place, so a fresh picture is needed before the next setting.
    image = Greys(2, 1, {100, 200});
    BrightnessContrastGP(image, 2.0, 1.0);
    EXPECT_EQ(image.pixel(0, 0), qRgb(200, 200, 200));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));

    QImage none;
    EXPECT_EQ(InvertGPBitmap(none), TGPStatus::InvalidParameter);
    EXPECT_EQ(GreyscaleGPBitmap(none), TGPStatus::InvalidParameter);
    EXPECT_EQ(BrightnessContrastGP(none, 1, 1), TGPStatus::InvalidParameter);
}

// The expected colours come from the same HSL helper, fed with the rounded luminance of each
// source pixel. Hue and saturation are therefore replaced and only the lightness of the source
// survives, while even a fully transparent pixel is recoloured.
TEST(PixelEffects, ColorizeKeepsAlpha)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(100, 150, 200, 0));
    image.setPixel(1, 0, qRgba(100, 150, 200, 128));
    image.setPixel(2, 0, qRgba(0, 0, 0, 255));
    ASSERT_EQ(ColorizeGPBitmap(image, 20, 200), TGPStatus::Ok);
    uint8_t r, g, b;
    TImageUtils::HSLBytesToRGBBytes(20, 200, 141, r, g, b);   // luminance 140.75 of (100, 150, 200)
    EXPECT_EQ(image.pixel(0, 0), qRgba(r, g, b, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgba(r, g, b, 128));
    TImageUtils::HSLBytesToRGBBytes(20, 200, 0, r, g, b);
    EXPECT_EQ(image.pixel(2, 0), qRgba(r, g, b, 255));

    QImage packed = Filled(2, 2, qRgb(100, 150, 200), QImage::Format_RGB888);
    ColorizeGPBitmap(packed, 20, 200);
    TImageUtils::HSLBytesToRGBBytes(20, 200, 141, r, g, b);
    EXPECT_EQ(packed.pixel(1, 1), qRgb(r, g, b));
}

// The median filter as written in the book: every window sorted, positions by memory address,
// white beyond the picture's ends.
QImage ReferenceMedian(const QImage& source, int radius)
{
    const int w = source.width();
    const int h = source.height();
    const int64_t total = int64_t(w) * h;
    QImage result = source;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::vector<int> channels[3];
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    // A window that sticks out at the side runs on into the neighbouring row: in a
                    // picture 13 wide, the right neighbour of (12, 0) is position 13, which is (0,
                    // 1). Only positions before the first or after the last pixel count as white.
                    const int64_t position = int64_t(y + dy) * w + x + dx;
                    const QRgb p = (position < 0 || position >= total)
                        ? qRgb(255, 255, 255)
                        : source.pixel(int(position % w), int(position / w));
                    channels[0].push_back(qRed(p));
                    channels[1].push_back(qGreen(p));
                    channels[2].push_back(qBlue(p));
                }
            for (auto& c : channels)
                std::sort(c.begin(), c.end());
            // The window has an odd number of pixels, so this is the true middle: index 4 of 9 for
            // radius 1. For radius 0 it is the pixel itself.
            const size_t k = channels[0].size() / 2;
            result.setPixel(x, y, qRgb(channels[0][k], channels[1][k], channels[2][k]));
        }
    return result;
}

TEST(PixelEffects, MedianCutMatchesTheSortedWindow)
{
    for (const int radius : {0, 1, 2}) {
        // The source is kept apart from the picture being filtered, because the reference has to
        // read unfiltered neighbours.
        const QImage source = Noise(13, 9, quint32(radius + 7));
        QImage filtered = source;
        EXPECT_TRUE(MedianCut(filtered, radius, nullptr));
        EXPECT_EQ(filtered, ReferenceMedian(source, radius)) << "radius " << radius;
    }
    // One row of black: the rows above and below lie outside the picture and count as white.
    QImage row = Filled(5, 1, qRgb(0, 0, 0));
    // At (2, 0) three of the nine values are black and six are white, so the median is white.
    MedianCut(row, 1, nullptr);
    EXPECT_EQ(row.pixel(2, 0), qRgb(255, 255, 255));
    QImage none;
    EXPECT_FALSE(MedianCut(none, 1, nullptr));
}

TEST(PixelEffects, MedianCutReportsProgressAndStopsWhenCancelled)
{
    const QImage source = Noise(20, 10, 3);
    QImage image = source;
    std::vector<int> percents;
    // With 200 pixels, one per cent is two pixels, so the handler is called 100 times, from 1 to
    // 100.
    EXPECT_TRUE(MedianCut(image, 1, [&percents](TEffectProgress& p) { percents.push_back(p.Percent); }));
    ASSERT_EQ(percents.size(), 100u);
    EXPECT_EQ(percents.front(), 1);
    EXPECT_EQ(percents.back(), 100);

    image = source;
    const QImage expected = ReferenceMedian(source, 1);
    // A cancelled run still returns true, so a caller cannot tell it from a finished one by the
    // result. The picture is left partly filtered, with the pixels not yet reached as they were.
    EXPECT_TRUE(MedianCut(image, 1, [](TEffectProgress& p) { p.Cancel = true; }));
    // Two pixels (1 % of 200) were done before the stop.
    EXPECT_EQ(image.pixel(0, 0), expected.pixel(0, 0));
    EXPECT_EQ(image.pixel(1, 0), expected.pixel(1, 0));
    EXPECT_EQ(image.pixel(19, 9), source.pixel(19, 9));
    EXPECT_EQ(image.pixel(5, 5), source.pixel(5, 5));
}

TEST(PixelEffects, MosaicBlocks)
{
    const QImage source = Photo(10, 10);
    QImage unchanged = source;
    // A size of 0 is refused with status 1 and must leave every pixel alone.
    EXPECT_EQ(MosaicEffect(unchanged, 0), TGPStatus(1));
    EXPECT_EQ(unchanged, source);

    QImage image = source;
    EXPECT_EQ(MosaicEffect(image, 1), TGPStatus::Ok);
    // 4 x 4 blocks of 3 x 3; the last row and column of blocks cover one pixel each.
    const auto average = [&source](int left, int top, int right, int bottom) {
        // The right and bottom bounds are exclusive, and the integer division cuts off fractions,
        // as the expected block colours require.
        int r = 0, g = 0, b = 0, n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                r += qRed(source.pixel(x, y));
                g += qGreen(source.pixel(x, y));
                b += qBlue(source.pixel(x, y));
                ++n;
            }
        return qRgb(r / n, g / n, b / n);
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y), average(0, 0, 3, 3));
    EXPECT_EQ(image.pixel(4, 7), average(3, 6, 6, 9));
    // This block is cut to one column by the picture's edge, so only its three real pixels enter
    // the average.
    EXPECT_EQ(image.pixel(9, 1), average(9, 0, 10, 3));
    EXPECT_EQ(image.pixel(9, 9), source.pixel(9, 9));
    EXPECT_EQ(image.pixel(2, 9), average(0, 9, 3, 10));
    // Pixels 2 and 3 lie on either side of a block border; equal colours here would mean the
    // blocks are larger or displaced.
    EXPECT_NE(image.pixel(2, 2), image.pixel(3, 2));

    QImage translucent = Filled(4, 4, qRgba(10, 20, 30, 40), QImage::Format_ARGB32);
    MosaicEffect(translucent, 1);
    EXPECT_EQ(qAlpha(translucent.pixel(0, 0)), 255);   // the blocks are opaque
}

TEST(PixelEffects, AutoLevelsOnASmallPictureStretchesFromDarkestToBrightest)
{
    // 1,600 pixels: no threshold. The grey levels 60 ... 180 are stretched over the full range,
    // each pixel's lightness following the stretch of its grey value.
    QImage image = Greys(40, 40, {60, 120, 180});
    // The expected values fit lightness * (1 + (new - old) / 255): 120 moves to 128 and gives
    // 123.8, 180 moves to 255 and gives 232.9. The result is thus milder than the plain stretch.
    EXPECT_EQ(AutoLevels(image, nullptr), TGPStatus::Ok);
    EXPECT_EQ(image.pixel(0, 0), qRgb(46, 46, 46));      // 60 -> 0: lightness 60 * (1 - 60/255)
    EXPECT_EQ(image.pixel(1, 0), qRgb(124, 124, 124));   // 120 -> 128
    EXPECT_EQ(image.pixel(2, 0), qRgb(233, 233, 233));   // 180 -> 255

    // Nothing to stretch: the full range is there, or only one grey.
    const QImage full = Greys(10, 10, {0, 128, 255});
    QImage same = full;
    AutoLevels(same, nullptr);
    EXPECT_EQ(same, full);
    // With one grey level the darkest and brightest values coincide, so there is no range to
    // stretch over.
    const QImage flat = Greys(10, 10, {90});
    same = flat;
    AutoLevels(same, nullptr);
    EXPECT_EQ(same, flat);
    QImage none;
    EXPECT_EQ(AutoLevels(none, nullptr), TGPStatus::InvalidParameter);
}

TEST(PixelEffects, AutoLevelsCutsTheExtremesOfLargerPictures)
{
    // 20,000 pixels: one pixel at each end is cut off.
    QImage image = Greys(200, 100, {60, 120, 180});
    image.setPixel(0, 0, qRgb(10, 10, 10));
    image.setPixel(1, 0, qRgb(250, 250, 250));
    const QImage before = image;
    AutoLevels(image, nullptr);
    // The levels run on across rows of 200, so (0, 1) is position 200 and takes the third level,
    // 180, while (1, 1) starts the pattern again with 60. These checks guard the assumption behind
    // the two comparisons below.
    ASSERT_EQ(qRed(before.pixel(1, 1)), 60);
    ASSERT_EQ(qRed(before.pixel(0, 1)), 180);
    EXPECT_LT(qRed(image.pixel(1, 1)), 60);    // darker
    EXPECT_GT(qRed(image.pixel(0, 1)), 180);   // brighter

    image = before;
    int calls = 0;
    // One per cent of 20,000 pixels is exactly the first row. Pixel (2, 0) is therefore changed
    // and the last pixel is not, and no further call may follow the cancel.
    AutoLevels(image, [&calls](TEffectProgress& p) {
        ++calls;
        p.Cancel = true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(image.pixel(199, 99), before.pixel(199, 99));   // stopped after the first 1 %
    EXPECT_NE(image.pixel(2, 0), before.pixel(2, 0));
}

} // namespace
} // namespace woc
