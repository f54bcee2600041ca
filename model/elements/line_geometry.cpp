/*
 * Computes with points, line segments and rotated rectangles under fixed rounding rules, so that
 * nearly equal coordinates count as equal. Comparisons go through RoundCoord at 12 decimals or,
 * with precise set, at 4. TLine::Intersect first tries a single crossing point and then a shared
 * stretch, and returns the kind of result that applies. A rectangle is kept as four corners and
 * four TLine edges, and the crossing searches at the end run a line against those edges.
 */
#include "model/elements/line_geometry.h"

#include "foundation/errors/woc_error.h"
#include "foundation/errors/woc_error.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace woc {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kCoordLimit = 100000.0L;

TPointE RoundPoint(const TPointE& p)
{
    return TPointE{RoundCoord(false, p.X), RoundCoord(false, p.Y)};
}

// The parameter of `point` on the ray from `from` with direction `dir`, taken along x, or along
// y when the x extent is zero at 12 decimals.
long double ParameterOn(const TPointE& from, const TPointE& dir, const TPointE& point)
{
    if (!SameCoord(false, dir.X, 0))
        return (point.X - from.X) / dir.X;
    if (!SameCoord(false, dir.Y, 0))
        return (point.Y - from.Y) / dir.Y;
    throw std::range_error("direction-vector = 0!");
}

} // namespace

// Setting precise selects the coarser grid: 1.23456 becomes 1.2346. NaN turns into 0, and values
// are held within 100000 either way, so two numbers beyond the same limit compare as equal.
long double RoundCoord(bool precise, long double x)
{
    if (std::isnan(x))
        return 0;
    x = std::clamp(x, -kCoordLimit, kCoordLimit);
    const long double scale = precise ? 1e4L : 1e12L;
    return std::nearbyintl(x * scale) / scale;
}

// Compares grid positions, not the difference: at 4 decimals 0.00004 and 0.00006 round to 0 and
// 0.0001 and so differ, although they are closer together than one step.
bool SameCoord(bool precise, long double a, long double b)
{
    return RoundCoord(precise, a) == RoundCoord(precise, b);
}

bool SamePoint(const TPointE& p, const TPointE& q, bool precise)
{
    return SameCoord(precise, p.X, q.X) && SameCoord(precise, p.Y, q.Y);
}

// The tolerance favours equality: 1.00001 against 1.00002 is true here, as both round to 1.0000,
// while LessNotSame rejects the same pair.
bool GreaterOrSame(long double a, long double b)
{
    return a > b || SameCoord(true, a, b);
}

bool LessOrSame(long double a, long double b)
{
    return a < b || SameCoord(true, a, b);
}

bool GreaterNotSame(long double a, long double b)
{
    return a > b && !SameCoord(true, a, b);
}

bool LessNotSame(long double a, long double b)
{
    return a < b && !SameCoord(true, a, b);
}

long double Distance(const TPointE& p, const TPointE& q)
{
    return std::hypot(q.X - p.X, q.Y - p.Y);
}

// Compares unit vectors at 4 decimals, so length does not matter. From (0,0), (2,0) and (5,0)
// agree, (2,0) and (-5,0) do not. A point equal to a has no direction and gives false.
bool SameDirection(const TPointE& a, const TPointE& b, const TPointE& p)
{
    const long double lb = Distance(a, b);
    const long double lp = Distance(a, p);
    if (lb == 0 || lp == 0)
        return false;
    const TPointE ub{(b.X - a.X) / lb, (b.Y - a.Y) / lb};
    const TPointE up{(p.X - a.X) / lp, (p.Y - a.Y) / lp};
    return SamePoint(ub, up, true);
}

long double DegToRad(long double degrees)
{
    return degrees * kPi / 180.0L;
}

long double RadToDeg(long double radians)
{
    return radians * 180.0L / kPi;
}

// The angle is in radians and negated, so with y pointing up a positive angle turns clockwise:
// (1,0) about the origin by a quarter turn becomes (0,-1).
TPointE RotatePoint(const TPointE& point, const TPointE& centre, long double angle)
{
    const long double c = std::cos(-angle);
    const long double s = std::sin(-angle);
    const long double dx = point.X - centre.X;
    const long double dy = point.Y - centre.Y;
    return TPointE{centre.X + dx * c - dy * s, centre.Y + dx * s + dy * c};
}

void RotateAroundOrigin(long double& x, long double& y, long double angle)
{
    const TPointE p = RotatePoint(TPointE{x, y}, TPointE{}, angle);
    x = p.X;
    y = p.Y;
}

void RotateAroundOriginBack(long double& x, long double& y, long double angle)
{
    RotateAroundOrigin(x, y, -angle);
}

// ---------------------------------------------------------------------------------------------

TLine::TLine(const TPointE& p0, const TPointE& p1) : P0(RoundPoint(p0)), P1(RoundPoint(p1))
{
    // Tested after rounding, so a stored line has ends that differ at 4 decimals and a direction
    // other code can divide by.
    if (SamePoint(P0, P1, true))
        throw EWOCException::CreateCode(kErrorGeometry, "LN-CSTR");
}

