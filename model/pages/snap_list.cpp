// Snapping a dragged element's corners onto the corners of the other elements of its page.

#include "model/pages/snap_list.h"

#include <cmath>
#include <limits>
#include <vector>

namespace woc {

namespace {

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

bool TAutoAlignElementList::GetSnapOffset(const std::array<QPointF, 4>& corners, double width, double height,
                                          double angle, int zone, double dx, double dy, double& ox, double& oy) const
{
    if (Entries.empty())
        return false;
    const auto xOrder = OrderByX(corners);
    const auto yOrder = OrderByY(corners);
    std::vector<int> xPositions, yPositions;
    for (int corner : TakingCorners(zone)) {
        for (int p = 0; p < 4; ++p) {
            if (xOrder[size_t(p)] == corner)
                xPositions.push_back(p);
            if (yOrder[size_t(p)] == corner)
                yPositions.push_back(p);
        }
    }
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
        if ((std::fabs(ox) >= std::fabs(oy) && dy != 0) || dx == 0) {
            if (dy != 0)
                ox = oy / dy * dx;
        } else {
            oy = ox / dx * dy;
        }
    }
    return true;
}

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

} // namespace woc
