#include "imaging/effects/gdiplus_effects.h"

#include "foundation/log/log.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace woc {

namespace {

// ---------------------------------------------------------------------------------------------
// Stand-ins for the pixel effects of the GDI+ utilities (InvertGPBitmap, GreyscaleGPBitmap,
// ColorizeGPBitmap, MedianCut, MosaicEffect, AutoLevels), written after their description until
// the fonts-and-pixel-effects unit of imaging/files provides them; then these go.

// Byte positions of the colour channels in a pixel of the formats the effects work on.
struct TPixelLayout {
    int Bytes;
    int Red;
    int Green;
    int Blue;
};

// Brings the picture into a format whose pixels can be addressed by TPixelLayout.
TPixelLayout PrepareForPixels(QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB888:
        return {3, 0, 1, 2};
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    case QImage::Format_ARGB32_Premultiplied:
        image.convertTo(QImage::Format_ARGB32);
        break;
    default:
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    // 32-bit pixels are stored as B, G, R, A bytes on little-endian machines.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        return {4, 2, 1, 0};
    else
        return {4, 1, 2, 3};
}

uint8_t Clamp255(double value)
{
    return static_cast<uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

uint8_t GreyOf(int red, int green, int blue)
{
    return Clamp255(0.114 * blue + 0.587 * green + 0.299 * red);
}

// Calls the handler every width * height div 100 pixels; true when it asked to stop.
class TPixelProgress {
public:
    TPixelProgress(const TImageProgressEvent& handler, int64_t total)
        : m_handler(handler), m_total(total), m_step(total / 100)
    {
    }
    bool Pixel()
    {
        ++m_done;
        if (!m_handler || m_step == 0 || m_done % m_step != 0)
            return false;
        TImageProgress record;
        record.Percent = static_cast<int32_t>(std::min<int64_t>(100, m_done / m_step));
        record.Cancel = false;
        m_handler(record);
        return record.Cancel;
    }

private:
    const TImageProgressEvent& m_handler;
    int64_t m_total;
    int64_t m_step;
    int64_t m_done = 0;
};

TGPStatus InvertGPBitmap(QImage& image)
{
    if (image.isNull())
        return TGPStatus::InvalidParameter;
    const TPixelLayout layout = PrepareForPixels(image);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += layout.Bytes) {
            p[layout.Red] = 255 - p[layout.Red];
            p[layout.Green] = 255 - p[layout.Green];
            p[layout.Blue] = 255 - p[layout.Blue];
        }
    }
    return TGPStatus::Ok;
}

TGPStatus GreyscaleGPBitmap(QImage& image)
{
    if (image.isNull())
        return TGPStatus::InvalidParameter;
    const TPixelLayout layout = PrepareForPixels(image);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += layout.Bytes)
            p[layout.Red] = p[layout.Green] = p[layout.Blue] = GreyOf(p[layout.Red], p[layout.Green], p[layout.Blue]);
    }
    return TGPStatus::Ok;
}

TGPStatus ColorizeGPBitmap(QImage& image, uint8_t hue, uint8_t saturation)
{
    if (image.isNull())
        return TGPStatus::InvalidParameter;
    std::array<std::array<uint8_t, 3>, 256> table{};
    for (int lightness = 0; lightness < 256; ++lightness)
        TImageUtils::HSLBytesToRGBBytes(hue, saturation, static_cast<uint8_t>(lightness), table[lightness][0],
                                        table[lightness][1], table[lightness][2]);
    const TPixelLayout layout = PrepareForPixels(image);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += layout.Bytes) {
            const uint8_t luminance = Clamp255(0.299 * p[layout.Red] + 0.587 * p[layout.Green] + 0.114 * p[layout.Blue]);
            p[layout.Red] = table[luminance][0];
            p[layout.Green] = table[luminance][1];
            p[layout.Blue] = table[luminance][2];
        }
    }
    return TGPStatus::Ok;
}

