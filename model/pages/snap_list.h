#pragma once
// The snap list of a page: the corners of the elements a dragged element can snap to, and the
// snap lines found for the current drag.

#include <QPointF>

#include <array>
#include <vector>

namespace woc {

class TSizeDef;

// One registered element: its four corners (page millimetres) by ascending x and by ascending
// y, and its angle (0 for print areas).
struct TAutoAlignEntry {
    const TSizeDef* Element = nullptr;
    std::array<QPointF, 4> CornersByX{};
    std::array<QPointF, 4> CornersByY{};
    double Angle = 0;
};

class TAutoAlignElementList {
public:
    std::vector<TAutoAlignEntry> Entries;
    void Clear() { Entries.clear(); }

    // The corners ordered by x and by y (a stable insertion sort).
    static void OrderCorners(const std::array<QPointF, 4>& corners, std::array<QPointF, 4>& byX,
                             std::array<QPointF, 4>& byY);
    // The offset that brings the dragged element's taking corners onto registered corners of
    // the same order. `corners` are the element's corners when the drag began, numbered
    // top-left, bottom-left, bottom-right, top-right; `width`, `height` and `angle` its size and
    // rotation then; `zone` a TControlMouseState (4-7 borders, 8-15 corners and edge middles).
    // False without registered entries.
    bool GetSnapOffset(const std::array<QPointF, 4>& corners, double width, double height, double angle, int zone,
                       double dx, double dy, double& ox, double& oy) const;
    // The registered angle, or a right angle, closest to `angle` within tolerance x 2 pi.
    double SnapAngle(double tolerance, double angle) const;
};

// The snap lines of the current drag: x positions of vertical lines and y positions of
// horizontal lines, page millimetres.
struct TSnapLines {
    std::vector<double> Vertical;
    std::vector<double> Horizontal;
};

} // namespace woc
