// The small bitmap helpers and colour conversions of the image utilities.

#include "imaging/files/image_utils.h"
#include "foundation/text/small_helpers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace woc {

namespace {

QRgb ColorToRgb(TColor color)
{
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

bool IsPaintable(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return false;
    default:
        return true;
    }
}

// A colour table for the indexed formats (3-3-2 bits of red, green and blue; white last).
QList<QRgb> DefaultColorTable(QImage::Format format)
{
    QList<QRgb> table;
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        table << qRgb(0, 0, 0) << qRgb(255, 255, 255);
        return table;
    }
    for (int i = 0; i < 256; ++i)
        table << qRgb(((i >> 5) & 7) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3);
    return table;
}

QImage ConvertKeepingTable(const QImage& image, QImage::Format format, const QList<QRgb>& table)
{
    if (image.format() == format)
        return image;
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8)
        return image.convertToFormat(format, table.isEmpty() ? DefaultColorTable(format) : table,
                                     Qt::ThresholdDither);
    return image.convertToFormat(format);
}

// Runs a painting step on the bitmap; formats QPainter cannot paint on are painted through a
// 32-bit copy and converted back.
void PaintOn(QImage& bitmap, const std::function<void(QPainter&)>& paint)
{
    if (bitmap.isNull())
        return;
    if (IsPaintable(bitmap.format())) {
        QPainter painter(&bitmap);
        paint(painter);
        return;
    }
    QImage work = bitmap.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&work);
        paint(painter);
    }
    bitmap = ConvertKeepingTable(work, bitmap.format(), bitmap.colorTable());
}

// The colour bytes of a bitmap as opaque 32-bit pixels, whatever its alpha says.
QImage OpaqueRgb32(const QImage& image)
{
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    return argb.convertToFormat(QImage::Format_RGB32);
}

int ChannelByte(double m1, double m2, double h)
{
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    double v;
    if (6 * h < 1)
        v = m1 + (m2 - m1) * 6 * h;
    else if (2 * h < 1)
        v = m2;
    else if (3 * h < 2)
        v = m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    else
        v = m1;
    return std::clamp(RoundToInt(v * 255), 0, 255);
}

} // namespace

void TImageUtils::InitBitmap(QImage& bitmap, int width, int height, TPixelFormat format)
{
    QImage::Format imageFormat = bitmap.isNull() ? QImage::Format_RGB32 : bitmap.format();
    QList<QRgb> table = bitmap.colorTable();
    if (format != pfCustom) {
        imageFormat = PixelFormatToImageFormat(format);
        table.clear();
    }
    bitmap = QImage();
    if (width <= 0 || height <= 0)
        return;
    QImage fresh(width, height, imageFormat);
    if (fresh.isNull())
        return;
    if (!IsPaintable(imageFormat)) {
        fresh.setColorTable(table.isEmpty() ? DefaultColorTable(imageFormat) : table);
        const qsizetype white = fresh.colorTable().indexOf(qRgb(255, 255, 255));
        fresh.fill(uint(std::max<qsizetype>(white, 0)));
    } else {
        fresh.fill(Qt::white);
    }
    bitmap = fresh;
}

void TImageUtils::FillBitmap(QImage& bitmap, TColor color)
{
    if (color == clNone)
        return;
    const QColor fill = QColor::fromRgb(ColorToRgb(color));
    PaintOn(bitmap, [&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, bitmap.width(), bitmap.height()), fill);
    });
}

void TImageUtils::DrawFrameLine(QImage& bitmap, TColor color)
{
    if (color == clNone || bitmap.isNull())
        return;
    const QColor line = QColor::fromRgb(ColorToRgb(color));
    const int w = bitmap.width();
    const int h = bitmap.height();
    PaintOn(bitmap, [&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, w, 1), line);
        painter.fillRect(QRect(0, h - 1, w, 1), line);
        painter.fillRect(QRect(0, 0, 1, h), line);
        painter.fillRect(QRect(w - 1, 0, 1, h), line);
    });
}

