/*
 * Changes the pixels of a QImage in place for a set of picture effects. The simple effects hand a
 * colour function to ForEachPixel, some with a 256-entry table built beforehand, while the median,
 * mosaic and level effects walk the rows themselves. Both ways go through TPixels, which takes the
 * picture out of the caller's bitmap and puts it back when it is destroyed, so early returns and
 * cancelled runs also store what was done. The two long effects count pixels in a
 * TProgressReporter, whose answer tells them to stop.
 */
#include "imaging/files/pixel_effects.h"

#include "foundation/log/log.h"
#include "imaging/files/image_utils.h"
#include "foundation/text/small_helpers.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace woc {

namespace {

// Without the limit the cast would wrap: 300 would become 44 instead of 255.
uint8_t ClampByte(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// The bitmap's pixels as 32-bit words for the time of an effect. 32-bit RGB and ARGB bitmaps are
// worked on directly; other formats through a copy that goes back into the bitmap's format at
// the end (indexed bitmaps stay 32-bit, as the effects make new colours).
class TPixels {
public:
    explicit TPixels(QImage& bitmap) : m_bitmap(bitmap), m_format(bitmap.format())
    {
        if (m_format == QImage::Format_RGB32 || m_format == QImage::Format_ARGB32)
            m_work = bitmap;
        else
            m_work = bitmap.convertToFormat(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // QImage data is shared until written. Were the caller's bitmap to keep its reference, the
        // first scanLine call would copy the whole picture. The price is that the caller's bitmap
        // is a null image until the destructor runs.
        m_bitmap = QImage();   // the work image holds the only reference while the effect runs
    }
    // Runs on every way out of an effect, exceptions included, and is the only place where the
    // caller gets the picture back.
    ~TPixels()
    {
        switch (m_format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8:
        case QImage::Format_Invalid: m_bitmap = m_work; break;
        default: m_bitmap = m_work.convertToFormat(m_format); break;
        }
    }
    TPixels(const TPixels&) = delete;
    TPixels& operator=(const TPixels&) = delete;

    int Width() const { return m_work.width(); }
    int Height() const { return m_work.height(); }
    // Valid for Width() pixels, because the work image has 32 bits per pixel in both formats the
    // constructor chooses.
    QRgb* Line(int y) { return reinterpret_cast<QRgb*>(m_work.scanLine(y)); }

private:
    QImage& m_bitmap;
    QImage::Format m_format;
    QImage m_work;
};

// Applies f to every pixel's colour; the alpha byte stays.
template <typename F>
TGPStatus ForEachPixel(QImage& bitmap, F f)
{
    if (bitmap.isNull())
        return TGPStatus::InvalidParameter;
    // The work object lives inside the try block, so the picture is back in the bitmap before the
    // handler turns the exception into a status.
    try {
        TPixels pixels(bitmap);
        for (int y = 0; y < pixels.Height(); ++y) {
            QRgb* line = pixels.Line(y);
            for (int x = 0; x < pixels.Width(); ++x)
                line[x] = (line[x] & 0xFF000000u) | (f(line[x]) & 0x00FFFFFFu);
        }
    } catch (const std::exception&) {
        return TGPStatus::GenericError;
    }
    return TGPStatus::Ok;
}

// The weights add up to 1, so the result stays within the range of the channels. Red 200, green
// 100, blue 50 gives 59.8 + 58.7 + 5.7 = 124.2, hence 124.
int Grey(QRgb pixel)
{
    return RoundToInt(0.114 * qBlue(pixel) + 0.587 * qGreen(pixel) + 0.299 * qRed(pixel));
}

// Reports progress every 1 % of the pixels; true when the receiver asked to stop.
class TProgressReporter {
public:
    // Keeps a reference to the handler, which must outlive the reporter. Events are served only on
    // the thread the application object belongs to, and only if the effect asks for it.
    TProgressReporter(const TEffectProgressHandler& handler, int64_t total, bool serveEvents)
        : m_handler(handler), m_step(total / 100), m_serveEvents(serveEvents)
    {
        QCoreApplication* app = QCoreApplication::instance();
        m_onUiThread = app && QThread::currentThread() == app->thread();
    }

    // To be called once per finished pixel, as the count of calls is the measure of progress.
    bool Step()
    {
        ++m_done;
        // Under 100 pixels the step is 0: nothing is reported and the effect cannot be cancelled.
        // The test also keeps the modulo from dividing by zero.
        if (m_step <= 0 || m_done % m_step != 0)
            return false;
        // Events come before the handler, so that input waiting in the queue can take effect
        // before the handler is asked whether to stop.
        if (m_serveEvents && m_onUiThread)
            QCoreApplication::processEvents();
        if (!m_handler)
            return false;
        TEffectProgress progress;
        // The step is rounded down, so the quotient can pass 100: 250 pixels give a step of 2 and
        // a last quotient of 125, reported as 100.
        progress.Percent = int32_t(std::min<int64_t>(m_done / m_step, 100));
        m_handler(progress);
        return progress.Cancel;
    }

private:
    const TEffectProgressHandler& m_handler;
    int64_t m_step;
    int64_t m_done = 0;
    bool m_serveEvents;
    bool m_onUiThread = false;
};

// A running median of one channel over a histogram (values are added and removed one by one).
class TRunningMedian {
public:
    // The rank counts from zero: with 9 values, rank 4 is the fifth smallest, the middle one.
    explicit TRunningMedian(int rank) : m_rank(rank) {}

    // The histogram, the position and the count below it must be reset together, or m_below would
    // no longer match the histogram.
    void Clear()
    {
        m_histogram.fill(0);
        m_median = 0;
        m_below = 0;
    }
    // Keeps m_below exact but leaves m_median where it is; Median() moves it later, so several
    // changes cost one walk. Values must be 0 to 255.
    void Add(int value)
    {
        ++m_histogram[size_t(value)];
        if (value < m_median)
            ++m_below;
    }
    // The value must have been added before, otherwise the counts go negative.
    void Remove(int value)
    {
        --m_histogram[size_t(value)];
        if (value < m_median)
            --m_below;
    }
    // The value at the rank in sorted order.
    int Median()
    {
        // Walks from the last position, which is short when the window has changed little. With
        // 10, 10, 20 and rank 1 the answer is 10; after one 10 is replaced by 30, the count up to
        // 10 is only 1, so the second loop moves on to 20. More than m_rank values must be
        // present, or that loop would run past the end of the histogram.
        while (m_below > m_rank) {
            --m_median;
            m_below -= m_histogram[size_t(m_median)];
        }
        while (m_below + m_histogram[size_t(m_median)] <= m_rank) {
            m_below += m_histogram[size_t(m_median)];
            ++m_median;
        }
        return m_median;
    }

private:
    std::array<int, 256> m_histogram{};
    int m_rank;
    int m_median = 0;
    int m_below = 0;   // values below m_median
};

} // namespace

TGPStatus InvertGPBitmap(QImage& bitmap)
{
    // The complement flips the alpha bits too, but ForEachPixel puts the old alpha back.
    return ForEachPixel(bitmap, [](QRgb pixel) { return ~pixel; });
}

TGPStatus GreyscaleGPBitmap(QImage& bitmap)
{
    return ForEachPixel(bitmap, [](QRgb pixel) {
        const int g = std::clamp(Grey(pixel), 0, 255);
        return qRgb(g, g, g);
    });
}

TGPStatus ColorizeGPBitmap(QImage& bitmap, uint8_t hue, uint8_t saturation)
{
    // One colour per lightness, so the HSL conversion runs 256 times and not once per pixel.
    std::array<QRgb, 256> table{};
    for (int lightness = 0; lightness < 256; ++lightness) {
        uint8_t red;
        uint8_t green;
        uint8_t blue;
        TImageUtils::HSLBytesToRGBBytes(hue, saturation, uint8_t(lightness), red, green, blue);
        table[size_t(lightness)] = qRgb(red, green, blue);
    }
    return ForEachPixel(bitmap, [&table](QRgb pixel) {
        const int luminance = RoundToInt(0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel));
        return table[ClampByte(luminance)];
    });
}

TGPStatus BrightnessContrastGP(QImage& bitmap, double brightness, double contrast)
{
    std::array<int, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const double v = ((c / 255.0 - 0.5) * contrast + 0.5) * 255.0;
        // The limit is applied to the double, before the conversion to int, so extreme factors
        // cannot overflow it. With contrast 2 and brightness 1.2, level 100 gives 72.5 * 1.2 = 87.
        table[size_t(c)] = RoundToInt(std::clamp(brightness * v, 0.0, 255.0));
    }
    return ForEachPixel(bitmap, [&table](QRgb pixel) {
        return qRgb(table[size_t(qRed(pixel))], table[size_t(qGreen(pixel))], table[size_t(qBlue(pixel))]);
    });
}

