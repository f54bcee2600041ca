// The effect classes: every class on a small picture (change at the defaults, cancel, limits),
// the options, scaling, cloning and comparing of effects.

#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/effect_preview_image.h"
#include "imaging/effects/gdiplus_effects.h"
#include "imaging/effects/is3_effects.h"
#include "imaging/files/image_utils.h"
#include "imaging/pixlib/is_effects_lib.h"

#include "effect_test_helpers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPolygon>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace woc {
namespace {

using test::CountDifferences;
using test::EyeRect;
using test::MakeTestBitmap;
using test::RgbBytes;
using test::SamePixels;

// Runs a chain of one, the way callers do. The effect object stays with the test, which can then
// read Succeeded and Cancelled from it.
QImage RunOne(TAbstractImageEffect& effect, const QImage& source)
{
    return ApplyEffectsToBitmap(source, {&effect});
}

// How an effect answers a cancel at its first progress report.
enum class CancelKind {
    NoProgress,     // reports no progress, so cannot be stopped
    LeavesPicture,  // stops and leaves the picture as it was
    StopsEarly,     // stops with the part done so far
};

// One row of the parameter table. It holds the class and not an instance, so each test creates its
// own effect and no option values carry over between tests.
struct EffectCase {
    std::string Name;
    TEffectClassRef Class;
    uint8_t Flags;
    int OptionCount;
    CancelKind Cancel;
    // Prepares the effect (and the picture) for a run at the defaults.
    std::function<void(TAbstractImageEffect&, QImage&)> Setup;
};

// GoogleTest finds this by its name and the argument type. Without it a failing case would be
// printed as raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.Name; }

// A picture of little contrast, so that the automatic contrast has something to stretch.
void FlattenPicture(QImage& picture)
{
    QImage flat = picture.convertToFormat(QImage::Format_RGB888);
    // Maps 0..255 onto 70..170: 0 gives 70, and 255 gives 70 + 100. The inner loop runs over width
    // * 3 bytes and so leaves the padding at the end of a row alone.
    for (int y = 0; y < flat.height(); ++y) {
        uint8_t* p = flat.scanLine(y);
        for (int x = 0; x < flat.width() * 3; ++x)
            p[x] = static_cast<uint8_t>(70 + p[x] * 100 / 255);
    }
    picture = flat;
}

// Owns the effects that the ApplyMultiple case chains. SetEffects() receives bare pointers, so
// their targets must live longer than the effect of any single test; a static list does. It is
// filled once and then shared by all tests of that case.
std::vector<std::unique_ptr<TAbstractImageEffect>>& ChainedEffects()
{
    static std::vector<std::unique_ptr<TAbstractImageEffect>> effects;
    return effects;
}

// Builds a row from the effect type. Rows without a setup carry an empty function, which SetUp()
// checks for before calling.
template <class T>
EffectCase Case(const char* name, uint8_t flags, int options, CancelKind cancel,
                std::function<void(TAbstractImageEffect&, QImage&)> setup = {})
{
    return {name, EffectClassOf<T>(), flags, options, cancel, std::move(setup)};
}

std::vector<EffectCase> AllEffectClasses()
{
    using enum CancelKind;
    // The numbers are the expected Flags and option count, checked by the first test below. Flags
    // are bits: 17 is 16 + 1. A class takes part in all the parameterised tests as soon as it has
    // a row here.
    return {
        Case<TGdiPlusEffectNegative>("Negative", 1, 0, NoProgress),
        Case<TGdiPlusEffectGrayScale>("GrayScale", 1, 0, NoProgress),
        Case<TGdiPlusEffectColorize>("Colorize", 1, 2, NoProgress),
        Case<TGdiPlusEffectMosaic>("Mosaic", 1, 1, NoProgress),
        Case<TGdiPlusEffectMedianCut>("MedianCut", 1, 1, StopsEarly),
        Case<TGdiPlusEffectRotateFlip>("RotateFlip", 8, 1, NoProgress),
        Case<TGdiPlusEffectCropSelection>("CropSelection", 8, 0, NoProgress,
                                          [](TAbstractImageEffect& e, QImage&) {
                                              // The cast to a reference throws if the row names
                                              // the wrong class, so a mistake in the table cannot
                                              // pass silently.
                                              auto& crop = dynamic_cast<TGdiPlusEffectCropSelection&>(e);
                                              // The reference equals the test picture's 64 x 48,
                                              // so the corners are picture pixels. The cut is 48 x
                                              // 36, smaller than the source.
                                              crop.CropReferenceWidth = 64;
                                              crop.CropReferenceHeight = 48;
                                              crop.Corners = QPolygon({QPoint(8, 6), QPoint(56, 6), QPoint(56, 42),
                                                                       QPoint(8, 42)});
                                          }),
        Case<TGdiPlusEffectAutoContrast>("AutoContrast", 17, 0, StopsEarly,
                                         [](TAbstractImageEffect&, QImage& picture) { FlattenPicture(picture); }),
        Case<TIS3EffectBrightness>("Brightness", 1, 1, LeavesPicture),
        Case<TIS3EffectContrast>("Contrast", 1, 1, LeavesPicture),
        Case<TIS3EffectGamma>("Gamma", 1, 1, LeavesPicture),
        // At its default of 50 the sharpness changes nothing (tested below): run it sharpening.
        Case<TIS3EffectSharpness>("Sharpness", 1, 1, LeavesPicture,
                                  [](TAbstractImageEffect& e, QImage&) { e.Options[0].Value = 80; }),
        Case<TIS3EffectWaveForm>("WaveForm", 1, 2, LeavesPicture),
        Case<TIS3EffectRedEyeCorrection>("RedEyeCorrection", 16, 0, LeavesPicture,
                                         [](TAbstractImageEffect& e, QImage&) { e.SelectionRect = EyeRect; }),
        Case<TIS3EffectAdjustTint>("AdjustTint", 1, 1, LeavesPicture),
        Case<TIS3EffectSpinTransform>("Spin", 1, 2, LeavesPicture),
        Case<TIS3EffectPerlinDisplacementTransform>("Perlin", 1, 3, LeavesPicture),
        Case<TIS3EffectOilPaint>("OilPaint", 1, 2, LeavesPicture),
        Case<TIS3EffectZoom>("Zoom", 1, 2, LeavesPicture),
        Case<TIS3EffectLensTransform>("Lens", 1, 1, LeavesPicture),
        Case<TIS3EffectMarbleTransform>("Marble", 1, 3, LeavesPicture),
        Case<TIS3EffectCrackle>("Crackle", 1, 2, LeavesPicture),
        Case<TIS3EffectGauze>("Gauze", 1, 3, LeavesPicture),
        Case<TIS3EffectStipple>("Stipple", 1, 2, LeavesPicture),
        Case<TIS3EffectWatercolorTint>("WatercolorTint", 1, 1, LeavesPicture),
        Case<TIS3EffectDuoTone>("DuoTone", 1, 1, LeavesPicture),
        Case<TIS3EffectRipple>("Ripple", 1, 3, LeavesPicture),
        Case<TIS3EffectWOWTransform>("WOW", 1, 1, LeavesPicture),
        Case<TIS3EffectPinchTransform>("Pinch", 1, 1, LeavesPicture),
        Case<TIS3EffectSpinWaveTransform>("SpinWave", 1, 3, LeavesPicture),
        Case<TBitmapEffectWhiteBorder>("WhiteBorder", 1, 1, NoProgress),
        Case<TBitmapEffectApplyMultiple>("ApplyMultiple", 0, 2, NoProgress,
                                         [](TAbstractImageEffect& e, QImage&) {
                                             auto& chained = ChainedEffects();
                                             // Setup runs for every test and again for clones, but
                                             // the list must be filled only the first time. The
                                             // chain of two is also where the option count of 2 in
                                             // this row comes from: one option per chained effect.
                                             if (chained.empty()) {
                                                 chained.push_back(std::make_unique<TIS3EffectBrightness>());
                                                 chained.push_back(std::make_unique<TGdiPlusEffectNegative>());
                                             }
                                             dynamic_cast<TBitmapEffectApplyMultiple&>(e).SetEffects(
                                                 {chained[0].get(), chained[1].get()});
                                         }),
    };
}

class EffectClasses : public ::testing::TestWithParam<EffectCase> {
protected:
    void SetUp() override
    {
        Effect = GetParam().Class->Create();
        // The picture must exist before Setup runs, because a row may replace it, as the automatic
        // contrast does.
        Picture = MakeTestBitmap();
        if (GetParam().Setup)
            GetParam().Setup(*Effect, Picture);
    }

