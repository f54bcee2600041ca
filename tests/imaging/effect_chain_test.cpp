// Chains of effects: engines share their working picture and convert only where the engine changes.

#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/gdiplus_effects.h"
#include "imaging/effects/is3_effects.h"

#include "effect_test_helpers.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace woc {
namespace {

using test::MakeTestBitmap;
using test::SamePixels;

// Each effect run on the result of the one before, as separate chains of one.
QImage OneByOne(const QImage& source, const std::vector<TAbstractImageEffect*>& effects)
{
    QImage current = source;
    // Each effect gets a chain of its own, so its working picture is converted in and out every
    // time. The result is the reference for what a shared chain must produce.
    for (TAbstractImageEffect* effect : effects)
        current = ApplyEffectsToBitmap(current, {effect});
    return current;
}

TEST(EffectChain, GdiPlusThenLibraryThenGdiPlusEqualsTheThreeOneByOne)
{
    // The library effect sits between two GDI+ effects, so the picture has to change engines
    // twice.
    TGdiPlusEffectColorize colorize;
    TIS3EffectBrightness brightness;
    TGdiPlusEffectMosaic mosaic;
    mosaic.Options[0].Value = 2;
    const QImage source = MakeTestBitmap();
    // copy() gives separate pixels. A plain assignment would share memory with the source, and a
    // write straight into that memory would go unnoticed.
    const QImage before = source.copy();
    const QImage chained = ApplyEffectsToBitmap(source, {&colorize, &brightness, &mosaic});
    ASSERT_FALSE(chained.isNull());
    EXPECT_TRUE(SamePixels(chained, OneByOne(source, {&colorize, &brightness, &mosaic})));
    // Leaving out the middle effect must change the result; otherwise the equality above could
    // hold with the brightness skipped.
    EXPECT_FALSE(SamePixels(chained, ApplyEffectsToBitmap(source, {&colorize, &mosaic})));
    EXPECT_TRUE(SamePixels(source, before));
    // Every effect ran and left its working picture behind.
    EXPECT_TRUE(colorize.Succeeded && brightness.Succeeded && mosaic.Succeeded);
    EXPECT_TRUE(colorize.Image.isNull());
    EXPECT_EQ(brightness.Image(), nullptr);
}

TEST(EffectChain, ThreeLibraryEffectsConvertThePictureOnce)
{
    TIS3EffectGamma gamma;
    TIS3EffectOilPaint oil;
    TIS3EffectAdjustTint tint;
    const QImage source = MakeTestBitmap();

    // The counter runs on for the whole process, so only differences are compared.
    const int64_t start = TIS3Effect::BitmapConversions();
    const QImage chained = ApplyEffectsToBitmap(source, {&gamma, &oil, &tint});
    EXPECT_EQ(TIS3Effect::BitmapConversions() - start, 2);  // into the library picture and back

    const int64_t separate = TIS3Effect::BitmapConversions();
    const QImage oneByOne = OneByOne(source, {&gamma, &oil, &tint});
    // Three chains with two conversions each, one in and one out.
    EXPECT_EQ(TIS3Effect::BitmapConversions() - separate, 6);
    EXPECT_TRUE(SamePixels(chained, oneByOne));
    for (TIS3Effect* effect : std::initializer_list<TIS3Effect*>{&gamma, &oil, &tint})
        EXPECT_EQ(effect->Image(), nullptr);
}

TEST(EffectChain, ProgressOfAHandedOnPictureGoesToTheEffectRunningIt)
{
    TIS3EffectGamma gamma;
    TIS3EffectOilPaint oil;
    int gammaReports = 0;
    int oilReports = 0;
    gamma.SetProgressHandler([&gammaReports](TImageProgress&) { ++gammaReports; });
    oil.SetProgressHandler([&oilReports](TImageProgress& record) {
        // Cancels at its first report, so a second report to this handler would mean that the oil
        // paint went on running.
        ++oilReports;
        record.Cancel = true;
    });
    const QImage source = MakeTestBitmap();
    const QImage result = ApplyEffectsToBitmap(source, {&gamma, &oil});
    // More than one report shows that the gamma kept its own handler and was not stopped by the
    // oil paint's cancel.
    EXPECT_GT(gammaReports, 1);
    EXPECT_EQ(oilReports, 1);
    EXPECT_FALSE(gamma.Cancelled);
    EXPECT_TRUE(oil.Cancelled);
    // The oil paint stopped: the result is the gamma's.
    EXPECT_TRUE(SamePixels(result, ApplyEffectsToBitmap(source, {&gamma})));
}

TEST(EffectChain, ACropInTheMiddleHandsOnTheCutPicture)
{
    TGdiPlusEffectNegative negative;
    TGdiPlusEffectCropSelection crop;
    // The reference has the size of the test picture, so the corners are plain picture pixels and
    // the cut is 32 x 24. The border must then be measured from that cut, not from the 48 rows of
    // the source.
    crop.CropReferenceWidth = 64;
    crop.CropReferenceHeight = 48;
    crop.Corners = QPolygon({QPoint(0, 0), QPoint(32, 0), QPoint(32, 24), QPoint(0, 24)});
    TBitmapEffectWhiteBorder border;
    TIS3EffectContrast contrast;
    const QImage source = MakeTestBitmap();
    const QImage chained = ApplyEffectsToBitmap(source, {&negative, &crop, &border, &contrast});
    ASSERT_FALSE(chained.isNull());
    EXPECT_EQ(chained.width(), 32 + 2 * 1);  // ceil(0.07 * 24 / 2) = 1
    EXPECT_TRUE(SamePixels(chained, OneByOne(source, {&negative, &crop, &border, &contrast})));
}

TEST(EffectChain, AnEmptyChainGivesNothing)
{
    // Even with a valid source the answer is a null picture, unlike a chain whose effects merely
    // cannot run.
    EXPECT_TRUE(ApplyEffectsToBitmap(MakeTestBitmap(), {}).isNull());
}

TEST(EffectChain, AnEffectThatCannotRunPassesThePictureOn)
{
    // 9 x 9 is 81 pixels, so the first effect fails. The chain continues with the picture it had,
    // and the outcome equals that of the negative alone.
    TIS3EffectWaveForm wave;  // refuses pictures under 100 pixels
    TGdiPlusEffectNegative negative;
    const QImage tiny = MakeTestBitmap(9, 9);
    const QImage result = ApplyEffectsToBitmap(tiny, {&wave, &negative});
    EXPECT_FALSE(wave.Succeeded);
    EXPECT_TRUE(SamePixels(result, ApplyEffectsToBitmap(tiny, {&negative})));
}

} // namespace
} // namespace woc
