// TIS3Image: buffer, conversions, progress relay, the effect operations with their limits, WaveForm.

#include "imaging/pixlib/is_distortions.h"
#include "imaging/pixlib/is_effects_lib.h"
#include "imaging/pixlib/is_image.h"

#include "is_test_picture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace woc {
namespace {

using test::CountDifferences;
using test::EyeRect;
using test::MakeTestPicture;

// Runs TIS3Image on a small generated picture and judges it by its bytes, return values and error
// codes. Two tables feed the parameterized tests: one puts the listed operations through a plain
// run, a cancelled run and a progress run, the other compares the wrapper's result for
// out-of-range parameters with a direct library call on the limited values. The remaining tests
// take the progress relay, the buffer, the distortion queue and WaveForm one case at a time. The
// usual path is to load the picture, copy its bytes, call the operation, then compare the buffer
// with that copy or with a separately computed picture.
constexpr int32_t W = test::PictureWidth;
constexpr int32_t H = test::PictureHeight;
// Bytes in a packed row, three per pixel with no padding: 64 pixels give 192. The direct library
// calls pass it as the row size of both input and output.
constexpr int32_t RS = W * 3;

// Takes its length from BufferSize() and not from width times height, so it also reads correctly
// after SetBufferSize has left the two out of step.
std::vector<uint8_t> PixelsOf(const TIS3Image& image)
{
    return {image.Pixels(), image.Pixels() + image.BufferSize()};
}

// Returns void because ASSERT_TRUE leaves the function with a bare return. A failed load therefore
// ends only this helper; the calling test is marked failed but carries on.
void LoadTestPicture(TIS3Image& image, int32_t width = W, int32_t height = H)
{
    const std::vector<uint8_t> pixels = MakeTestPicture(width, height);
    ASSERT_TRUE(image.LoadFromRGB(pixels.data(), width, height, width * 3));
}

// --- every effect operation at the values the effect classes pass by default (full size) ---

using ImageOp = std::function<bool(TIS3Image&, const TImageProgressEvent& waveHandler)>;

// One row of the operation table. Name becomes the last part of the gtest name, so it must be
// unique in the table and made of letters and digits.
struct OpCase {
    std::string Name;
    // The handler comes in as an argument because WaveForm takes it in its call; the other rows
    // ignore it and report through the handler set on the image.
    ImageOp Op;
    bool AnswerOnCancel = false;  // WaveForm answers true when cancelled
    // Integer arithmetic: 64 * 48 * 3 / 50 is 9216 / 50, which gives 184, about two percent of the
    // buffer. A row with a purely local effect has to set its own lower figure.
    int64_t MinChanged = W * H * 3 / 50;
};

// gtest finds this overload by argument-dependent lookup and prints the name; without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.Name; }

// Pastes the call behind the image parameter. The lambda captures nothing, so arguments in the
// table must be constants or names visible at namespace scope. Commas inside the call's own
// parentheses do not split the macro argument.
#define OP(call) [](TIS3Image& i, const TImageProgressEvent&) { return i.call; }

std::vector<OpCase> AllOperations()
{
    // Some arguments are written as sums: 120 - 180 passes a tint of -60, 260 - 180 a spin of 80,
    // and 5 * 1.75 a first Perlin argument of 8.75. RedEye touches only the eyes and so needs 80
    // changed bytes instead of 184. WaveForm is written out as a lambda because it alone uses the
    // handler argument.
    return {
        {"Brightness", OP(AdjustBrightnessContrast(0.5, 0.0))},
        {"Contrast", OP(AdjustBrightnessContrast(0.0, 0.5))},
        {"Gamma", OP(AdjustGamma(1.5))},
        {"Blur", OP(GaussianBlur(2.0))},
        {"Sharpen", OP(Sharpen(3, 0.5))},
        {"RedEye", OP(RedEyeRemoval(EyeRect, 50, 50)), false, 80},
        {"Tint", OP(AdjustTint(120 - 180))},
        {"Duotone", OP(Duotone(0x00BFBF40))},
        {"OilPaint", OP(OilPaint(2, 20))},
        {"Zoom", OP(MotionBlur(0, 0, 5, 5, RgbMotionZoom))},
        {"Crackle", OP(Crackle(0, 15, 1))},
        {"Gauze", OP(Gauze(0, 50, 0.5, 0.5))},
        {"Stipple", OP(Stipple(15, 0, 0))},
        {"WatercolorTint", OP(WatercolorTint(1, 0.15))},
        {"Spin", OP(Spin(0, 0, 260 - 180, 500))},
        {"PerlinDisplacement", OP(PerlinDisplacement(5 * 1.75, 5, 5))},
        {"Lens", OP(Lens(0, 0, 600))},
        {"Marble", OP(Marble(10, 10, 10))},
        {"Ripple", OP(Ripple(0, 0, 0, 30, 30, 600))},
        {"Wow", OP(Wow(0, 40))},
        {"Pinch", OP(Pinch(0, 0, 200, 40))},
        {"SpinWave", OP(SpinWave(0, 0, 20, 200, 600))},
        {"WaveForm", [](TIS3Image& i, const TImageProgressEvent& h) { return i.WaveForm(20, h, 0.2); }, true},
    };
}

class ImageOperations : public ::testing::TestWithParam<OpCase> {};

TEST_P(ImageOperations, ChangesThePictureAtItsDefault)
{
    TIS3Image image;
    LoadTestPicture(image);
    const std::vector<uint8_t> before = PixelsOf(image);
    // Neither the image nor the call has a handler here, so this is also the run without any
    // progress reporting.
    ASSERT_TRUE(GetParam().Op(image, {})) << "error " << image.LastError();
    EXPECT_EQ(image.BufferSize(), W * H * 3);
    EXPECT_GE(CountDifferences(PixelsOf(image), before), GetParam().MinChanged);
    EXPECT_TRUE(image.IsValid());
}

// One handler serves for all rows: it checks the record it is given, then asks for a cancel at
// once. The test then looks at the answer, the number of reports and the pixels.
TEST_P(ImageOperations, ACancelAtTheFirstReportLeavesThePicture)
{
    TIS3Image image;
    LoadTestPicture(image);
    const std::vector<uint8_t> before = PixelsOf(image);
    int reports = 0;
    const TImageProgressEvent cancel = [&](TImageProgress& record) {
        ++reports;
        EXPECT_FALSE(record.Cancel);
        EXPECT_GE(record.Percent, 0);
        EXPECT_LE(record.Percent, 100);
        record.Cancel = true;
    };
    // The same handler is set on the image and passed to Op below, which covers both routes a row
    // may use to report.
    image.SetProgressHandler(cancel);
    EXPECT_EQ(GetParam().Op(image, cancel), GetParam().AnswerOnCancel);
    // A second report would mean that work went on after the cancel.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(PixelsOf(image), before);
    // WaveForm answers true on a cancel, so the error code is checked only for rows that answer
    // false.
    if (!GetParam().AnswerOnCancel) {
        EXPECT_EQ(image.LastError(), RgbErrorCancelled);
    }
}

TEST_P(ImageOperations, ReportsProgressToOneHundredPercent)
{
    TIS3Image image;
    LoadTestPicture(image);
    std::vector<int32_t> percents;
    const TImageProgressEvent collect = [&](TImageProgress& record) { percents.push_back(record.Percent); };
    image.SetProgressHandler(collect);
    ASSERT_TRUE(GetParam().Op(image, collect));
    // Must stay an ASSERT: calling back() on an empty vector further down would be undefined.
    ASSERT_FALSE(percents.empty());
    // Equal neighbours are allowed, since short steps can round to the same percent; only a step
    // backwards fails.
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_GE(percents[i], percents[i - 1]);
    EXPECT_EQ(percents.back(), 100);
}

// The generator turns the row name into the test name, for example
// All/ImageOperations.ChangesThePictureAtItsDefault/Gamma, which can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(All, ImageOperations, ::testing::ValuesIn(AllOperations()),
                         [](const ::testing::TestParamInfo<OpCase>& info) { return info.param.Name; });

