#pragma once
// Integer 2-D point arithmetic for the selection geometry, the four-corner crop and the element
// geometry. Points are screen points (y grows downwards); angles are radians, counter-clockwise
// on screen. Scaled and rotated results are rounded to the nearest integer, halves to even.

#include <QPoint>
#include <QPointF>

#include <cstdint>

namespace woc {

// sqrt(x^2 + y^2).
double VectorLength(QPoint p);
// b - a.
QPoint SubtractPoints(QPoint a, QPoint b);
// a + b.
QPoint AddPoints(QPoint a, QPoint b);
// The point halfway from a to b, each coordinate rounded (halves to even).
QPoint Midpoint(QPoint a, QPoint b);
// a.x * b.x + a.y * b.y, in 64 bits so that large coordinates cannot overflow.
int64_t DotProduct(QPoint a, QPoint b);
bool IsZeroPoint(QPoint p);
QPoint NegatePoint(QPoint p);

// The angle of b - a against the positive x axis, counter-clockwise on screen.
double DirectionAngle(QPoint a, QPoint b);
// DirectionAngle(a, c) - DirectionAngle(a, b); with wrap a result above 6 is reduced by 2*pi.
double AngleBetween(QPoint a, QPoint b, QPoint c, bool wrap);

// Turns p counter-clockwise on screen: (round(cos*x + sin*y), round(-sin*x + cos*y)); p for 0.
QPoint RotateVector(QPoint p, double angle);
// The same without rounding.
QPointF RotateRealVector(QPointF p, double angle);
QPoint RotateVectorDegrees(QPoint p, double degrees);
double RadToDeg(double angle);

// The foot of the perpendicular from p on the line a-b (rounded); a when a = b.
QPoint ProjectOntoLine(QPoint a, QPoint b, QPoint p);
// False when the signs of the x (or of the y) components are strictly opposite.
bool SameAxisDirections(QPoint p, QPoint q);
// Whether p4 projects onto both segments p2->p1 and p2->p3: inside the parallelogram they span.
bool PointInsideCorner(QPoint p1, QPoint p2, QPoint p3, QPoint p4);

// p scaled to length |p| + d, when |p| > 0 and |p| + d > 0; else p.
QPoint ExtendVector(QPoint p, double d);
// p scaled to the length, when |p| > 0; else p.
QPoint SetVectorLength(QPoint p, double length);
// p scaled by |factor| (the direction is kept); (0, 0) for factor 0.
QPoint ScaleVector(QPoint p, double factor);

// (to.x - from.x, 0), at least `minimum` in size: (minimum, 0) when the difference is 0.
QPoint HorizontalStep(QPoint from, QPoint to, int minimum);
// The same on y.
QPoint VerticalStep(QPoint from, QPoint to, int minimum);

// p scaled so that its x extent shrinks by |d| (the direction is kept); (0, p.y) when p.x = 0.
QPoint ShortenAlongX(QPoint p, int d);
// p scaled so that its y extent shrinks by |d|; p when p.y = 0.
QPoint ShortenAlongY(QPoint p, int d);

} // namespace woc
