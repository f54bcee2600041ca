#pragma once
// The snap list of a page: the corners of the elements a dragged element can snap to, and the
// snap lines found for the current drag.

#include <QPointF>

#include <array>
#include <vector>

namespace woc {

class TGraphicDef;
class TPrintDef;
class TSizeDef;
struct TSnapLines;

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
    // The same for a dragged element, from its geometry when the drag began (its Backup).
    bool GetSnapOffset(const TGraphicDef* element, int zone, double dx, double dy, double& ox, double& oy) const;
    // The registered angle, or a right angle, closest to `angle` within tolerance x 2 pi.
    double SnapAngle(double tolerance, double angle) const;

    // A print area with its corners and angle 0; a frame, label or vector panel only when it
    // lies on a print area and is not the twin of an element dragged over the page.
    void AddSnapElement(const TSizeDef* element);
    // The area, then each of its frames, labels and its vector panel not in `excluded`.
    void AddPrintDefSnapElements(const TPrintDef* area, const std::vector<const TSizeDef*>& excluded);
    // A guide for every corner of the element that lies within `distance` of the registered
    // corner of the same order: vertical guides by x, horizontal guides by y.
    void AddSnapLines(TSnapLines& lines, const TSizeDef* element, double distance) const;

    // An element's corners in page millimetres, numbered top-left, bottom-left, bottom-right,
    // top-right, turned with its angle about its centre; false for an element that has none.
    static bool ElementCorners(const TSizeDef* element, std::array<QPointF, 4>& corners, double& angle);
};

// A guide from a registered corner to the dragged element's corner, page millimetres; both ends
// share the mean of the two coordinates it aligns.
struct TSnapLine {
    QPointF From;
    QPointF To;
};

// The snap lines of the current drag.
struct TSnapLines {
    std::vector<TSnapLine> Vertical;
    std::vector<TSnapLine> Horizontal;
};

} // namespace woc
