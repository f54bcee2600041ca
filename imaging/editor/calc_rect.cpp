/*
 * Keeps a rectangular frame, possibly turned, with whole-pixel corners inside given bounds while
 * it is resized, moved, rotated or held to a side ratio. Ratio is the side along Axis divided by
 * the side across it and is kept at 1 or above, so an upright frame has a vertical Axis. A drag
 * starts with HitTest, which selects a corner or edge; DragTo, DragEdgeTo or MoveTo then compute
 * new corners, and Changed refreshes the edge handles and notifies the listener. Rotation alters
 * just the direction vectors, so a placing call must follow it. SetBounds has to come before
 * Reset, which does nothing for an empty area.
 */
#include "imaging/editor/calc_rect.h"

#include "foundation/text/small_helpers.h"
#include "imaging/files/vector2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace woc {

namespace {

QPoint RoundPoint(QPointF p)
{
    return {RoundToInt(p.x()), RoundToInt(p.y())};
}

double Length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// The angle of v against the positive x axis, counter-clockwise on screen.
double AngleOf(QPointF v)
{
    // Screen y grows downwards, hence the negated y: the vector (0, 100) has the angle -90
    // degrees.
    return std::atan2(-v.y(), v.x());
}

// Exact quarter turns: counter-clockwise on screen (RotateVector by +pi/2) and clockwise.
QPointF TurnLeft(QPointF v)
{
    return {v.y(), -v.x()};
}

QPointF TurnRight(QPointF v)
{
    return {-v.y(), v.x()};
}

// A zero vector stays zero instead of dividing by zero; ResizeFromAnchor relies on this and tests
// the resulting lengths for 0.
QPointF Unit(QPointF v)
{
    const double len = Length(v);
    return len > 0 ? v / len : QPointF(0, 0);
}

// The signed length of v along the unit vector u.
double Along(QPointF v, QPointF u)
{
    return v.x() * u.x() + v.y() * u.y();
}

// The projection of v on the direction d, rounded.
QPoint ProjectOn(QPoint v, QPointF d)
{
    return RoundPoint(Unit(d) * Along(QPointF(v), Unit(d)));
}

// The angle normalised to (-pi, pi].
double NormaliseAngle(double a)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    // fmod keeps the sign and leaves a value strictly between -2 pi and 2 pi, so a single
    // correction by a full turn is enough.
    a = std::fmod(a, twoPi);
    if (a <= -std::numbers::pi)
        a += twoPi;
    else if (a > std::numbers::pi)
        a -= twoPi;
    return a;
}

// The largest f in [0, 1] that keeps from + f * vec inside the bounds (0 when from is outside).
double FitFraction(const std::array<QPoint, 2>& bounds, QPointF from, QPointF vec)
{
    double f = 1;
    // Limits f for one coordinate. With start 100, component 80 and high 150 the fraction becomes
    // 50 / 80 = 0.625.
    auto limit = [&](double start, double component, double low, double high) {
        if (component > 0 && start + component > high)
            f = std::min(f, (high - start) / component);
        else if (component < 0 && start + component < low)
            f = std::min(f, (low - start) / component);
    };
    limit(from.x(), vec.x(), bounds[0].x(), bounds[1].x());
    limit(from.y(), vec.y(), bounds[0].y(), bounds[1].y());
    return std::max(f, 0.0);
}

constexpr double kSnapStep = std::numbers::pi / 12; // 15 degrees
constexpr int kHitTolerance = 5;
constexpr double kMinAnchorDistance = 8;

} // namespace

TCalcRect::TCalcRect()
{
    SetRatio(1.5);
}

// The unrounded axis counts only while it still rounds to the public Axis; if Axis was assigned
// directly, the integer value wins. Without the exact copy, repeated turns would add up rounding
// errors: half a pixel on a length of 100 is about 0.3 degrees.
QPointF TCalcRect::ExactAxis() const
{
    return RoundPoint(m_exactAxis) == Axis ? m_exactAxis : QPointF(Axis);
}

// Follows the same rule as ExactAxis: a directly assigned CornerVector overrides the stored exact
// one.
QPointF TCalcRect::ExactCornerVector() const
{
    return RoundPoint(m_exactCornerVector) == CornerVector ? m_exactCornerVector : QPointF(CornerVector);
}

void TCalcRect::SetExactAxis(QPointF axis)
{
    m_exactAxis = axis;
    Axis = RoundPoint(axis);
}