void TImageUtils::CopyBitmapInto(const QImage& source, QImage& target, bool /*forcePlainCopy*/, bool centre)
{
    // A stretch "at the source's size" is a 1:1 transfer too, so both ways copy the pixels.
    if (source.isNull() || target.isNull())
        return;
    int x = 0;
    int y = 0;
    if (centre) {
        if (target.width() > source.width())
            x = RoundToInt((target.width() - source.width()) / 2.0);
        if (target.height() > source.height())
            y = RoundToInt((target.height() - source.height()) / 2.0);
    }
    PaintOn(target, [&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(x, y), source);
    });
}

QImage TImageUtils::CloneBitmap(const QImage& bitmap)
{
    return bitmap.copy();
}

QImage TImageUtils::StretchedCopy(const QImage& bitmap, int width, int height)
{
    if (bitmap.isNull() || width <= 0 || height <= 0)
        return {};
    const QImage scaled = bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ConvertKeepingTable(scaled, bitmap.format(), bitmap.colorTable());
}

void TImageUtils::ResizeBitmap(QImage& bitmap, int width, int height)
{
    if (bitmap.width() == width && bitmap.height() == height)
        return;
    bitmap = StretchedCopy(bitmap, width, height);
}

bool TImageUtils::AlphaBlendBitmap(const QImage& source, QImage& target, int percent)
{
    if (source.isNull() || target.isNull())
        return false;
    const int alpha = std::clamp(RoundToInt(percent * 255 / 100.0), 0, 255);
    const QImage stretched = source.size() == target.size()
        ? source
        : source.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage src = OpaqueRgb32(stretched);
    QImage dst = target.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < dst.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dst.width(); ++x) {
            auto mix = [alpha](int sv, int dv) { return (sv * alpha + dv * (255 - alpha) + 127) / 255; };
            d[x] = qRgba(mix(qRed(s[x]), qRed(d[x])), mix(qGreen(s[x]), qGreen(d[x])), mix(qBlue(s[x]), qBlue(d[x])),
                         qAlpha(d[x]));
        }
    }
    target = ConvertKeepingTable(dst, target.format(), target.colorTable());
    return true;
}

QImage TImageUtils::AddBorderByRatio(const QImage& bitmap, double ratio)
{
    if (bitmap.isNull())
        return {};
    const int border = static_cast<int>(std::ceil(ratio * std::min(bitmap.width(), bitmap.height()) / 2.0));
    const int width = bitmap.width() + 2 * border;
    const int height = bitmap.height() + 2 * border;
    if (width <= 0 || height <= 0)
        return {};
    QImage result(width, height, IsPaintable(bitmap.format()) ? bitmap.format() : QImage::Format_RGB32);
    if (result.isNull())
        return {};
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(border, border), bitmap);
    return result;
}

void TImageUtils::FitBoxToRatio(int a, int b, int& boxWidth, int& boxHeight, int longSide, int shortSide)
{
    if (longSide <= 0)
        return;
    const float s = float(shortSide) / float(longSide);
    // A zero side of the box makes its ratio endless, as a floating division would.
    auto ratio = [](int num, int den) {
        return den == 0 ? (num == 0 ? 0.0 : HUGE_VAL) : double(num) / double(den);
    };
    if (b > a) {
        if (ratio(boxWidth, boxHeight) >= double(s))
            boxWidth = RoundToInt(double(boxHeight) * double(s));
        else
            boxHeight = RoundToInt(double(boxWidth) / double(s));
    } else {
        if (ratio(boxHeight, boxWidth) >= double(s))
            boxHeight = RoundToInt(double(boxWidth) * double(s));
        else
            boxWidth = RoundToInt(double(boxHeight) / double(s));
    }
}

