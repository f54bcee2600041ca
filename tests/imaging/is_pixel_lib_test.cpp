// The pixel library's kernels and its distortion queue, called directly.

#include "imaging/pixlib/is_distortions.h"
#include "imaging/pixlib/is_effects_lib.h"
#include "imaging/pixlib/is_image_lib.h"
#include "imaging/pixlib/is_kernel_support.h"

#include "is_test_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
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

// Calls the pixel kernels and the distortion queue directly on generated pictures, without
// TIS3Image in between. A table of kernels, adapted to one call shape, goes through the same
// checks: a visible effect, steady results, progress, cancel and refusal of bad parameters. Single
// tests then cover the blur's threads, bands and row gaps, neutral settings, image conversion, the
// last error of each thread, and the rules of the queue. The library reports failure by returning
// false and leaving a code for the calling thread, so the code has to be read before the next call
// on that thread.
constexpr int32_t W = test::PictureWidth;
constexpr int32_t H = test::PictureHeight;
constexpr int32_t RS = W * 3;
// Used as a bad parameter: ordered comparisons with NaN are false, so a range check has to be
// written in a way that still refuses it.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Runs a kernel on `in`; `out` holds a copy of `in` beforehand (in-place kernels work on it).
using KernelCall = std::function<bool(const uint8_t* in, uint8_t* out, const TRgbProgressProc& progress)>;

// One kernel with the calls the shared tests need. Name ends up in the test name, so it must be
// unique and made of letters and digits.
struct KernelCase {
    std::string Name;
    KernelCall Default;
    KernelCall Other;              // other parameters: a different result
    // May be empty; the refusal test then has nothing to loop over and passes.
    std::vector<KernelCall> Bad;   // parameters out of range: refused
    // 9216 bytes divided by 50 gives 184. RedEye sets a lower figure.
    int64_t MinChanged = test::PictureWidth * test::PictureHeight * 3 / 50;  // bytes the default changes at least
};

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.Name; }

// Drops the input pointer and runs the kernel on the output buffer, which must already hold a copy
// of the input.
KernelCall InPlace(std::function<bool(uint8_t* pixels, const TRgbProgressProc&)> call)
{
    return [call](const uint8_t*, uint8_t* out, const TRgbProgressProc& p) { return call(out, p); };
}

// Turns the queueing of a transform into a full kernel call with a queue of its own. When queueing
// is refused it returns before processing, so the error code left by the queueing call is the one
// the test reads.
KernelCall Distortion(std::function<bool(TRgbTransformQueue&)> queue)
{
    return [queue](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
        TRgbTransformQueue transforms;
        if (!queue(transforms))
            return false;
        return transforms.TransformProcess(in, W, H, RS, out, RS, 3, 1, -1, p);
    };
}

