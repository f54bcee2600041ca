/*
 * Each effect here computes a new look for every pixel of a 3-byte-per-pixel picture and returns
 * what RunKernel makes of its body. The bodies share one order: wrap and check the source,
 * range-check the parameters, compute into a TWorkPicture, and copy that to the destination with
 * CommitTo as the last step. Because nothing reaches the destination before the loops are done,
 * neighbourhood reads see unmodified source pixels, and the last two effects can write back into
 * their own input. No state survives a call, and the patterned effects draw their randomness from
 * hashes of grid coordinates with fixed seeds. Progress advances once per finished row, after the
 * steps of any blur that ran first.
 */
#include "imaging/pixlib/is_effects_lib.h"

#include "imaging/pixlib/is_kernel_support.h"

#include <algorithm>
#include <array>

namespace woc {

using namespace rgbkernel;

namespace {

// t is not clamped: 0 gives a, 1 gives b, and a value outside 0..1 extrapolates past them.
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// Eased step from 0 to 1 with a flat slope at both ends; input outside 0..1 is clamped first. For
// example 0.25 gives 0.0625 * 2.5 = 0.156.
double Smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

// Unsharp masking: the difference between a pixel and its Gaussian-blurred copy is scaled and
// added back, which steepens edges and leaves flat areas alone. An amount of 0 gives the source
// back.
bool RgbSharpenImage(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                     int32_t outputRowSize, int32_t radius, double amount, uint32_t channelMask,
                     const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize);
        CheckOutput(output, outputRowSize, width);
        CheckRange(static_cast<int64_t>(radius), 1, 100);
        CheckRange(amount, 0.0, 10.0);
        CheckChannelMask(channelMask);
        // A radius of 1..100 becomes a sigma of 0.5..50, so the blur is never asked for a zero
        // width.
        const double sigma = radius / 2.0;
        // The blur advances this same counter, so its steps must be part of the total along with
        // one step per row of the loop below.
        TProgressCounter counter(progress, GaussianBlurSteps(height, sigma) + height);
        TFloatPicture blurred = ToFloat(source);
        GaussianBlurFloat(blurred, sigma, channelMask, &counter);
        // Starts as a copy of the source, so channels left out of channelMask keep their original
        // bytes.
        TWorkPicture work(source);
        // With amount 1 the gain is 1.5: a byte of 120 over a blurred value of 100 becomes 120 +
        // 1.5 * 20 = 150.
        const double gain = 1.5 * amount;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = work.Row(y);
            const float* soft = blurred.Row(y);
            // i runs over bytes, not pixels, so i % 3 is the channel and picks its bit in the
            // mask. Overwriting the row in place is fine because neighbours enter only through the
            // blurred copy.
            for (int32_t i = 0; i < width * 3; ++i)
                if (channelMask & (1u << (i % 3)))
                    row[i] = ClampByte(row[i] + gain * (row[i] - soft[i]));
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// Each pixel takes the average colour of the commonest brightness class in the square of side 2 *
// radius + 1 around it, clipped to the picture. A histogram slides along each row, so a step to
// the next pixel costs two columns instead of the whole square. The flags have no effect.
bool RgbOilPaint(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                 int32_t outputRowSize, int32_t radius, int32_t levels, int32_t flags,
                 const TRgbProgressProc& progress)
{
    (void)flags;
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize);
        CheckOutput(output, outputRowSize, width);
        CheckRange(static_cast<int64_t>(radius), 1, 500);
        CheckRange(static_cast<int64_t>(levels), 16, 255);
        // Brightness class of every pixel, computed once.
        std::vector<uint8_t> level(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Integer arithmetic from left to right: a mean of 200 with 16 levels gives 3200 /
                // 256 = class 12. The largest mean, 255, still lands below `levels`, so the class
                // is a valid index into count and sum and fits in a byte.
                const uint8_t* p = source.Pixel(x, y);
                level[static_cast<size_t>(y) * width + x] =
                    static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3 * levels / 256);
            }
        std::vector<int64_t> count(static_cast<size_t>(levels));
        std::vector<std::array<int64_t, 3>> sum(static_cast<size_t>(levels));
        TWorkPicture work(width, height);
        TProgressCounter counter(progress, height);
        for (int32_t y = 0; y < height; ++y) {
            // The rows of the window stay fixed for the whole output row; addColumn relies on this
            // to take out exactly what it put in.
            const int32_t top = std::max(0, y - radius);
            const int32_t bottom = std::min(height - 1, y + radius);
            // The window slides only sideways, so the histogram is rebuilt from nothing for each
            // row.
            std::fill(count.begin(), count.end(), 0);
            std::fill(sum.begin(), sum.end(), std::array<int64_t, 3>{0, 0, 0});
            // Adds one window column to the histogram with sign 1 or removes it with sign -1.
            // count and sum must change together, or the averages below would drift.
            auto addColumn = [&](int32_t x, int sign) {
                for (int32_t yy = top; yy <= bottom; ++yy) {
                    const uint8_t l = level[static_cast<size_t>(yy) * width + x];
                    const uint8_t* p = source.Pixel(x, yy);
                    count[l] += sign;
                    sum[l][0] += sign * p[0];
                    sum[l][1] += sign * p[1];
                    sum[l][2] += sign * p[2];
                }
            };
            // Fills the window of the pixel at x = 0, which reaches from column 0 to column
            // radius, or to the last column in a narrow picture.
            for (int32_t x = 0; x <= std::min(radius, width - 1); ++x)
                addColumn(x, 1);
            for (int32_t x = 0; x < width; ++x) {
                // The comparison is strict and starts at class 0, so a tie goes to the darker
                // class. The window holds at least the pixel itself, so the winning count is 1 or
                // more and the division below never meets a zero.
                size_t best = 0;
                for (size_t l = 1; l < count.size(); ++l)
                    if (count[l] > count[best])
                        best = l;
                uint8_t* out = work.Pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    out[c] = ClampByte(static_cast<double>(sum[best][c]) / static_cast<double>(count[best]));
                // Moves the window on to x + 1 after the pixel is written. With radius 2 at x = 5,
                // column 3 leaves and column 8 enters, giving columns 4..8 for x = 6; columns
                // outside the picture are skipped in both directions.
                if (x - radius >= 0)
                    addColumn(x - radius, -1);
                if (x + radius + 1 < width)
                    addColumn(x + radius + 1, 1);
            }
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// Averages evenly spaced samples along a path through the source for each pixel. `kind` picks the
// path and with it the meaning of the rest: x and y are a direction for the linear kind but an
// offset of the centre for spin and zoom, while amount is pixels, degrees or percent respectively.
// `length` is the number of samples, not a distance, so the running time grows with it.
bool RgbMotionBlur(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                   int32_t outputRowSize, int32_t bytesPerPixel, int32_t x, int32_t y, double amount,
                   int32_t length, uint8_t kind, const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize, bytesPerPixel);
        CheckOutput(output, outputRowSize, width);
        CheckRange(amount, 0.0, 1000.0);
        CheckRange(static_cast<int64_t>(length), 0, 1000);
        CheckRange(static_cast<int64_t>(kind), RgbMotionLinear, RgbMotionZoom);
        // Lengths 0 and 1 both take a single sample, which keeps the division by `samples` valid.
        const int32_t samples = std::max(1, length);
        const double cx = (width - 1) / 2.0 + x;
        const double cy = (height - 1) / 2.0 + y;
        // Direction of the linear blur, brought to unit length so that amount alone sets the
        // distance. Without a direction it stays horizontal, which also avoids dividing by a zero
        // norm.
        double dirX = 1.0;
        double dirY = 0.0;
        if (x != 0 || y != 0) {
            const double norm = std::hypot(static_cast<double>(x), static_cast<double>(y));
            dirX = x / norm;
            dirY = y / norm;
        }
        TWorkPicture work(width, height);
        TProgressCounter counter(progress, height);
        for (int32_t py = 0; py < height; ++py) {
            for (int32_t px = 0; px < width; ++px) {
                double acc[3] = {0.0, 0.0, 0.0};
                for (int32_t i = 0; i < samples; ++i) {
                    // Position along the path including both ends: five samples give 0, 0.25, 0.5,
                    // 0.75 and 1. The single sample is handled apart because samples - 1 would be
                    // 0.
                    const double t = samples == 1 ? 0.0 : static_cast<double>(i) / (samples - 1);
                    double sx = px;
                    double sy = py;
                    switch (kind) {
                    // The path is centred on the pixel: an amount of 10 reaches from 5 pixels
                    // before it to 5 pixels after it.
                    case RgbMotionLinear:
                        sx += (t - 0.5) * amount * dirX;
                        sy += (t - 0.5) * amount * dirY;
                        break;
                    // Rotates the pixel about the centre by up to half the amount each way, so 20
                    // degrees sweeps from -10 to +10. The arc grows with the distance from the
                    // centre, which itself stays sharp.
                    case RgbMotionSpin: {
                        const double angle = (t - 0.5) * amount * Pi / 180.0;
                        const double dx = px - cx;
                        const double dy = py - cy;
                        sx = cx + dx * std::cos(angle) - dy * std::sin(angle);
                        sy = cy + dx * std::sin(angle) + dy * std::cos(angle);
                        break;
                    }
                    // The zoom path starts at the pixel and runs towards the centre: an amount of
                    // 30 ends at 0.7 of the distance. Above 100 the scale stops at 0, so samples
                    // gather at the centre instead of crossing to the other side.
                    default: {
                        const double scale = std::max(0.0, 1.0 - t * amount / 100.0);
                        sx = cx + (px - cx) * scale;
                        sy = cy + (py - cy) * scale;
                        break;
                    }
                    }
                    double c[3];
                    SampleBilinear(source, sx, sy, c);
                    acc[0] += c[0];
                    acc[1] += c[1];
                    acc[2] += c[2];
                }
                uint8_t* out = work.Pixel(px, py);
                for (int c = 0; c < 3; ++c)
                    out[c] = ClampByte(acc[c] / samples);
            }
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// Draws cracks as the borders of a cellular pattern: every grid cell owns one scattered point, a
// pixel belongs to the plate of its nearest point, and it darkens where the two nearest points are
// almost equally far.
bool RgbCrackle(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                int32_t outputRowSize, int32_t mode, int32_t intensity, int32_t shading,
                const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize);
        CheckOutput(output, outputRowSize, width);
        CheckRange(static_cast<int64_t>(mode), 0, 4);
        CheckRange(static_cast<int64_t>(intensity), 0, 100);
        CheckRange(static_cast<int64_t>(shading), 0, 1);
        // Plates across the longer side, and their stretch, per mode: the pattern keeps its look on a
        // preview copy and on the full picture.
        static constexpr double plates[5] = {22.0, 13.0, 7.0, 12.0, 12.0};
        // A factor of 0.4 makes the pattern coordinate advance more slowly, so plates become 2.5
        // times as long on that axis: along x in mode 3, along y in mode 4.
        static constexpr double stretchX[5] = {1.0, 1.0, 1.0, 0.4, 1.0};
        static constexpr double stretchY[5] = {1.0, 1.0, 1.0, 1.0, 0.4};
        const double side = std::max(width, height);
        const double cell = std::max(4.0, side / plates[mode]);
        // Pixel widths are divided by the cell size because all distances below are in cells. A
        // longer side of 1800 in mode 3 gives cells of 150 pixels and a half width of 2 / 150 =
        // 0.0133; the floor of 0.7 pixel keeps cracks visible in small pictures.
        const double crackHalfWidth = std::max(0.7, side / 900.0) / cell;  // in cell units
        // Intensity 0 still darkens a crack's middle by a quarter; 100 takes it to black.
        const double darkness = 0.25 + 0.75 * intensity / 100.0;
        TWorkPicture work(width, height);
        TProgressCounter counter(progress, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const double u = x / cell * stretchX[mode];
                const double v = y / cell * stretchY[mode];
                const int32_t iu = static_cast<int32_t>(std::floor(u));
                const int32_t iv = static_cast<int32_t>(std::floor(v));
                double f1 = 1e9;
                double f2 = 1e9;
                uint32_t nearest = 0;
                for (int32_t dv = -1; dv <= 1; ++dv)
                    for (int32_t du = -1; du <= 1; ++du) {
                        // The point depends only on the cell's coordinates and the seeds, so all
                        // pixels that look at this cell agree on where it lies. Separate seeds
                        // keep its two coordinates from moving together.
                        const int32_t cu = iu + du;
                        const int32_t cv = iv + dv;
                        const double fu = cu + 0.1 + 0.8 * HashUnit(cu, cv, 11u);
                        const double fv = cv + 0.1 + 0.8 * HashUnit(cu, cv, 23u);
                        const double d = (u - fu) * (u - fu) + (v - fv) * (v - fv);
                        // A new nearest point pushes the former one down to second place, so f1
                        // never exceeds f2. Both are squared distances until the roots are taken
                        // below.
                        if (d < f1) {
                            f2 = f1;
                            f1 = d;
                            nearest = Hash2(cu, cv, 37u);
                        } else if (d < f2) {
                            f2 = d;
                        }
                    }
                // F2 - F1 is twice the distance to the border between two plates, roughly.
                const double edge = (std::sqrt(f2) - std::sqrt(f1)) / 2.0;
                // 1 on the border itself, falling smoothly to 0 at crackHalfWidth and staying
                // there inside the plate.
                const double crack = 1.0 - Smooth(edge / crackHalfWidth);
                double factor = 1.0 - crack * darkness;
                if (shading) {
                    // The low 16 bits of the plate's hash give a brightness between 0.92 and 1.08.
                    // All pixels of a plate share `nearest`, so the plate is toned evenly.
                    const double tone = 1.0 + ((nearest & 0xFFFF) / 65535.0 - 0.5) * 0.16;
                    // Plates darken by 18 percent at the border; three half widths inside, about
                    // 6.6 percent is left.
                    const double rim = 1.0 - 0.18 * std::exp(-edge / (3.0 * crackHalfWidth));
                    factor *= tone * rim;
                }
                const uint8_t* in = source.Pixel(x, y);
                uint8_t* out = work.Pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    out[c] = ClampByte(in[c] * factor);
            }
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// Mixes each pixel with a blurred copy of the picture by one of five blends, then lets glow set
// the strength of the mix and sharpness bring back part of the original.
bool RgbGauze(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
              int32_t outputRowSize, int32_t mode, double glow, double sharpness, double blurRadius,
              const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize);
        CheckOutput(output, outputRowSize, width);
        CheckRange(static_cast<int64_t>(mode), 0, 4);
        CheckRange(glow, 0.0, 1.0);
        CheckRange(sharpness, 0.0, 1.0);
        CheckRange(blurRadius, 0.0, 1.0);
        // Spans 0.5 to 20.5, so a blurRadius of 0 still softens slightly.
        const double sigma = 0.5 + 20.0 * blurRadius;
        TProgressCounter counter(progress, GaussianBlurSteps(height, sigma) + height);
        TFloatPicture blurred = ToFloat(source);
        GaussianBlurFloat(blurred, sigma, RgbAllChannels, &counter);
        const double cx = (width - 1) / 2.0;
        const double cy = (height - 1) / 2.0;
        // Distance from the centre to a corner; the minimum of 1 prevents dividing by zero for a
        // picture of a single pixel.
        const double reach = std::max(1.0, std::hypot(cx, cy));
        TWorkPicture work(width, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* in = source.Pixel(x, y);
                const float* soft = blurred.Row(y) + static_cast<size_t>(x) * 3;
                uint8_t* out = work.Pixel(x, y);
                // Used by mode 4 alone: 0 at the centre and growing with the square of the
                // distance, so halfway to a corner it is 0.25.
                const double edgeWeight = std::pow(std::hypot(x - cx, y - cy) / reach, 2.0);
                for (int c = 0; c < 3; ++c) {
                    const double o = in[c] / 255.0;
                    const double b = soft[c] / 255.0;
                    double g;
                    // With o and b both at 0.5, mode 0 (screen) brightens to 0.75 and mode 3
                    // (multiply) darkens to 0.25, while modes 1 and 2 stay at 0.5. Mode 4 is the
                    // screen blend growing in towards the corners.
                    switch (mode) {
                    case 0: g = 1.0 - (1.0 - o) * (1.0 - b); break;
                    case 1: g = (o + 3.0 * b) / 4.0; break;
                    case 2: g = std::max(o, b); break;
                    case 3: g = o * b; break;
                    default: g = Lerp(o, 1.0 - (1.0 - o) * (1.0 - b), edgeWeight); break;
                    }
                    // Glow 0 gives the original back whatever the mode. Sharpness 1 restores only
                    // half of it, so the effect does not vanish at full sharpness.
                    const double gauzy = Lerp(o, g, glow);
                    out[c] = ClampByte(255.0 * Lerp(gauzy, o, sharpness * 0.5));
                }
            }
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// Redraws the picture as ink dots on paper. The dots are all laid out first from a softened copy,
// then each pixel tests the dots of its own and the neighbouring cells and takes either the ink or
// the paper colour.
bool RgbStipple(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                int32_t outputRowSize, int32_t intensity, int32_t mode, int32_t keepBackground,
                const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize);
        CheckOutput(output, outputRowSize, width);
        CheckRange(static_cast<int64_t>(intensity), 1, 100);
        CheckRange(static_cast<int64_t>(mode), 0, 4);
        CheckRange(static_cast<int64_t>(keepBackground), 0, 1);
        // One dot per cell of a grid that keeps its look at any picture size; the dot's size follows
        // the darkness of the (softened) picture under it. Modes 2 and 3 keep the dots on the grid.
        const double cell = std::max(2.0, std::max(width, height) / 110.0);
        // Runs from about 0.37 to 2.02. Above 1, reached at intensity 39, dots hit their full size
        // before the picture is fully black.
        const double density = 0.35 + intensity / 60.0;
        const double jitter = (mode == 2 || mode == 3) ? 0.0 : 0.35;
        TProgressCounter counter(progress, GaussianBlurSteps(height, cell / 2.0) + height);
        TFloatPicture soft = ToFloat(source);
        GaussianBlurFloat(soft, cell / 2.0, RgbAllChannels, &counter);
        // Dots of the margin cells can have their centres outside the picture, so the position is
        // clamped and reads the nearest edge pixel.
        auto darknessAt = [&](double x, double y) {
            const int32_t ix = std::clamp(static_cast<int32_t>(x), 0, width - 1);
            const int32_t iy = std::clamp(static_cast<int32_t>(y), 0, height - 1);
            const float* p = soft.Row(iy) + static_cast<size_t>(ix) * 3;
            return 1.0 - Luma(p[0], p[1], p[2]) / 255.0;
        };
        // Every cell's dot (centre and squared radius), with a margin of one cell around the picture.
        const int32_t cellsX = static_cast<int32_t>(width / cell) + 3;
        const int32_t cellsY = static_cast<int32_t>(height / cell) + 3;
        struct TDot {
            double X, Y, Radius2;
        };
        std::vector<TDot> dots(static_cast<size_t>(cellsX) * static_cast<size_t>(cellsY));
        for (int32_t j = 0; j < cellsY; ++j)
            for (int32_t i = 0; i < cellsX; ++i) {
                // Index 0 stands for cell -1, the margin before the picture. The lookup below must
                // use the same shift.
                const int32_t cx = i - 1;
                const int32_t cy = j - 1;
                TDot& dot = dots[static_cast<size_t>(j) * cellsX + i];
                dot.X = (cx + 0.5 + jitter * (2.0 * HashUnit(cx, cy, 53u) - 1.0)) * cell;
                dot.Y = (cy + 0.5 + jitter * (2.0 * HashUnit(cx, cy, 59u) - 1.0)) * cell;
                // The root makes a dot's area, not its radius, follow the darkness: a product of
                // 0.25 gives 0.375 of a cell. The largest radius, 0.75 of a cell, exceeds half a
                // cell's diagonal (0.707), so full dots on the plain grid close up without gaps.
                const double radius = cell * 0.75 * std::sqrt(std::min(1.0, darknessAt(dot.X, dot.Y) * density));
                dot.Radius2 = radius * radius;
            }
        TWorkPicture work(width, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const int32_t gx = static_cast<int32_t>(x / cell);
                const int32_t gy = static_cast<int32_t>(y / cell);
                bool dot = false;
                // Because of the margin shift, indexes gx..gx + 2 are the cells gx - 1..gx + 1.
                // Both loops stop at the first dot that covers the pixel.
                for (int32_t j = gy; j <= gy + 2 && !dot; ++j)
                    for (int32_t i = gx; i <= gx + 2 && !dot; ++i) {
                        const TDot& d = dots[static_cast<size_t>(j) * cellsX + i];
                        dot = (x - d.X) * (x - d.X) + (y - d.Y) * (y - d.Y) < d.Radius2;
                    }
                const uint8_t* in = source.Pixel(x, y);
                double paper[3] = {255.0, 255.0, 255.0};
                if (mode == 4) {
                    paper[0] = 245.0;
                    paper[1] = 235.0;
                    paper[2] = 210.0;
                }
                // Lets 40 percent of the source show through the paper: a byte of 100 against
                // white becomes 193.
                if (keepBackground)
                    for (int c = 0; c < 3; ++c)
                        paper[c] = Lerp(in[c], paper[c], 0.6);
                double ink[3];
                // Modes 1 and 3 ink with the pixel's own colour at 70 percent, mode 4 with a fixed
                // brown, the others with a near black.
                switch (mode) {
                case 1:
                case 3:
                    for (int c = 0; c < 3; ++c)
                        ink[c] = in[c] * 0.7;
                    break;
                case 4:
                    ink[0] = 70.0;
                    ink[1] = 45.0;
                    ink[2] = 25.0;
                    break;
                default:
                    ink[0] = ink[1] = ink[2] = 25.0;
                    break;
                }
                uint8_t* out = work.Pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    out[c] = ClampByte(dot ? ink[c] : paper[c]);
            }
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// Builds a paint wash from a blurred copy, darkens it where it differs from a wider blur, and then
// reworks the colour per channel. `amount` acts only through the blur width, so the colour changes
// apply even at 0.
bool RgbWatercolorTint(const uint8_t* input, int32_t width, int32_t height, int32_t rowSize, uint8_t* output,
                       int32_t outputRowSize, int32_t texture, double amount, const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(input, width, height, rowSize);
        CheckOutput(output, outputRowSize, width);
        CheckRange(static_cast<int64_t>(texture), 0, 1);
        CheckRange(amount, 0.0, 1.0);
        const double sigma = 1.0 + 6.0 * amount;
        TProgressCounter counter(progress,
                                 GaussianBlurSteps(height, sigma) + GaussianBlurSteps(height, 2.5 * sigma) + height);
        TFloatPicture wash = ToFloat(source);
        GaussianBlurFloat(wash, sigma, RgbAllChannels, &counter);
        // The wide blur continues from the wash rather than from the source, so the wash must be
        // finished before this copy is made.
        TFloatPicture wide = wash;
        GaussianBlurFloat(wide, 2.5 * sigma, RgbAllChannels, &counter);
        TWorkPicture work(width, height);
        for (int32_t y = 0; y < height; ++y) {
            const float* w = wash.Row(y);
            const float* b = wide.Row(y);
            for (int32_t x = 0; x < width; ++x) {
                const float* c = w + static_cast<size_t>(x) * 3;
                const float* d = b + static_cast<size_t>(x) * 3;
                const double lum = Luma(c[0], c[1], c[2]);
                // Where the wash differs from its wider surroundings the pigment pools at the rim.
                const double rim = std::min(0.45, std::fabs(lum - Luma(d[0], d[1], d[2])) / 255.0 * 3.0);
                const double grain = texture ? 1.0 + 0.06 * FractalNoise(x / 2.5, y / 2.5, 2, 71u) : 1.0;
                uint8_t* out = work.Pixel(x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    // Traced for a brightness of 100 and a channel of 150: the stronger colour
                    // gives 165, the pull of 35 percent towards 160 gives 163.25, and thinning
                    // gives about 179.8. Rim and grain come after the thinning, so a rim can go
                    // darker than the 45.9 to which thinning lifts black.
                    double value = lum + (c[ch] - lum) * 1.3;               // livelier colour
                    value = Lerp(value, std::nearbyint(value / 40.0) * 40.0, 0.35);  // soft washes of colour
                    value = value * 0.82 + 255.0 * 0.18;                    // thin, light paint
                    value *= (1.0 - rim) * grain;
                    out[ch] = ClampByte(value);
                }
            }
            counter.Step();
        }
        work.CommitTo(output, outputRowSize);
    });
}

// Recolours in place from brightness alone: black stays black, middle grey becomes the given
// colour and white stays white. The flags have no effect.
bool RgbDuotoneImage(uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize, uint8_t red,
                     uint8_t green, uint8_t blue, int32_t flags, const TRgbProgressProc& progress)
{
    (void)flags;
    return RunKernel([&] {
        const TSourceView source = CheckedSource(pixels, width, height, rowSize);
        const double colour[3] = {static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue)};
        TWorkPicture work(source);
        TProgressCounter counter(progress, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = work.Pixel(x, y);
                const double l = Luma(p[0], p[1], p[2]) / 255.0;
                // Both branches meet at the plain colour for l = 0.5, so there is no visible step.
                // A colour byte of 200 gives 100 at l = 0.25 and 227.5 before conversion at l =
                // 0.75.
                for (int c = 0; c < 3; ++c)
                    p[c] = ClampByte(l < 0.5 ? colour[c] * 2.0 * l : Lerp(colour[c], 255.0, 2.0 * l - 1.0));
            }
            counter.Step();
        }
        work.CommitTo(pixels, rowSize);
    });
}

