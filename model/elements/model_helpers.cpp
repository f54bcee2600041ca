#include "model/elements/model_helpers.h"
#include "foundation/text/small_helpers.h"

#include <QGuiApplication>
#include <QPalette>

#include <atomic>
#include <cmath>
#include <limits>

namespace woc {

namespace {

std::atomic<bool> g_photoBookCanRotate{false};
std::atomic<bool> g_photoBookPreventOverlap{true};

// The classic values of the system colours, by index, for a process without a GUI palette.
constexpr uint32_t kClassicSystemColors[] = {
    0xC8D0D4, // scroll bar
    0xA56E3A, // desktop
    0x6A240A, // active caption
    0x808080, // inactive caption
    0xC8D0D4, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC8D0D4, // active border
    0xC8D0D4, // inactive border
    0x808080, // application workspace
    0x6A240A, // highlight
    0xFFFFFF, // highlight text
    0xC8D0D4, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xC8D0D4, // inactive caption text
    0xFFFFFF, // button highlight
    0x404040, // 3-D dark shadow
    0xC8D0D4, // 3-D light
    0x000000, // tooltip text
    0xE1FFFF, // tooltip background
    0xB5B5B5, // (unused)
    0x800000, // hot light
    0xF0CAA6, // gradient active caption
    0xC0C0C0, // gradient inactive caption
    0x6A240A, // menu highlight
    0xC8D0D4, // menu bar
};

uint32_t ToColorValue(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// The palette role that stands for a system colour index, or -1 for the classic value.
int PaletteRoleFor(uint32_t index)
{
    switch (index) {
    case 4: case 15: case 10: case 11: case 22: case 30: case 0: return QPalette::Button;
    case 5: return QPalette::Base;
    case 7: case 8: return QPalette::WindowText;
    case 13: case 29: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 16: return QPalette::Mid;
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;
    case 21: return QPalette::Shadow;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;
    default: return -1;
    }
}

QByteArray Hex2(uint32_t byte)
{
    return QByteArray::number(byte & 0xFF, 16).toUpper().rightJustified(2, '0');
}

} // namespace

int32_t Round(double value)
{
    return RoundToInt(value);
}

int64_t Round64(long double value)
{
    if (std::isnan(value))
        return 0;
    const long double r = std::nearbyintl(value);
    if (r >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    if (r <= static_cast<long double>(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

double RoundTo(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    if (digits < 0)
        return RoundToDecimals(static_cast<uint8_t>(-digits), value);
    const double factor = std::pow(10.0, digits);
    return std::nearbyint(value / factor) * factor;
}

double PointLength(const QPoint& point)
{
    const int64_t x = point.x();
    const int64_t y = point.y();
    return std::sqrt(static_cast<double>(x * x + y * y));
}

QPoint SumPointArray(const std::vector<QPoint>& points)
{
    QPoint sum(0, 0);
    for (const QPoint& p : points)
        sum += p;
    return sum;
}

QPoint ScalePoint(const QPoint& point, double factor)
{
    return QPoint(Round(point.x() * factor), Round(point.y() * factor));
}

QPointF MakePointF(double x, double y)
{
    return QPointF(x, y);
}

QPoint FloorPointF(const QPointF& point)
{
    return QPoint(static_cast<int>(std::floor(point.x())), static_cast<int>(std::floor(point.y())));
}

QPoint RoundPointF(const QPointF& point)
{
    return QPoint(Round(point.x()), Round(point.y()));
}

QPointF AddPointF(const QPointF& a, const QPointF& b)
{
    return QPointF(a.x() + b.x(), a.y() + b.y());
}

QPointF ScalePointF(const QPointF& point, double factor)
{
    return QPointF(point.x() * factor, point.y() * factor);
}

bool IsAlmostZero(long double value)
{
    return value > -0.000001L && value < 0.000001L;
}

double RadiansToDegrees360(int digits, double angle)
{
    const double d = RoundTo(-angle * 180.0 / M_PI, digits);
    const double result = d - std::floor(d / 360.0) * 360.0;
    // A value a hair below 0 can land on 360 after the subtraction; it is 0.
    return result >= 360.0 ? 0.0 : result;
}

uint32_t ResolveColor(uint32_t color)
{
    if ((color & 0x80000000u) == 0)
        return color;
    const uint32_t index = color & 0xFF;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const int role = PaletteRoleFor(index);
        if (role >= 0)
            return ToColorValue(QGuiApplication::palette().color(static_cast<QPalette::ColorRole>(role)));
    }
    if (index < std::size(kClassicSystemColors))
        return kClassicSystemColors[index];
    return 0;
}

QByteArray ColorToHexRGB(uint32_t color)
{
    const uint32_t c = ResolveColor(color);
    return Hex2(c) + Hex2(c >> 8) + Hex2(c >> 16);
}

QByteArray ColorToHexBGR(uint32_t color)
{
    const uint32_t c = ResolveColor(color);
    return Hex2(c >> 16) + Hex2(c >> 8) + Hex2(c);
}

bool PhotoBookCanRotate()
{
    return g_photoBookCanRotate.load(std::memory_order_relaxed);
}

void SetPhotoBookCanRotate(bool value)
{
    g_photoBookCanRotate.store(value, std::memory_order_relaxed);
}

bool PhotoBookPreventOverlap()
{
    return g_photoBookPreventOverlap.load(std::memory_order_relaxed);
}

void SetPhotoBookPreventOverlap(bool value)
{
    g_photoBookPreventOverlap.store(value, std::memory_order_relaxed);
}

} // namespace woc