// Median filter over (2 radius + 1)^2 windows of a 24-bit copy; window positions are taken by
// buffer address (beside the picture they continue in the neighbouring row, before or after the
// buffer they count as white). A cancel keeps the pixels done so far.
bool MedianCut(QImage& image, int32_t radius, const TImageProgressEvent& handler)
{
    LogMessage("MedianCut start");
    if (image.isNull() || radius < 0) {
        LogMessage("MedianCut end");
        return true;
    }
    const QImage source = image.convertToFormat(QImage::Format_RGB888);
    const TPixelLayout layout = PrepareForPixels(image);
    const int64_t stride = source.bytesPerLine();
    const int64_t size = source.sizeInBytes();
    const uint8_t* bits = source.constBits();
    const int n = 2 * radius + 1;
    const int medianIndex = n * n / 2;
    const int width = image.width();
    const int height = image.height();
    TPixelProgress progress(handler, static_cast<int64_t>(width) * height);

    std::array<std::array<int, 256>, 3> histogram{};
    const auto addColumn = [&](int x, int y, int sign) {
        for (int dy = -radius; dy <= radius; ++dy) {
            const int64_t address = (static_cast<int64_t>(y) + dy) * stride + static_cast<int64_t>(x) * 3;
            if (address < 0 || address + 3 > size) {
                for (auto& channel : histogram)
                    channel[255] += sign;
            } else {
                for (int c = 0; c < 3; ++c)
                    histogram[c][bits[address + c]] += sign;
            }
        }
    };
    const auto median = [&](int c) {
        int count = 0;
        for (int value = 0; value < 256; ++value) {
            count += histogram[c][value];
            if (count > medianIndex)
                return static_cast<uint8_t>(value);
        }
        return uint8_t(255);
    };

    for (int y = 0; y < height; ++y) {
        for (auto& channel : histogram)
            channel.fill(0);
        for (int dx = -radius; dx <= radius; ++dx)
            addColumn(dx, y, 1);
        uint8_t* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += layout.Bytes) {
            if (x > 0) {
                addColumn(x - 1 - radius, y, -1);
                addColumn(x + radius, y, 1);
            }
            p[layout.Red] = median(0);
            p[layout.Green] = median(1);
            p[layout.Blue] = median(2);
            if (progress.Pixel()) {
                LogMessage("MedianCut was cancelled");
                return true;
            }
        }
    }
    LogMessage("MedianCut end");
    return true;
}

// Fills every block of (2 radius + 1)^2 pixels with its average colour. Radius 0 changes nothing
// and answers 1.
TGPStatus MosaicEffect(QImage& image, int32_t radius)
{
    LogMessage("MosaicEffect start");
    if (radius <= 0)
        return TGPStatus::GenericError;
    if (image.isNull())
        return TGPStatus::InvalidParameter;
    const int n = 2 * radius + 1;
    const QImage source = image.convertToFormat(QImage::Format_RGB888);
    QPainter painter(&image);
    if (!painter.isActive())
        return TGPStatus::GenericError;
    for (int top = 0; top < source.height(); top += n) {
        for (int left = 0; left < source.width(); left += n) {
            int64_t sum[3] = {0, 0, 0};
            int64_t count = 0;
            for (int y = top; y < std::min(top + n, source.height()); ++y) {
                const uint8_t* p = source.constScanLine(y) + static_cast<size_t>(left) * 3;
                for (int x = left; x < std::min(left + n, source.width()); ++x, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++count;
                }
            }
            painter.fillRect(QRect(left, top, n, n),
                             QColor(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)));
        }
    }
    painter.end();
    LogMessage("MosaicEffect finished");
    return TGPStatus::Ok;
}