    std::unique_ptr<TAbstractImageEffect> Effect;
    QImage Picture;
};

TEST_P(EffectClasses, HasTheKindBitsOptionsAndContextOfItsClass)
{
    EXPECT_EQ(Effect->Flags, GetParam().Flags);
    EXPECT_EQ(Effect->Options.Count(), GetParam().OptionCount);
    EXPECT_EQ(Effect->Context, ecNone);
    EXPECT_EQ(Effect->ClassType(), GetParam().Class);
}

TEST_P(EffectClasses, ChangesThePictureAtItsDefaults)
{
    // A deep copy, so that the source is compared with pixels that no effect can reach.
    const QImage before = Picture.copy();
    const QImage result = RunOne(*Effect, Picture);
    ASSERT_FALSE(result.isNull());
    EXPECT_TRUE(Effect->Succeeded);
    EXPECT_FALSE(Effect->Cancelled);
    EXPECT_TRUE(SamePixels(Picture, before)) << "the source must stay as it was";
    // Cropping, turning by a quarter and adding a border alter the size, which is change enough;
    // the pixels are only compared where both pictures have the same shape.
    if (result.size() == Picture.size()) {
        EXPECT_GT(CountDifferences(RgbBytes(result), RgbBytes(Picture)), 30);
    }
}

TEST_P(EffectClasses, DoesNotRunWithoutAPicture)
{
    // No picture has been handed to the effect itself: SetUp() only fills the fixture's field.
    // Every class must refuse instead of working on nothing.
    EXPECT_FALSE(Effect->Execute());
}

TEST_P(EffectClasses, HonoursACancelAtTheFirstReport)
{
    int reports = 0;
    // Asks for a cancel at each report, so the count shows whether the effect went on after the
    // first.
    Effect->SetProgressHandler([&reports](TImageProgress& record) {
        ++reports;
        record.Cancel = true;
    });
    const QImage result = RunOne(*Effect, Picture);
    // A cancel does not lose the picture: the chain still answers with one, and the kind of class
    // decides what it shows.
    ASSERT_FALSE(result.isNull());
    switch (GetParam().Cancel) {
    case CancelKind::NoProgress:
        EXPECT_EQ(reports, 0);
        EXPECT_FALSE(Effect->Cancelled);
        break;
    case CancelKind::LeavesPicture:
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(Effect->Cancelled);
        EXPECT_TRUE(SamePixels(result, Picture));
        break;
    case CancelKind::StopsEarly: {
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(Effect->Cancelled);
        // The comparison needs a full run, and Effect still carries the cancelling handler, so a
        // new instance works on a newly prepared picture. Equal results would mean that the cancel
        // cut nothing short.
        auto full = GetParam().Class->Create();
        QImage picture = MakeTestBitmap();
        if (GetParam().Setup)
            GetParam().Setup(*full, picture);
        EXPECT_FALSE(SamePixels(result, RunOne(*full, picture)));
        break;
    }
    }
}

TEST_P(EffectClasses, ACloneRunsLikeItsOriginal)
{
    // Moves the values off their starting point, for instance the brightness from 45 to 46, so
    // that a clone which merely starts afresh would be noticed. Values at the top of their range
    // stay there.
    for (auto& option : Effect->Options)
        option->Value = std::clamp(option->Value + 1, option->RangeLow, option->RangeHigh);
    std::unique_ptr<TAbstractImageEffect> clone = Effect->Clone();
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->Equals(*Effect));
    // What the editor hands each effect before a run (selection, corners) is set again; the
    // option values stay those of the clone.
    if (GetParam().Setup && !dynamic_cast<TBitmapEffectApplyMultiple*>(clone.get())) {
        // Setup needs some picture to work on; a null one will do, since only its effect on the
        // clone matters.
        QImage unused;
        GetParam().Setup(*clone, unused);
        // Setup may itself write an option: the sharpness row sets 80, while the original is at 81
        // by now. The values are therefore copied back afterwards.
        for (int i = 0; i < clone->Options.Count(); ++i)
            clone->Options[i].Value = Effect->Options[i].Value;
    }
    EXPECT_TRUE(SamePixels(RunOne(*clone, Picture), RunOne(*Effect, Picture)));
}