std::vector<KernelCase> AllKernels()
{
    std::vector<KernelCase> cases;
    // These local factories bind the parameters and return a KernelCall, so one table row can
    // state the default, the other and the bad sets side by side.
    auto bc = [](double b, double c, uint32_t mask = RgbAllChannels) {
        return InPlace([=](uint8_t* px, const TRgbProgressProc& p) {
            return RgbAdjustBrightnessContrast(px, W, H, 3, RS, b, c, mask, p);
        });
    };
    // Besides values out of range and NaN, a mask of 0, which selects no channel, must be refused.
    cases.push_back({"BrightnessContrast", bc(0.5, 0.0), bc(0.0, 0.5), {bc(1.5, 0.0), bc(0.0, -2.0), bc(NaN, 0.0), bc(0.1, 0.1, 0)}});

    auto gamma = [](double g) {
        return InPlace([=](uint8_t* px, const TRgbProgressProc& p) { return RgbAdjustGamma(px, W, H, 3, RS, g, RgbAllChannels, p); });
    };
    cases.push_back({"Gamma", gamma(1.5), gamma(0.5), {gamma(0.0), gamma(-1.0), gamma(101.0)}});

    auto blur = [](double r, uint32_t mask = RgbAllChannels) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbGaussianBlurImage(in, W, H, 3, RS, out, RS, r, mask, p);
        };
    };
    // A mask of 8 is refused just like the mask of 0 in the next row.
    cases.push_back({"GaussianBlur", blur(2.0), blur(3.0), {blur(-1.0), blur(1001.0), blur(2.0, 8)}});
    // Radii 10 and 30 lie above 8, where the blur changes to box blurs, so both ways of blurring
    // go through the shared checks.
    cases.push_back({"WideGaussianBlur", blur(10.0), blur(30.0), {blur(10.0, 0)}});

    auto sharpen = [](int32_t r, double a) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbSharpenImage(in, W, H, RS, out, RS, r, a, RgbAllChannels, p);
        };
    };
    cases.push_back({"Sharpen", sharpen(3, 0.5), sharpen(3, 1.0), {sharpen(0, 0.5), sharpen(3, 11.0), sharpen(3, -0.1)}});

    auto redEye = [](QRect rect, int32_t t, int32_t tol) {
        return InPlace([=](uint8_t* px, const TRgbProgressProc& p) { return RgbApplyRedEyeFilter(px, W, H, RS, rect, t, tol, p); });
    };
    // The first bad rectangle begins at (100, 100) and lies wholly outside the 64 x 48 picture;
    // the other two sets have one number just beyond 0 to 100.
    cases.push_back({"RedEye", redEye(EyeRect, 50, 50), redEye(EyeRect, 10, 50),
                     {redEye(QRect(100, 100, 10, 10), 50, 50), redEye(EyeRect, 101, 50), redEye(EyeRect, 50, -1)},
                     80});  // a local correction: the two eyes

    auto tint = [](int32_t a) {
        return InPlace([=](uint8_t* px, const TRgbProgressProc& p) { return RgbAdjustTint(px, W, H, RS, a, 0, p); });
    };
    // One step beyond the limits on either side: 180 and -180 are still accepted.
    cases.push_back({"Tint", tint(-60), tint(90), {tint(181), tint(-181)}});

    auto duotone = [](uint8_t r, uint8_t g, uint8_t b) {
        return InPlace([=](uint8_t* px, const TRgbProgressProc& p) { return RgbDuotoneImage(px, W, H, RS, r, g, b, 0, p); });
    };
    // No bad sets: the three colour parts are bytes, so they cannot leave their range.
    cases.push_back({"Duotone", duotone(176, 112, 48), duotone(40, 90, 200), {}});

    auto oil = [](int32_t r, int32_t l) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbOilPaint(in, W, H, RS, out, RS, r, l, 0, p);
        };
    };
    // The accepted range is a radius of 1 to 500 and 16 to 255 levels; each bad set is one step
    // beyond one of these four bounds.
    cases.push_back({"OilPaint", oil(2, 20), oil(4, 20), {oil(0, 20), oil(501, 20), oil(2, 15), oil(2, 256)}});

    auto motion = [](int32_t x, int32_t y, double amount, int32_t n, uint8_t kind, int32_t bpp = 3) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbMotionBlur(in, W, H, RS, out, RS, bpp, x, y, amount, n, kind, p);
        };
    };
    // The last bad set names a motion kind the library does not know.
    cases.push_back({"ZoomBlur", motion(0, 0, 5, 5, RgbMotionZoom), motion(0, 0, 20, 10, RgbMotionZoom),
                     {motion(0, 0, 1001, 5, RgbMotionZoom), motion(0, 0, 5, -1, RgbMotionZoom), motion(0, 0, 5, 5, 3)}});
    cases.push_back({"LinearBlur", motion(3, 1, 8, 6, RgbMotionLinear), motion(0, 1, 8, 6, RgbMotionLinear), {}});
    cases.push_back({"SpinBlur", motion(0, 0, 20, 6, RgbMotionSpin), motion(10, 5, 20, 6, RgbMotionSpin), {}});

    auto crackle = [](int32_t m, int32_t i, int32_t s) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbCrackle(in, W, H, RS, out, RS, m, i, s, p);
        };
    };
    // The library refuses what the wrapper would limit: 5, 101 and 2 are one step above the
    // highest values, while -1 is refused on both levels.
    cases.push_back({"Crackle", crackle(0, 15, 1), crackle(2, 80, 0),
                     {crackle(5, 15, 1), crackle(-1, 15, 1), crackle(0, 101, 1), crackle(0, 15, 2)}});

    auto gauze = [](int32_t m, double g, double s, double b) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbGauze(in, W, H, RS, out, RS, m, g, s, b, p);
        };
    };
    cases.push_back({"Gauze", gauze(0, 1.0, 0.5, 0.5), gauze(3, 1.0, 0.2, 0.5),
                     {gauze(5, 1, 0.5, 0.5), gauze(0, 1.5, 0.5, 0.5), gauze(0, 1, -0.1, 0.5), gauze(0, 1, 0.5, 2.0)}});

    auto stipple = [](int32_t i, int32_t m, int32_t k) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbStipple(in, W, H, RS, out, RS, i, m, k, p);
        };
    };
    // The first argument starts at 1 and not at 0, unlike that of Crackle, so 0 is a bad value
    // here.
    cases.push_back({"Stipple", stipple(15, 0, 0), stipple(60, 1, 1),
                     {stipple(0, 0, 0), stipple(101, 0, 0), stipple(15, 5, 0), stipple(15, 0, 2)}});

    auto water = [](int32_t t, double a) -> KernelCall {
        return [=](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbWatercolorTint(in, W, H, RS, out, RS, t, a, p);
        };
    };
    cases.push_back({"WatercolorTint", water(1, 0.15), water(0, 0.8), {water(2, 0.15), water(1, 1.1)}});

    auto spin = [](double angle, double size) {
        return Distortion([=](TRgbTransformQueue& q) { return q.AddSpinTransform(W, H, 0, 0, angle, size); });
    };
    cases.push_back({"Spin", spin(80, 500), spin(-120, 30), {spin(80, -1), spin(NaN, 500)}});

    auto perlin = [](double i, double dx, double dy) {
        return Distortion([=](TRgbTransformQueue& q) { return q.AddPerlinDisplacementTransform(W, H, i, dx, dy); });
    };
    cases.push_back({"Perlin", perlin(8.75, 5, 5), perlin(3, 12, 2), {perlin(-1, 5, 5), perlin(5, -1, 5)}});

    auto lens = [](int32_t ox, int32_t oy, double size) {
        return Distortion([=](TRgbTransformQueue& q) { return q.AddLensTransform(W, H, ox, oy, size); });
    };
    cases.push_back({"Lens", lens(0, 0, 600), lens(10, -5, 40), {lens(0, 0, -1)}});

    auto marble = [](double i, double dx, double dy) {
        return Distortion([=](TRgbTransformQueue& q) { return q.AddMarbleTransform(W, H, i, dx, dy); });
    };
    cases.push_back({"Marble", marble(10, 10, 10), marble(40, 3, 8), {marble(1001, 10, 10)}});

    auto ripple = [](int32_t d, int32_t ox, int32_t steps, double strength, double radius) {
        return Distortion([=](TRgbTransformQueue& q) { return q.AddRippleTransform(W, H, d, ox, ox, steps, strength, radius); });
    };
    cases.push_back({"Ripple", ripple(2, 0, 30, 30, 600), ripple(0, 5, 4, 6, 30),
                     {ripple(6, 0, 30, 30, 600), ripple(2, 0, -1, 30, 600), ripple(2, 0, 30, 30, -1)}});

    auto wow = [](int32_t m, double r) { return Distortion([=](TRgbTransformQueue& q) { return q.AddWowTransform(W, H, m, r); }); };
    // A radius of zero is refused for the wow, and for the pinch below as well.
    cases.push_back({"Wow", wow(0, 40), wow(1, 40), {wow(2, 40), wow(0, 0)}});

    auto spinWave = [](int32_t steps, double strength, double radius) {
        return Distortion([=](TRgbTransformQueue& q) { return q.AddSpinWaveTransform(W, H, 0, 0, steps, strength, radius); });
    };
    cases.push_back({"SpinWave", spinWave(20, 200, 600), spinWave(3, 45, 30), {spinWave(20, 4000, 600), spinWave(-1, 200, 600)}});

    auto pinch = [](double strength, double radius) {
        return Distortion([=](TRgbTransformQueue& q) { return q.AddPinchTransform(W, H, 0, 0, strength, radius); });
    };
    cases.push_back({"Pinch", pinch(200, 40), pinch(-30, 40), {pinch(200, 0)}});
    return cases;
}

