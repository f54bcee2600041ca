/*
 * Provides the basic colour adjustments, the blur, the red-eye filter and the exchange with QImage
 * on raw RGB rows. Each function runs its body through RunKernel, which turns the outcome into the
 * true or false answer. Buffers and parameters are checked first; the in-place operations then
 * change a working copy and write it back as their last step. That order must stay, since it keeps
 * a failed or cancelled call from leaving half-changed pixels.
 */
#include "imaging/pixlib/is_image_lib.h"

#include "imaging/pixlib/is_kernel_support.h"

#include <algorithm>
#include <cstring>

namespace woc {

using namespace rgbkernel;

namespace {

// Maps every channel in `mask` through its table, row by row, into a working copy that replaces the
// pixels only when the whole picture is done.
void ApplyTables(uint8_t* pixels, const TSourceView& source, const uint8_t (&table)[256], uint32_t mask,
                 const TRgbProgressProc& progress)
{
    TWorkPicture work(source);
    TProgressCounter counter(progress, source.Height);
    const bool channel[3] = {(mask & RgbChannelRed) != 0, (mask & RgbChannelGreen) != 0,
                             (mask & RgbChannelBlue) != 0};
    for (int32_t y = 0; y < source.Height; ++y) {
        uint8_t* row = work.Row(y);
        // Bytes lie in the order red, green, blue, so i % 3 names the channel; one that is not in
        // the mask keeps its values.
        for (int32_t i = 0; i < source.Width * 3; ++i)
            if (channel[i % 3])
                row[i] = table[row[i]];
        counter.Step();
    }
    work.CommitTo(pixels, source.RowSize);
}

} // namespace

bool RgbAdjustBrightnessContrast(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                 int32_t rowSize, double brightness, double contrast, uint32_t channelMask,
                                 const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(pixels, width, height, rowSize, bytesPerPixel);
        CheckRange(brightness, -1.0, 1.0);
        CheckRange(contrast, -1.0, 1.0);
        CheckChannelMask(channelMask);
        // Contrast -1 gives factor 0 and flattens the picture, 0 gives 1, and 1 gives 4. The
        // stretch is around 127.5: with contrast 0.5 and brightness 0 the factor is 2.5 and 150
        // becomes 22.5 * 2.5 + 127.5 = 183.75 before ClampByte.
        const double factor = contrast >= 0.0 ? 1.0 + 3.0 * contrast : 1.0 + contrast;
        uint8_t table[256];
        for (int v = 0; v < 256; ++v)
            table[v] = ClampByte((v - 127.5) * factor + 127.5 + brightness * 128.0);
        ApplyTables(pixels, source, table, channelMask, progress);
    });
}

bool RgbAdjustGamma(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t rowSize,
                    double gamma, uint32_t channelMask, const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(pixels, width, height, rowSize, bytesPerPixel);
        CheckRange(gamma, 0.0, 100.0);
        // Zero passes the range check but would divide by zero in 1.0 / gamma.
        if (gamma == 0.0)
            Fail(RgbErrorBadParameter);
        CheckChannelMask(channelMask);
        // Values above 1 brighten the middle tones: gamma 2 takes 64 to about 127.7 before
        // ClampByte, while 0 and 255 stay in place.
        uint8_t table[256];
        for (int v = 0; v < 256; ++v)
            table[v] = ClampByte(255.0 * std::pow(v / 255.0, 1.0 / gamma));
        ApplyTables(pixels, source, table, channelMask, progress);
    });
}

bool RgbGaussianBlurImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t rowSize, uint8_t* output, int32_t outputRowSize, double radius,
                          uint32_t channelMask, const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(pixels, width, height, rowSize, bytesPerPixel);
        CheckOutput(output, outputRowSize, width);
        CheckRange(radius, 0.0, 1000.0);
        CheckChannelMask(channelMask);
        // The step total is computed from the same height and radius that the blur works with;
        // change them in both calls together.
        TProgressCounter counter(progress, GaussianBlurSteps(height, radius));
        GaussianBlurRgb(source, output, outputRowSize, radius, channelMask, &counter);
    });
}

