/*
 * Implements the model's rounding, point arithmetic, angle and colour conversions, and holds two
 * process-wide switches. The integer point helpers round through Round, and the angle conversion
 * rounds through RoundTo, so a change to either reaches them too. Apart from the two atomic
 * switches the functions keep no state of their own.
 */
#include "model/elements/model_helpers.h"
#include "foundation/text/small_helpers.h"
#include "foundation/xml/value_types.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace woc {

namespace {

// Relaxed access is enough because each switch stands alone; seeing a new value says nothing about
// other data written before it.
std::atomic<bool> g_photoBookCanRotate{false};
std::atomic<bool> g_photoBookPreventOverlap{true};

// The mask lets callers pass a shifted colour without trimming it, and the padding keeps two
// digits per channel: 10 gives "0A".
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
    // The limits are tested before the cast, since converting an out-of-range floating value to an
    // integer is undefined.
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
    // For example, 25 with digits 1 becomes 2.5, rounds to the even 2 and returns 20.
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
    // Floors towards minus infinity, so -0.5 gives -1 where RoundPointF gives 0.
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
    // Rounding comes before the wrap, so an angle that rounds up to 360 still becomes 0. A quarter
    // turn, pi/2 with digits 0, gives -90; the floor of -0.25 is -1, and adding 360 yields 270.
    const double d = RoundTo(-angle * 180.0 / M_PI, digits);
    const double result = d - std::floor(d / 360.0) * 360.0;
    // A value a hair below 0 can land on 360 after the subtraction; it is 0.
    return result >= 360.0 ? 0.0 : result;
}

uint32_t ResolveColor(uint32_t color)
{
    return ResolveSystemColor(color);
}

QByteArray ColorToHexRGB(uint32_t color)
{
    const uint32_t c = ResolveColor(color);
    // Red sits in the lowest byte, so the bytes are taken from the bottom up: 0x00102030 gives
    // "302010".
    return Hex2(c) + Hex2(c >> 8) + Hex2(c >> 16);
}

QByteArray ColorToHexBGR(uint32_t color)
{
    return ColorToHexStr(color);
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
