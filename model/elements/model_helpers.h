#pragma once
// Small value helpers the product model, the editors and the order writers share: the model's
// rounding (halves to even), integer and double point arithmetic, a tolerance test, rotation
// angles and colours for output, and the two process-wide switches of the photo book editor
// that start-up sets from the settings ("pb_can_rotate", "pb_prevent_overlapp").

#include <QByteArray>
#include <QPoint>
#include <QPointF>

#include <cstdint>
#include <vector>

namespace woc {

// The nearest integer, halves to the even neighbour (saturated to the int range; NaN gives 0).
int32_t Round(double value);
// The nearest 64-bit integer, halves to even (for fixed-point values).
int64_t Round64(long double value);
// The value rounded to a multiple of 10^digits, halves to even: digits -2 gives hundredths,
// 1 tens. Negative digits scale by multiplying, so decimal ties such as 0.125 stay ties.
double RoundTo(double value, int digits);

// The length of the vector (x, y); the squares are summed in 64 bits, so large pixel sizes
// cannot overflow.
double PointLength(const QPoint& point);
// The component sums; (0, 0) for no points.
QPoint SumPointArray(const std::vector<QPoint>& points);
// (Round(x * factor), Round(y * factor)).
QPoint ScalePoint(const QPoint& point, double factor);
QPointF MakePointF(double x, double y);
QPoint FloorPointF(const QPointF& point);
QPoint RoundPointF(const QPointF& point);
QPointF AddPointF(const QPointF& a, const QPointF& b);
QPointF ScalePointF(const QPointF& point, double factor);

// -0.000001 < value < 0.000001 (both bounds excluded).
bool IsAlmostZero(long double value);

// The angle in degrees with the turning sense reversed, rounded to a multiple of 10^digits and
// brought into [0, 360): -2pi gives 0, never 360.
double RadiansToDegrees360(int digits, double angle);

// A colour value with its system colours (top byte set, low byte the system colour index)
// resolved to their RGB value (0x00BBGGRR); other values come back unchanged.
uint32_t ResolveColor(uint32_t color);
// Six upper-case hexadecimal digits red, green, blue of the resolved colour.
QByteArray ColorToHexRGB(uint32_t color);
// Six upper-case hexadecimal digits of the resolved value as stored (blue, green, red).
QByteArray ColorToHexBGR(uint32_t color);

// Frames and labels of photo books may be rotated (default false).
bool PhotoBookCanRotate();
void SetPhotoBookCanRotate(bool value);
// Moving an element is limited so that it does not run over others (default true).
bool PhotoBookPreventOverlap();
void SetPhotoBookPreventOverlap(bool value);

} // namespace woc
