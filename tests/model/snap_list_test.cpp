// Snapping a dragged element onto the corners of its neighbours: a border drag moves every
// corner, a corner drag keeps its direction; angles snap to neighbours and right angles.

#include "model/pages/snap_list.h"

#include <gtest/gtest.h>

#include <cmath>

namespace woc {
namespace {

std::array<QPointF, 4> Rect(double left, double top, double width, double height)
{
    return {QPointF(left, top), QPointF(left, top + height), QPointF(left + width, top + height),
            QPointF(left + width, top)};
}

TAutoAlignElementList Neighbour()
{
    TAutoAlignElementList list;
    TAutoAlignEntry entry;
    TAutoAlignElementList::OrderCorners(Rect(100, 50, 40, 30), entry.CornersByX, entry.CornersByY);
    list.Entries.push_back(entry);
    return list;
}

TEST(SnapList, BorderDragSnapsBothAxes)
{
    const TAutoAlignElementList list = Neighbour();
    double ox = 0, oy = 0;
    // Dragged by (17, 18): its left edge lands at 97 and its top at 48.
    ASSERT_TRUE(list.GetSnapOffset(Rect(80, 30, 40, 30), 40, 30, 0, 4, 17, 18, ox, oy));
    EXPECT_NEAR(ox, 3, 1e-9);
    EXPECT_NEAR(oy, 2, 1e-9);
    TAutoAlignElementList empty;
    EXPECT_FALSE(empty.GetSnapOffset(Rect(0, 0, 1, 1), 1, 1, 0, 4, 0, 0, ox, oy));
}

TEST(SnapList, CornerDragKeepsItsDirection)
{
    const TAutoAlignElementList list = Neighbour();
    double ox = 0, oy = 0;
    // The bottom-right corner of a square dragged along its diagonal to (98, 98): its
    // bottom-most corner meets the neighbour's bottom (80), and x follows along the diagonal.
    ASSERT_TRUE(list.GetSnapOffset(Rect(0, 0, 90, 90), 90, 90, 0, 11, 8, 8, ox, oy));
    EXPECT_NEAR(oy, -18, 1e-9);
    EXPECT_NEAR(ox, -18, 1e-9);
    // A drag across the diagonal is projected onto it first.
    ASSERT_TRUE(list.GetSnapOffset(Rect(0, 0, 90, 90), 90, 90, 0, 11, 16, 0, ox, oy));
    EXPECT_NEAR(ox, oy, 1e-9);
}

TEST(SnapList, AngleSnapsWithinTolerance)
{
    const TAutoAlignElementList list = Neighbour();
    EXPECT_DOUBLE_EQ(list.SnapAngle(0.02, 0.05), 0);
    EXPECT_DOUBLE_EQ(list.SnapAngle(0.02, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(list.SnapAngle(0.02, -0.05), 0);
    EXPECT_DOUBLE_EQ(list.SnapAngle(0.02, M_PI / 2 + 0.03), M_PI / 2);
}

} // namespace
} // namespace woc