bool MedianCut(QImage& bitmap, int radius, const TEffectProgressHandler& progress)
{
    if (bitmap.isNull())
        return false;
    LogMessage("MedianCut start");
    // A negative radius counts as 0, a window of one pixel that leaves the colours as they are.
    radius = std::max(radius, 0);
    const int n = 2 * radius + 1;
    TPixels pixels(bitmap);
    const int width = pixels.Width();
    const int height = pixels.Height();
    const int64_t total = int64_t(width) * height;

    // The medians need the original colours of neighbours that have already been overwritten in
    // the work image, hence the full copy.
    std::vector<QRgb> source(static_cast<size_t>(total));
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.Line(y), width, source.begin() + int64_t(y) * width);
    // Positions before the first or after the last pixel are white.
    const auto at = [&source, total](int64_t position) -> QRgb {
        // With a width of 10, position 9 is both the last pixel of row 0 and the left neighbour of
        // the first pixel of row 1.
        return (position < 0 || position >= total) ? 0xFFFFFFFFu : source[size_t(position)];
    };

    std::array<TRunningMedian, 3> medians{TRunningMedian(n * n / 2), TRunningMedian(n * n / 2),
                                          TRunningMedian(n * n / 2)};
    const auto add = [&medians](QRgb value) {
        medians[0].Add(qRed(value));
        medians[1].Add(qGreen(value));
        medians[2].Add(qBlue(value));
    };
    const auto remove = [&medians](QRgb value) {
        medians[0].Remove(qRed(value));
        medians[1].Remove(qGreen(value));
        medians[2].Remove(qBlue(value));
    };

    TProgressReporter reporter(progress, total, false);
    for (int y = 0; y < height; ++y) {
        // Each row starts with a freshly built window around its first pixel; only the steps along
        // the row are incremental.
        for (TRunningMedian& median : medians)
            median.Clear();
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                add(at(int64_t(y + dy) * width + dx));
        QRgb* line = pixels.Line(y);
        for (int x = 0; x < width; ++x) {
            if (x > 0) {
                // Moving one pixel to the right drops the column at x - 1 - radius and takes in
                // the one at x + radius. With radius 2 that is 5 removals and 5 additions instead
                // of 25 new values.
                for (int dy = -radius; dy <= radius; ++dy) {
                    const int64_t row = int64_t(y + dy) * width;
                    remove(at(row + x - 1 - radius));
                    add(at(row + x + radius));
                }
            }
            line[x] = (line[x] & 0xFF000000u)
                | (qRgb(medians[0].Median(), medians[1].Median(), medians[2].Median()) & 0x00FFFFFFu);
            if (reporter.Step()) {
                LogMessage("MedianCut was cancelled");
                return true;
            }
        }
    }
    LogMessage("MedianCut end");
    return true;
}