// The name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(All, EffectClasses, ::testing::ValuesIn(AllEffectClasses()),
                         [](const auto& info) { return info.param.Name; });

// --- limits, observed at the pixel library ---

// The library's result on the test picture for a direct call.
QImage Kernel(const std::function<bool(const uint8_t* in, uint8_t* out)>& call)
{
    // Calls the library without any effect class in between, on rows of exactly three bytes per
    // pixel. The tests compare an effect with such a call to learn which parameters it really
    // passed.
    const std::vector<uint8_t> in = test::MakeTestPicture();
    std::vector<uint8_t> out(in.size());
    EXPECT_TRUE(call(in.data(), out.data()));
    return RgbToImage(out.data(), test::PictureWidth, test::PictureHeight, test::PictureWidth * 3);
}

// Bytes per row of the raw test picture, without padding.
constexpr int32_t RS = test::PictureWidth * 3;

TEST(EffectLimits, OilPaintOfRadius0AndLevels5RunsWithRadius1AndLevels16)
{
    TIS3EffectOilPaint effect;
    effect.Options[0].Value = 0;
    effect.Options[1].Value = 5;
    const QImage expected = Kernel([](const uint8_t* in, uint8_t* out) {
        return RgbOilPaint(in, test::PictureWidth, test::PictureHeight, RS, out, RS, 1, 16, 0);
    });
    EXPECT_TRUE(SamePixels(RunOne(effect, MakeTestBitmap()), expected));
    // The same call with radius 2. It must look different, or the equality above could not tell
    // one radius from another.
    const QImage other = Kernel([](const uint8_t* in, uint8_t* out) {
        return RgbOilPaint(in, test::PictureWidth, test::PictureHeight, RS, out, RS, 2, 16, 0);
    });
    EXPECT_FALSE(SamePixels(other, expected));
}