// --- the limits each operation puts on its parameters ---

// A library call on raw pixels (in place).
using RawCall = std::function<bool(std::vector<uint8_t>& pixels)>;

// Gives a kernel with separate input and output the in-place shape of RawCall. The result goes
// into a scratch buffer and replaces the pixels only on success, so a refused call leaves them as
// they were.
RawCall OutOfPlace(std::function<bool(const uint8_t* in, uint8_t* out)> call)
{
    // Captured by value: the returned function outlives the parameter, and a reference to it would
    // dangle.
    return [call](std::vector<uint8_t>& pixels) {
        std::vector<uint8_t> out(pixels.size());
        if (!call(pixels.data(), out.data()))
            return false;
        pixels = out;
        return true;
    };
}

// Builds a new queue at each call, so nothing is carried over between calls. Processing starts
// only if queueing succeeded, and it reads from and writes to the same buffer.
RawCall Queued(std::function<bool(TRgbTransformQueue&)> queue)
{
    return [queue](std::vector<uint8_t>& pixels) {
        TRgbTransformQueue transforms;
        return queue(transforms) &&
               transforms.TransformProcess(pixels.data(), W, H, RS, pixels.data(), RS, 3, 1, -1);
    };
}

// Three calls that are judged together: Op must give the same picture as Limited, and Alternative
// must give another one. Without the third, a wrong limit would go unnoticed wherever the
// operation does not react to the parameter.
struct LimitCase {
    std::string Name;
    std::function<bool(TIS3Image&)> Op;  // parameters beyond the limits
    RawCall Limited;                    // the library called with the limited values
    RawCall Alternative;                // another in-range value: a different picture
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.Name; }