TGPStatus MosaicEffect(QImage& bitmap, int radius)
{
    // Tested before the bitmap, so radius 0 with a null bitmap gives GenericError and not
    // InvalidParameter.
    if (radius <= 0)
        return TGPStatus::GenericError;   // nothing to do (status 1)
    if (bitmap.isNull())
        return TGPStatus::InvalidParameter;
    LogMessage("MosaicEffect start");
    const int n = 2 * radius + 1;
    {
        TPixels pixels(bitmap);
        const int width = pixels.Width();
        const int height = pixels.Height();
        for (int top = 0; top < height; top += n) {
            // Blocks at the right and bottom edges are cut to the picture: a width of 10 with
            // radius 1 gives blocks of 3, 3, 3 and 1 pixels.
            const int bottom = std::min(top + n, height);
            for (int left = 0; left < width; left += n) {
                const int right = std::min(left + n, width);
                int64_t red = 0;
                int64_t green = 0;
                int64_t blue = 0;
                for (int y = top; y < bottom; ++y) {
                    const QRgb* line = pixels.Line(y);
                    for (int x = left; x < right; ++x) {
                        red += qRed(line[x]);
                        green += qGreen(line[x]);
                        blue += qBlue(line[x]);
                    }
                }
                const int64_t count = int64_t(bottom - top) * (right - left);
                // The average is rounded down. The count is never 0, as both loops start inside
                // the picture. qRgb sets the alpha byte to 255.
                const QRgb average = qRgb(int(red / count), int(green / count), int(blue / count));
                for (int y = top; y < bottom; ++y)
                    std::fill(pixels.Line(y) + left, pixels.Line(y) + right, average);
            }
        }
    }
    LogMessage("MosaicEffect finished");
    return TGPStatus::Ok;
}