long double TLine::Length() const
{
    return Distance(P0, P1);
}

// Finds a, b, c with a*x + b*y = c. For a line off the origin, g is not 0 and c is scaled to
// 10000: (0,2) to (2,0) has g = -4 and gives a = b = 5000, that is x + y = 2. Lines through the
// origin have g = 0 and need the other branches.
void TLine::NormalForm(long double& a, long double& b, long double& c) const
{
    const long double x0 = P0.X, y0 = P0.Y, x1 = P1.X, y1 = P1.Y;
    const long double g = x0 * y1 - x1 * y0;
    if (g != 0) {
        a = (y1 - y0) * 10000.0L / g;
        b = -(x1 - x0) * 10000.0L / g;
        c = 10000.0L;
    } else if (x1 != x0) {
        a = -(y1 - y0) / (x1 - x0);
        b = 1;
        c = -g / (x1 - x0);
    } else if (y1 != y0) {
        a = 1;
        b = (x0 - x1) / (y1 - y0);
        c = g / (y1 - y0);
    } else {
        throw std::range_error("could not determine normal form of line");
    }
}

// The ends count as contained. Parameters from both ends must not be negative: on (0,0) to (4,0),
// the point (5,0) gives 1.25 and -0.25 and fails. ParameterOn looks at one axis, so the points are
// rebuilt and compared to reject one beside the line.
bool TLine::Contains(const TPointE& point) const
{
    const TPointE d{P1.X - P0.X, P1.Y - P0.Y};
    const TPointE back{-d.X, -d.Y};
    const long double t0 = ParameterOn(P0, d, point);
    const long double t1 = ParameterOn(P1, back, point);
    if (!GreaterOrSame(t0, 0) || !GreaterOrSame(t1, 0))
        return false;
    const TPointE q0{P0.X + t0 * d.X, P0.Y + t0 * d.Y};
    const TPointE q1{P1.X + t1 * back.X, P1.Y + t1 * back.Y};
    return SamePoint(q0, point, true) && SamePoint(q1, point, true);
}

// True to the right of the direction P0 to P1, with y pointing up. A point exactly on the line
// gives 0 and is not inside.
bool TLine::IsInnerSide(const TPointE& point) const
{
    const long double dx = P1.X - P0.X;
    const long double dy = P1.Y - P0.Y;
    const long double v = dx * (point.Y - P0.Y) - dy * (point.X - P0.X);
    if (!std::isfinite(v))
        throw std::range_error("no line defined!");
    return v < 0;
}

// Returns null when the lines neither cross nor overlap. The result keeps pointers to both lines
// without owning them, so they must outlive it.
std::unique_ptr<TLineIntersectResult> TLine::Intersect(const TLine& other) const
{
    auto crossing = std::make_unique<TLineIntersection>(*this, other);
    if (!crossing->IsInvalid())
        return crossing;
    auto overlap = std::make_unique<TLineOverlap>(*this, other);
    if (!overlap->IsInvalid())
        return overlap;
    return nullptr;
}

std::unique_ptr<TLine> TLine::Extended() const
{
    const TPointE d{P1.X - P0.X, P1.Y - P0.Y};
    return std::make_unique<TLine>(TPointE{P0.X - d.X, P0.Y - d.Y}, TPointE{P1.X + d.X, P1.Y + d.Y});
}

// ---------------------------------------------------------------------------------------------

TLineIntersection::TLineIntersection(const TLine& line1, const TLine& line2) : Line1(&line1), Line2(&line2)
{
    long double a1, b1, c1, a2, b2, c2;
    line1.NormalForm(a1, b1, c1);
    line2.NormalForm(a2, b2, c2);
    const long double d = b1 * a2 - a1 * b2;

    // Shared ends are settled first, because they need no division and so also work for parallel
    // lines. Collinear lines leaving the shared point in opposite directions remain a valid
    // crossing of Kind 2.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            if (!SamePoint(line1.GetPoint(i), line2.GetPoint(j), true))
                continue;
            Kind = 2;
            Index1 = i;
            Index2 = j;
            Point = line1.GetPoint(i);
            // Collinear and running the same way from the shared point: an overlap, not a crossing.
            if (SameCoord(false, d, 0) && SameDirection(Point, line1.GetPoint(1 - i), line2.GetPoint(1 - j)))
                Invalid = 1;
            return;
        }
    }

    if (SameCoord(true, d, 0)) {
        Invalid = 1;
        return;
    }
    // Solves both normal forms for x and y. The forms 5000x + 5000y = 10000 and -x + y = 0 give d
    // = -10000 and the point (1,1). It may still lie beyond an end, hence the Contains tests.
    Point = TPointE{(c2 * b1 - b2 * c1) / d, (c1 * a2 - c2 * a1) / d};
    if (!line1.Contains(Point) || !line2.Contains(Point)) {
        Invalid = 1;
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (SamePoint(Point, line1.GetPoint(i), true)) {
            Kind = 1;
            EndpointLine = 1;
            Index1 = i;
            return;
        }
    }
    for (int j = 0; j < 2; ++j) {
        if (SamePoint(Point, line2.GetPoint(j), true)) {
            Kind = 1;
            EndpointLine = 2;
            Index2 = j;
            return;
        }
    }
    Kind = 0;
}