void TCalcRect::SetExactCornerVector(QPointF vector)
{
    m_exactCornerVector = vector;
    CornerVector = RoundPoint(vector);
}

bool TCalcRect::Inside(QPoint p) const
{
    return p.x() >= Bounds[0].x() && p.x() <= Bounds[1].x() && p.y() >= Bounds[0].y() && p.y() <= Bounds[1].y();
}

double TCalcRect::AxisAngle() const
{
    return AngleOf(ExactAxis());
}

// Call this last, once the corners are settled: the handles are recomputed before the callback so
// that the listener sees both in step. Handles[i] lies between corner i and its successor, so
// neighbours in Corners must share a side.
void TCalcRect::Changed()
{
    for (int i = 0; i < 4; ++i)
        Handles[i] = Midpoint(Corners[i], Corners[(i + 1) % 4]);
    if (OnChange)
        OnChange(*this, Corners);
}

// The first call merely records the area. Later calls scale the corners with it, so x = 200 in an
// area 400 wide becomes 100 when the width drops to 200. The scaling needs the old AreaWidth and
// AreaHeight and therefore runs before they are replaced.
void TCalcRect::SetBounds(QPoint topLeft, QPoint bottomRight)
{
    const int newWidth = bottomRight.x() - topLeft.x();
    const int newHeight = bottomRight.y() - topLeft.y();
    const bool rescale = AreaWidth != 0 && AreaHeight != 0;
    if (rescale) {
        for (QPoint& c : Corners) {
            c.setX(RoundToInt(static_cast<double>(c.x()) / AreaWidth * newWidth));
            c.setY(RoundToInt(static_cast<double>(c.y()) / AreaHeight * newHeight));
        }
    }
    Bounds = {topLeft, bottomRight};
    AreaWidth = newWidth;
    AreaHeight = newHeight;
    if (rescale) {
        UpdateCentre();
        Changed();
    }
}

// The corners run counter-clockwise on screen from the top left, the same direction in which
// PlaceCorners lays them out. A square gets the vertical axis.
void TCalcRect::SetAxisRect(int left, int top, int right, int bottom)
{
    Corners = {QPoint(left, top), QPoint(left, bottom), QPoint(right, bottom), QPoint(right, top)};
    UpdateCentre();
    SetExactCornerVector(QPointF(Corners[0] - Centre));
    SetExactAxis(right - left > bottom - top ? QPointF(100, 0) : QPointF(0, 100));
    Changed();
}

// Builds the largest centred upright frame whose ratio is the area's own, clamped to the permitted
// range. For bounds (0, 0) to (600, 400) and a fixed ratio of 4:3, the area's 1.5 exceeds 1.333,
// so the height is 400, the width 533 and the left edge 33.
void TCalcRect::Reset()
{
    const int x1 = Bounds[1].x();
    const int y1 = Bounds[1].y();
    if (x1 == 0 || y1 == 0 || AreaWidth <= 0 || AreaHeight <= 0)
        return;
    const double e = static_cast<double>(x1) / y1;
    // Brought to 1 or above, because Ratio, MinRatio and MaxRatio are kept in that form for both
    // orientations.
    const double areaRatio = e < 1 ? 1 / e : e;
    Ratio = std::clamp(areaRatio, MinRatio, MaxRatio);

    int width;
    int height;
    if (e > 1) {
        if (e > Ratio) {
            height = AreaHeight;
            width = std::min(RoundToInt(AreaHeight * Ratio), AreaWidth);
        } else {
            width = AreaWidth;
            height = std::min(RoundToInt(AreaWidth / Ratio), AreaHeight);
        }
    } else {
        // Portrait or square area: the frame stands upright.
        if (1 / e > Ratio) {
            width = AreaWidth;
            height = std::min(RoundToInt(AreaWidth * Ratio), AreaHeight);
        } else {
            height = AreaHeight;
            width = std::min(RoundToInt(AreaHeight / Ratio), AreaWidth);
        }
    }
    const int left = Bounds[0].x() + (AreaWidth - width) / 2;
    const int top = Bounds[0].y() + (AreaHeight - height) / 2;
    SetAxisRect(left, top, left + width, top + height);

    // A frame of the picture's own ratio would lie on the picture's edges: pull it in.
    if (ResetInset > 0 && std::fabs(Ratio - areaRatio) < 0.05)
        Enlarge(-ResetInset);
}

