// Snapping a dragged element onto the corners of its neighbours: a border drag moves every
// corner, a corner drag keeps its direction; angles snap to neighbours and right angles.

#include "model/pages/page_def.h"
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

TEST(SnapList, EqualDistancesGoToTheLeftmostAndTopmostCorner)
{
    // The neighbour's corners lie 1 mm inside the dragged element's on every side, so the
    // leftmost and rightmost (topmost and bottommost) corners are equally far away, in opposite
    // directions. The leftmost (topmost) one decides, also for an element turned half round,
    // whose corner 0 is its bottom-right one.
    TAutoAlignElementList list;
    TAutoAlignEntry entry;
    TAutoAlignElementList::OrderCorners(Rect(1, 1, 38, 28), entry.CornersByX, entry.CornersByY);
    list.Entries.push_back(entry);
    const std::array<QPointF, 4> upright = Rect(0, 0, 40, 30);
    const std::array<QPointF, 4> turned = {upright[2], upright[3], upright[0], upright[1]};
    struct Case {
        const char* name;
        std::array<QPointF, 4> corners;
        double angle;
    };
    for (const Case& c : {Case{"upright", upright, 0}, Case{"turned half round", turned, M_PI}}) {
        SCOPED_TRACE(c.name);
        double ox = 0, oy = 0;
        ASSERT_TRUE(list.GetSnapOffset(c.corners, 40, 30, c.angle, 4, 0, 0, ox, oy));
        EXPECT_NEAR(ox, 1, 1e-9);
        EXPECT_NEAR(oy, 1, 1e-9);
    }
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

// A print area at (10, 5) of 200 x 100 on the page, with a 40 x 20 frame centred at (50, 50) of
// the area.
struct TArea {
    TArea()
    {
        Area.SetHSize(200);
        Area.SetVSize(100);
        Area.SetHCenter(110);
        Area.SetVCenter(55);
        Frame = Area.PictureDefs.GetItem(Area.InsertPictureDef(nullptr, -1));
        Frame->SetRect(50, 50, 40, 20);
    }
    TPrintDef Area{nullptr};
    TPictureDef* Frame = nullptr;
};

void ExpectCorners(const std::array<QPointF, 4>& actual, const std::array<QPointF, 4>& expected)
{
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-9);
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-9);
    }
}

TEST(SnapList, ElementsRegisterTheirPageCorners)
{
    TArea page;
    TAutoAlignElementList list;
    list.AddSnapElement(&page.Area);
    list.AddSnapElement(page.Frame);
    ASSERT_EQ(list.Entries.size(), 2u);
    ExpectCorners(list.Entries[0].CornersByX, {QPointF(10, 5), QPointF(10, 105), QPointF(210, 105), QPointF(210, 5)});
    // The frame's box (30..70, 40..60 in the area) moved by the area's top-left.
    ExpectCorners(list.Entries[1].CornersByX, {QPointF(40, 45), QPointF(40, 65), QPointF(80, 65), QPointF(80, 45)});
    ExpectCorners(list.Entries[1].CornersByY, {QPointF(40, 45), QPointF(80, 45), QPointF(40, 65), QPointF(80, 65)});

    // Turned a quarter counter-clockwise the frame stands 20 wide and 40 high about its centre.
    page.Frame->Angle = M_PI / 2;
    std::array<QPointF, 4> corners;
    double angle = 0;
    ASSERT_TRUE(TAutoAlignElementList::ElementCorners(page.Frame, corners, angle));
    EXPECT_NEAR(angle, M_PI / 2, 1e-12);
    ExpectCorners(corners, {QPointF(50, 75), QPointF(70, 75), QPointF(70, 35), QPointF(50, 35)});

    // The twin of an element dragged over the page and an element without area are left out.
    TPictureDef twin(&page.Area);
    twin.DragSource = page.Frame;
    TPictureDef loose(nullptr);
    list.AddSnapElement(&twin);
    list.AddSnapElement(&loose);
    EXPECT_EQ(list.Entries.size(), 2u);
}