// One run of a kernel on the test picture.
struct RunResult {
    bool Done = false;
    int32_t Error = RgbErrorNone;
    std::vector<uint8_t> Pixels;
};

// The output starts as a copy of the input. In-place kernels need that, and for the others it
// makes any write by a refused or cancelled call visible.
RunResult RunKernelCase(const KernelCall& call, const TRgbProgressProc& progress = {})
{
    const std::vector<uint8_t> input = MakeTestPicture();
    RunResult result;
    result.Pixels = input;
    result.Done = call(input.data(), result.Pixels.data(), progress);
    // Read straight after the call and on the same thread, because the next library call replaces
    // the code.
    result.Error = RgbGetLastError();
    return result;
}

class PixelKernels : public ::testing::TestWithParam<KernelCase> {};

TEST_P(PixelKernels, ChangesThePictureAndRespondsToItsParameters)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    const RunResult byDefault = RunKernelCase(GetParam().Default);
    ASSERT_TRUE(byDefault.Done) << "error " << byDefault.Error;
    EXPECT_EQ(byDefault.Error, RgbErrorNone);
    // Not an identity or a near copy: a fair share of the picture changes.
    EXPECT_GE(CountDifferences(byDefault.Pixels, input), GetParam().MinChanged);

    // A second parameter set must give another picture, which shows that the kernel uses its
    // parameters.
    const RunResult other = RunKernelCase(GetParam().Other);
    ASSERT_TRUE(other.Done) << "error " << other.Error;
    EXPECT_GT(CountDifferences(other.Pixels, byDefault.Pixels), 0);

    // Deterministic: the same call gives the same picture.
    EXPECT_EQ(RunKernelCase(GetParam().Default).Pixels, byDefault.Pixels);
}