TGPStatus AutoLevels(QImage& bitmap, const TEffectProgressHandler& progress)
{
    if (bitmap.isNull())
        return TGPStatus::InvalidParameter;
    TPixels pixels(bitmap);
    const int width = pixels.Width();
    const int height = pixels.Height();
    const int64_t total = int64_t(width) * height;
    // One million pixels give a threshold of 50 at each end.
    const int threshold = RoundToInt(double(total) * 0.00005);

    std::array<int64_t, 256> histogram{};
    for (int y = 0; y < height; ++y) {
        const QRgb* line = pixels.Line(y);
        for (int x = 0; x < width; ++x)
            ++histogram[ClampByte(Grey(line[x]))];
    }

    // lo and hi become the grey levels that are stretched to 0 and 255.
    int lo = 0;
    int hi = 255;
    if (threshold == 0) {
        // Nothing to cut: the stretch runs from the darkest to the brightest grey present.
        while (lo < 255 && histogram[size_t(lo)] == 0)
            ++lo;
        while (hi > 0 && histogram[size_t(hi)] == 0)
            --hi;
    } else {
        // The index moves on after each level is counted, so lo ends one above the level that
        // reached the threshold, and hi one below its counterpart: with a threshold of 50 and 60
        // pixels at level 0, lo is 1.
        int64_t count = 0;
        while (count < threshold && lo < 255)
            count += histogram[size_t(lo++)];
        count = 0;
        while (count < threshold && hi > 0)
            count += histogram[size_t(hi--)];
    }
    // A full range needs nothing; a picture of (almost) one grey has nothing to stretch.
    if ((lo == 0 && hi == 255) || hi <= lo)
        return TGPStatus::Ok;

    // With lo 50 and hi 200, k is 1.7: grey 100 becomes 85, a difference of -15, and a lightness
    // of 120 is scaled by 240/255 to 113.
    const double k = 255.0 / (hi - lo);
    // This effect lets the reporter serve the event queue. The caller's bitmap is a null image
    // during that time, so code run by those events cannot find the picture there.
    TProgressReporter reporter(progress, total, true);
    for (int y = 0; y < height; ++y) {
        QRgb* line = pixels.Line(y);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const int grey = ClampByte(Grey(pixel));
            const int stretched = ClampByte(RoundToInt((grey - lo) * k));
            const int difference = stretched - grey;
            uint8_t hue;
            uint8_t saturation;
            uint8_t lightness;
            TImageUtils::RGBToHSLBytes(uint8_t(qRed(pixel)), uint8_t(qGreen(pixel)), uint8_t(qBlue(pixel)), hue,
                                       saturation, lightness);
            lightness = ClampByte(RoundToInt((difference / 255.0 + 1.0) * lightness));
            uint8_t red;
            uint8_t green;
            uint8_t blue;
            TImageUtils::HSLBytesToRGBBytes(hue, saturation, lightness, red, green, blue);
            line[x] = (pixel & 0xFF000000u) | (qRgb(red, green, blue) & 0x00FFFFFFu);
            // Cancelling also returns Ok, so a caller that must tell the two apart has to remember
            // what its handler answered.
            if (reporter.Step())
                return TGPStatus::Ok;
        }
    }
    return TGPStatus::Ok;
}

} // namespace woc