TEST(SnapList, AreaRegistrationSkipsTheExcluded)
{
    TArea page;
    TPictureDef* other = page.Area.PictureDefs.GetItem(page.Area.InsertPictureDef(nullptr, -1));
    TAutoAlignElementList list;
    list.AddPrintDefSnapElements(&page.Area, {page.Frame});
    ASSERT_EQ(list.Entries.size(), 2u);
    EXPECT_EQ(list.Entries[0].Element, &page.Area);
    EXPECT_EQ(list.Entries[1].Element, other);
}

TEST(SnapList, GuidesForCornersWithinTheDistance)
{
    TArea page;
    TAutoAlignElementList list;
    list.AddSnapElement(&page.Area);
    // The frame's leftmost corners lie 0.5 mm right of the area's left edge, its topmost ones
    // 2 mm below its top.
    page.Frame->SetRect(20.5, 12, 40, 20);
    TSnapLines lines;
    list.AddSnapLines(lines, page.Frame, 1);
    ASSERT_EQ(lines.Vertical.size(), 2u);
    EXPECT_TRUE(lines.Horizontal.empty());
    EXPECT_DOUBLE_EQ(lines.Vertical[0].From.x(), 10.25);
    EXPECT_DOUBLE_EQ(lines.Vertical[0].To.x(), 10.25);
    TSnapLines wide;
    list.AddSnapLines(wide, page.Frame, 3);
    EXPECT_EQ(wide.Horizontal.size(), 2u);
}

TEST(SnapList, PageSnapsABorderDragAndAnAngle)
{
    TPageDef page(nullptr);
    page.SetHSize(400);
    page.SetVSize(200);
    auto area = std::make_unique<TPrintDef>(&page);
    area->SetHSize(400);
    area->SetVSize(200);
    area->SetHCenter(200);
    area->SetVCenter(100);
    TPrintDef* printArea = area.get();
    page.InsertPrintDef(std::move(area), -1);
    TPictureDef* still = printArea->PictureDefs.GetItem(printArea->InsertPictureDef(nullptr, -1));
    still->SetRect(140, 100, 40, 40);
    TPictureDef* dragged = printArea->PictureDefs.GetItem(printArea->InsertPictureDef(nullptr, -1));
    dragged->SetRect(200, 100, 40, 40);
    page.PrepareSnapping(printArea, {dragged}, false);
    ASSERT_TRUE(page.AutoAlign);
    EXPECT_EQ(page.AutoAlign->Entries.size(), 2u);
    // Dragged left by 57 its left edge would lie at 123, 3 mm right of the still frame's left
    // edge; each corner is compared with the corner of the same order, and the tops match.
    double dx = -57, dy = 0;
    page.SnapBorderDrag(dragged, dx, dy, cmsLBorder, 5);
    EXPECT_NEAR(dx, -60, 1e-9);
    EXPECT_NEAR(dy, 0, 1e-9);
    // Beyond the distance nothing snaps.
    dx = -50;
    dy = 0;
    page.SnapBorderDrag(dragged, dx, dy, cmsLBorder, 5);
    EXPECT_NEAR(dx, -50, 1e-9);
    // A corner drag along the diagonal: the right edge snaps to the still frame's right edge
    // (2 mm) and the drag keeps its direction, so y moves by as much.
    dx = -58;
    dy = -58;
    page.SnapBorderDrag(dragged, dx, dy, cmsBRCorner, 5);
    EXPECT_NEAR(dx, -60, 1e-9);
    EXPECT_NEAR(dy, -60, 1e-9);
    EXPECT_DOUBLE_EQ(page.SnapValue(0.05), 0);
    EXPECT_DOUBLE_EQ(page.SnapValue(0.5), 0.5);
}

} // namespace
} // namespace woc