// Returns 1 for a corner, 2 for an edge handle, 3 for the interior and 0 otherwise. The first two
// also change the selection that later drags use. The comparison is strict, so a point reaches a
// handle from up to 4 pixels away.
int TCalcRect::HitTest(int x, int y)
{
    auto hits = [&](QPoint p) { return std::abs(x - p.x()) < kHitTolerance && std::abs(y - p.y()) < kHitTolerance; };
    for (int i = 0; i < 4; ++i) {
        if (hits(Corners[i])) {
            SelectCorner(i);
            return 1;
        }
        if (hits(Handles[i])) {
            SelectEdge(i);
            return 2;
        }
    }
    return PointInsideCorner(Corners[0], Corners[1], Corners[2], QPoint(x, y)) ? 3 : 0;
}

// An index outside 0 to 3 keeps the previous selection. The corner vector is taken afresh because
// DragTo projects on it and Rotate measures its turn from it.
void TCalcRect::SelectCorner(int index)
{
    if (index < 0 || index > 3)
        return;
    SelectedCorner = index;
    SetExactCornerVector(QPointF(Corners[index] - Centre));
}

// Decides whether dragging this edge changes the side along Axis or the one across it. In an
// upright 300 x 200 frame with a horizontal axis, the right handle lies at (150, 0) from the
// centre: 0 across and 150 along, so EdgeAlongAxis becomes true.
void TCalcRect::SelectEdge(int index)
{
    if (index < 0 || index > 3)
        return;
    SelectedEdge = index;
    const QPointF h(Handles[index] - Centre);
    const QPointF axis = Unit(ExactAxis());
    // The distance from the line along Axis is the part across it, and the other way round.
    const double fromAlongLine = std::fabs(Along(h, TurnLeft(axis)));
    const double fromAcrossLine = std::fabs(Along(h, axis));
    EdgeAlongAxis = !(fromAlongLine > fromAcrossLine);
}

// Needs a selected corner, otherwise nothing happens. DragType chooses which point stays fixed and
// whether the ratio is held.
void TCalcRect::DragTo(QPoint point)
{
    if (SelectedCorner < 0 || SelectedCorner > 3)
        return;
    // The lock stops UpdateCentre from deriving the centre anew from rounded corners, which could
    // make it creep during a long drag. The dtFromAnchor case leaves the lock as the caller set
    // it, since there the centre has to follow the frame. The caller's value is put back at the
    // end.
    const bool wasLocked = CentreLocked;
    switch (DragType) {
    case dtAboutCentre:
    case dtSymmetric:
        CentreLocked = true;
        FirstMove = false;
        ResizeAboutCentre(Centre, point, true, true);
        break;
    case dtFreeFromAnchor:
        CentreLocked = true;
        SetFreeRect(Anchor, point);
        break;
    case dtFromAnchor:
        ResizeFromAnchor(point);
        break;
    case dtCentredFree:
        CentreLocked = true;
        FirstMove = false;
        SetCentredRect(Centre, point);
        break;
    default:
        break;
    }
    CentreLocked = wasLocked;
}

// Only the part of the point along Axis sets the size; the other side follows from Ratio.
// Projecting on the diagonal first makes sideways pointer movement irrelevant.
void TCalcRect::ResizeAboutCentre(QPoint centre, QPoint point, bool projectOnDiagonal, bool check)
{
    if (projectOnDiagonal)
        point = centre + ProjectOn(point - centre, ExactCornerVector());
    const QPointF axis = Unit(ExactAxis());
    // The half side along Axis, signed; the half side across it follows the ratio.
    double half = Along(QPointF(point - centre), axis);
    const double minHalf = MinHeight / 2.0;
    // Enforces the minimum height while keeping the sign. With Ratio 1.5 and MinHeight 20, a half
    // side of 12 would give 8 across, below 10, so it is raised to 15.
    if (std::fabs(half) / Ratio < minHalf)
        half = (half < 0 ? -1 : 1) * minHalf * Ratio;
    const QPointF a = axis * half;
    PlaceCorners(centre, a, TurnLeft(a) / Ratio, check);
}

void TCalcRect::StoreCorners(const TCorners& placed)
{
    // The step from placed[0] to placed[1] runs across Axis, the one from placed[3] to placed[0]
    // along it. CornerOrder shifts the result by one slot so that the side following the selected
    // corner is the one along Axis.
    const int first = SelectedCorner + (CornerOrder ? 1 : 0);
    for (int k = 0; k < 4; ++k)
        Corners[((first + k) % 4 + 4) % 4] = placed[k];
}