QImage TImageUtils::BuildPhotoStack(const std::vector<QImage>& bitmaps, int boxSize, int firstStep,
                                    int stepDecrement, TPixelFormat format)
{
    if (bitmaps.empty())
        return {};
    std::vector<QImage> scaled;
    std::vector<int> offsets;
    int width = 0;
    int height = 0;
    int offset = 0;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const QImage& bitmap = bitmaps[i];
        int boxWidth = boxSize;
        int boxHeight = boxSize;
        FitBoxToRatio(bitmap.width(), bitmap.height(), boxWidth, boxHeight,
                      std::max(bitmap.width(), bitmap.height()), std::min(bitmap.width(), bitmap.height()));
        scaled.push_back(StretchedCopy(bitmap, boxWidth, boxHeight));
        if (i > 0) {
            const int step = std::max(0, firstStep - stepDecrement * int(i - 1));
            offset += RoundToInt(std::sqrt(double(step) * step / 2.0));
        }
        offsets.push_back(offset);
        width = std::max(width, scaled.back().width() + offset);
        height = std::max(height, scaled.back().height() + offset);
    }
    QImage result;
    InitBitmap(result, width, height, format);
    for (size_t i = scaled.size(); i-- > 0;) {
        if (scaled[i].isNull())
            continue;
        PaintOn(result, [&](QPainter& painter) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(offsets[i], offsets[i]), scaled[i]);
        });
    }
    return result;
}

void TImageUtils::RGBToHSL(uint8_t red, uint8_t green, uint8_t blue, double& hue, double& saturation,
                           double& lightness)
{
    const double r = red / 255.0;
    const double g = green / 255.0;
    const double b = blue / 255.0;
    const double maxValue = std::max({r, g, b});
    const double minValue = std::min({r, g, b});
    lightness = (maxValue + minValue) / 2;
    if (maxValue == minValue) {
        hue = 0;
        saturation = 0;
        return;
    }
    const double d = maxValue - minValue;
    saturation = lightness >= 0.5 ? d / (2 - maxValue - minValue) : d / (maxValue + minValue);
    if (maxValue == r)
        hue = (g - b) / d;
    else if (maxValue == g)
        hue = (b - r) / d + 2;
    else
        hue = (r - g) / d + 4;
    hue /= 6;
    if (hue < 0)
        hue += 1;
}

void TImageUtils::RGBToHSLBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t& hue, uint8_t& saturation,
                                uint8_t& lightness)
{
    double h = 0;
    double s = 0;
    double l = 0;
    RGBToHSL(red, green, blue, h, s, l);
    hue = uint8_t(std::clamp(RoundToInt(h * 255), 0, 255));
    saturation = uint8_t(std::clamp(RoundToInt(s * 255), 0, 255));
    lightness = uint8_t(std::clamp(RoundToInt(l * 255), 0, 255));
}

TColor TImageUtils::HSLToRGBColor(double hue, double saturation, double lightness)
{
    int red;
    int green;
    int blue;
    if (saturation == 0) {
        red = green = blue = std::clamp(RoundToInt(lightness * 255), 0, 255);
    } else {
        const double m2 = lightness <= 0.5 ? lightness * (1 + saturation)
                                           : lightness + saturation - lightness * saturation;
        const double m1 = 2 * lightness - m2;
        red = ChannelByte(m1, m2, hue + 1.0 / 3.0);
        green = ChannelByte(m1, m2, hue);
        blue = ChannelByte(m1, m2, hue - 1.0 / 3.0);
    }
    return TColor(red) + TColor(green) * 256 + TColor(blue) * 65536;
}

TColor TImageUtils::HSLBytesToColor(uint8_t hue, uint8_t saturation, uint8_t lightness)
{
    return HSLToRGBColor(hue / 254.0, saturation / 255.0, lightness / 255.0);
}

void TImageUtils::HSLBytesToRGBBytes(uint8_t hue, uint8_t saturation, uint8_t lightness, uint8_t& red,
                                     uint8_t& green, uint8_t& blue)
{
    const TColor color = HSLToRGBColor(hue / 255.0, saturation / 255.0, lightness / 255.0);
    red = uint8_t(color & 0xFF);
    green = uint8_t((color >> 8) & 0xFF);
    blue = uint8_t((color >> 16) & 0xFF);
}

} // namespace woc