RawCall RawOil(int32_t r, int32_t l)
{
    return OutOfPlace([=](const uint8_t* in, uint8_t* out) { return RgbOilPaint(in, W, H, RS, out, RS, r, l, 0); });
}
// The tint kernel changes the pixels where they are, so it needs no OutOfPlace.
RawCall RawTint(int32_t a)
{
    return [=](std::vector<uint8_t>& p) { return RgbAdjustTint(p.data(), W, H, RS, a, 0); };
}
// Only the amount and the count vary; the two zeros and the zoom kind repeat what the table passes
// to MotionBlur.
RawCall RawMotion(double amount, int32_t n)
{
    return OutOfPlace([=](const uint8_t* in, uint8_t* out) {
        return RgbMotionBlur(in, W, H, RS, out, RS, 3, 0, 0, amount, n, RgbMotionZoom);
    });
}
RawCall RawCrackle(int32_t m, int32_t i, int32_t s)
{
    return OutOfPlace([=](const uint8_t* in, uint8_t* out) { return RgbCrackle(in, W, H, RS, out, RS, m, i, s); });
}
RawCall RawGauze(int32_t m, double g, double s, double b)
{
    return OutOfPlace([=](const uint8_t* in, uint8_t* out) { return RgbGauze(in, W, H, RS, out, RS, m, g, s, b); });
}
RawCall RawStipple(int32_t i, int32_t m, int32_t k)
{
    return OutOfPlace([=](const uint8_t* in, uint8_t* out) { return RgbStipple(in, W, H, RS, out, RS, i, m, k); });
}
RawCall RawWater(int32_t t, double a)
{
    return OutOfPlace([=](const uint8_t* in, uint8_t* out) { return RgbWatercolorTint(in, W, H, RS, out, RS, t, a); });
}
// Only the damping varies. The other arguments must stay equal to those in the table's Ripple
// rows, or the pictures would differ for a reason other than the limit.
RawCall RawRipple(int32_t d)
{
    return Queued([=](TRgbTransformQueue& q) { return q.AddRippleTransform(W, H, d, 0, 0, 8, 6, 40); });
}
RawCall RawWow(int32_t m)
{
    return Queued([=](TRgbTransformQueue& q) { return q.AddWowTransform(W, H, m, 40); });
}

