// The effect operations of TIS3Image: each limits its parameters as the effect classes rely on and
// hands the pixels to the pixel library (is_image_lib, is_effects_lib, is_distortions).

#include "imaging/pixlib/is_effects_lib.h"
#include "imaging/pixlib/is_image.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace woc {

namespace {

// Values beyond a limit, infinities included, move to that limit; only NaN passes through
// unchanged.
double Limit(double value, double lo, double hi)
{
    if (std::isnan(value))
        return value;  // refused by the library
    return std::clamp(value, lo, hi);
}

} // namespace

bool TIS3Image::AdjustBrightnessContrast(double brightness, double contrast, uint32_t channelMask)
{
    // Brightness and contrast are handed on as given. The library accepts -1..1 for each, so 1.5
    // makes the operation fail instead of being cut to 1.
    return RunInPlace([&](const TRgbProgressProc& progress) {
        return RgbAdjustBrightnessContrast(Pixels(), m_width, m_height, 3, m_width * 3, brightness, contrast,
                                           channelMask, progress);
    });
}

bool TIS3Image::AdjustGamma(double gamma, uint32_t channelMask)
{
    return RunInPlace([&](const TRgbProgressProc& progress) {
        return RgbAdjustGamma(Pixels(), m_width, m_height, 3, m_width * 3, gamma, channelMask, progress);
    });
}

bool TIS3Image::GaussianBlur(double radius, uint32_t channelMask)
{
    // The source pixels stay unchanged while the blur reads them. Both buffers use the same packed
    // row size, which the later swap relies on.
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbGaussianBlurImage(Pixels(), m_width, m_height, 3, m_width * 3, output, m_width * 3, radius,
                                    channelMask, progress);
    });
}

bool TIS3Image::Sharpen(int32_t radius, double amount, uint32_t channelMask)
{
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbSharpenImage(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, radius, amount,
                               channelMask, progress);
    });
}

bool TIS3Image::RedEyeRemoval(const QRect& rect, int32_t rednessThreshold, int32_t tolerance)
{
    return RunInPlace([&](const TRgbProgressProc& progress) {
        return RgbApplyRedEyeFilter(Pixels(), m_width, m_height, m_width * 3, rect, rednessThreshold, tolerance,
                                    progress);
    });
}

bool TIS3Image::AdjustTint(int32_t angle)
{
    // The angle is cut off, not wrapped round: 200 becomes 180, not -160.
    const int32_t limited = std::clamp(angle, -180, 180);
    return RunInPlace([&](const TRgbProgressProc& progress) {
        return RgbAdjustTint(Pixels(), m_width, m_height, m_width * 3, limited, 0, progress);
    });
}

bool TIS3Image::Duotone(uint32_t colour)
{
    // Red sits in the lowest byte: 0x000080FF gives red 255, green 128 and blue 0. The top byte is
    // ignored.
    const auto red = static_cast<uint8_t>(colour & 0xFF);
    const auto green = static_cast<uint8_t>((colour >> 8) & 0xFF);
    const auto blue = static_cast<uint8_t>((colour >> 16) & 0xFF);
    return RunInPlace([&](const TRgbProgressProc& progress) {
        return RgbDuotoneImage(Pixels(), m_width, m_height, m_width * 3, red, green, blue, 0, progress);
    });
}

bool TIS3Image::OilPaint(int32_t radius, int32_t levels)
{
    const int32_t r = std::clamp(radius, 1, 500);
    const int32_t l = std::clamp(levels, 16, 255);
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbOilPaint(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, r, l, 0, progress);
    });
}

bool TIS3Image::MotionBlur(int32_t x, int32_t y, double amount, int32_t length, uint8_t kind)
{
    // Only amount and length are limited here; x, y and kind go on as given. The literal 3 in the
    // call is the bytes per pixel.
    const double a = Limit(amount, 0.0, 1000.0);
    const int32_t n = std::clamp(length, 0, 1000);
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbMotionBlur(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, 3, x, y, a, n, kind,
                             progress);
    });
}

bool TIS3Image::Crackle(int32_t mode, int32_t intensity, int32_t shading)
{
    // Only the upper limits are ours; the library refuses values below its range.
    const int32_t m = std::min(mode, 4);
    const int32_t i = std::min(intensity, 100);
    // Only exactly 1 turns shading on, so 2 means off. The flags of Stipple and WatercolorTint
    // work the other way: there, whatever is not 0 counts as 1.
    const int32_t s = shading == 1 ? 1 : 0;
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbCrackle(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, m, i, s, progress);
    });
}