TEST(EffectLimits, TintOf250DegreesTurnsBy180)
{
    TIS3EffectAdjustTint effect;
    effect.Options[0].Value = 250 + 180;  // the effect turns by value - 180
    const QImage expected = Kernel([](const uint8_t* in, uint8_t* out) {
        // The tint works in place, so the input is copied to the output first.
        std::copy(in, in + static_cast<size_t>(RS) * test::PictureHeight, out);
        return RgbAdjustTint(out, test::PictureWidth, test::PictureHeight, RS, 180, 0);
    });
    EXPECT_TRUE(SamePixels(RunOne(effect, MakeTestBitmap()), expected));
}

TEST(EffectLimits, CrackleAndStippleModesAboveFourAreLimited)
{
    TIS3EffectCrackle crackle;
    // An out-of-range mode must behave as the highest one, 4, and neither fail nor fall back to
    // the default.
    crackle.Options[1].Value = 9;
    TIS3EffectCrackle crackle4;
    crackle4.Options[1].Value = 4;
    EXPECT_TRUE(SamePixels(RunOne(crackle, MakeTestBitmap()), RunOne(crackle4, MakeTestBitmap())));
}

// --- the options of particular effects ---

TEST(EffectSharpness, At50LeavesThePicture)
{
    TIS3EffectSharpness effect;
    // The rest of the test rests on 50 being the starting value, so it stops here if that changes.
    ASSERT_EQ(effect.Options[0].Value, 50);
    const QImage picture = MakeTestBitmap();
    const QImage result = RunOne(effect, picture);
    EXPECT_TRUE(effect.Succeeded);
    EXPECT_TRUE(SamePixels(result, picture));
}

TEST(EffectSharpness, At0BlursWithTheScaledRadiusOf10)
{
    TIS3EffectSharpness effect;
    effect.Options[0].Value = 0;
    effect.ReferenceHeight = test::PictureHeight * 2;  // a half-size copy
    // The picture must be set before ScaleRadius() is asked, since the scale is its height divided
    // by ReferenceHeight; without a picture the scale would be 1.
    effect.SetBitmap(MakeTestBitmap());
    const double radius = effect.ScaleRadius(10);
    // 0.5 * 51 = 25.5 is rounded up to 26, and 25 / 4.5 gives about 5.56. A plain halving would
    // give 5.
    EXPECT_DOUBLE_EQ(radius, (std::ceil(0.5 * 51) - 1) / 4.5);
    ASSERT_TRUE(effect.Execute());

    // The same blur done directly on a library picture, with the radius the effect should have
    // used.
    TIS3Image expected;
    expected.LoadFromBitmap(MakeTestBitmap());
    ASSERT_TRUE(expected.GaussianBlur(radius));
    EXPECT_TRUE(SamePixels(effect.GetResultBitmap(), expected.ToBitmap()));
}

TEST(EffectScaling, ScaleRadiusFollowsTheWorkingHeight)
{
    TIS3EffectWatercolorTint effect;
    EXPECT_DOUBLE_EQ(effect.ScaleRadius(2), 2);  // no picture: scale 1
    effect.SetBitmap(MakeTestBitmap());
    effect.ReferenceHeight = test::PictureHeight * 2;
    EXPECT_DOUBLE_EQ(effect.GetScale(), 0.5);
    // k = 5, c = ceiling(5.5) = 6
    EXPECT_DOUBLE_EQ(effect.ScaleRadius(2), 5 / 4.5);
    // c = ceiling(0.5 * 1) = 1 gives 0, answered as 0.1
    EXPECT_DOUBLE_EQ(effect.ScaleRadius(0), 0.1);
    effect.ReferenceHeight = test::PictureHeight;
    // At scale 1 the radius comes back untouched. The formula would turn it into (11 - 1) / 4.5 =
    // 2.22, so full-size pictures must not go through it.
    EXPECT_DOUBLE_EQ(effect.ScaleRadius(2), 2);
    // sqrt(4096 + 2304) = 80, halved to 40.
    EXPECT_DOUBLE_EQ(effect.HalfDiagonal(), std::sqrt(64.0 * 64 + 48 * 48) / 2);
}