TEST_P(PixelKernels, ReportsProgressUpToTheTotal)
{
    std::vector<std::pair<int32_t, int32_t>> reports;
    // The callback gets the work done and the total; returning true lets the kernel go on,
    // returning false cancels it.
    const RunResult result = RunKernelCase(GetParam().Default, [&](int32_t done, int32_t total) {
        reports.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(result.Done);
    ASSERT_FALSE(reports.empty());
    for (size_t i = 1; i < reports.size(); ++i) {
        // The count may stand still but not fall, and the total must not change during a run.
        // Otherwise a percentage worked out from the pair could jump back.
        EXPECT_GE(reports[i].first, reports[i - 1].first);
        EXPECT_EQ(reports[i].second, reports[0].second);
    }
    EXPECT_EQ(reports.back().first, reports.back().second);
}

TEST_P(PixelKernels, StopsAtTheFirstCancelAndLeavesThePicture)
{
    int calls = 0;
    const RunResult result = RunKernelCase(GetParam().Default, [&](int32_t, int32_t) {
        ++calls;
        // Cancels at the first report. A kernel that asked only at the end of a pass, or ignored
        // the answer, would call again and raise the count above one.
        return false;
    });
    EXPECT_FALSE(result.Done);
    EXPECT_EQ(result.Error, RgbErrorCancelled);
    EXPECT_EQ(calls, 1);
    // Holds for kernels with a separate output too: the buffer still has the copy made by
    // RunKernelCase, so nothing may be written before the work is complete.
    EXPECT_EQ(result.Pixels, MakeTestPicture());
}

TEST_P(PixelKernels, RefusesParametersOutOfRange)
{
    for (size_t i = 0; i < GetParam().Bad.size(); ++i) {
        // Each bad set starts from a new picture; the index in the messages tells which set of the
        // row failed.
        const RunResult result = RunKernelCase(GetParam().Bad[i]);
        EXPECT_FALSE(result.Done) << "bad set " << i;
        EXPECT_EQ(result.Error, RgbErrorBadParameter) << "bad set " << i;
        EXPECT_EQ(result.Pixels, MakeTestPicture()) << "bad set " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(All, PixelKernels, ::testing::ValuesIn(AllKernels()),
                         [](const ::testing::TestParamInfo<KernelCase>& info) { return info.param.Name; });

TEST(PixelLibrary, RefusesPicturesItCannotRead)
{
    std::vector<uint8_t> pixels = MakeTestPicture();
    std::vector<uint8_t> out(pixels.size());
    EXPECT_FALSE(RgbAdjustGamma(nullptr, W, H, 3, RS, 1.5, RgbAllChannels));
    EXPECT_EQ(RgbGetLastError(), RgbErrorBadPicture);
    EXPECT_FALSE(RgbAdjustGamma(pixels.data(), 0, H, 3, RS, 1.5, RgbAllChannels));
    // Four bytes per pixel are refused, although the row size alone could not show that the layout
    // is wrong.
    EXPECT_FALSE(RgbAdjustGamma(pixels.data(), W, H, 4, RS, 1.5, RgbAllChannels));
    // A row of 191 bytes cannot hold 64 pixels of three bytes.
    EXPECT_FALSE(RgbAdjustGamma(pixels.data(), W, H, 3, RS - 1, 1.5, RgbAllChannels));
    EXPECT_EQ(RgbGetLastError(), RgbErrorBadPicture);
    EXPECT_FALSE(RgbGaussianBlurImage(pixels.data(), W, H, 3, RS, nullptr, RS, 2.0, RgbAllChannels));
    EXPECT_FALSE(RgbMotionBlur(pixels.data(), W, H, RS, out.data(), RS, 4, 0, 0, 5, 5, RgbMotionZoom));
    // The output row is checked as well as the input row: 189 bytes are one pixel too short.
    EXPECT_FALSE(RgbOilPaint(pixels.data(), W, H, RS, out.data(), RS - 3, 2, 20, 0));
    EXPECT_EQ(RgbGetLastError(), RgbErrorBadPicture);
    // A success clears the thread's last error.
    EXPECT_TRUE(RgbAdjustGamma(pixels.data(), W, H, 3, RS, 1.5, RgbAllChannels));
    EXPECT_EQ(RgbGetLastError(), RgbErrorNone);
}

TEST(PixelLibrary, AnExceptionInTheProgressCallbackFailsTheCall)
{
    const RunResult result = RunKernelCase(
        [](const uint8_t* in, uint8_t* out, const TRgbProgressProc& p) {
            return RgbGaussianBlurImage(in, W, H, 3, RS, out, RS, 2.0, RgbAllChannels, p);
        },
        [](int32_t, int32_t) -> bool { throw std::runtime_error("broken handler"); });
    // The exception must not leave the library call. It becomes a plain failure with its own code,
    // and the output stays untouched.
    EXPECT_FALSE(result.Done);
    EXPECT_EQ(result.Error, RgbErrorInternal);
    EXPECT_EQ(result.Pixels, MakeTestPicture());
}

// FNV-1a of the bytes: a short known answer for a whole picture.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    // Xor comes before the multiplication, and the product wraps modulo 2^64 as unsigned
    // arithmetic does. Both are part of the hash, so changing either would invalidate the stored
    // answers.
    for (const uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

TEST(PixelLibrary, BlurGivesTheSamePixelsOnOneThreadAndOnMany)
{
    // Odd sizes, several row blocks and column strips. The known answers were made by the blur
    // as it ran on one thread (before it was spread over threads), with these pictures.
    constexpr int32_t w = 203;
    constexpr int32_t h = 61;
    std::vector<uint8_t> input(static_cast<size_t>(w) * h * 3);
    // A fixed seed and wrapping unsigned arithmetic give the same bytes on every platform, which
    // the stored hashes depend on.
    uint32_t state = 12345;
    for (size_t i = 0; i < input.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The shift leaves five bits, 0 to 31, on top of the column number, 0 to 202. The largest
        // sum is 233, so the value never wraps.
        input[i] = static_cast<uint8_t>((i / 3 % w) + (state >> 27));
    }
    // Sigma 2 and sigma 12 lie on either side of the change to box blurs, each with all channels
    // and with a partial mask. A deliberate change to the blur's pixels makes the stored hashes
    // invalid.
    const struct {
        double Sigma;
        uint32_t Mask;
        uint64_t Known;
    } cases[] = {
        {2.0, RgbAllChannels, 0x58f6cacbfd092601ull},
        {2.0, RgbChannelRed | RgbChannelBlue, 0x4459b09c0d0ef26dull},
        {12.0, RgbAllChannels, 0x670db0776eee2533ull},
        {12.0, RgbChannelGreen, 0x8d9940d3771b94f5ull},
    };
    // The destructor sets the thread count back to 0 even when an ASSERT leaves the test early;
    // otherwise later tests would run with the last count set here.
    struct Threads {
        ~Threads() { RgbSetKernelThreads(0); }
    } restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sigma " << c.Sigma << " mask " << c.Mask);
        std::vector<uint8_t> one(input.size());
        RgbSetKernelThreads(1);
        ASSERT_TRUE(RgbGaussianBlurImage(input.data(), w, h, 3, w * 3, one.data(), w * 3, c.Sigma, c.Mask));
        // Ties the one-thread result to the stored answer. The runs below are then compared with
        // these pixels directly, which shows the differing bytes where a hash could not.
        EXPECT_EQ(Fnv1a(one), c.Known) << std::hex << Fnv1a(one);
        for (const int32_t threads : {2, 5}) {
            RgbSetKernelThreads(threads);
            std::vector<uint8_t> many = input;
            // Here input and output are the same buffer, while the one-thread run used two, so the
            // comparison also covers blurring in place.
            ASSERT_TRUE(RgbGaussianBlurImage(many.data(), w, h, 3, w * 3, many.data(), w * 3, c.Sigma, c.Mask));
            EXPECT_EQ(many, one) << threads << " threads";
        }
    }
}

TEST(PixelLibrary, TheBlurInBandsGivesThePixelsOfTheBlurOfTheWholeFloatPicture)
{
    // The blur streams bands of rows through small buffers; the reference blurs a float copy of
    // the whole picture. Tall pictures cross several bands and wrap the row buffers, wide ones
    // several column strips; short ones take the edge rows for all their neighbours.
    const struct {
        // Sigmas 7.5 and 8.5 run on the same size on either side of the change to box blurs. The
        // extremes are a single row of 9 pixels, three rows under a sigma of 12, and a sigma of
        // 100 on a picture 5 pixels wide.
        int32_t Width;
        int32_t Height;
        double Sigma;
        uint32_t Mask;
    } cases[] = {
        {37, 700, 2.0, RgbAllChannels},           {130, 420, 7.5, RgbChannelRed | RgbChannelBlue},
        {130, 420, 8.5, RgbAllChannels},          {41, 650, 10.0, RgbChannelGreen},
        {23, 500, 30.0, RgbAllChannels},          {200, 3, 12.0, RgbAllChannels},
        {9, 1, 0.6, RgbAllChannels},              {5, 300, 100.0, RgbChannelBlue},
    };
    struct Threads {
        ~Threads() { RgbSetKernelThreads(0); }
    } restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " sigma " << c.Sigma << " mask " << c.Mask);
        const int32_t rowSize = c.Width * 3;
        std::vector<uint8_t> input(static_cast<size_t>(rowSize) * c.Height);
        uint32_t state = 777;
        for (size_t i = 0; i < input.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // The sum is cut to a byte, so the column ramp wraps about every 51 pixels and leaves
            // hard edges for the blur to work on.
            input[i] = static_cast<uint8_t>((i / 3 % c.Width) * 5 + (i / rowSize) + (state >> 26));
        }
        rgbkernel::TFloatPicture values =
            rgbkernel::ToFloat(rgbkernel::CheckedSource(input.data(), c.Width, c.Height, rowSize));
        // The reference runs in place on a float copy of the whole picture; rounding to bytes
        // happens once, at the end, through the library's own ClampByte.
        rgbkernel::GaussianBlurFloat(values, c.Sigma, c.Mask, nullptr);
        std::vector<uint8_t> expected(input.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = rgbkernel::ClampByte(values.Values[i]);
        for (const int32_t threads : {1, 3}) {
            RgbSetKernelThreads(threads);
            // First in place, where the blur must not read rows it has already overwritten.
            std::vector<uint8_t> out = input;
            ASSERT_TRUE(RgbGaussianBlurImage(out.data(), c.Width, c.Height, 3, rowSize, out.data(), rowSize, c.Sigma,
                                             c.Mask));
            EXPECT_EQ(out, expected) << threads << " threads";
            // Into a buffer of its own (made there straight away), with rows wider than the pixels.
            const int32_t apartRow = rowSize + 5;
            // Filled with a marker value, so that a write into the five spare bytes at the end of
            // a row can be seen.
            std::vector<uint8_t> apart(static_cast<size_t>(apartRow) * c.Height, 0x5A);
            ASSERT_TRUE(RgbGaussianBlurImage(input.data(), c.Width, c.Height, 3, rowSize, apart.data(), apartRow,
                                             c.Sigma, c.Mask));
            for (int32_t y = 0; y < c.Height; ++y) {
                const auto row = apart.begin() + static_cast<ptrdiff_t>(y) * apartRow;
                // Compared row by row, because the rows start at different distances in the two
                // buffers.
                ASSERT_TRUE(std::equal(row, row + rowSize, expected.begin() + static_cast<ptrdiff_t>(y) * rowSize))
                    << threads << " threads, apart, row " << y;
                ASSERT_TRUE(std::all_of(row + rowSize, row + apartRow, [](uint8_t b) { return b == 0x5A; }));
            }
        }
    }
}

TEST(PixelLibrary, WorksOnRowsWithAGapAndWritesOnlyThePixels)
{
    // Rows of 200 bytes for a 64-pixel width: the 8 bytes after each row must stay as they are.
    constexpr int32_t gapRow = 200;
    const std::vector<uint8_t> packed = MakeTestPicture();
    std::vector<uint8_t> padded(static_cast<size_t>(gapRow) * H, 0x5A);
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(padded.data() + y * gapRow, packed.data() + y * RS, RS);
    // The same blur on packed rows gives the expected pixels, so a difference below can only come
    // from the handling of the row size.
    std::vector<uint8_t> expected(packed.size());
    ASSERT_TRUE(RgbGaussianBlurImage(packed.data(), W, H, 3, RS, expected.data(), RS, 3.0, RgbAllChannels));
    ASSERT_TRUE(RgbGaussianBlurImage(padded.data(), W, H, 3, gapRow, padded.data(), gapRow, 3.0, RgbAllChannels));
    for (int32_t y = 0; y < H; ++y) {
        EXPECT_EQ(std::memcmp(padded.data() + y * gapRow, expected.data() + y * RS, RS), 0) << "row " << y;
        // Bytes 192 to 199 of each row are the gap.
        for (int32_t i = RS; i < gapRow; ++i)
            ASSERT_EQ(padded[static_cast<size_t>(y) * gapRow + i], 0x5A);
    }
}

TEST(PixelLibrary, GaussianBlurOfAFlatPictureStaysFlat)
{
    std::vector<uint8_t> flat(static_cast<size_t>(RS) * H);
    // Three different channel values, so that a mix-up between channels would show as well as a
    // drift in brightness.
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 90;
        flat[i + 1] = 140;
        flat[i + 2] = 201;
    }
    // From almost no blur to a radius far beyond the 64 x 48 picture. Weights that do not add up
    // to one, or edges that bring in black, would shift the flat colour.
    for (double radius : {0.1, 1.0, 3.5, 25.0, 400.0}) {
        std::vector<uint8_t> out(flat.size());
        ASSERT_TRUE(RgbGaussianBlurImage(flat.data(), W, H, 3, RS, out.data(), RS, radius, RgbAllChannels));
        EXPECT_EQ(out, flat) << "radius " << radius;
    }
}

TEST(PixelLibrary, NeutralAdjustmentsLeaveThePicture)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    // The same buffer goes through the neutral calls one after another, which works because each
    // must hand it on unchanged.
    std::vector<uint8_t> pixels = input;
    ASSERT_TRUE(RgbAdjustGamma(pixels.data(), W, H, 3, RS, 1.0, RgbAllChannels));
    EXPECT_EQ(pixels, input);
    ASSERT_TRUE(RgbAdjustBrightnessContrast(pixels.data(), W, H, 3, RS, 0.0, 0.0, RgbAllChannels));
    EXPECT_EQ(pixels, input);
    ASSERT_TRUE(RgbAdjustTint(pixels.data(), W, H, RS, 0, 0));
    EXPECT_EQ(pixels, input);
    std::vector<uint8_t> out(input.size());
    // A radius of zero still has to copy the picture: the output starts out as zeroes.
    ASSERT_TRUE(RgbGaussianBlurImage(input.data(), W, H, 3, RS, out.data(), RS, 0.0, RgbAllChannels));
    EXPECT_EQ(out, input);
}

TEST(PixelLibrary, AdjustmentsGoTheExpectedWay)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    // The sum of all bytes stands for brightness; the tests ask only for its direction and not for
    // exact pixels.
    auto sum = [](const std::vector<uint8_t>& p) {
        int64_t s = 0;
        for (uint8_t v : p)
            s += v;
        return s;
    };
    std::vector<uint8_t> brighter = input;
    ASSERT_TRUE(RgbAdjustBrightnessContrast(brighter.data(), W, H, 3, RS, 0.5, 0.0, RgbAllChannels));
    EXPECT_GT(sum(brighter), sum(input));
    std::vector<uint8_t> gammaUp = input;
    ASSERT_TRUE(RgbAdjustGamma(gammaUp.data(), W, H, 3, RS, 2.0, RgbAllChannels));
    EXPECT_GT(sum(gammaUp), sum(input));
    std::vector<uint8_t> flat = input;
    ASSERT_TRUE(RgbAdjustBrightnessContrast(flat.data(), W, H, 3, RS, 0.0, -1.0, RgbAllChannels));
    for (uint8_t v : flat)
        ASSERT_EQ(v, 128);  // 127.5 rounded half to even
    // Grey stays grey under a tint.
    std::vector<uint8_t> grey(static_cast<size_t>(RS) * H, 100);
    ASSERT_TRUE(RgbAdjustTint(grey.data(), W, H, RS, 120, 0));
    for (uint8_t v : grey)
        ASSERT_EQ(v, 100);
}