bool TIS3Image::Gauze(int32_t mode, double glow, double sharpness, double blurRadius)
{
    // Mode is capped from above only, as in Crackle: 7 becomes 4, while -1 stays -1.
    const int32_t m = std::min(mode, 4);
    const double g = Limit(glow, 0.0, 1.0);
    const double s = Limit(sharpness, 0.0, 1.0);
    const double b = Limit(blurRadius, 0.0, 1.0);
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbGauze(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, m, g, s, b, progress);
    });
}

bool TIS3Image::Stipple(int32_t intensity, int32_t mode, int32_t keepBackground)
{
    const int32_t i = std::clamp(intensity, 1, 100);
    const int32_t m = std::min(mode, 4);
    const int32_t k = keepBackground == 0 ? 0 : 1;
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbStipple(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, i, m, k, progress);
    });
}

bool TIS3Image::WatercolorTint(int32_t texture, double amount)
{
    const int32_t t = texture == 0 ? 0 : 1;
    const double a = Limit(amount, 0.0, 1.0);
    return RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return RgbWatercolorTint(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, t, a, progress);
    });
}

// The callers pass the result of an Add call as the argument, so the transform is already in the
// queue, or refused, when this body starts.
bool TIS3Image::QueueAndApply(bool queued)
{
    if (!queued) {
        // The error code is fetched before the queue is cleared, so it is the code of the refused
        // transform whatever the clearing does.
        m_lastError = RgbGetLastError();
        m_transforms.ClearAllTransforms();
        return false;
    }
    return ApplyTransforms();
}

bool TIS3Image::Spin(int32_t offsetX, int32_t offsetY, double angle, double size)
{
    // The transform is queued for the current width and height, the same values ApplyTransforms
    // passes on right afterwards. Queueing and applying belong together: a new picture size in
    // between would not fit the queued transform.
    return QueueAndApply(m_transforms.AddSpinTransform(m_width, m_height, offsetX, offsetY, angle, size));
}

bool TIS3Image::PerlinDisplacement(double intensity, double distortionX, double distortionY)
{
    return QueueAndApply(
        m_transforms.AddPerlinDisplacementTransform(m_width, m_height, intensity, distortionX, distortionY));
}

bool TIS3Image::Lens(int32_t offsetX, int32_t offsetY, double size)
{
    return QueueAndApply(m_transforms.AddLensTransform(m_width, m_height, offsetX, offsetY, size));
}

bool TIS3Image::Marble(double intensity, double distortionX, double distortionY)
{
    return QueueAndApply(m_transforms.AddMarbleTransform(m_width, m_height, intensity, distortionX, distortionY));
}

bool TIS3Image::Ripple(int32_t damping, int32_t offsetX, int32_t offsetY, int32_t steps, double strength,
                       double radius)
{
    // Damping alone is limited, so 9 becomes 5; the other values reach the queue as given.
    const int32_t d = std::clamp(damping, 0, 5);
    return QueueAndApply(
        m_transforms.AddRippleTransform(m_width, m_height, d, offsetX, offsetY, steps, strength, radius));
}

bool TIS3Image::Wow(int32_t mode, double radius)
{
    const int32_t m = std::clamp(mode, 0, 1);
    return QueueAndApply(m_transforms.AddWowTransform(m_width, m_height, m, radius));
}

bool TIS3Image::SpinWave(int32_t offsetX, int32_t offsetY, int32_t steps, double strength, double radius)
{
    return QueueAndApply(
        m_transforms.AddSpinWaveTransform(m_width, m_height, offsetX, offsetY, steps, strength, radius));
}

bool TIS3Image::Pinch(int32_t offsetX, int32_t offsetY, double strength, double radius)
{
    return QueueAndApply(m_transforms.AddPinchTransform(m_width, m_height, offsetX, offsetY, strength, radius));
}

bool TIS3Image::ApplyTransforms()
{
    const bool done = RunIntoSecondBuffer([&](uint8_t* output, const TRgbProgressProc& progress) {
        return m_transforms.TransformProcess(Pixels(), m_width, m_height, m_width * 3, output, m_width * 3, 3, 1, -1,
                                             progress);
    });
    // The queue is emptied after success, failure and cancel alike, and also when there was no
    // picture to work on. A transform left behind would be applied again together with the next
    // distortion.
    m_transforms.ClearAllTransforms();
    return done;
}

// Fewer samples per axis for larger pictures keep the work in bounds: 1000 x 1000 pixels still
// take 3 x 3 samples, 9,000,000 in all, while 1500 x 1200 pixels take 2 x 2, 7,200,000 in all.
int32_t TIS3Image::WaveFormSamples(int32_t width, int32_t height)
{
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (pixels <= 1000000)
        return 3;
    if (pixels <= 2000000)
        return 2;
    return 1;
}