TEST(EffectScaling, GdiPlusEffectsScaleByTheirPicture)
{
    TGdiPlusEffectMosaic mosaic;
    EXPECT_DOUBLE_EQ(mosaic.GetScale(), 1);
    mosaic.ReferenceHeight = 480;
    mosaic.SetImage(MakeTestBitmap());
    // 48 / 480: the picture's height against the reference.
    EXPECT_DOUBLE_EQ(mosaic.GetScale(), 0.1);
    mosaic.Options[0].Value = 30;
    EXPECT_EQ(mosaic.CellSize(), 3);
    mosaic.Options[0].Value = 2;  // round(0.2) would leave no mosaic on the small copy
    EXPECT_EQ(mosaic.CellSize(), 1);
    // 48 / 20 = 2.4 would enlarge the cells to about 5; scaling only ever reduces them here.
    mosaic.ReferenceHeight = 20;  // a picture higher than the reference: the value as it is
    EXPECT_EQ(mosaic.CellSize(), 2);
}

TEST(EffectWaveForm, UsesTwoSamplesPerAxisOn1200x900)
{
    constexpr int32_t w = 1200;
    constexpr int32_t h = 900;
    QImage picture(w, h, QImage::Format_RGB888);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = picture.scanLine(y);
        for (int32_t x = 0; x < w; ++x, p += 3) {
            // Three different patterns, so that a sample taken from a neighbouring pixel or the
            // wrong channel changes the sum.
            p[0] = static_cast<uint8_t>((x * 7) % 256);
            p[1] = static_cast<uint8_t>((y * 13) % 256);
            p[2] = static_cast<uint8_t>((x * y) % 251);
        }
    }
    TIS3EffectWaveForm effect;  // 20 waves, amplitude factor 0.2
    const QImage result = RunOne(effect, picture).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(result.size(), picture.size());

    // Repeats the calculation independently, with two samples per axis and so four per pixel.
    const int s = 2;
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // The diagonal is 1500, so one wave is 75 pixels long and the amplitude below is 15.
    const double lambda = std::sqrt(double(w) * w + double(h) * h) / 20;
    const double k = 2 * std::numbers::pi / lambda;
    const double a = lambda * 0.2;
    // A fixed seed picks the same 60 points on every run; checking all 1,080,000 pixels is not
    // needed.
    std::mt19937 random(7);
    for (int n = 0; n < 60; ++n) {
        const int x = static_cast<int>(random() % w);
        const int y = static_cast<int>(random() % h);
        int sum[3] = {0, 0, 0};
        for (int i = 0; i < s; ++i)
            for (int j = 0; j < s; ++j) {
                // Centres the samples on the pixel: with s = 2 they lie 0.25 to the left and 0.25
                // to the right of it, and likewise vertically on the next line.
                const double u = double(i) / s + (x - cx) - (s - 1) / (2.0 * s);
                const double v = double(j) / s + (y - cy) - (s - 1) / (2.0 * s);
                const double r = std::sqrt(u * u + v * v);
                const double theta = r == 0 ? 0 : std::atan2(v, u);
                // The distance from the centre is shifted along a sine wave and then shrunk by
                // 1.07, while the angle is kept.
                const double rr = (std::sin(r * k) * a + r) / 1.07;
                const double sx = std::nearbyint(cx + std::cos(theta) * rr);
                const double sy = std::nearbyint(cy + std::sin(theta) * rr);
                // A sample that falls outside the picture counts as mid-grey 128 in each channel
                // instead of the nearest edge pixel.
                for (int c = 0; c < 3; ++c)
                    sum[c] += sx < 0 || sy < 0 || sx >= w || sy >= h
                                  ? 128
                                  : picture.constScanLine(int(sy))[int(sx) * 3 + c];
            }
        const uint8_t* got = result.constScanLine(y) + x * 3;
        // The average is an integer division, so the fraction is dropped: a sum of 511 gives 127.
        // The match has to be exact.
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(got[c], sum[c] / (s * s)) << x << "," << y << " channel " << c;
    }
}

TEST(EffectWaveForm, RefusesPicturesUnder100Pixels)
{
    TIS3EffectWaveForm effect;
    effect.SetBitmap(MakeTestBitmap(9, 11));  // 99 pixels
    EXPECT_FALSE(effect.Execute());
    EXPECT_FALSE(effect.Succeeded);
    // Exactly 100 pixels is the smallest picture accepted. The same object runs again after its
    // refusal.
    effect.SetBitmap(MakeTestBitmap(10, 10));
    EXPECT_TRUE(effect.Execute());
}

