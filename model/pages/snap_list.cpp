// Snapping a dragged element's corners onto the corners of the other elements of its page.

#include "model/pages/snap_list.h"

#include "model/pages/print_def.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <vector>

namespace woc {

namespace {

// Insertion sort of corner numbers: result[p] is the corner standing at position p. Equal corners
// keep their number order, so an unturned box gives 0, 1, 2, 3 by x and 0, 3, 1, 2 by y, whatever
// its size.
template <class Less>
std::array<int, 4> StableOrder(const std::array<QPointF, 4>& corners, Less less)
{
    // A corner goes before the first placed corner that is strictly greater.
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        auto at = order.begin();
        while (at != order.end() && !less(corners[size_t(i)], corners[size_t(*at)]))
            ++at;
        order.insert(at, i);
    }
    return {order[0], order[1], order[2], order[3]};
}

std::array<int, 4> OrderByX(const std::array<QPointF, 4>& c)
{
    return StableOrder(c, [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
}

std::array<int, 4> OrderByY(const std::array<QPointF, 4>& c)
{
    return StableOrder(c, [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
}

// Tells which corners of the dragged element may snap in a zone, numbered as ElementCorners fills
// them: 0 top left, 1 bottom left, 2 bottom right, 3 top right. Zone 12 thus takes the left side
// and 15 the bottom. Unlisted zones have none.
std::vector<int> TakingCorners(int zone)
{
    switch (zone) {
    case 4: case 5: case 6: case 7: return {0, 1, 2, 3};
    case 8: return {0};
    case 9: return {3};
    case 10: return {1};
    case 11: return {2};
    case 12: return {0, 1};
    case 13: return {2, 3};
    case 14: return {0, 3};
    case 15: return {1, 2};
    default: return {};
    }
}

} // namespace

void TAutoAlignElementList::OrderCorners(const std::array<QPointF, 4>& corners, std::array<QPointF, 4>& byX,
                                         std::array<QPointF, 4>& byY)
{
    const auto x = OrderByX(corners);
    const auto y = OrderByY(corners);
    for (size_t i = 0; i < 4; ++i) {
        byX[i] = corners[size_t(x[i])];
        byY[i] = corners[size_t(y[i])];
    }
}

// Finds the extra shift on top of dx and dy that brings a taking corner level with a corner of an
// entry. No distance limit applies: true just means there were entries, and with no taking corner
// ox and oy stay at 1.7e308.
bool TAutoAlignElementList::GetSnapOffset(const std::array<QPointF, 4>& corners, double width, double height,
                                          double angle, int zone, double dx, double dy, double& ox, double& oy) const
{
    if (Entries.empty())
        return false;
    const auto xOrder = OrderByX(corners);
    const auto yOrder = OrderByY(corners);
    std::vector<int> xPositions, yPositions;
    // Entries store sorted corners, so the corner numbers are translated into positions. In an
    // unturned box corner 3 stands at position 3 by x and 1 by y.
    for (int corner : TakingCorners(zone)) {
        for (int p = 0; p < 4; ++p) {
            if (xOrder[size_t(p)] == corner)
                xPositions.push_back(p);
            if (yOrder[size_t(p)] == corner)
                yPositions.push_back(p);
        }
    }
    // On equal distances the earlier position in the ordering wins, whatever the corner.
    std::sort(xPositions.begin(), xPositions.end());
    std::sort(yPositions.begin(), yPositions.end());
    const bool keepsDirection = zone >= 8 && zone <= 15;
    if (keepsDirection) {
        double theta = 0;
        const double diagonal = std::atan2(width, height);
        if (zone == 8 || zone == 11)
            theta = diagonal - angle;
        else if (zone == 9 || zone == 10)
            theta = -diagonal - angle;
        else if (zone == 12 || zone == 13)
            theta = -angle;
        else
            theta = M_PI / 2 - angle;
        // Projects the drag onto the zone's line, so movement across it is dropped. For zone 12 on
        // an unturned element theta is 0: dx stays and dy becomes 0.
        const double e = std::cos(theta) * dx + std::sin(theta) * dy;
        dx = std::cos(theta) * e;
        dy = std::sin(theta) * e;
    }
    std::array<QPointF, 4> byX, byY;
    OrderCorners(corners, byX, byY);
    const double huge = 1.7e308;
    auto best = [&](const std::vector<int>& positions, bool vertical) {
        std::vector<double> perPosition(positions.size(), huge);
        for (const TAutoAlignEntry& entry : Entries) {
            for (size_t k = 0; k < positions.size(); ++k) {
                const size_t p = size_t(positions[k]);
                // Position p is compared with the same position of the entry, so left meets left
                // and not right. The distance keeps its sign: an entry at 100, a corner at 92 and
                // dx 5 give 3.
                const double d = vertical ? entry.CornersByY[p].y() - (byY[p].y() + dy)
                                          : entry.CornersByX[p].x() - (byX[p].x() + dx);
                if (std::fabs(d) < std::fabs(perPosition[k]))
                    perPosition[k] = d;
            }
        }
        double result = huge;
        for (double d : perPosition) {
            if (std::fabs(d) < std::fabs(result))
                result = d;
        }
        return result;
    };
    ox = best(xPositions, false);
    oy = best(yPositions, true);
    if (keepsDirection) {
        // The offset must stay on the drag's line, so the smaller one decides and the other
        // follows by the slope: dx 10, dy 5, ox 4 and oy 1 give ox = 2. An axis without movement
        // cannot decide, which also avoids dividing by 0.
        if ((std::fabs(ox) >= std::fabs(oy) && dy != 0) || dx == 0) {
            if (dy != 0)
                ox = oy / dy * dx;
        } else {
            oy = ox / dx * dy;
        }
    }
    return true;
}

// Returns the nearest candidate if it is within the tolerance, else the angle unchanged. The
// tolerance is a fraction of a full turn: 0.01 allows about 0.063 radians. On a tie the entries'
// angles win over the quarter turns, because they come first.
double TAutoAlignElementList::SnapAngle(double tolerance, double angle) const
{
    std::vector<double> candidates;
    for (const TAutoAlignEntry& entry : Entries)
        candidates.push_back(entry.Angle);
    for (double c : {0.0, M_PI / 2, M_PI, 3 * M_PI / 2})
        candidates.push_back(c);
    double result = angle;
    double bestMargin = std::numeric_limits<double>::max();
    for (double c : candidates) {
        const double d = c - angle;
        const double m = std::min(std::fabs(d - 2 * M_PI), std::fabs(d));
        if (m < bestMargin) {
            bestMargin = m;
            if (m <= tolerance * 2 * M_PI)
                result = c;
        }
    }
    return result;
}

// Computes corners in page coordinates, so elements of different print areas can be compared. A
// print area counts as unturned; a null element, or a graphic element without a print area, gives
// false.
bool TAutoAlignElementList::ElementCorners(const TSizeDef* element, std::array<QPointF, 4>& corners, double& angle)
{
    if (!element)
        return false;
    if (const auto* area = dynamic_cast<const TPrintDef*>(element)) {
        const double left = area->HCenter - area->HSize / 2, top = area->VCenter - area->VSize / 2;
        corners = {QPointF(left, top), QPointF(left, top + area->VSize), QPointF(left + area->HSize, top + area->VSize),
                   QPointF(left + area->HSize, top)};
        angle = 0;
        return true;
    }
    const auto* graphic = dynamic_cast<const TGraphicDef*>(element);
    const TPrintDef* area = graphic ? graphic->GetPrintDef() : nullptr;
    if (!area)
        return false;
    const double w = graphic->HSize, h = graphic->VSize, a = graphic->Angle;
    const double c = std::cos(a), s = std::sin(a);
    // An element's centre counts from its area's top-left corner, which is added to reach page
    // coordinates.
    const QPointF origin(graphic->HCenter - w / 2 + area->HCenter - area->HSize / 2,
                         graphic->VCenter - h / 2 + area->VCenter - area->VSize / 2);
    const QPointF frame[4] = {QPointF(0, 0), QPointF(0, h), QPointF(w, h), QPointF(w, 0)};
    for (size_t i = 0; i < 4; ++i) {
        const double x = frame[i].x() - w / 2, y = frame[i].y() - h / 2;
        // Turns the corner about the element's centre. With width 40, height 20 and a quarter
        // turn, the top-left corner at -20, -10 from the centre lands at -10, 20, now at the
        // bottom left.
        corners[i] = origin + QPointF(w / 2 + c * x + s * y, h / 2 - s * x + c * y);
    }
    angle = a;
    return true;
}

// The entry holds the corners as they are at this moment, so later movement of the element does
// not reach it. An element with DragSource set is left out.
void TAutoAlignElementList::AddSnapElement(const TSizeDef* element)
{
    if (const auto* graphic = dynamic_cast<const TGraphicDef*>(element); graphic && graphic->DragSource)
        return;
    TAutoAlignEntry entry;
    std::array<QPointF, 4> corners;
    if (!ElementCorners(element, corners, entry.Angle))
        return;
    if (dynamic_cast<const TPrintDef*>(element))
        entry.Angle = 0;
    entry.Element = element;
    OrderCorners(corners, entry.CornersByX, entry.CornersByY);
    Entries.push_back(entry);
}

// The area is added regardless of the excluded list, which makes its own corners targets as well.
// An element being dragged belongs in that list, since it would otherwise offer its own starting
// corners.
void TAutoAlignElementList::AddPrintDefSnapElements(const TPrintDef* area, const std::vector<const TSizeDef*>& excluded)
{
    if (!area)
        return;
    auto included = [&](const TSizeDef* element) {
        return std::find(excluded.begin(), excluded.end(), element) == excluded.end();
    };
    AddSnapElement(area);
    for (int i = 0; i < area->PictureDefs.Count(); ++i) {
        if (included(area->PictureDefs.GetItem(i)))
            AddSnapElement(area->PictureDefs.GetItem(i));
    }
    for (int i = 0; i < area->LabelDefs.Count(); ++i) {
        if (included(area->LabelDefs.GetItem(i)))
            AddSnapElement(area->LabelDefs.GetItem(i));
    }
    if (area->VectorPanel && included(area->VectorPanel.get()))
        AddSnapElement(area->VectorPanel.get());
}

bool TAutoAlignElementList::GetSnapOffset(const TGraphicDef* element, int zone, double dx, double dy, double& ox,
                                          double& oy) const
{
    if (!element || Entries.empty())
        return false;
    // The geometry when the drag began; the Backup lies on the same print area.
    const TGraphicDef* saved = element->Backup ? element->Backup.get() : element;
    std::array<QPointF, 4> corners;
    double angle = 0;
    if (!ElementCorners(saved, corners, angle))
        return false;
    // dx and dy are added to these corners, so they must come from the saved geometry; the moved
    // one would count the drag twice.
    return GetSnapOffset(corners, saved->HSize, saved->VSize, angle, zone, dx, dy, ox, oy);
}

// Appends a guide line where corners at equal sorted positions lie closer than the distance, at
// the mean coordinate and running from corner to corner: x values 100 and 102 give a line at 101.
// Lines already in the lists stay.
void TAutoAlignElementList::AddSnapLines(TSnapLines& lines, const TSizeDef* element, double distance) const
{
    std::array<QPointF, 4> corners;
    double angle = 0;
    if (!ElementCorners(element, corners, angle))
        return;
    std::array<QPointF, 4> byX, byY;
    OrderCorners(corners, byX, byY);
    for (const TAutoAlignEntry& entry : Entries) {
        for (size_t p = 0; p < 4; ++p) {
            const QPointF& theirs = entry.CornersByX[p];
            const QPointF& mine = byX[p];
            if (std::fabs(std::fabs(theirs.x()) - std::fabs(mine.x())) < distance) {
                const double x = (theirs.x() + mine.x()) / 2;
                lines.Vertical.push_back({QPointF(x, theirs.y()), QPointF(x, mine.y())});
            }
            const QPointF& theirsY = entry.CornersByY[p];
            const QPointF& mineY = byY[p];
            if (std::fabs(std::fabs(theirsY.y()) - std::fabs(mineY.y())) < distance) {
                const double y = (theirsY.y() + mineY.y()) / 2;
                lines.Horizontal.push_back({QPointF(theirsY.x(), y), QPointF(mineY.x(), y)});
            }
        }
    }
}

} // namespace woc