// Works backwards from the result: for each output pixel it looks up source points at the same
// angle from the centre but at a distance shifted by a sine, and averages s * s of them. The
// source is read at scattered places, so the result needs its own buffer. LastError is not touched
// by this operation.
bool TIS3Image::WaveForm(int32_t waveCount, const TImageProgressEvent& handler, double amplitudeFactor)
{
    try {
        if (!HasPicture())
            return false;
        const int64_t pixels = static_cast<int64_t>(m_width) * m_height;
        // Whole pixels per progress report: 250 x 100 gives 25,000 pixels and a report after every
        // 250. The step is also a divisor below, so it must not be 0.
        const int64_t step = pixels / 100;
        // A picture under 100 pixels has no progress step, and there is no wave without a count.
        if (step == 0 || waveCount <= 0 || !std::isfinite(amplitudeFactor))
            return false;
        const int32_t s = WaveFormSamples(m_width, m_height);
        const double cx = m_width / 2.0;
        const double cy = m_height / 2.0;
        const double diagonal = std::sqrt(static_cast<double>(m_width) * m_width + static_cast<double>(m_height) * m_height);
        // The waves are counted along the whole diagonal, so about half of them lie between centre
        // and corner. For 300 x 400 the diagonal is 500; 10 waves give a wavelength of 50, and a
        // factor of 0.1 an amplitude of 5.
        const double wavelength = diagonal / waveCount;
        const double k = 2.0 * std::numbers::pi / wavelength;
        const double amplitude = wavelength * amplitudeFactor;
        // Centres the sample grid on the pixel position: with s = 3 the offsets 0, 1/3, 2/3 become
        // -1/3, 0, 1/3; with s = 2 they become -1/4 and 1/4; with s = 1 the shift is 0.
        const double shift = (s - 1) / (2.0 * s);
        auto output = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(m_bufferSize));
        int64_t done = 0;
        for (int32_t x = 0; x < m_width; ++x) {
            for (int32_t y = 0; y < m_height; ++y) {
                int32_t sum[3] = {0, 0, 0};
                for (int32_t i = 0; i < s; ++i)
                    for (int32_t j = 0; j < s; ++j) {
                        const double u = static_cast<double>(i) / s + (x - cx) - shift;
                        const double v = static_cast<double>(j) / s + (y - cy) - shift;
                        const double r = std::sqrt(u * u + v * v);
                        const double theta = r == 0.0 ? 0.0 : std::atan2(v, u);
                        // Dividing by 1.07 draws the source point about 6.5 percent towards the
                        // centre, which slightly enlarges the picture. With wavelength 50 and
                        // amplitude 5, a point at distance 12.5 meets the sine at 1 and reads from
                        // (5 + 12.5) / 1.07, about 16.4.
                        const double rr = (std::sin(r * k) * amplitude + r) / 1.07;
                        const double sx = std::nearbyint(cx + std::cos(theta) * rr);
                        const double sy = std::nearbyint(cy + std::sin(theta) * rr);
                        // The test is made on doubles before the casts, because converting a
                        // negative or huge double to size_t is undefined. NaN fails the
                        // comparisons too and lands in the grey branch.
                        if (sx >= 0.0 && sx < m_width && sy >= 0.0 && sy < m_height) {
                            const uint8_t* p = m_pixels.get() +
                                               (static_cast<size_t>(sy) * m_width + static_cast<size_t>(sx)) * 3;
                            sum[0] += p[0];
                            sum[1] += p[1];
                            sum[2] += p[2];
                        } else {
                            // Points outside the picture count as mid grey, so pixels near the
                            // border blend towards grey instead of repeating the edge.
                            sum[0] += 128;
                            sum[1] += 128;
                            sum[2] += 128;
                        }
                    }
                uint8_t* out = output.get() + (static_cast<size_t>(y) * m_width + x) * 3;
                // The division drops the fraction. The largest sum, 9 * 255 = 2295 for s = 3,
                // gives 255 again, so the result fits a byte.
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<uint8_t>(sum[c] / (s * s));
                ++done;
                if (handler && done % step == 0) {
                    TImageProgress record;
                    // The step is rounded down, so the quotient can pass 100: 199 pixels give step
                    // 1 and would end at 199 without the limit.
                    record.Percent = static_cast<int32_t>(std::min<int64_t>(done / step, 100));
                    record.Cancel = false;
                    handler(record);
                    if (record.Cancel)
                        return true;
                }
            }
        }
        m_pixels.swap(output);
        return true;
    } catch (...) {
        // A failed allocation ends here, and so does an exception from the handler. Here it stops
        // the work, whereas ProgressRelay swallows it and goes on.
        return false;
    }
}

} // namespace woc