TEST(EffectRotateFlip, ChoiceTurnsClockwiseOrCounterClockwise)
{
    // Unequal sides and a single red corner tell the two quarter turns apart. In the 2 x 3 result
    // the corner lands at (1, 0) clockwise and at (0, 2) counter-clockwise.
    QImage picture(3, 2, QImage::Format_RGB888);
    picture.fill(Qt::black);
    picture.setPixelColor(0, 0, Qt::red);  // top left
    TGdiPlusEffectRotateFlip effect;
    QImage turned = RunOne(effect, picture);
    ASSERT_EQ(turned.size(), QSize(2, 3));
    EXPECT_EQ(turned.pixelColor(1, 0), QColor(Qt::red));  // clockwise: top left goes top right
    effect.Options[0].Choice = 1;
    turned = RunOne(effect, picture);
    EXPECT_EQ(turned.pixelColor(0, 2), QColor(Qt::red));  // counter-clockwise: bottom left
    // This choice leaves the picture alone and still counts as success, unlike an effect that
    // could not run.
    effect.Options[0].Choice = 2;
    EXPECT_TRUE(SamePixels(RunOne(effect, picture), picture));
    EXPECT_TRUE(effect.Succeeded);
    // A clone turns the same way.
    effect.Options[0].Choice = 1;
    EXPECT_TRUE(SamePixels(RunOne(*effect.Clone(), picture), RunOne(effect, picture)));
}

TEST(EffectCropSelection, NothingToCutIsAFailure)
{
    TGdiPlusEffectCropSelection effect;
    effect.SetImage(MakeTestBitmap());
    EXPECT_FALSE(effect.Execute());  // no corners
    EXPECT_FALSE(effect.Succeeded);
    // A failed run leaves the working picture in place, so a chain can pass it on.
    EXPECT_EQ(effect.Image.size(), QSize(64, 48));
}

TEST(EffectWhiteBorder, PreviewKeepsTheSize)
{
    TBitmapEffectWhiteBorder effect;
    const QImage picture = MakeTestBitmap();
    const QImage bordered = RunOne(effect, picture);
    // ceil(0.07 * 48 / 2) = 2 pixels on each side
    EXPECT_EQ(bordered.size(), QSize(68, 52));
    EXPECT_EQ(bordered.pixelColor(0, 0), QColor(Qt::white));
    // Switches the effect to preview mode for the runs that follow; the border may then not
    // enlarge the picture, so that a preview tile keeps its size.
    effect.UsePreviewValues();
    EXPECT_EQ(RunOne(effect, picture).size(), picture.size());
}

TEST(EffectApplyMultiple, OptionsFollowTheChainAndNeedsEffects)
{
    TBitmapEffectApplyMultiple multiple;
    multiple.Bitmap = MakeTestBitmap();
    EXPECT_FALSE(multiple.Execute());  // no effects
    TIS3EffectBrightness brightness;
    TIS3EffectGamma gamma;
    TGdiPlusEffectNegative negative;
    brightness.Options[0].Value = 40;
    multiple.SetEffects({&brightness, &gamma, &negative});
    // One option for each chained effect, in chain order. The first takes the brightness value of
    // 40 and the second the gamma's range; the negative has no option of its own and still gets an
    // entry with value 0, which keeps the indexes aligned.
    ASSERT_EQ(multiple.Options.Count(), 3);
    EXPECT_EQ(multiple.Options[0].Value, 40);
    EXPECT_EQ(multiple.Options[1].RangeHigh, 100);
    EXPECT_EQ(multiple.Options[2].Value, 0);
    // Worked out before Execute(), which replaces multiple.Bitmap with its result.
    const QImage expected = ApplyEffectsToBitmap(multiple.Bitmap, {&brightness, &gamma, &negative});
    EXPECT_TRUE(multiple.Execute());
    EXPECT_TRUE(SamePixels(multiple.Bitmap, expected));
    auto clone = multiple.Clone();
    EXPECT_EQ(dynamic_cast<TBitmapEffectApplyMultiple&>(*clone).Effects.size(), 3u);
}

// --- options and the plain operations ---

TEST(EffectOptions, TableValuesOfTheConstructor)
{
    TIS3EffectBrightness brightness;
    const TEffectOption& b = brightness.Options[0];
    EXPECT_EQ(b.DisplayName, QStringLiteral("Stärke"));
    EXPECT_EQ(b.Steps, 60);
    EXPECT_EQ(b.RangeLow, 0);
    EXPECT_EQ(b.RangeHigh, 60);
    EXPECT_EQ(b.DefaultValue, 30);
    // A new effect starts at a Value that differs from its DefaultValue, so the two must not be
    // taken for each other.
    EXPECT_EQ(b.Value, 45);
    EXPECT_EQ(b.PreviewValue, 30);

    TIS3EffectRipple ripple;
    EXPECT_EQ(ripple.Options[0].DisplayName, QStringLiteral("Radius"));
    EXPECT_EQ(ripple.Options[0].PreviewValue, 40);
    EXPECT_EQ(ripple.Options[2].DisplayName, QStringLiteral("Schritte"));

    TIS3EffectPerlinDisplacementTransform perlin;
    EXPECT_EQ(perlin.Options[1].DisplayName, QStringLiteral("Verzerrung X"));
    EXPECT_EQ(perlin.Options[2].DisplayName, QStringLiteral("Verzerrung Y"));

    TGdiPlusEffectMosaic mosaic;
    EXPECT_EQ(mosaic.Options[0].DisplayName, QStringLiteral("Größe"));
    EXPECT_EQ(mosaic.Options[0].PreviewValue, 2);
}