// Takes the half sides a (along Axis) and b (across it). With check, the frame is shrunk about the
// pivot until its rounded corners fit the bounds; on false the old corners stay and no change is
// reported. Without check, the corners are stored as computed.
bool TCalcRect::PlaceCorners(QPoint pivot, QPointF a, QPointF b, bool check)
{
    // The two diagonals are rounded once, so the corners lie exactly symmetric about the pivot.
    auto place = [&](QPointF halfA, QPointF halfB) {
        const QPoint d1 = RoundPoint(halfA - halfB);
        const QPoint d2 = RoundPoint(halfA + halfB);
        return TCorners{pivot + d1, pivot + d2, pivot - d1, pivot - d2};
    };
    if (!check) {
        StoreCorners(place(a, b));
        Changed();
        return true;
    }
    // The direction across is fixed before the loop, so that retries change the lengths but cannot
    // turn or mirror the frame.
    const QPointF acrossUnit = Unit(b);
    // Every retry shrinks the frame by at least half a pixel; the cap is a safety net.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const TCorners placed = place(a, b);
        if (std::all_of(placed.begin(), placed.end(), [&](QPoint q) { return Inside(q); })) {
            StoreCorners(placed);
            SnapToBounds(1);
            Changed();
            return true;
        }
        const double d = Length(a - b);
        if (d <= 0)
            return false;
        double s = d;
        for (const QPoint& q : placed) {
            if (Inside(q))
                continue;
            // Shorten the ray from the pivot until this corner lies on each border it crosses.
            const QPointF v(q - pivot);
            const double len = Length(v);
            if (len == 0) {
                s = 0; // the pivot itself is outside
                continue;
            }
            // For a pivot at x = 100, a border at 150 and a corner offset of (80, 60), the ray of
            // length 100 is cut to 100 * 50 / 80 = 62.5, which puts the corner on the border.
            auto cross = [&](double border, double from, double component) {
                if (component != 0)
                    s = std::min(s, len * std::max(0.0, (border - from) / component));
            };
            if (q.x() < Bounds[0].x())
                cross(Bounds[0].x(), pivot.x(), v.x());
            if (q.x() > Bounds[1].x())
                cross(Bounds[1].x(), pivot.x(), v.x());
            if (q.y() < Bounds[0].y())
                cross(Bounds[0].y(), pivot.y(), v.y());
            if (q.y() > Bounds[1].y())
                cross(Bounds[1].y(), pivot.y(), v.y());
        }
        // The second term forces progress when rounding alone keeps a corner outside and s / d
        // would stay close to 1.
        const double factor = std::min(s / d, 1 - 0.5 / d);
        const QPointF newA = a * std::max(factor, 0.0);
        const QPointF newB = acrossUnit * (Length(newA) / Ratio);
        if (!(Length(newA) > MinWidth / 2.0 && Length(newB) > MinHeight / 2.0))
            return false;
        a = newA;
        b = newB;
    }
    return false;
}

// Resizes at the fixed ratio with Anchor as the corner that stays put. A point too near the
// anchor, or a frame that cannot reach the minimum size inside the bounds, leaves the old frame in
// place.
void TCalcRect::ResizeFromAnchor(QPoint point)
{
    if (VectorLength(point - Anchor) < kMinAnchorDistance)
        return;
    const QPointF cornerUnit = Unit(ExactCornerVector());
    QPointF diagonal = cornerUnit * Along(QPointF(point - Anchor), cornerUnit);
    // The diagonal of the smallest permitted frame: with MinHeight 20 and Ratio 1.5 it is that of
    // 30 x 20, about 36.06.
    const double minDiagonal = std::hypot(MinHeight * Ratio, static_cast<double>(MinHeight));
    if (Length(diagonal) < minDiagonal)
        diagonal = Unit(diagonal) * minDiagonal;

    const QPointF axis = Unit(ExactAxis());
    // Splits the diagonal into a side along Axis and one across it. The across part supplies just
    // its direction; its length comes from Ratio, so the shape is exact even if the corner vector
    // has drifted from it.
    const QPointF u = axis * Along(diagonal, axis);
    const QPointF w = Unit(TurnLeft(axis) * Along(diagonal, TurnLeft(axis))) * (Length(u) / Ratio);
    if (Length(u) == 0 || Length(w) == 0)
        return;

    const QPointF from(Anchor);
    // The three corners other than the anchor must fit, so the smallest of their fractions scales
    // the whole frame and the ratio survives.
    double f = std::min({FitFraction(Bounds, from, u), FitFraction(Bounds, from, w), FitFraction(Bounds, from, u + w)});
    // Rounding can still put a turned frame's corner a pixel outside: shrink a little more.
    const double step = 0.5 / std::max(1.0, Length(u + w));
    QPoint su, sw, suw;
    for (;;) {
        su = RoundPoint(u * f);
        sw = RoundPoint(w * f);
        suw = RoundPoint((u + w) * f);
        if (f <= 0 || (Inside(Anchor) && Inside(Anchor + su) && Inside(Anchor + sw) && Inside(Anchor + suw)))
            break;
        f = std::max(0.0, f - step);
    }
    // The small tolerance keeps a frame of exactly the minimum size from being rejected through
    // floating-point error.
    if (f <= 0 || Length((u + w) * f) < minDiagonal - 1e-9)
        return;

    // The anchor takes slot 0 or 1 to match the parity of the selected corner, so the dragged
    // diagonal remains the pair 0 and 2 or the pair 1 and 3.
    const int k = (SelectedCorner == 1 || SelectedCorner == 3) ? 1 : 0;
    Corners[k] = Anchor;
    Corners[k + 1] = Anchor + sw;
    Corners[k + 2] = Anchor + suw;
    Corners[k == 0 ? 3 : 0] = Anchor + su;
    UpdateCentre();
    SnapToBounds(1);
    Changed();
}