// Turns the hue of every pixel in place by `angle` degrees; -180 and 180 give the same picture.
// The flags have no effect.
bool RgbAdjustTint(uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize, int32_t angle, int32_t flags,
                   const TRgbProgressProc& progress)
{
    (void)flags;
    return RunKernel([&] {
        const TSourceView source = CheckedSource(pixels, width, height, rowSize);
        CheckRange(static_cast<int64_t>(angle), -180, 180);
        // Hue rotation about the grey axis with luminance weights: the identity at 0 degrees.
        const double a = angle * Pi / 180.0;
        const double cs = std::cos(a);
        const double sn = std::sin(a);
        // Every row sums to 1 at any angle, because its cosine and sine parts each cancel, so
        // greys keep their value; an edited weight must preserve that. At 180 degrees a pure red
        // of 255 gives about -146 for the first channel, which clamps to 0, and about 109 for the
        // other two.
        const double m[3][3] = {
            {0.213 + cs * 0.787 - sn * 0.213, 0.715 - cs * 0.715 - sn * 0.715, 0.072 - cs * 0.072 + sn * 0.928},
            {0.213 - cs * 0.213 + sn * 0.143, 0.715 + cs * 0.285 + sn * 0.140, 0.072 - cs * 0.072 - sn * 0.283},
            {0.213 - cs * 0.213 - sn * 0.787, 0.715 - cs * 0.715 + sn * 0.715, 0.072 + cs * 0.928 + sn * 0.072}};
        TWorkPicture work(source);
        TProgressCounter counter(progress, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = work.Pixel(x, y);
                // All three channels are read before the loop writes any of them, since each
                // result needs the original values.
                const double r = p[0];
                const double g = p[1];
                const double b = p[2];
                for (int c = 0; c < 3; ++c)
                    p[c] = ClampByte(m[c][0] * r + m[c][1] * g + m[c][2] * b);
            }
            counter.Step();
        }
        work.CommitTo(pixels, rowSize);
    });
}

} // namespace woc