std::vector<LimitCase> AllLimits()
{
    // Most values move to the nearest bound: OilPaint(-3, 300) is expected to run as radius 1 with
    // 255 levels, and Gauze(7, 50, -1, 3) as 4, 1, 0, 1. The last argument of Crackle is
    // different: 7 becomes 0, although 1 is in range too, whereas the last argument of Stipple
    // goes from 5 to 1.
    return {
        {"OilPaintRadius0Levels5", [](TIS3Image& i) { return i.OilPaint(0, 5); }, RawOil(1, 16), RawOil(2, 16)},
        {"OilPaintNegativeAndHigh", [](TIS3Image& i) { return i.OilPaint(-3, 300); }, RawOil(1, 255), RawOil(1, 16)},
        {"OilPaintRadiusAbove500", [](TIS3Image& i) { return i.OilPaint(900, 20); }, RawOil(500, 20), RawOil(2, 20)},
        {"Tint250", [](TIS3Image& i) { return i.AdjustTint(250); }, RawTint(180), RawTint(170)},
        {"TintMinus400", [](TIS3Image& i) { return i.AdjustTint(-400); }, RawTint(-180), RawTint(-170)},
        {"ZoomAmountAbove1000", [](TIS3Image& i) { return i.MotionBlur(0, 0, 5000, 5, RgbMotionZoom); },
         RawMotion(1000, 5), RawMotion(50, 5)},
        {"ZoomLengthBelow0", [](TIS3Image& i) { return i.MotionBlur(0, 0, 20, -4, RgbMotionZoom); },
         RawMotion(20, 0), RawMotion(20, 5)},
        {"CrackleAboveLimits", [](TIS3Image& i) { return i.Crackle(9, 500, 7); }, RawCrackle(4, 100, 0),
         RawCrackle(4, 100, 1)},
        {"GauzeReals", [](TIS3Image& i) { return i.Gauze(7, 50, -1, 3); }, RawGauze(4, 1, 0, 1), RawGauze(4, 0.5, 0, 1)},
        {"StippleZeroAndHigh", [](TIS3Image& i) { return i.Stipple(0, 9, 5); }, RawStipple(1, 4, 1), RawStipple(1, 4, 0)},
        {"StippleAbove100", [](TIS3Image& i) { return i.Stipple(500, 2, 0); }, RawStipple(100, 2, 0),
         RawStipple(50, 2, 0)},
        {"WatercolorAboveLimits", [](TIS3Image& i) { return i.WatercolorTint(5, 2.0); }, RawWater(1, 1.0),
         RawWater(0, 1.0)},
        {"WatercolorBelowLimits", [](TIS3Image& i) { return i.WatercolorTint(0, -1.0); }, RawWater(0, 0.0),
         RawWater(0, 0.5)},
        {"RippleDampingAbove5", [](TIS3Image& i) { return i.Ripple(9, 0, 0, 8, 6, 40); }, RawRipple(5), RawRipple(1)},
        {"RippleDampingBelow0", [](TIS3Image& i) { return i.Ripple(-2, 0, 0, 8, 6, 40); }, RawRipple(0), RawRipple(1)},
        {"WowModeAbove1", [](TIS3Image& i) { return i.Wow(7, 40); }, RawWow(1), RawWow(0)},
        {"WowModeBelow0", [](TIS3Image& i) { return i.Wow(-1, 40); }, RawWow(0), RawWow(1)},
    };
}

class ImageOperationLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ImageOperationLimits, PassesTheLimitedValues)
{
    TIS3Image image;
    LoadTestPicture(image);
    ASSERT_TRUE(GetParam().Op(image)) << "error " << image.LastError();

    // A new copy of the starting picture, since the raw calls overwrite the one they are given.
    std::vector<uint8_t> limited = MakeTestPicture();
    ASSERT_TRUE(GetParam().Limited(limited));
    EXPECT_EQ(PixelsOf(image), limited);

    std::vector<uint8_t> alternative = MakeTestPicture();
    ASSERT_TRUE(GetParam().Alternative(alternative));
    // Shows that the parameter matters on this picture, which gives the equality above its
    // meaning.
    EXPECT_NE(alternative, limited);
}

INSTANTIATE_TEST_SUITE_P(All, ImageOperationLimits, ::testing::ValuesIn(AllLimits()),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.Name; });

// A plain TEST that runs once under the bare suite name, while the parameterized cases run under
// All/ImageOperationLimits. The wrapper passes these values on unchanged, unlike Wow, where -1 is
// raised to 0, and the library's refusal comes back as false.
TEST(ImageOperationLimits, LowerBoundsTheWrapperLeavesAreRefusedByTheLibrary)
{
    TIS3Image image;
    LoadTestPicture(image);
    const std::vector<uint8_t> before = PixelsOf(image);
    EXPECT_FALSE(image.Crackle(-1, 15, 1));
    EXPECT_EQ(image.LastError(), RgbErrorBadParameter);
    EXPECT_FALSE(image.Gauze(-1, 0.5, 0.5, 0.5));
    EXPECT_FALSE(image.Stipple(15, -2, 0));
    EXPECT_FALSE(image.MotionBlur(0, 0, 5, 5, 9));
    EXPECT_FALSE(image.AdjustGamma(0.0));
    // One comparison after the last call covers the whole series, because the calls share one
    // image.
    EXPECT_EQ(PixelsOf(image), before);
}

// --- the progress relay ---

TEST(ImageProgress, PercentIsRoundedAndCancelClearedBeforeEachCall)
{
    TIS3Image image;
    LoadTestPicture(image);
    std::vector<int32_t> percents;
    image.SetProgressHandler([&](TImageProgress& record) {
        EXPECT_FALSE(record.Cancel);
        percents.push_back(record.Percent);
    });
    // The blur reports 2 x 48 rows: the first row is 1/96, about 1.04 percent.
    ASSERT_TRUE(image.GaussianBlur(2.0));
    // An ASSERT, because the fixed index 47 below needs the full list.
    ASSERT_EQ(percents.size(), 96u);
    EXPECT_EQ(percents.front(), 1);
    // Index 47 is report 48 of 96, exactly half of the work.
    EXPECT_EQ(percents[47], 50);
    EXPECT_EQ(percents.back(), 100);
}