// Spans an upright frame between two opposite corners without regard to Ratio, which it leaves
// unchanged. The moving corner is stored as Corners[0] and the anchor as Corners[2].
void TCalcRect::SetFreeRect(QPoint anchor, QPoint point)
{
    int dy = point.y() - anchor.y();
    if (std::abs(dy) < MinHeight)
        dy = dy < 0 ? -MinHeight : MinHeight;
    int dx = point.x() - anchor.x();
    if (std::abs(dx) < MinWidth)
        dx = dx < 0 ? -MinWidth : MinWidth;

    // std::clamp requires that the lower limit not exceed the upper one; the inner max guarantees
    // this even for reversed bounds.
    auto clamp = [&](QPoint p) {
        return QPoint(std::clamp(p.x(), Bounds[0].x(), std::max(Bounds[0].x(), Bounds[1].x())),
                      std::clamp(p.y(), Bounds[0].y(), std::max(Bounds[0].y(), Bounds[1].y())));
    };
    QPoint farCorner = clamp(anchor + QPoint(dx, dy));
    anchor = clamp(anchor);
    // Squeezed against a border: open away from the left (top) border, elsewhere toward it.
    if (std::abs(farCorner.x() - anchor.x()) < MinWidth) {
        // With a left border at 0, MinWidth 20, an anchor at x = 5 and the point at 0, the far
        // corner is clamped to 0. That is too narrow, so it moves to 5 + 20 = 25, across the
        // anchor.
        const int s = farCorner.x() == Bounds[0].x() ? -1 : 1;
        farCorner.setX(anchor.x() - s * MinWidth);
    }
    if (std::abs(farCorner.y() - anchor.y()) < MinHeight) {
        const int s = farCorner.y() == Bounds[0].y() ? -1 : 1;
        farCorner.setY(anchor.y() - s * MinHeight);
    }

    Corners = {farCorner, QPoint(farCorner.x(), anchor.y()), anchor, QPoint(anchor.x(), farCorner.y())};
    UpdateCentre();
    SetExactCornerVector(QPointF(Corners[0] - Centre));
    const bool wider = std::abs(farCorner.x() - anchor.x()) > std::abs(farCorner.y() - anchor.y());
    SetExactAxis(wider ? QPointF(100, 0) : QPointF(0, 100));
    Changed();
}

// The point and its mirror image about the centre become opposite corners. SetFreeRect clamps the
// two separately, so near a border the frame may end up off-centre.
void TCalcRect::SetCentredRect(QPoint centre, QPoint point)
{
    QPoint h = point - centre;
    const int halfWidth = MinWidth / 2;
    const int halfHeight = MinHeight / 2;
    if (std::abs(h.x()) < halfWidth)
        h.setX(h.x() < 0 ? -halfWidth : halfWidth);
    if (std::abs(h.y()) < halfHeight)
        h.setY(h.y() < 0 ? -halfHeight : halfHeight);
    SetFreeRect(centre + h, centre - h);
}

