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
};

// The snap lines of the current drag: x positions of vertical lines and y positions of
// horizontal lines, page millimetres.
struct TSnapLines {
    std::vector<double> Vertical;
    std::vector<double> Horizontal;
};

} // namespace woc