TLineOverlap::TLineOverlap(const TLine& line1, const TLine& line2)
{
    // Invalid until an overlap is proven, so the early returns mean none was found.
    Invalid = 1;
    const bool firstLonger = line1.Length() >= line2.Length();
    Longer = firstLonger ? &line1 : &line2;
    Shorter = firstLonger ? &line2 : &line1;

    const bool has0 = Longer->Contains(Shorter->P0);
    const bool has1 = Longer->Contains(Shorter->P1);
    if (has0 && has1) {
        Kind = 0;
        Invalid = 0;
        return;
    }
    if (has0 == has1)
        return;
    // Partial overlap: for (0,0) to (4,0) and a shorter (3,0) to (6,0), the inner ends are (3,0)
    // and (4,0), which bound the shared stretch.
    ShorterInner = has0 ? 0 : 1;
    ShorterOuter = 1 - ShorterInner;
    if (Shorter->Contains(Longer->P1))
        LongerInner = 1;
    else if (Shorter->Contains(Longer->P0))
        LongerInner = 0;
    else
        return;
    LongerOuter = 1 - LongerInner;
    if (SamePoint(Longer->GetPoint(LongerInner), Shorter->GetPoint(ShorterInner), true))
        throw EWOCException::CreateCode(kErrorGeometry, "REPPO");
    Kind = 1;
    Invalid = 0;
}

// ---------------------------------------------------------------------------------------------

TRectangle::TRectangle(long double angle, long double height, long double width, long double centreY,
                       long double centreX)
    : CenterX(RoundCoord(false, centreX)),
      CenterY(RoundCoord(false, centreY)),
      Width(RoundCoord(false, width)),
      Height(RoundCoord(false, height)),
      Angle(RoundCoord(false, angle))
{
    // Needs the centre, size and angle set first. A zero width or height makes two corners
    // coincide, and the TLine constructor throws.
    BuildCorners();
}

void TRectangle::BuildCorners()
{
    const TPointE centre{CenterX, CenterY};
    const long double w2 = Width / 2;
    const long double h2 = Height / 2;
    // The corners run clockwise with y pointing up, which puts the interior on the side
    // IsInnerSide accepts. Changing the order would break ContainsStrictly.
    const TPointE raw[4] = {
        {CenterX - w2, CenterY + h2},
        {CenterX + w2, CenterY + h2},
        {CenterX + w2, CenterY - h2},
        {CenterX - w2, CenterY - h2},
    };
    for (int i = 0; i < 4; ++i)
        Corners[i] = RoundPoint(RotatePoint(raw[i], centre, Angle));
    for (int i = 0; i < 4; ++i)
        Edges[i] = std::make_unique<TLine>(Corners[i], Corners[(i + 1) % 4]);
}

bool TRectangle::OnBorder(const TPointE& point) const
{
    for (const auto& edge : Edges) {
        if (edge->Contains(point))
            return true;
    }
    return false;
}

// Uses an exact sign while OnBorder has a tolerance, so a point 0.00001 inside an edge can satisfy
// both.
bool TRectangle::ContainsStrictly(const TPointE& point) const
{
    for (const auto& edge : Edges) {
        if (!edge->IsInnerSide(point))
            return false;
    }
    return true;
}

namespace {

// The nearest search extends the edges, so it can find a point off the rectangle: for one 4 wide
// and 2 high around the origin, the line (3,0) to (3,2) hits the extended top edge at (3,1), while
// the farthest search finds nothing. When nothing is found, crossing is left unchanged.
bool FindCrossing(const TRectangle& rect, const TLine& line, const TPointE& reference, bool nearest,
                  TPointE& crossing)
{
    long double best = nearest ? 2147483647.0L : -10.0L;
    bool found = false;
    for (int i = 0; i < 4; ++i) {
        // Declared before result so that it outlives it, as the result holds a pointer to this
        // edge.
        std::unique_ptr<TLine> extended;
        const TLine* edge = &rect.GetEdge(i);
        if (nearest) {
            extended = edge->Extended();
            edge = extended.get();
        }
        const std::unique_ptr<TLineIntersectResult> result = edge->Intersect(line);
        // An overlap has no single point, so the cast skips it just like a missing result.
        const auto* hit = dynamic_cast<const TLineIntersection*>(result.get());
        if (!hit)
            continue;
        const long double distance = Distance(hit->Point, reference);
        if (nearest ? distance < best : distance > best) {
            best = distance;
            crossing = hit->Point;
            found = true;
        }
    }
    return found;
}

} // namespace

bool NearestCrossing(const TRectangle& rect, const TLine& line, const TPointE& reference, TPointE& crossing)
{
    return FindCrossing(rect, line, reference, true, crossing);
}

bool FarthestCrossing(const TRectangle& rect, const TLine& line, const TPointE& reference, TPointE& crossing)
{
    return FindCrossing(rect, line, reference, false, crossing);
}

} // namespace woc