// Moves the frame by the distance from LastPoint, which must hold the position where the drag
// began. The shift is cut so that the corners stay inside the bounds and the size is preserved.
void TCalcRect::MoveTo(QPoint point)
{
    QPoint d = point - LastPoint;
    for (const QPoint& c : Corners) {
        if (c.x() + d.x() > Bounds[1].x())
            d.setX(Bounds[1].x() - c.x());
        else if (c.x() + d.x() < Bounds[0].x())
            d.setX(Bounds[0].x() - c.x());
        if (c.y() + d.y() > Bounds[1].y())
            d.setY(Bounds[1].y() - c.y());
        else if (c.y() + d.y() < Bounds[0].y())
            d.setY(Bounds[0].y() - c.y());
    }
    // Advances by the distance really moved, not to the pointer. If 30 pixels were asked for and
    // 10 were possible, LastPoint moves 10, so the grabbed spot of the frame is remembered when
    // the pointer comes back.
    LastPoint += d;
    for (QPoint& c : Corners)
        c += d;
    UpdateCentre();
    Changed();
}

void TCalcRect::MoveBy(int axis, int n)
{
    if (axis == 1)
        MoveTo(LastPoint + QPoint(n, 0));
    else if (axis == 2)
        MoveTo(LastPoint + QPoint(0, n));
}

// Turns CornerVector and Axis but leaves Corners alone and reports no change. Points close to the
// pivot are ignored, because there a one-pixel move would swing the angle widely.
void TCalcRect::Rotate(QPoint pivot, QPoint point)
{
    if (VectorLength(point - pivot) < VectorLength(QPoint(MinWidth, MinHeight)))
        return;
    const QPointF cornerVector = ExactCornerVector();
    const QPointF axis = ExactAxis();
    // The angle between pivot + CornerVector and the point, seen from the pivot.
    double turn = AngleOf(QPointF(point - pivot)) - AngleOf(cornerVector);
    if (SnapRotation) {
        const double current = AngleOf(axis);
        // Snapping applies to the final axis angle, not to the turn. An axis at 10 degrees with a
        // turn of 13 gives 23 / 15 = 1.53, rounded to 2 steps, so the turn becomes 20 and the axis
        // ends at 30.
        const double t = (turn + current) / kSnapStep;
        // Whole steps, halves away from zero.
        const double whole = std::trunc(t);
        const double steps = whole + std::trunc(2 * (t - whole));
        turn = steps * kSnapStep - current;
    }
    SetExactCornerVector(RotateRealVector(cornerVector, turn));
    SetExactAxis(RotateRealVector(axis, turn));
}

void TCalcRect::RotateAboutCentre(QPoint point)
{
    Rotate(Centre, point);
}

// The size is taken from CornerVector, which fitting to the bounds does not shorten, so a frame
// shrunk at one angle can grow back at the next. Needs a selected corner to place the frame, and
// leaves DragType at dtAboutCentre.
void TCalcRect::SetAngle(int degrees)
{
    const double turn = degrees * std::numbers::pi / 180 - AxisAngle();
    SetExactCornerVector(RotateRealVector(ExactCornerVector(), turn));
    SetExactAxis(RotateRealVector(ExactAxis(), turn));
    DragType = dtAboutCentre;
    DragTo(Centre + CornerVector);
}