TEST(PixelLibrary, ChannelMaskKeepsTheOtherChannels)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    for (double radius : {3.0, 14.0}) {  // narrow and wide blurs take different paths
        std::vector<uint8_t> out(input.size());
        ASSERT_TRUE(RgbGaussianBlurImage(input.data(), W, H, 3, RS, out.data(), RS, radius, RgbChannelRed | RgbChannelBlue));
        int64_t changed = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            // Bytes run red, green, blue, so remainder 1 is green, the channel the mask leaves
            // out. It must be copied unchanged to the separate output, which started as zeroes.
            if (i % 3 != 1)
                changed += out[i] != input[i];
            else
                ASSERT_EQ(out[i], input[i]) << "radius " << radius;
        }
        EXPECT_GT(changed, 0);
    }
}

TEST(PixelLibrary, WideBlurStaysCloseToTheExactGaussian)
{
    // Just at and just above the radius where three box blurs take over; compared away from the
    // borders, where the two ways of extending the edges differ.
    constexpr int32_t w = 200;
    constexpr int32_t h = 150;
    const std::vector<uint8_t> input = MakeTestPicture(w, h);
    std::vector<uint8_t> exact(input.size());
    std::vector<uint8_t> boxes(input.size());
    ASSERT_TRUE(RgbGaussianBlurImage(input.data(), w, h, 3, w * 3, exact.data(), w * 3, 8.0, RgbAllChannels));
    // The radii differ by only 0.001, so what separates the two pictures is the method and not the
    // strength of the blur.
    ASSERT_TRUE(RgbGaussianBlurImage(input.data(), w, h, 3, w * 3, boxes.data(), w * 3, 8.001, RgbAllChannels));
    double total = 0.0;
    int64_t count = 0;
    int worst = 0;
    // The margin of 24 is three times the radius of 8, which keeps most of the edge's influence
    // out. It leaves 152 x 102 pixels, or 46,512 values.
    for (int32_t y = 24; y < h - 24; ++y)
        for (int32_t x = 24; x < w - 24; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * w + x) * 3 + c;
                const int d = std::abs(int(exact[i]) - int(boxes[i]));
                total += d;
                ++count;
                worst = std::max(worst, d);
            }
    // On average the box blurs may be off by less than one level, and no single value by more than
    // six.
    EXPECT_LT(total / count, 1.0);
    EXPECT_LE(worst, 6);
}