// The relay has to stop the exception before it reaches the kernel: a callback that throws
// straight into the library makes the call fail with RgbErrorInternal.
TEST(ImageProgress, AnExceptionInTheHandlerLetsTheWorkGoOn)
{
    TIS3Image image;
    LoadTestPicture(image);
    int calls = 0;
    image.SetProgressHandler([&](TImageProgress&) {
        ++calls;
        throw std::runtime_error("handler failed");
    });
    EXPECT_TRUE(image.OilPaint(2, 20));
    // The oil paint reports once per row, so 48 calls show that the handler is still called after
    // it has thrown.
    EXPECT_EQ(calls, H);
}

TEST(ImageProgress, AnEmptyHandlerTurnsProgressOff)
{
    TIS3Image image;
    LoadTestPicture(image);
    int calls = 0;
    image.SetProgressHandler([&](TImageProgress&) { ++calls; });
    ASSERT_TRUE(image.AdjustGamma(1.2));
    // Serves as a baseline, so the test does not depend on how many reports the gamma operation
    // makes.
    const int first = calls;
    EXPECT_GT(first, 0);
    // An empty function replaces the old handler; the second run must then leave the counter where
    // it was.
    image.SetProgressHandler({});
    EXPECT_FALSE(image.OnProgress());
    ASSERT_TRUE(image.AdjustGamma(1.2));
    EXPECT_EQ(calls, first);
}

TEST(ImageProgress, EachPictureHearsOnlyOfItsOwnWorkAcrossThreads)
{
    // One picture keeps going while another, in a second thread, is cancelled: each handler hears only
    // its own picture's work, on the thread that runs it.
    TIS3Image going;
    TIS3Image stopped;
    LoadTestPicture(going);
    LoadTestPicture(stopped);
    const std::vector<uint8_t> before = PixelsOf(stopped);
    // Both lists are filled without a lock. That holds only as long as each handler is called on
    // the one thread working on its picture, which is what the test checks at its end.
    std::vector<std::thread::id> goingThreads;
    std::vector<std::thread::id> stoppedThreads;
    going.SetProgressHandler([&](TImageProgress&) { goingThreads.push_back(std::this_thread::get_id()); });
    stopped.SetProgressHandler([&](TImageProgress& record) {
        stoppedThreads.push_back(std::this_thread::get_id());
        record.Cancel = true;
    });
    // The async policy forces a separate thread. With the default policy the work could be
    // deferred, and wait_for would then never answer ready.
    auto runGoing = std::async(std::launch::async, [&] {
        return std::make_pair(going.GaussianBlur(4.0), std::this_thread::get_id());
    });
    auto runStopped = std::async(std::launch::async, [&] {
        return std::make_pair(stopped.GaussianBlur(4.0), std::this_thread::get_id());
    });
    ASSERT_EQ(runGoing.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(runStopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Collecting the results also orders the workers' writes before the reads below, so the lists
    // can be read without a lock.
    const auto [goingDone, goingThread] = runGoing.get();
    const auto [stoppedDone, stoppedThread] = runStopped.get();
    EXPECT_TRUE(goingDone);
    EXPECT_FALSE(stoppedDone);
    EXPECT_EQ(stopped.LastError(), RgbErrorCancelled);
    EXPECT_EQ(PixelsOf(stopped), before);
    // The blur makes two passes over the 48 rows and reports each row once per pass, which gives
    // 96.
    EXPECT_EQ(goingThreads.size(), static_cast<size_t>(2 * H));
    EXPECT_EQ(stoppedThreads.size(), 1u);
    for (const auto& id : goingThreads)
        EXPECT_EQ(id, goingThread);
    EXPECT_EQ(stoppedThreads.front(), stoppedThread);
}

// --- buffer and conversions ---

TEST(ImageBuffer, SetBufferSizeAllocatesZeroesAndKeepsTheSize)
{
    TIS3Image image;
    LoadTestPicture(image);
    // The buffer shrinks from 9216 to 12 bytes while the width stays at 64, so size and picture no
    // longer agree.
    image.SetBufferSize(12);
    EXPECT_EQ(image.BufferSize(), 12);
    EXPECT_EQ(PixelsOf(image), std::vector<uint8_t>(12, 0));
    EXPECT_EQ(image.Width(), W);
    // A buffer that no longer holds the picture is not worked on.
    EXPECT_FALSE(image.GaussianBlur(2.0));
    EXPECT_EQ(image.LastError(), RgbErrorBadPicture);
    // Spin goes through the distortion queue and WaveForm takes its own handler, so the size check
    // is tried on more than the blur's route.
    EXPECT_FALSE(image.Spin(0, 0, 30, 20));
    EXPECT_FALSE(image.WaveForm(20, {}, 0.2));
    image.SetBufferSize(0);
    EXPECT_EQ(image.BufferSize(), 0);
    EXPECT_EQ(image.Pixels(), nullptr);
    EXPECT_FALSE(image.IsValid());
}

TEST(ImageBuffer, LoadsFromABitmapAndGivesItBack)
{
    // Five RGB888 pixels take 15 bytes, but QImage pads its rows to a multiple of four. The
    // expected 45 bytes for three rows show that the picture's buffer has no such padding.
    QImage bitmap(5, 3, QImage::Format_ARGB32);
    // The alpha of 40 must be dropped without being blended in: the first byte has to stay 10.
    bitmap.fill(QColor(10, 20, 30, 40));
    bitmap.setPixelColor(4, 2, QColor(200, 100, 50));
    TIS3Image image;
    image.LoadFromBitmap(bitmap);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.BufferSize(), 45);
    EXPECT_EQ(image.Pixels()[0], 10);
    // Byte 44 is the blue of the last pixel: (2 * 5 + 4) * 3 + 2.
    EXPECT_EQ(image.Pixels()[44], 50);
    const QImage back = image.ToBitmap();
    EXPECT_EQ(back.format(), QImage::Format_RGB888);
    EXPECT_EQ(back.size(), QSize(5, 3));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(back.pixelColor(4, 2), QColor(200, 100, 50));
}

TEST(ImageBuffer, ANullBitmapGivesAnInvalidPicture)
{
    TIS3Image image;
    // Starts from a loaded picture, so the empty buffer below shows that the old pixels were given
    // up.
    LoadTestPicture(image);
    image.LoadFromBitmap(QImage());
    EXPECT_FALSE(image.Valid());
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.BufferSize(), 0);
    EXPECT_FALSE(image.AdjustGamma(1.5));
}