// Stretches the grey range between the values below and above which a 0.005 % share of the
// pixels lies, changing each pixel's lightness by the change of its grey value.
TGPStatus AutoLevels(QImage& image, const TImageProgressEvent& handler)
{
    if (image.isNull())
        return TGPStatus::InvalidParameter;
    const int width = image.width();
    const int height = image.height();
    const int64_t threshold = static_cast<int64_t>(std::nearbyint(static_cast<double>(width) * height * 0.00005));
    const TPixelLayout layout = PrepareForPixels(image);

    std::array<int64_t, 256> histogram{};
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = image.constScanLine(y);
        for (int x = 0; x < width; ++x, p += layout.Bytes)
            ++histogram[GreyOf(p[layout.Red], p[layout.Green], p[layout.Blue])];
    }
    // Each end stops one past the grey value at which the running count passes the threshold, so
    // empty ends are skipped also when the threshold is 0.
    int lo = 0;
    for (int64_t count = 0; lo < 255 && count <= threshold; ++lo)
        count += histogram[lo];
    int hi = 255;
    for (int64_t count = 0; hi > 0 && count <= threshold; --hi)
        count += histogram[hi];
    if ((lo == 0 && hi == 255) || hi <= lo)
        return TGPStatus::Ok;

    const double k = 255.0 / (hi - lo);
    TPixelProgress progress(handler, static_cast<int64_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += layout.Bytes) {
            const int grey = GreyOf(p[layout.Red], p[layout.Green], p[layout.Blue]);
            const int v = Clamp255((grey - lo) * k);
            const int d = v - grey;
            uint8_t h = 0;
            uint8_t s = 0;
            uint8_t l = 0;
            TImageUtils::RGBToHSLBytes(p[layout.Red], p[layout.Green], p[layout.Blue], h, s, l);
            const uint8_t lightness = Clamp255((d / 255.0 + 1) * l);
            TImageUtils::HSLBytesToRGBBytes(h, s, lightness, p[layout.Red], p[layout.Green], p[layout.Blue]);
            if (progress.Pixel())
                return TGPStatus::Ok;
        }
    }
    return TGPStatus::Ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TGdiPlusEffectNegative::Apply()
{
    Status = InvertGPBitmap(Image);
}

void TGdiPlusEffectGrayScale::Apply()
{
    Status = GreyscaleGPBitmap(Image);
}

void TGdiPlusEffectColorize::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QStringLiteral("Farbe"), 255, 0, 255, 127);
    AddOption(QStringLiteral("Intensität"), 255, 0, 255, 127);
}

void TGdiPlusEffectColorize::Apply()
{
    Status = ColorizeGPBitmap(Image, Options[0].ValueAsByte(), Options[1].ValueAsByte());
}

void TGdiPlusEffectMosaic::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QStringLiteral("Größe"), 255, 1, 50, 8).PreviewValue = 2;
}

int32_t TGdiPlusEffectMosaic::CellSize() const
{
    const int32_t value = Options[0].Value;
    if (Image.isNull() || ReferenceHeight <= 0 || Image.height() >= ReferenceHeight)
        return value;
    // At least 1: on a small copy (a preview tile) the mosaic must still show.
    const double scaled = std::nearbyint(static_cast<double>(value) * Image.height() / ReferenceHeight);
    return std::max(1, static_cast<int32_t>(scaled));
}

void TGdiPlusEffectMosaic::Apply()
{
    Status = MosaicEffect(Image, CellSize());
}

void TGdiPlusEffectMedianCut::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QStringLiteral("Stärke"), 10, 1, 10, 1).PreviewValue = 8;
}

void TGdiPlusEffectMedianCut::Apply()
{
    const int32_t radius = std::max(1, static_cast<int32_t>(std::nearbyint(Options[0].Value * GetScale())));
    MedianCut(Image, radius, ProgressRelay());
    Status = Image.isNull() ? TGPStatus::InvalidParameter : TGPStatus::Ok;
}

void TGdiPlusEffectRotateFlip::InitOptions()
{
    TGdiPlusEffect::InitOptions();
    AddOption(QString(), 1, 1, 1, 1).Choice = 0;
}

void TGdiPlusEffectRotateFlip::Apply()
{
    const uint8_t choice = Options.Count() > 0 ? Options[0].Choice : 255;
    if (choice > 1) {
        Status = TGPStatus::Ok;
        return;
    }
    // With y pointing down, a positive angle turns clockwise on screen.
    QImage turned = Image.transformed(QTransform().rotate(choice == 0 ? 90 : -90));
    if (turned.isNull()) {
        Status = TGPStatus::OutOfMemory;
        return;
    }
    Image = std::move(turned);
    Status = TGPStatus::Ok;
}

void TGdiPlusEffectCropSelection::Apply()
{
    QImage cropped =
        TImageUtilsGDIPlus::CropQuadrilateral(Image, Corners, false, CropReferenceWidth, CropReferenceHeight);
    if (cropped.isNull()) {
        // Nothing to cut (no four corners, nothing left of the picture): a failure, not a success
        // with the uncut picture.
        Status = TGPStatus::InvalidParameter;
        return;
    }
    Image = std::move(cropped);
    Status = TGPStatus::Ok;
}

void TGdiPlusEffectAutoContrast::Apply()
{
    Status = AutoLevels(Image, ProgressRelay());
}

} // namespace woc
