/*
 * Does stateless vector arithmetic on points. The functions that change a vector's length work out
 * the new length and leave scaling and rounding to SetVectorLength, which keeps the direction. The
 * corner test rests on ProjectOntoLine, and that on DotProduct; the angle functions share
 * DirectionAngle and its upward-positive sense.
 */
#include "imaging/files/vector2d.h"

#include "foundation/text/small_helpers.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace woc {

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

double VectorLength(QPoint p)
{
    return std::hypot(static_cast<double>(p.x()), static_cast<double>(p.y()));
}

QPoint SubtractPoints(QPoint a, QPoint b)
{
    return b - a;
}

QPoint AddPoints(QPoint a, QPoint b)
{
    return a + b;
}

QPoint Midpoint(QPoint a, QPoint b)
{
    // Widening to double before subtracting keeps far-apart coordinates from overflowing int.
    const double x = a.x() + (static_cast<double>(b.x()) - a.x()) * 0.5;
    const double y = a.y() + (static_cast<double>(b.y()) - a.y()) * 0.5;
    return {RoundToInt(x), RoundToInt(y)};
}

int64_t DotProduct(QPoint a, QPoint b)
{
    return int64_t(a.x()) * b.x() + int64_t(a.y()) * b.y();
}

bool IsZeroPoint(QPoint p)
{
    return p.x() == 0 && p.y() == 0;
}

QPoint NegatePoint(QPoint p)
{
    return {-p.x(), -p.y()};
}

double DirectionAngle(QPoint a, QPoint b)
{
    // Screen y grows downwards, so the y difference is taken the other way round.
    return std::atan2(static_cast<double>(a.y()) - b.y(), static_cast<double>(b.x()) - a.x());
}

double AngleBetween(QPoint a, QPoint b, QPoint c, bool wrap)
{
    // Directions 3.1 and -3.1 differ by 6.2, which wrap turns into about -0.08; negative results
    // are left as they are.
    double result = DirectionAngle(a, c) - DirectionAngle(a, b);
    if (wrap && result > 6)
        result -= 2 * std::numbers::pi;
    return result;
}

QPoint RotateVector(QPoint p, double angle)
{
    // With y pointing down, (100, 0) turned by pi/2 becomes (0, -100), which is up on screen.
    if (angle == 0)
        return p;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {RoundToInt(c * p.x() + s * p.y()), RoundToInt(-s * p.x() + c * p.y())};
}

QPointF RotateRealVector(QPointF p, double angle)
{
    if (angle == 0)
        return p;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c * p.x() + s * p.y(), -s * p.x() + c * p.y()};
}

QPoint RotateVectorDegrees(QPoint p, double degrees)
{
    return RotateVector(p, degrees * std::numbers::pi / 180);
}

double RadToDeg(double angle)
{
    return angle * 180 / std::numbers::pi;
}

QPoint ProjectOntoLine(QPoint a, QPoint b, QPoint p)
{
    const QPoint ab = b - a;
    const int64_t len2 = DotProduct(ab, ab);
    // The fraction f is not limited to 0..1, so the foot may lie beyond a or b: from (0, 0) to
    // (10, 0), the point (15, 4) gives f = 1.5 and the foot (15, 0).
    const double f = len2 == 0 ? 0.0 : static_cast<double>(DotProduct(p - a, ab)) / static_cast<double>(len2);
    return {RoundToInt(a.x() + f * ab.x()), RoundToInt(a.y() + f * ab.y())};
}

bool SameAxisDirections(QPoint p, QPoint q)
{
    // A zero component agrees with either sign.
    return Sign(p.x()) * Sign(q.x()) >= 0 && Sign(p.y()) * Sign(q.y()) >= 0;
}

bool PointInsideCorner(QPoint p1, QPoint p2, QPoint p3, QPoint p4)
{
    // The direction test rejects a foot behind p2 and the length test one beyond the segment's
    // end; a foot exactly on either end passes.
    auto onSegment = [&](QPoint end) {
        const QPoint edge = end - p2;
        const QPoint foot = ProjectOntoLine(p2, end, p4) - p2;
        return SameAxisDirections(foot, edge) && VectorLength(foot) <= VectorLength(edge);
    };
    return onSegment(p1) && onSegment(p3);
}

QPoint SetVectorLength(QPoint p, double length)
{
    const double len = VectorLength(p);
    if (len <= 0)
        return p;
    const double f = length / len;
    return {RoundToInt(p.x() * f), RoundToInt(p.y() * f)};
}

QPoint ExtendVector(QPoint p, double d)
{
    const double len = VectorLength(p);
    // Shortening that would use up the vector is refused: (3, 4) with d = -5 stays (3, 4).
    if (len > 0 && len + d > 0)
        return SetVectorLength(p, len + d);
    return p;
}

QPoint ScaleVector(QPoint p, double factor)
{
    if (factor == 0)
        return {0, 0};
    // The sign of the factor is dropped, so -2 doubles (3, 4) to (6, 8) just as 2 does.
    return SetVectorLength(p, std::fabs(factor) * VectorLength(p));
}

QPoint HorizontalStep(QPoint from, QPoint to, int minimum)
{
    const int diff = to.x() - from.x();
    // A zero difference has no sign to follow, so the step goes the positive way.
    if (diff == 0)
        return {minimum, 0};
    // With minimum 5, a difference of -2 becomes -5.
    if (std::abs(diff) < minimum)
        return {Sign(diff) * minimum, 0};
    return {diff, 0};
}

QPoint VerticalStep(QPoint from, QPoint to, int minimum)
{
    const int diff = to.y() - from.y();
    if (diff == 0)
        return {0, minimum};
    if (std::abs(diff) < minimum)
        return {0, Sign(diff) * minimum};
    return {0, diff};
}

QPoint ShortenAlongX(QPoint p, int d)
{
    if (p.x() == 0)
        return {0, p.y()};
    // For (10, 5) and d = 4, k is 6 and the target (6, 3). Only the target's length is used, so
    // the positive k does not turn a vector that points left.
    const int k = std::abs(p.x()) - std::abs(d);
    const QPoint target(k, RoundToInt(static_cast<double>(p.y()) / p.x() * k));
    return SetVectorLength(p, VectorLength(target));
}

QPoint ShortenAlongY(QPoint p, int d)
{
    // Returning here also keeps the division by p.y below from meeting zero.
    if (p.y() == 0)
        return p;
    const int k = std::abs(p.y()) - std::abs(d);
    const QPoint target(RoundToInt(static_cast<double>(p.x()) / p.y() * k), k);
    return SetVectorLength(p, VectorLength(target));
}

} // namespace woc
