#pragma once
// Geometry of the edit dialog's selection: a rectangle that may be turned by any angle, whose
// side ratio is fixed or free within a range, that never leaves its bounding area and never
// gets smaller than a minimum size. It knows nothing of drawing or the mouse: the selection
// control calls it with layer pixel coordinates and draws its corners and handles.

#include <QPoint>
#include <QPointF>

#include <array>
#include <cstdint>
#include <functional>

namespace woc {

class TCalcRect {
public:
    using TCorners = std::array<QPoint, 4>;
    using TChangeEvent = std::function<void(TCalcRect& sender, const TCorners& corners)>;

    // What DragTo does with the selected corner.
    enum : uint8_t {
        dtAboutCentre = 0,   // resize about Centre along the corner's diagonal, keeping Ratio
        dtFreeFromAnchor = 1, // axis-aligned frame from Anchor to the point, free ratio
        dtFromAnchor = 2,    // resize from the fixed Anchor (opposite corner), keeping Ratio
        dtCentredFree = 3,   // axis-aligned frame centred on Centre through the point, free ratio
        dtSymmetric = 4,     // as dtAboutCentre (the crop frame's symmetric corner drag)
    };

    TCalcRect();

    // Corners in order around the frame; edge i runs from corner i to corner (i + 1) mod 4.
    TCorners Corners{};
    // Handle i is the midpoint of edge i.
    TCorners Handles{};
    QPoint Centre;
    uint8_t DragType = dtCentredFree;
    int32_t SelectedCorner = 0;
    // The allowed area, (x0, y0) to (x1, y1), both inclusive.
    std::array<QPoint, 2> Bounds{};
    int32_t MinHeight = 20;
    int32_t MinWidth = 20;
    // Long side to short side, at least 1, within MinRatio..MaxRatio.
    double Ratio = 0;
    double MinRatio = 0;
    double MaxRatio = 0;
    int32_t AreaWidth = 0;
    int32_t AreaHeight = 0;
    TChangeEvent OnChange;
    // The last mouse point of a move.
    QPoint LastPoint;
    // UpdateCentre keeps Centre while set (during drags about the centre).
    bool CentreLocked = false;
    // The first step of a new drag is pending.
    bool FirstMove = false;
    // Rotations snap to multiples of 15 degrees.
    bool SnapRotation = false;
    // The selected corner minus Centre.
    QPoint CornerVector;
    // Direction of the frame's long side, length 100; turned with the frame.
    QPoint Axis{100, 0};
    // The fixed point of a drag (the opposite corner or the start point).
    QPoint Anchor;
    // At the selected corner the following edge is longer than the preceding one.
    bool CornerOrder = false;
    int32_t SelectedEdge = 0;
    // The selected handle moves along Axis (else across it).
    bool EdgeAlongAxis = false;
    // Pixels by which Reset shrinks a frame whose ratio equals the area's.
    int32_t ResetInset = 20;

    // Rescales the existing frame from the old area to the new one, then stores the bounds.
    void SetBounds(QPoint topLeft, QPoint bottomRight);
    // The largest frame of the current ratio in the area, in the picture's orientation.
    void Reset();
    // 1 corner, 2 edge handle, 3 inside, 0 nothing; selects the corner or handle hit.
    int HitTest(int x, int y);
    void SelectCorner(int index);
    void SelectEdge(int index);
    // Drags the selected corner as DragType says.
    void DragTo(QPoint point);
    // Moves the frame by point - LastPoint, stopping each corner at the border.
    void MoveTo(QPoint point);
    // Axis 1 horizontal, 2 vertical; other axes do nothing.
    void MoveBy(int axis, int n);
    // Turns CornerVector and Axis toward the point as seen from the pivot; the corners follow
    // at the next DragTo.
    void Rotate(QPoint pivot, QPoint point);
    void RotateAboutCentre(QPoint point);
    // Moves the selected edge handle, changing Ratio within MinRatio..MaxRatio.
    void DragEdgeTo(QPoint point);
    // Grows (n > 0) or shrinks the frame about its centre.
    void Enlarge(int n);
    void SetRatio(double ratio);
    void SetRatioRange(double a, double b);
    // Absolute orientation of the long side in degrees, counter-clockwise.
    void SetAngle(int degrees);
    // 0..359.
    int GetAngle() const;
    // Axis-aligned frames of free ratio (drawing a rectangle).
    void SetFreeRect(QPoint anchor, QPoint point);
    void SetCentredRect(QPoint centre, QPoint point);
    // The upper-left-most corner and the corner opposite to it.
    std::array<QPoint, 2> GetCornerPair() const;
    // 0 up, 1 right, 2 down, 3 left: every corner is strictly inside that border.
    bool CanMove(int direction) const;
    // False only when the frame has a corner on each of (x0, y0) and (x1, y1).
    bool NotWholePicture() const;
    void SetCentre(QPoint point);
    void UpdateCentre();
    void SetFirstMove(bool value);
    void UpdateCornerOrder();
    // Puts every corner coordinate within n pixels of a border onto it (axis-aligned frames
    // only). Fires nothing: its callers end with Changed.
    void SnapToBounds(int n);

private:
    void SetAxisRect(int left, int top, int right, int bottom);
    void FitRatio();
    // Resize about a centre: the half side along Axis follows the point, the other the ratio.
    void ResizeAboutCentre(QPoint centre, QPoint point, bool projectOnDiagonal, bool check);
    void ResizeFromAnchor(QPoint point);
    // a is the half side along Axis, b the half side across it.
    bool PlaceCorners(QPoint pivot, QPointF a, QPointF b, bool check);
    // The corners pivot +- a +- b in the order the selected corner and CornerOrder ask for.
    void StoreCorners(const TCorners& placed);
    bool Inside(QPoint p) const;
    double AxisAngle() const;
    // Recomputes the handles and fires OnChange.
    void Changed();

    // Axis and CornerVector are integer points; turning them in small steps (every mouse move
    // of a drag) would round the same way each time, so the frame would lag behind or run ahead
    // of the mouse. Their exact values are kept here and used whenever the public fields still
    // hold their rounded forms (a field set from outside wins).
    QPointF ExactAxis() const;
    QPointF ExactCornerVector() const;
    void SetExactAxis(QPointF axis);
    void SetExactCornerVector(QPointF vector);
    QPointF m_exactAxis{100, 0};
    QPointF m_exactCornerVector;
};

} // namespace woc