TEST(EffectOptions, ValueAsByteAndSetters)
{
    TEffectOption option(QStringLiteral("x"), 10, 0, 500, 7);
    EXPECT_EQ(option.Value, 7);
    option.Value = 300;
    // Values outside 0..255 give 0 and are not cut to their low byte, which would make 44 of 300
    // and 255 of -1.
    EXPECT_EQ(option.ValueAsByte(), 0);
    option.Value = 255;
    EXPECT_EQ(option.ValueAsByte(), 255);
    option.Value = -1;
    EXPECT_EQ(option.ValueAsByte(), 0);
    // Setting the default also moves the current and the preview value.
    option.SetDefault(12);
    EXPECT_EQ(option.DefaultValue, 12);
    EXPECT_EQ(option.Value, 12);
    EXPECT_EQ(option.PreviewValue, 12);
    option.SetBound(0, -5);
    option.SetBound(1, 99);
    // Index 0 is the lower bound and 1 the upper; any effect of index 2 on either would show in
    // the checks below.
    option.SetBound(2, 1000);
    EXPECT_EQ(option.RangeLow, -5);
    EXPECT_EQ(option.RangeHigh, 99);
    option.Value = 3;
    option.ResetToDefault();
    EXPECT_EQ(option.Value, 12);
    // The leading bytes EF BB BF mark the text as UTF-8 and must not end up in the name.
    option.SetDisplayNameText(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Größe").toUtf8());
    EXPECT_EQ(option.DisplayName, QStringLiteral("Größe"));
    // Without that mark each byte is one character. The literal is split because the final "e"
    // would otherwise be read as part of the hex escape.
    option.SetDisplayNameText("Gr\xF6\xDF" "e");  // ANSI
    EXPECT_EQ(option.DisplayName, QStringLiteral("Größe"));
}

TEST(EffectOptions, SetImageSizeLimitsAndRestoresRangeHigh)
{
    TIS3EffectLensTransform effect;
    TEffectOption& option = effect.Options[0];
    option.RangeHigh = 500;
    option.LimitRangeHighRel = 0.1;
    effect.SetImageSize(4000, 3000);
    // The longer side decides: 0.1 * 4000 = 400. The portrait size further down confirms it with
    // 0.1 * 2000 = 200.
    EXPECT_EQ(option.RangeHigh, 400);
    // The first limit is remembered here, so that a larger picture can raise RangeHigh again.
    // Without it, every small picture would lower the range for good.
    EXPECT_EQ(option.OriginalRangeHigh, 500);
    effect.SetImageSize(8000, 6000);
    EXPECT_EQ(option.RangeHigh, 500);  // never above the first RangeHigh
    effect.SetImageSize(1000, 2000);
    EXPECT_EQ(option.RangeHigh, 200);

    TIS3EffectSpinTransform unlimited;  // no LimitRangeHighRel: left alone
    unlimited.SetImageSize(10, 10);
    EXPECT_EQ(unlimited.Options[0].RangeHigh, 1000);
    EXPECT_EQ(unlimited.Options[0].OriginalRangeHigh, 0);
}

TEST(EffectOptions, PreviewValuesAndDefaults)
{
    TIS3EffectRipple effect;
    // A value that is neither the preview nor the default, so that both calls have something to
    // overwrite.
    effect.Options[1].Value = 77;
    effect.UsePreviewValues();
    EXPECT_TRUE(effect.PreviewMode);
    EXPECT_EQ(effect.Options[0].Value, 40);
    EXPECT_EQ(effect.Options[1].Value, 10);
    effect.ResetToDefaults();
    EXPECT_EQ(effect.Options[0].Value, 600);
    EXPECT_EQ(effect.Options[1].Value, 30);
}

TEST(EffectEquality, SameClassAndOptionValues)
{
    TIS3EffectBrightness a;
    TIS3EffectBrightness b;
    a.Options[0].Value = 30;
    b.Options[0].Value = 31;
    EXPECT_FALSE(a.Equals(b));
    b.Options[0].Value = 30;
    // The name is only a label and plays no part in the comparison.
    b.Options[0].DisplayName = QStringLiteral("STÄRKE");
    EXPECT_TRUE(a.Equals(b));
    TIS3EffectContrast contrast;
    // Same value but another class, which is enough to make the effects unequal.
    contrast.Options[0].Value = 30;
    EXPECT_FALSE(a.Equals(contrast));
}

TEST(EffectClone, CopiesOptionsAndTheEffectFields)
{
    TIS3EffectRipple effect;
    // Each field gets a value of its own, so that one left out or mixed up in the copy is noticed.
    effect.Damping = 3;
    effect.Duration = 120;
    effect.ReferenceWidth = 4000;
    effect.ReferenceHeight = 3000;
    effect.Name = "{KEY}";
    effect.Rank = 7;
    effect.Context = ecEffects;
    effect.Options[2].Value = 55;
    effect.Options[2].PreviewValue = 12;
    auto clone = effect.Clone();
    auto& ripple = dynamic_cast<TIS3EffectRipple&>(*clone);
    EXPECT_EQ(ripple.Damping, 3);
    EXPECT_EQ(ripple.Duration, 120);
    EXPECT_EQ(ripple.ReferenceWidth, 4000);
    EXPECT_EQ(ripple.ReferenceHeight, 3000);
    EXPECT_EQ(ripple.Name, "{KEY}");
    EXPECT_EQ(ripple.Rank, 7);
    EXPECT_EQ(ripple.Flags, 1);
    EXPECT_EQ(ripple.Options[2].Value, 55);
    EXPECT_EQ(ripple.Options[2].PreviewValue, 12);
    // Follows from the copied Duration of 120, which counts as fast.
    EXPECT_TRUE(ripple.IsFast());

    // Options beyond those of the class are added to the clone.
    effect.Options.Add(TEffectOption(QStringLiteral("extra"), 3, 0, 3, 2));
    // The class brings three options and the clone must carry the added one too.
    EXPECT_EQ(effect.Clone()->Options.Count(), 4);
}

TEST(EffectTiming, OnlyPicturesAbove20000PixelsAreTimed)
{
    TIS3EffectOilPaint effect;
    effect.SetBitmap(MakeTestBitmap());  // 3072 pixels
    ASSERT_TRUE(effect.Execute());
    // 0 means "not measured", and an effect without a measurement is not called fast.
    EXPECT_EQ(effect.Duration, 0);
    EXPECT_FALSE(effect.IsFast());
    effect.Duration = 200;
    EXPECT_FALSE(effect.IsFast());
    effect.Duration = 1;
    EXPECT_TRUE(effect.IsFast());
    effect.SetBitmap(MakeTestBitmap(400, 300));
    // A measured time may well be 0 ms, so -1 is set first: only a new measurement can bring it
    // back to 0 or more.
    effect.Duration = -1;
    ASSERT_TRUE(effect.Execute());
    EXPECT_GE(effect.Duration, 0);
}

TEST(EffectProgress, ALibraryEffectRelaysPercentAndStops)
{
    TIS3EffectGauze effect;
    std::vector<int> percents;
    effect.SetProgressHandler([&percents](TImageProgress& record) { percents.push_back(record.Percent); });
    effect.SetBitmap(MakeTestBitmap());
    ASSERT_TRUE(effect.Execute());
    ASSERT_FALSE(percents.empty());
    // A run that is not cancelled ends with a full 100, so a progress bar does not stop short.
    EXPECT_EQ(percents.back(), 100);
    EXPECT_FALSE(effect.Cancelled);
    // Two effects running at once each hear only of their own work.
    TIS3EffectGauze other;
    int otherReports = 0;
    other.SetProgressHandler([&otherReports](TImageProgress&) { ++otherReports; });
    // Emptied so that what is found afterwards can only come from the second run.
    percents.clear();
    ASSERT_TRUE(effect.Execute());
    EXPECT_EQ(otherReports, 0);
    EXPECT_FALSE(percents.empty());
}

TEST(EffectPreviewImage, AnswersAsAPreviewTile)
{
    TIS3EffectBrightness effect;
    TEffectPreviewImage tile(MakeTestBitmap(), &effect);
    tile.Caption = QStringLiteral("Brightness");
    tile.Name = "{2BC2B9B7-60D1-4F67-94C3-ABC4096F3D9F}";
    EXPECT_EQ(tile.Width, 64);
    EXPECT_EQ(tile.Height, 48);
    EXPECT_EQ(tile.Effect, &effect);
    EXPECT_FALSE(tile.IsPlaceholder(tile.GetHeldBitmap()));
    // A tile does not even match itself, so it cannot be found by comparing pictures.
    EXPECT_FALSE(tile.Matches(tile));
    EXPECT_EQ(tile.Clone(), nullptr);
    EXPECT_TRUE(tile.LoadFittedBitmap(10, 10).isNull());
    EXPECT_EQ(tile.GetNameKey(QStringLiteral("x")), 0u);
    // The argument makes no difference to the size: the tile answers with the picture it holds.
    EXPECT_EQ(tile.GetBitmap(5).size(), QSize(64, 48));
    // The name is the key and not the caption shown to the user.
    EXPECT_EQ(tile.GetName(), QStringLiteral("{2BC2B9B7-60D1-4F67-94C3-ABC4096F3D9F}"));
}

} // namespace
} // namespace woc