TEST(PixelLibrary, RedEyeFilterWorksOnlyInsideTheRectangle)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    std::vector<uint8_t> pixels = input;
    ASSERT_TRUE(RgbApplyRedEyeFilter(pixels.data(), W, H, RS, EyeRect, 50, 50));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const size_t i = (static_cast<size_t>(y) * W + x) * 3;
            if (!EyeRect.contains(x, y)) {
                // Compares all three bytes of the pixel with the untouched input.
                ASSERT_EQ(std::memcmp(&pixels[i], &input[i], 3), 0) << x << "," << y;
            }
        }
    // The eyes' centres lose their red and keep green and blue.
    for (int32_t cx : {20, 44}) {
        const size_t i = (static_cast<size_t>(20) * W + cx) * 3;
        EXPECT_EQ(input[i], 215);
        EXPECT_EQ(pixels[i], 40);
        EXPECT_EQ(pixels[i + 1], 35);
        EXPECT_EQ(pixels[i + 2], 45);
    }
}

TEST(PixelLibrary, ConvertsToAndFromQImage)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    const QImage image = RgbToImage(input.data(), W, H, RS);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(W, H));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(215, 35, 45));
    std::vector<uint8_t> back(input.size());
    // Goes through ARGB32, so reading back has to convert a four-byte format and not just copy
    // rows.
    ASSERT_TRUE(RgbFromImage(image.convertToFormat(QImage::Format_ARGB32), back.data(), W, H, RS));
    EXPECT_EQ(back, input);
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(RgbImageDimensions(image, w, h));
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_FALSE(RgbImageDimensions(QImage(), w, h));
    EXPECT_EQ(RgbGetLastError(), RgbErrorNoBitmap);
    // The row size of 195 fits the asked width of 65, so the refusal comes from the image being
    // only 64 pixels wide.
    EXPECT_FALSE(RgbFromImage(image, back.data(), W + 1, H, RS + 3));
    EXPECT_TRUE(RgbToImage(nullptr, W, H, RS).isNull());
}