bool RgbApplyRedEyeFilter(uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize, const QRect& rect,
                          int32_t rednessThreshold, int32_t tolerance, const TRgbProgressProc& progress)
{
    return RunKernel([&] {
        const TSourceView source = CheckedSource(pixels, width, height, rowSize);
        CheckRange(static_cast<int64_t>(rednessThreshold), 0, 100);
        CheckRange(static_cast<int64_t>(tolerance), 0, 100);
        // A rectangle drawn backwards is turned round and one reaching over the border is clipped,
        // so only one wholly outside is refused. In a picture 100 wide, left 90 with width 20
        // leaves columns 90..99; bottom() and right() are inclusive, hence the <= in the loops.
        const QRect area = rect.normalized().intersected(QRect(0, 0, width, height));
        if (area.isEmpty())
            Fail(RgbErrorBadParameter);
        const double full = rednessThreshold;
        // Start of the soft range below the threshold: threshold 50 with tolerance 20 gives 40.
        // Tolerance 0 makes both equal, a hard cut.
        const double low = full * (1.0 - tolerance / 100.0);
        TWorkPicture work(source);
        TProgressCounter counter(progress, area.height());
        for (int32_t y = area.top(); y <= area.bottom(); ++y) {
            for (int32_t x = area.left(); x <= area.right(); ++x) {
                uint8_t* p = work.Pixel(x, y);
                const double r = p[0];
                const double g = p[1];
                const double b = p[2];
                // Very dark pixels carry no colour worth judging.
                if (r < 24.0 || r <= g || r <= b)
                    continue;
                const double mean = (g + b) / 2.0;
                // Share of red above the mean of the other two, in percent of red. The dark-pixel
                // test before it also rules out a division by zero.
                const double redness = (r - mean) * 100.0 / r;
                // With limits 40 and 50, the pixel (200, 110, 110) has redness 45 and weight 0.5,
                // so red drops halfway to the mean, to 155. The full <= low test keeps the last
                // branch from dividing by zero.
                double weight;
                if (redness >= full)
                    weight = 1.0;
                else if (redness <= low || full <= low)
                    weight = 0.0;
                else
                    weight = (redness - low) / (full - low);
                if (weight > 0.0)
                    p[0] = ClampByte(r + (mean - r) * weight);
            }
            counter.Step();
        }
        work.CommitTo(pixels, rowSize);
    });
}

QImage RgbToImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize)
{
    QImage result;
    const bool done = RunKernel([&] {
        const TSourceView source = CheckedSource(pixels, width, height, rowSize);
        QImage image(width, height, QImage::Format_RGB888);
        if (image.isNull())
            Fail(RgbErrorNoBitmap);
        // Rows are copied singly because QImage pads its lines to 4 bytes: 5 pixels take 15 bytes
        // in a line of 16.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), source.Row(y), static_cast<size_t>(width) * 3);
        result = std::move(image);
    });
    return done ? result : QImage();
}

bool RgbFromImage(const QImage& image, uint8_t* pixels, int32_t width, int32_t height, int32_t rowSize)
{
    return RunKernel([&] {
        // Called only for its checks on the target buffer; the returned view is not needed.
        CheckedSource(pixels, width, height, rowSize);
        // A bitmap larger than the target is accepted, and its top left part is taken.
        if (image.isNull() || image.width() < width || image.height() < height)
            Fail(RgbErrorNoBitmap);
        // A bitmap already in this format is shared, not copied; constScanLine below reads it
        // without forcing a copy.
        const QImage rgb = image.format() == QImage::Format_RGB888 ? image
                                                                     : image.convertToFormat(QImage::Format_RGB888);
        if (rgb.isNull())
            Fail(RgbErrorNoBitmap);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(rowSize), rgb.constScanLine(y),
                        static_cast<size_t>(width) * 3);
    });
}

bool RgbImageDimensions(const QImage& image, int32_t& width, int32_t& height)
{
    return RunKernel([&] {
        // The caller's width and height are written only for a bitmap that is not null.
        if (image.isNull())
            Fail(RgbErrorNoBitmap);
        width = image.width();
        height = image.height();
    });
}

} // namespace woc
