#pragma once
// Plane geometry for editing rotated elements: segments, the result of intersecting two of them,
// rotated rectangles, tolerant comparisons and point rotation. Product millimetres, y down,
// extended precision. Two tolerances run through it: coordinates are stored rounded to 12
// decimals, and "the same" means equal after rounding to 4 decimals (so 1.00001 and 1.00004 are
// the same, 1.00004 and 1.00006 are not).
//
// Failures: EWOCException 801 ("LN-CSTR" a zero-length segment, "REPPO" a degenerate overlap)
// and std::range_error for undefined normal forms and directions; the editing code catches them
// and leaves its offset unchanged.

#include <array>
#include <cstdint>
#include <memory>

namespace woc {

struct TPointE {
    long double X = 0;
    long double Y = 0;
};

// x clamped to -100000..100000 and rounded (halves to even) to 4 decimals when precise, else 12.
long double RoundCoord(bool precise, long double x);
bool SameCoord(bool precise, long double a, long double b);
bool SamePoint(const TPointE& p, const TPointE& q, bool precise);
// Comparisons that count values the same at 4 decimals as equal.
bool GreaterOrSame(long double a, long double b);
bool LessOrSame(long double a, long double b);
bool GreaterNotSame(long double a, long double b);
bool LessNotSame(long double a, long double b);

long double Distance(const TPointE& p, const TPointE& q);
// The unit vectors from a to b and from a to p are the same point at 4 decimals.
bool SameDirection(const TPointE& a, const TPointE& b, const TPointE& p);
long double DegToRad(long double degrees);
long double RadToDeg(long double radians);
// The point turned about the centre by -angle.
TPointE RotatePoint(const TPointE& point, const TPointE& centre, long double angle);
// Turns (x, y) about the origin by -angle, or by +angle (Back).
void RotateAroundOrigin(long double& x, long double& y, long double angle);
void RotateAroundOriginBack(long double& x, long double& y, long double angle);

class TLineIntersectResult;

// A segment from P0 to P1; coordinates clamped and rounded to 12 decimals.
class TLine {
public:
    // EWOCException 801 "LN-CSTR" when both ends are the same point at 4 decimals.
    TLine(const TPointE& p0, const TPointE& p1);

    const TPointE& GetPoint(int index) const { return index == 0 ? P0 : P1; }
    long double Length() const;
    // (A, B, C) with A*x + B*y = C; std::range_error when the line has no direction.
    void NormalForm(long double& a, long double& b, long double& c) const;
    bool Contains(const TPointE& point) const;
    // For a segment pointing right: the point lies above it.
    bool IsInnerSide(const TPointE& point) const;
    // A TLineIntersection when valid, else a TLineOverlap when valid, else none.
    std::unique_ptr<TLineIntersectResult> Intersect(const TLine& other) const;
    // From P0 - (P1 - P0) to P1 + (P1 - P0).
    std::unique_ptr<TLine> Extended() const;

    TPointE P0;
    TPointE P1;
};

class TLineIntersectResult {
public:
    virtual ~TLineIntersectResult() = default;
    // Whether the result does not apply; reading clears the mark.
    bool TakeInvalid()
    {
        const bool was = Invalid != 0;
        Invalid = 0;
        return was;
    }
    bool IsInvalid() const { return Invalid != 0; }

protected:
    uint8_t Invalid = 0;
};

class TLineIntersection : public TLineIntersectResult {
public:
    // Kind 0 the segments cross, 1 the point is an endpoint of one segment, 2 they share an endpoint.
    TLineIntersection(const TLine& line1, const TLine& line2);

    const TLine* Line1 = nullptr;
    const TLine* Line2 = nullptr;
    TPointE Point;
    uint8_t Kind = 0;
    // Kind 1: the line (1 or 2) whose endpoint the point is.
    int EndpointLine = 0;
    // The endpoint index (0 or 1) concerned on each line, -1 where none is.
    int Index1 = -1;
    int Index2 = -1;
};

class TLineOverlap : public TLineIntersectResult {
public:
    // Kind 0 the shorter lies within the longer, 1 they overlap in part. EWOCException 801
    // "REPPO" when the overlap would be a single common point.
    TLineOverlap(const TLine& line1, const TLine& line2);

    const TLine* Longer = nullptr;
    const TLine* Shorter = nullptr;
    uint8_t Kind = 0;
    int LongerOuter = -1;
    int ShorterOuter = -1;
    int LongerInner = -1;
    int ShorterInner = -1;
};

// A rectangle turned about its centre; corners bottom-left, bottom-right, top-right, top-left,
// edges between them in that order.
class TRectangle {
public:
    TRectangle(long double angle, long double height, long double width, long double centreY, long double centreX);

    const TLine& GetEdge(int index) const { return *Edges[index]; }
    const TPointE& GetCorner(int index) const { return Corners[index]; }
    bool OnBorder(const TPointE& point) const;
    bool ContainsStrictly(const TPointE& point) const;

    long double CenterX = 0;
    long double CenterY = 0;
    long double Width = 0;
    long double Height = 0;
    long double Angle = 0;

private:
    void BuildCorners();

    std::array<TPointE, 4> Corners;
    std::array<std::unique_ptr<TLine>, 4> Edges;
};

// The crossing of the line with an edge of the rectangle nearest to (farthest from) the
// reference point; edges are extended to three times their length for the nearest search.
// False when no edge crosses.
bool NearestCrossing(const TRectangle& rect, const TLine& line, const TPointE& reference, TPointE& crossing);
bool FarthestCrossing(const TRectangle& rect, const TLine& line, const TPointE& reference, TPointE& crossing);

} // namespace woc