TEST(PixelLibrary, LastErrorBelongsToTheCallingThread)
{
    std::vector<uint8_t> pixels = MakeTestPicture();
    // Leaves an error on this thread, which must survive the successful call made by the other
    // one.
    ASSERT_FALSE(RgbAdjustGamma(pixels.data(), W, H, 3, RS, -1.0, RgbAllChannels));
    int32_t otherThreadError = -1;
    std::thread other([&] {
        std::vector<uint8_t> mine = MakeTestPicture();
        RgbAdjustGamma(mine.data(), W, H, 3, RS, 1.5, RgbAllChannels);
        otherThreadError = RgbGetLastError();
    });
    // The join has to come before the read: it is what makes the other thread's write to the
    // variable visible here.
    other.join();
    EXPECT_EQ(otherThreadError, RgbErrorNone);
    EXPECT_EQ(RgbGetLastError(), RgbErrorBadParameter);
}

// --- the distortion queue ---

TEST(TransformQueue, RunsNothingWithoutAQueuedTransform)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    std::vector<uint8_t> out = input;
    TRgbTransformQueue queue;
    EXPECT_EQ(queue.Count(), 0);
    // An empty queue is a failure with its own code and not a silent copy of the input.
    EXPECT_FALSE(queue.TransformProcess(input.data(), W, H, RS, out.data(), RS, 3, 1, -1));
    EXPECT_EQ(RgbGetLastError(), RgbErrorNoTransforms);
    EXPECT_EQ(out, input);
}

TEST(TransformQueue, AFailedQueueingAddsNothing)
{
    TRgbTransformQueue queue;
    // One accepted transform goes in first, so the count at the end shows that the two refusals
    // neither added to the queue nor emptied it.
    ASSERT_TRUE(queue.AddLensTransform(W, H, 0, 0, 30));
    EXPECT_FALSE(queue.AddWowTransform(W, H, 0, 0.0));
    EXPECT_EQ(RgbGetLastError(), RgbErrorBadParameter);
    // A width of zero is reported as a bad picture, while the zero radius above is a bad
    // parameter.
    EXPECT_FALSE(queue.AddSpinTransform(0, H, 0, 0, 10, 10));
    EXPECT_EQ(RgbGetLastError(), RgbErrorBadPicture);
    EXPECT_EQ(queue.Count(), 1);
}