TEST(ImageBuffer, ToBitmapWithoutPixelsRaises)
{
    TIS3Image image;
    // Written as try and catch because the code and the texts of the exception are examined as
    // well as its type.
    try {
        (void)image.ToBitmap();
        FAIL() << "no exception";
    } catch (const EISource3& e) {
        EXPECT_EQ(e.ErrorCode(), RgbErrorBadPicture);
        EXPECT_EQ(e.Message(), QByteArray("ISource3 exception - Code 1"));
        EXPECT_STREQ(e.what(), "ISource3 exception - Code 1");
    }
}

TEST(ImageBuffer, AssignCopiesThePictureWithItsSize)
{
    TIS3Image source;
    // A size different from the target's, so Assign has to replace the buffer: 20 * 10 * 3 is 600
    // bytes against 9216.
    LoadTestPicture(source, 20, 10);
    TIS3Image target;
    LoadTestPicture(target);
    target.Assign(&source);
    EXPECT_EQ(target.Width(), 20);
    EXPECT_EQ(target.Height(), 10);
    EXPECT_EQ(target.BufferSize(), 600);
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(PixelsOf(target), PixelsOf(source));
    // Independent copies.
    ASSERT_TRUE(target.OilPaint(2, 20));
    EXPECT_EQ(PixelsOf(source), MakeTestPicture(20, 10));
    // Assigning null changes nothing: the picture keeps its size and stays valid.
    target.Assign(nullptr);
    EXPECT_EQ(target.Width(), 20);
    EXPECT_TRUE(target.IsValid());
}

TEST(ImageBuffer, LoadFromRGBRefusesBadInput)
{
    TIS3Image image;
    const std::vector<uint8_t> pixels = MakeTestPicture();
    EXPECT_FALSE(image.LoadFromRGB(nullptr, W, H, RS));
    // One byte short of the 192 that a row of 64 pixels needs.
    EXPECT_FALSE(image.LoadFromRGB(pixels.data(), W, H, RS - 1));
    EXPECT_FALSE(image.LoadFromRGB(pixels.data(), 0, H, RS));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.BufferSize(), 0);
}

// --- distortions through the picture ---