// Gives whole degrees from 0 to 359; the vertical axis (0, 100) reads as 270.
int TCalcRect::GetAngle() const
{
    int degrees = RoundToInt(RadToDeg(AxisAngle()));
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

// Moves two opposite edges symmetrically about the centre while the other pair keeps its distance.
// The resulting ratio is held in MinRatio to MaxRatio, and pulling well past the square swaps the
// frame's orientation.
void TCalcRect::DragEdgeTo(QPoint point)
{
    const QPointF axis = Unit(ExactAxis());
    const QPointF across = TurnLeft(axis);
    const QPointF corner(Corners[0] - Centre);
    // The two half sides, as signed lengths along Axis and across it.
    const double halfAlong = Along(corner, axis);
    const double halfAcross = Along(corner, across);
    const bool alongAxis = EdgeAlongAxis;
    const QPointF direction = alongAxis ? axis : across;
    const double other = std::fabs(alongAxis ? halfAcross : halfAlong);
    const QPointF otherVector = alongAxis ? across * halfAcross : axis * halfAlong;

    const double wanted = Along(QPointF(point - Centre), direction);
    if (RoundPoint(direction * wanted) == QPoint(0, 0))
        return;
    if (other <= 0)
        return;

    // Keep the frame inside the bounds, then give it at least half the minimum size.
    const QPointF wantedVector = direction * wanted;
    double f = 1;
    // Both ends of both moving edges are tested, so the tightest of the four corners limits the
    // drag.
    for (int s2 : {-1, 1}) {
        for (int s1 : {-1, 1})
            f = std::min(f, FitFraction(Bounds, QPointF(Centre) + otherVector * s2, wantedVector * s1));
    }
    double moved = std::fabs(wanted) * f;
    const double minHalf = alongAxis ? MinWidth / 2.0 : MinHeight / 2.0;
    if (moved < minHalf)
        moved = minHalf;

    // Example with a range of 1.2 to 2 and a fixed half side of 100 across Axis: pulling to 250
    // stops at 200, and 110 is raised to 120. Pulling to 50 gives 0.5, below 1 / 1.2, so the frame
    // flips with ratio 2; 40 flips too but is held at 50.
    const double r = alongAxis ? moved / other : other / moved;
    bool flip = false;
    double newRatio = r;
    if (r > MaxRatio) {
        newRatio = MaxRatio;
        moved = alongAxis ? other * MaxRatio : other / MaxRatio;
    } else if (r < MinRatio) {
        if (r <= 1 / MinRatio) {
            // Past the square: the frame turns into the other orientation.
            flip = true;
            newRatio = 1 / r;
            if (r < 1 / MaxRatio) {
                // Keep the frame's shape at the ratio it reports.
                newRatio = MaxRatio;
                moved = alongAxis ? other / MaxRatio : other * MaxRatio;
            }
        } else {
            newRatio = MinRatio;
            moved = alongAxis ? other * MinRatio : other / MinRatio;
        }
    }
    // Half side lengths along and across the current Axis.
    const double lengthAlong = alongAxis ? moved : other;
    const double lengthAcross = alongAxis ? other : moved;
    const double sign = halfAlong < 0 ? -1 : 1;

    if (flip) {
        // Turn by the quarter that keeps the long side's angle nearest to 0, so flipping back
        // and forth toggles between two orientations (a portrait frame at 270 as after Reset).
        const double current = AxisAngle();
        const double left = std::fabs(NormaliseAngle(current + std::numbers::pi / 2));
        const double right = std::fabs(NormaliseAngle(current - std::numbers::pi / 2));
        // At 0 degrees both quarters give 90, and the margin sends the tie to the right, to -90.
        // From there left gives 0 and right 180, so the next flip returns to 0.
        const bool turnLeft = left < right - 1e-9;
        SetExactAxis(turnLeft ? TurnLeft(ExactAxis()) : TurnRight(ExactAxis()));
        SetExactCornerVector(turnLeft ? TurnLeft(ExactCornerVector()) : TurnRight(ExactCornerVector()));
        EdgeAlongAxis = !EdgeAlongAxis;
        Ratio = newRatio;
        // The half sides exchange their roles: the old across side lies along the new Axis.
        const QPointF a = Unit(ExactAxis()) * (sign * lengthAcross);
        PlaceCorners(Centre, a, TurnLeft(Unit(a)) * lengthAlong, false);
        return;
    }
    // The other side is fixed, so an unchanged ratio means an unchanged frame. With MinRatio equal
    // to MaxRatio an edge drag can therefore do no more than flip it.
    if (newRatio != Ratio) {
        Ratio = newRatio;
        const QPointF a = axis * (sign * lengthAlong);
        PlaceCorners(Centre, a, TurnLeft(Unit(a)) * lengthAcross, false);
    }
}

// The target is built from corner 0, so it is not projected on CornerVector, which may belong to
// another selected corner.
void TCalcRect::Enlarge(int n)
{
    const QPoint v = ExtendVector(Corners[0] - Centre, n);
    ResizeAboutCentre(Centre, Centre + v, false, true);
}

void TCalcRect::SetRatio(double ratio)
{
    SetRatioRange(ratio, ratio);
}

// Accepts the limits in either order and either orientation: 0.75 becomes 1.333, while zero,
// negative and non-finite values become 1. An unchanged range returns without a notification;
// otherwise the listener may be called more than once, as refitting reports too.
void TCalcRect::SetRatioRange(double a, double b)
{
    auto atLeastOne = [](double x) {
        if (!(x > 0) || !std::isfinite(x))
            return 1.0;
        return x < 1 ? 1 / x : x;
    };
    a = atLeastOne(a);
    b = atLeastOne(b);
    if (a > b)
        std::swap(a, b);
    if (a == MinRatio && b == MaxRatio)
        return;
    MinRatio = a;
    MaxRatio = b;
    if (MinRatio < MaxRatio) {
        EdgeAlongAxis = false;
        // Drags the across edge to where it already is, which lets DragEdgeTo bring the present
        // shape into the new range.
        DragEdgeTo(Centre + ProjectOn(Corners[0] - Centre, TurnLeft(ExactAxis())));
        // Without a frame to refit, the ratio must still lie in the new range.
        Ratio = std::clamp(Ratio, MinRatio, MaxRatio);
    } else {
        Ratio = MinRatio;
        FitRatio();
    }
    Changed();
}

// Leaves corner 0 selected. The corner order has to be read from the old sides before
// ResizeAboutCentre overwrites them.
void TCalcRect::FitRatio()
{
    SelectCorner(0);
    UpdateCornerOrder();
    ResizeAboutCentre(Centre, Corners[0], false, true);
}

// Returns the corner with the smallest x + y, the top left one of an upright frame, and its
// opposite. On equal sums the higher corner wins: (20, 10) before (10, 20). The 64-bit sums cannot
// overflow.
std::array<QPoint, 2> TCalcRect::GetCornerPair() const
{
    int best = 0;
    for (int i = 1; i < 4; ++i) {
        const QPoint c = Corners[i];
        const QPoint b = Corners[best];
        const int64_t sum = int64_t(c.x()) + c.y();
        const int64_t bestSum = int64_t(b.x()) + b.y();
        if (sum < bestSum || (sum == bestSum && c.y() < b.y()))
            best = i;
    }
    return {Corners[best], Corners[(best + 2) % 4]};
}

// Directions are 0 up, 1 right, 2 down and 3 left. A corner touching the border blocks that
// direction; other values are reported as movable.
bool TCalcRect::CanMove(int direction) const
{
    auto all = [&](auto pred) { return std::all_of(Corners.begin(), Corners.end(), pred); };
    switch (direction) {
    case 0:
        return all([&](QPoint c) { return c.y() > Bounds[0].y(); });
    case 1:
        return all([&](QPoint c) { return c.x() < Bounds[1].x(); });
    case 2:
        return all([&](QPoint c) { return c.y() < Bounds[1].y(); });
    case 3:
        return all([&](QPoint c) { return c.x() > Bounds[0].x(); });
    default:
        return true;
    }
}

// Compares for exact equality, which works for frames a pixel short of the border because
// SnapToBounds has pulled them onto it.
bool TCalcRect::NotWholePicture() const
{
    const bool onFirst = std::find(Corners.begin(), Corners.end(), Bounds[0]) != Corners.end();
    const bool onSecond = std::find(Corners.begin(), Corners.end(), Bounds[1]) != Corners.end();
    return !(onFirst && onSecond);
}

void TCalcRect::SetCentre(QPoint point)
{
    Centre = point;
}

void TCalcRect::UpdateCentre()
{
    if (!CentreLocked)
        Centre = Midpoint(Corners[0], Corners[2]);
}

// Starting a first move discards any turn: Axis is reset to the longer extent of the diagonal,
// vertical on a tie.
void TCalcRect::SetFirstMove(bool value)
{
    FirstMove = value;
    if (value) {
        const QPoint d = Corners[2] - Corners[0];
        SetExactAxis(std::abs(d.x()) > std::abs(d.y()) ? QPointF(100, 0) : QPointF(0, 100));
    }
}

// Masking with 3 wraps the neighbours and maps an unselected -1 to a valid slot. A side of length
// zero yields false, which also avoids the division.
void TCalcRect::UpdateCornerOrder()
{
    const QPoint c = Corners[SelectedCorner & 3];
    const double next = VectorLength(Corners[(SelectedCorner + 1) & 3] - c);
    const double previous = VectorLength(c - Corners[(SelectedCorner + 3) & 3]);
    CornerOrder = next > 0 && previous > 0 && next / previous > 1;
}

// Applies to upright frames alone; shifting single corners of a turned frame would skew it.
// Corners of an upright side share a coordinate, so they snap together.
void TCalcRect::SnapToBounds(int n)
{
    const QPoint edge = Corners[1] - Corners[0];
    if (edge.x() != 0 && edge.y() != 0)
        return;
    for (QPoint& c : Corners) {
        if (c.x() <= Bounds[0].x() + n)
            c.setX(Bounds[0].x());
        else if (c.x() >= Bounds[1].x() - n)
            c.setX(Bounds[1].x());
        if (c.y() <= Bounds[0].y() + n)
            c.setY(Bounds[0].y());
        else if (c.y() >= Bounds[1].y() - n)
            c.setY(Bounds[1].y());
    }
}

} // namespace woc