TEST(TransformQueue, RefusesAPictureOfAnotherSize)
{
    TRgbTransformQueue queue;
    // The picture size is fixed when a transform is queued and compared again when the queue runs.
    ASSERT_TRUE(queue.AddPinchTransform(W, H, 0, 0, 20, 30));
    const std::vector<uint8_t> small = MakeTestPicture(32, 24);
    std::vector<uint8_t> out = small;
    // The row size of 96 is right for 32 pixels, so only the different picture size can be the
    // reason for the refusal.
    EXPECT_FALSE(queue.TransformProcess(small.data(), 32, 24, 96, out.data(), 96, 3, 1, -1));
    EXPECT_EQ(RgbGetLastError(), RgbErrorSizeMismatch);
    EXPECT_EQ(out, small);
}

TEST(TransformQueue, RunsTheQueueInOnePassAndKeepsIt)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    // A spin and its opposite cancel out exactly when traced back together; run one after the other,
    // the picture is resampled twice and loses detail.
    TRgbTransformQueue queue;
    ASSERT_TRUE(queue.AddSpinTransform(W, H, 0, 0, 80, 500));
    ASSERT_TRUE(queue.AddSpinTransform(W, H, 0, 0, -80, 500));
    EXPECT_EQ(queue.Count(), 2);
    std::vector<uint8_t> together(input.size());
    // Both spins are applied to the coordinates before a pixel is read, so the point returns to
    // where it began and the output equals the input byte for byte.
    ASSERT_TRUE(queue.TransformProcess(input.data(), W, H, RS, together.data(), RS, 3, 1, -1));
    EXPECT_EQ(together, input);
    EXPECT_EQ(queue.Count(), 2);  // the caller clears

    TRgbTransformQueue first;
    TRgbTransformQueue second;
    ASSERT_TRUE(first.AddSpinTransform(W, H, 0, 0, 80, 500));
    ASSERT_TRUE(second.AddSpinTransform(W, H, 0, 0, -80, 500));
    std::vector<uint8_t> stepwise(input.size());
    ASSERT_TRUE(first.TransformProcess(input.data(), W, H, RS, stepwise.data(), RS, 3, 1, -1));
    // Reads from and writes to the same buffer, so the second pass works on pixels that were
    // already resampled once.
    ASSERT_TRUE(second.TransformProcess(stepwise.data(), W, H, RS, stepwise.data(), RS, 3, 1, -1));
    EXPECT_GT(CountDifferences(stepwise, input), 0);

    queue.ClearAllTransforms();
    EXPECT_EQ(queue.Count(), 0);
    // Clearing really empties the queue: the same call that worked above is now refused.
    EXPECT_FALSE(queue.TransformProcess(input.data(), W, H, RS, together.data(), RS, 3, 1, -1));
}

TEST(TransformQueue, OrderOfTheQueueMatters)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    // Queues the same two transforms in either order and returns the picture. The checks are
    // EXPECT because a fatal ASSERT returns nothing, which does not compile in a lambda that
    // returns a value.
    auto run = [&](bool lensFirst) {
        TRgbTransformQueue queue;
        if (lensFirst) {
            EXPECT_TRUE(queue.AddLensTransform(W, H, 12, 0, 50));
            EXPECT_TRUE(queue.AddWowTransform(W, H, 1, 40));
        } else {
            EXPECT_TRUE(queue.AddWowTransform(W, H, 1, 40));
            EXPECT_TRUE(queue.AddLensTransform(W, H, 12, 0, 50));
        }
        std::vector<uint8_t> out(input.size());
        EXPECT_TRUE(queue.TransformProcess(input.data(), W, H, RS, out.data(), RS, 3, 1, -1));
        return out;
    };
    EXPECT_GT(CountDifferences(run(true), run(false)), 0);
}

TEST(TransformQueue, FillsPointsOutsideThePictureWithTheGivenColour)
{
    const std::vector<uint8_t> input = MakeTestPicture();
    TRgbTransformQueue queue;
    // Mode 0 of the wow reads beyond the bottom edge for points further out than its radius.
    ASSERT_TRUE(queue.AddWowTransform(W, H, 0, 10));
    std::vector<uint8_t> out(input.size());
    // The last argument is the fill colour with blue in the high byte of the three, so 0x00FF0000
    // must come out as the bytes 0, 0, 255. The corner is 40 pixels from the picture's middle at
    // (32, 24), well beyond the radius of 10.
    ASSERT_TRUE(queue.TransformProcess(input.data(), W, H, RS, out.data(), RS, 3, 0, 0x00FF0000));
    EXPECT_EQ(out[0], 0);  // corner: blue fill 0x00BBGGRR
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 255);
    // A colour with bits above the lower 24 is refused, although -1 is accepted in the other
    // calls.
    EXPECT_FALSE(queue.TransformProcess(input.data(), W, H, RS, out.data(), RS, 3, 1, 0x01000000));
    EXPECT_EQ(RgbGetLastError(), RgbErrorBadParameter);
}

} // namespace
} // namespace woc