TEST(ImageDistortions, AFailedQueueingProcessesNothingAndLeavesNoQueue)
{
    TIS3Image image;
    LoadTestPicture(image);
    const std::vector<uint8_t> before = PixelsOf(image);
    EXPECT_FALSE(image.Wow(0, 0.0));
    EXPECT_EQ(image.LastError(), RgbErrorBadParameter);
    EXPECT_EQ(PixelsOf(image), before);
    // ApplyTransforms runs whatever is queued, so this error shows that the refused Wow left
    // nothing behind.
    EXPECT_FALSE(image.ApplyTransforms());
    EXPECT_EQ(image.LastError(), RgbErrorNoTransforms);
    // The next distortion runs alone.
    ASSERT_TRUE(image.Pinch(0, 0, 20, 40));
    std::vector<uint8_t> expected = before;
    // A separate queue holding only the pinch gives the expected picture; a leftover transform in
    // the image would show up as a difference.
    TRgbTransformQueue queue;
    ASSERT_TRUE(queue.AddPinchTransform(W, H, 0, 0, 20, 40));
    ASSERT_TRUE(queue.TransformProcess(expected.data(), W, H, RS, expected.data(), RS, 3, 1, -1));
    EXPECT_EQ(PixelsOf(image), expected);
}

TEST(ImageDistortions, ACancelledDistortionClearsItsQueue)
{
    TIS3Image image;
    LoadTestPicture(image);
    image.SetProgressHandler([](TImageProgress& record) { record.Cancel = true; });
    EXPECT_FALSE(image.Lens(0, 0, 60));
    // The handler has to go first, so that the failure below can only come from the empty queue
    // and not from another cancel.
    image.SetProgressHandler({});
    EXPECT_FALSE(image.ApplyTransforms());
    EXPECT_EQ(image.LastError(), RgbErrorNoTransforms);
}

// --- WaveForm ---

TEST(WaveForm, SamplesPerAxisFollowThePixelCount)
{
    // The steps lie at 1,000,000 and 2,000,000 pixels, and both limits belong to the higher count:
    // 1000 x 1000 still takes 3 samples, 1000 x 1001 takes 2, 2000 x 1000 still 2, and 2001 x 1000
    // takes 1.
    EXPECT_EQ(TIS3Image::WaveFormSamples(600, 400), 3);
    EXPECT_EQ(TIS3Image::WaveFormSamples(1000, 1000), 3);
    EXPECT_EQ(TIS3Image::WaveFormSamples(1000, 1001), 2);
    EXPECT_EQ(TIS3Image::WaveFormSamples(1200, 900), 2);
    EXPECT_EQ(TIS3Image::WaveFormSamples(2000, 1000), 2);
    EXPECT_EQ(TIS3Image::WaveFormSamples(2001, 1000), 1);
}

TEST(WaveForm, ACancelOnALargePictureLeavesItAndAnswersTrue)
{
    TIS3Image image;
    // 1,080,000 pixels, which means two samples per axis where the standard test picture takes
    // three.
    LoadTestPicture(image, 1200, 900);
    const std::vector<uint8_t> before = PixelsOf(image);
    std::vector<int32_t> percents;
    EXPECT_TRUE(image.WaveForm(
        20,
        [&](TImageProgress& record) {
            percents.push_back(record.Percent);
            record.Cancel = true;
        },
        0.2));
    EXPECT_EQ(percents, std::vector<int32_t>{1});
    EXPECT_EQ(PixelsOf(image), before);
}

TEST(WaveForm, ACancelHalfWayLeavesThePicture)
{
    TIS3Image image;
    LoadTestPicture(image);
    const std::vector<uint8_t> before = PixelsOf(image);
    // Lets the work run to the report of 50 percent before it cancels. The half that is already
    // computed must not show in the buffer, and the answer is still true.
    EXPECT_TRUE(image.WaveForm(
        20, [](TImageProgress& record) { record.Cancel = record.Percent >= 50; }, 0.2));
    EXPECT_EQ(PixelsOf(image), before);
}

TEST(WaveForm, ReportsEveryHundredthOfThePixels)
{
    TIS3Image image;
    LoadTestPicture(image);  // 3072 pixels: a report every 30, 102 in all
    std::vector<int32_t> percents;
    ASSERT_TRUE(image.WaveForm(20, [&](TImageProgress& r) { percents.push_back(r.Percent); }, 0.2));
    ASSERT_EQ(percents.size(), 102u);
    // The figure counts reports and not pixels: report 100 comes after 3000 of the 3072 pixels,
    // yet says 100.
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(percents[i], static_cast<int32_t>(i + 1));
    EXPECT_EQ(percents[100], 100);  // never above 100
    EXPECT_EQ(percents[101], 100);
}

TEST(WaveForm, RefusesSmallPicturesAndNoWaves)
{
    TIS3Image image;
    // One pixel below the smallest accepted size; the 10 x 10 picture further down sits exactly on
    // it.
    LoadTestPicture(image, 9, 11);  // 99 pixels
    const std::vector<uint8_t> before = PixelsOf(image);
    EXPECT_FALSE(image.WaveForm(20, {}, 0.2));
    EXPECT_EQ(PixelsOf(image), before);
    TIS3Image hundred;
    LoadTestPicture(hundred, 10, 10);
    EXPECT_TRUE(hundred.WaveForm(20, {}, 0.2));
    TIS3Image normal;
    LoadTestPicture(normal);
    EXPECT_FALSE(normal.WaveForm(0, {}, 0.2));
    // Comparisons with NaN are false, so a check for values that are too low or too high does not
    // catch it by itself.
    EXPECT_FALSE(normal.WaveForm(20, {}, std::nan("")));
}

TEST(WaveForm, ShowsGreyBeyondThePicture)
{
    // On a black picture only points mapped outside it can bring in colour: mid grey.
    std::vector<uint8_t> black(static_cast<size_t>(RS) * H, 0);
    TIS3Image image;
    ASSERT_TRUE(image.LoadFromRGB(black.data(), W, H, RS));
    // By the formula in the next test, the diagonal of 80 pixels and 4 waves give a wavelength of
    // 20, and 1.5 times that shifts points by up to 30 pixels. That is more than half the height,
    // so some points land outside.
    ASSERT_TRUE(image.WaveForm(4, {}, 1.5));
    const std::vector<uint8_t> result = PixelsOf(image);
    bool fullGrey = false;
    for (size_t i = 0; i < result.size(); i += 3) {
        ASSERT_EQ(result[i], result[i + 1]);
        ASSERT_EQ(result[i], result[i + 2]);
        // Samples inside the picture are black and those outside are 128, so an average lies
        // between the two; a full 128 needs all samples of a pixel to fall outside.
        ASSERT_LE(result[i], 128);
        fullGrey = fullGrey || result[i] == 128;
    }
    EXPECT_TRUE(fullGrey);
}

TEST(WaveForm, MatchesTheRadialFormulaAtOneSample)
{
    // A picture above 2,000,000 pixels takes one sample per pixel: check a few pixels against the
    // formula worked out here.
    constexpr int32_t w = 2100;
    constexpr int32_t h = 1000;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * w + x) * 3;
            // The colour encodes the position: red and green hold the low bytes of x and y, blue
            // their block numbers, at most 8 * 16 + 3 = 131. No two pixels share a colour, so a
            // match proves which source pixel was read.
            p[0] = static_cast<uint8_t>(x % 256);
            p[1] = static_cast<uint8_t>(y % 256);
            p[2] = static_cast<uint8_t>((x / 256) * 16 + y / 256);
        }
    TIS3Image image;
    ASSERT_TRUE(image.LoadFromRGB(pixels.data(), w, h, w * 3));
    ASSERT_TRUE(image.WaveForm(10, {}, 0.3));
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // The wavelength is the diagonal divided by the number of waves, about 232.6 pixels here, and
    // the amplitude below is 0.3 of that.
    const double lambda = std::sqrt(double(w) * w + double(h) * h) / 10;
    const double k = 2 * std::numbers::pi / lambda;
    const double a = lambda * 0.3;
    for (auto [x, y] : {std::pair{0, 0}, {1050, 500}, {1300, 777}, {17, 900}, {2099, 999}, {600, 123}}) {
        const double u = x - cx;
        const double v = y - cy;
        const double r = std::sqrt(u * u + v * v);
        const double theta = r == 0 ? 0 : std::atan2(v, u);
        // Traced for (0, 0): the corner is five whole wavelengths from the centre, so the sine is
        // zero and the radius is only divided by 1.07. The source point is about (68.7, 32.7),
        // which rounds to pixel (69, 33).
        const double rr = (std::sin(r * k) * a + r) / 1.07;
        const double sx = std::nearbyint(cx + std::cos(theta) * rr);
        const double sy = std::nearbyint(cy + std::sin(theta) * rr);
        const uint8_t* got = image.Pixels() + (static_cast<size_t>(y) * w + x) * 3;
        // Points outside the picture have no source pixel and must come out grey.
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
            EXPECT_EQ(got[0], 128);
            continue;
        }
        const uint8_t* want = pixels.data() + (static_cast<size_t>(sy) * w + static_cast<size_t>(sx)) * 3;
        EXPECT_EQ(std::vector<uint8_t>(got, got + 3), std::vector<uint8_t>(want, want + 3)) << x << "," << y;
    }
}

} // namespace
} // namespace woc
