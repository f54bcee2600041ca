/*
 * Checks the arithmetic of TImageGridLayout on picture sizes held in tables, with no widget or
 * image involved. Most tests fill a TableContent, build a layout over it, set the client size,
 * column count and arrangement, and then compare counts, rectangles, offsets or hit results with
 * numbers worked out by hand. Those numbers mostly rest on a cell 128 wide and a gap of 10, so one
 * column takes 138. Where arrangement 2 is used for counts, UpdateCounts runs after the client
 * width is set and before anything is read.
 */
#include "browser/grid/grid_layout.h"
#include "foundation/text/small_helpers.h"
#include "grid_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace woc {
namespace {

using test::TableContent;

// The default size is landscape, so in a 128 wide cell it needs a row of 128 * 300 / 400 = 96.
std::vector<QSize> Pictures(int count, QSize size = {400, 300})
{
    return std::vector<QSize>(static_cast<size_t>(count), size);
}

// Counts, gaps and row heights after a new arrangement and a client size.
struct CountCase {
    const char* name;
    uint8_t arrangement;
    // Zero means as many columns as fit. Arrangements 1 and 2 find their own count: the cases pass
    // 3 and 1 there and still expect 4 and 3 columns.
    int columnCount;
    int clientWidth;
    std::vector<QSize> pictures;
    int cols;
    int rows;
    int gapX;
    int row0Height; // unzoomed
};

TEST(GridLayoutTest, CountsGapsAndRowHeights)
{
    // In arrangement 2 the spare width is spread over the gaps: 500 px hold (500 - 10) div 138 = 3
    // columns, which leaves 500 - 3 * 128 = 116 for 4 gaps, 29 each. At 120 px the same sum would
    // be negative, hence the lower bound of 2. A row is 96 high while its pictures are landscape,
    // and one upright or square picture raises it to 128.
    const CountCase cases[] = {
        {"arrangement 0, 3 columns, 5 pictures", 0, 3, 600, Pictures(5), 3, 2, 10, 96},
        {"arrangement 0, 3 columns, 2 pictures", 0, 3, 600, Pictures(2), 3, 1, 10, 96},
        {"arrangement 0, 3 columns, 3 pictures", 0, 3, 600, Pictures(3), 3, 1, 10, 96},
        {"arrangement 2, 500 px: (500-10) div 138 columns", 2, 1, 500, Pictures(7), 3, 3, 29, 96},
        {"arrangement 2, narrow client: one column, the gap raised to 2", 2, 1, 120, Pictures(3), 1, 3, 2, 96},
        {"400x300 and 400x200: landscape row only as tall as it needs", 0, 2, 600, {{400, 300}, {400, 200}}, 2, 1, 10, 96},
        {"one portrait picture makes the row full height", 0, 3, 600, {{400, 300}, {300, 400}, {400, 200}}, 3, 1, 10, 128},
        {"a square picture counts as portrait", 0, 2, 600, {{400, 200}, {300, 300}}, 2, 1, 10, 128},
        {"column count 0 in arrangement 0: as many as fit", 0, 0, 500, Pictures(7), 3, 3, 10, 96},
        {"arrangement 1: one band of all pictures", 1, 3, 500, Pictures(4), 4, 1, 10, 96},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableContent content;
        content.Sizes = c.pictures;
        TImageGridLayout layout(content);
        layout.ClientWidth = c.clientWidth;
        layout.ClientHeight = 400;
        layout.SetColumnCount(c.columnCount);
        layout.SetArrangement(c.arrangement);
        // The counts of arrangement 2 follow from the client width, so they are worked out again
        // here before they are read.
        if (c.arrangement == 2)
            layout.UpdateCounts();
        EXPECT_EQ(layout.Cols(), c.cols);
        EXPECT_EQ(layout.Rows(), c.rows);
        EXPECT_EQ(layout.GapX(), c.gapX);
        EXPECT_EQ(layout.UnzoomedRowHeight(0), c.row0Height);
    }
}

TEST(GridLayoutTest, RoundingIsHalfToEven)
{
    // The grid rounds through the foundation's helper, not qRound (which rounds 2.5 up).
    EXPECT_EQ(RoundToInt(2.5), 2);
    EXPECT_EQ(RoundToInt(3.5), 4);
    TableContent content;
    content.Sizes = Pictures(1);
    TImageGridLayout layout(content);
    // An odd width at zoom 0.5 gives an exact tie, because 62.5 has an exact binary form. Only a
    // tie tells the two ways of rounding apart.
    layout.CellWidth = 125;
    layout.SetZoomDirect(0.5); // 62.5 columns wide
    EXPECT_EQ(layout.GetColWidth(), 62);
    layout.ImageSpacingX = 5; // 2.5
    EXPECT_EQ(layout.GapX(), 2);
}

TEST(GridLayoutTest, HorizontalScrollBarOnlyForOneColumnWiderThanTheClient)
{
    TableContent content;
    content.Sizes = Pictures(3);
    TImageGridLayout layout(content);
    layout.SetArrangement(2);
    layout.ClientWidth = 120; // narrower than one column and its gap
    EXPECT_EQ(layout.UpdateCounts(), std::optional<bool>(true));
    // Still one column, as (200 - 10) div 138 = 1, but its 128 px now fit, so the answer turns
    // from true to false. Arrangement 0 below gives no answer at all.
    layout.ClientWidth = 200;
    EXPECT_EQ(layout.UpdateCounts(), std::optional<bool>(false));
    layout.SetArrangement(0);
    EXPECT_EQ(layout.UpdateCounts(), std::nullopt);
}

// The picture is scaled to fit the cell with its proportions kept, and only the spare space is
// placed differently: upright pictures are centred across the cell, (128 - 96) / 2 = 16, and
// landscape ones down it, (128 - 64) / 2 = 32.
TEST(GridLayoutTest, PictureBoxes)
{
    TableContent content;
    TImageGridLayout layout(content);
    // Portrait in a square cell: 96 x 128, centred horizontally, top-aligned.
    EXPECT_EQ(layout.PictureBox(QRect(100, 50, 128, 128), 300, 400), QRect(116, 50, 96, 128));
    // Landscape in a 128 x 96 cell fills it.
    EXPECT_EQ(layout.PictureBox(QRect(0, 0, 128, 96), 400, 300), QRect(0, 0, 128, 96));
    // Landscape in a square cell: left-aligned and centred vertically.
    EXPECT_EQ(layout.PictureBox(QRect(10, 10, 128, 128), 400, 200), QRect(10, 42, 128, 64));
    // A fixed size replaces the size derived from the picture, so even an upright 300x400 gets 100
    // x 60. It sits at the left edge and is centred vertically: (128 - 60) / 2 = 34.
    layout.UseFixedCellSize = true;
    layout.FixedCellWidth = 100;
    layout.FixedCellHeight = 60;
    EXPECT_EQ(layout.PictureBox(QRect(0, 0, 128, 128), 300, 400), QRect(0, 34, 100, 60));
}

TEST(GridLayoutTest, HitTestsInGapsAndBelowTheLastRow)
{
    TableContent content;
    // Four pictures in three columns leave row 1 with a single cell. The upright ones make row 0
    // 128 high, so it covers y 10 to 137 and row 1 starts at 148.
    content.Sizes = {{300, 400}, {300, 400}, {400, 300}, {300, 400}};
    TImageGridLayout layout(content);
    layout.ClientWidth = 600;
    layout.ClientHeight = 600;
    layout.SetColumnCount(3);
    layout.SetArrangement(0);
    // Column 1 starts at 10 + 138 = 148; its picture box at 148 + 16 = 164.
    int column = -1;
    int row = -1;
    // x 160 lies inside cell 1 but left of its picture box, so the cell is found while the point
    // still counts as off the picture.
    layout.MouseToCell(160, 20, column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(layout.IsOffPicture(160, 20));
    EXPECT_FALSE(layout.IsOffPicture(164, 10)); // the box's corner counts
    EXPECT_FALSE(layout.IsOffPicture(260, 137)); // the right edge counts
    EXPECT_TRUE(layout.IsOffPicture(261, 20));
    // Below the last row: the last row; right of the last column: the last column.
    layout.MouseToCell(20, 590, column, row);
    EXPECT_EQ(row, 1);
    layout.MouseToCell(590, 20, column, row);
    EXPECT_EQ(column, 2);
    // The gap above the first row belongs to it; scrolled, the content point counts.
    layout.MouseToCell(20, 0, column, row);
    EXPECT_EQ(row, 0);
    // Client y 0 is now content y 140. Row 0 ends at 138, so the point lies in the gap that
    // belongs to row 1.
    layout.VertOffset = 140;
    layout.MouseToCell(20, 0, column, row);
    EXPECT_EQ(row, 1);
    // Row 1 has one cell: the empty places are off any picture.
    EXPECT_TRUE(layout.IsOffPicture(200, 20));
    // Row 1, column 1 would be cell 1 * 3 + 1 = 4, one past the last picture.
    EXPECT_FALSE(layout.IsOnPicture(200, 160, 1, 1));
}

TEST(GridLayoutTest, ZoomIsClampedAndKeepsTheCentrePoint)
{
    TableContent content;
    content.Sizes = Pictures(100, {300, 400});
    TImageGridLayout layout(content);
    layout.ClientWidth = 400;
    layout.ClientHeight = 300;
    layout.SetColumnCount(10);
    layout.SetArrangement(0);
    layout.HorzOffset = 300;
    layout.VertOffset = 500;
    // The centre is kept as a fraction of the content, since the content's size changes with the
    // zoom. It has to be taken before SetZoom moves the offsets.
    const double centreX = (layout.ClientWidth / 2.0 + layout.HorzOffset) / layout.GetContentWidth();
    const double centreY = (layout.ClientHeight / 2.0 + layout.VertOffset) / layout.GetContentHeight();

    const TImageGridLayout::TZoomResult twice = layout.SetZoom(2.0);
    EXPECT_TRUE(twice.Changed);
    EXPECT_FALSE(twice.Stopped);
    // The tolerance leaves room for offsets and sizes being whole pixels.
    EXPECT_NEAR((layout.ClientWidth / 2.0 + layout.HorzOffset) / layout.GetContentWidth(), centreX, 0.002);
    EXPECT_NEAR((layout.ClientHeight / 2.0 + layout.VertOffset) / layout.GetContentHeight(), centreY, 0.002);

    const TImageGridLayout::TZoomResult tiny = layout.SetZoom(0.05);
    EXPECT_DOUBLE_EQ(layout.Zoom(), 0.1);
    EXPECT_TRUE(tiny.Changed);
    // The whole content fits now: the offsets are held at the origin.
    EXPECT_EQ(layout.HorzOffset, 0);
    EXPECT_EQ(layout.VertOffset, 0);
    // 0.01 is clamped to the 0.1 already in force, so nothing changes.
    EXPECT_FALSE(layout.SetZoom(0.01).Changed);

    // Without cells nothing happens.
    TableContent empty;
    TImageGridLayout none(empty);
    EXPECT_TRUE(none.SetZoom(3.0).Stopped);
    EXPECT_DOUBLE_EQ(none.Zoom(), 1.0);
}

TEST(GridLayoutTest, SetArrangementResetsZoomAndScrollsToTheOrigin)
{
    TableContent content;
    content.Sizes = Pictures(30);
    TImageGridLayout layout(content);
    layout.ClientWidth = 500;
    layout.SetZoom(1.5);
    layout.HorzOffset = 40;
    layout.VertOffset = 90;
    layout.SetArrangement(2);
    EXPECT_DOUBLE_EQ(layout.Zoom(), 1.0);
    EXPECT_EQ(layout.HorzOffset, 0);
    EXPECT_EQ(layout.VertOffset, 0);
}

TEST(GridLayoutTest, GroupingNeedsTheVerticalArrangement)
{
    TableContent content;
    content.Sizes = Pictures(5);
    content.Groups = {2, 3};
    TImageGridLayout layout(content);
    layout.ClientWidth = 300; // two columns in arrangement 2
    layout.SetColumnCount(2);
    for (uint8_t arrangement : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(arrangement);
        EXPECT_THROW(layout.SetArrangement(arrangement), EImageViewGrouping);
        EXPECT_THROW(layout.GetCellIndex(0, 0), EImageViewGrouping);
        // EXPECT_THROW above proves that the call throws; this second call is there for the text,
        // which is compared character for character. Without a throw the catch block would simply
        // be skipped.
        try {
            layout.GetCellIndex(0, 0);
        } catch (const EWOCException& e) {
            EXPECT_STREQ(e.what(), "Grouping with nonvertical arrangemet not supported yet");
        }
        // The "no cell" position is answered with -1 even where a real position throws.
        EXPECT_EQ(layout.GetCellIndex(-1, -1), -1);
    }
    layout.SetArrangement(2);
    layout.UpdateCounts();
    ASSERT_EQ(layout.Cols(), 2);
    // Groups of 2 and 3 in two columns: rows 0 | 1, 2 with a hole after the fifth cell.
    EXPECT_EQ(layout.Rows(), 3);
    EXPECT_EQ(layout.GetCellIndex(0, 1), 1);
    EXPECT_EQ(layout.GetCellIndex(1, 0), 2);
    EXPECT_EQ(layout.GetCellIndex(2, 0), 4);
    EXPECT_EQ(layout.GetCellIndex(2, 1), -1);
    EXPECT_EQ(layout.GetCellIndex(3, 0), -1);
    EXPECT_EQ(layout.GroupOfRow(2), 1);
    // Each group's band (20 high) sits above its first row.
    const int gy = layout.GapY();
    EXPECT_EQ(layout.RowTop(0), gy + 20 + gy);
    EXPECT_EQ(layout.RowTop(1), layout.RowTop(0) + 96 + gy + 20 + gy);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1.
    EXPECT_EQ(layout.GroupHeaderRect(1).bottom() + 1, layout.RowTop(1) - gy);
    // One gap on top, then three rows and two bands, each followed by a gap.
    EXPECT_EQ(layout.GetContentHeight(), gy + 3 * (96 + gy) + 2 * (20 + gy));
    // A point on the second band belongs to the row after it and hits the header.
    int column = -1;
    int row = -1;
    // The band ends one gap above the row and is 20 high, so 10 further up is its middle.
    const int bandY = layout.RowTop(1) - gy - 10;
    layout.MouseToCell(50, bandY, column, row);
    EXPECT_EQ(row, 1);
    int group = -1;
    EXPECT_TRUE(layout.HitGroupHeader(50, bandY, 1, group));
    EXPECT_EQ(group, 1);
    EXPECT_FALSE(layout.HitGroupHeader(50, layout.RowTop(1) + 5, 1, group));
}

TEST(GridLayoutTest, FortyThousandPicturesInOneColumn)
{
    TableContent content;
    content.Sizes = Pictures(40000);
    // One upright picture far down the list makes a single row differ, so heights and tops cannot
    // come from one height for all rows.
    content.Sizes[35000] = {300, 400};
    TImageGridLayout layout(content);
    layout.SetColumnCount(1);
    layout.SetArrangement(0);
    ASSERT_EQ(layout.Rows(), 40000);
    EXPECT_EQ(layout.UnzoomedRowHeight(39999), 96);
    EXPECT_EQ(layout.UnzoomedRowHeight(35000), 128);
    EXPECT_EQ(layout.GetContentHeight(), 10 + 39999 * (96 + 10) + (128 + 10));
    int column = -1;
    int row = -1;
    // The point is 40 px above the end of the content. The last row covers 106 to 10 px above the
    // end, so it is hit.
    layout.VertOffset = layout.GetContentHeight() - 50;
    layout.MouseToCell(20, 10, column, row);
    EXPECT_EQ(row, 39999);
    EXPECT_EQ(layout.GetCellIndex(39999, 0), 39999);
}

TEST(GridLayoutTest, EmptyViewKeepsItsCounts)
{
    TableContent content;
    TImageGridLayout layout(content);
    layout.SetColumnCount(4);
    layout.SetArrangement(0);
    EXPECT_EQ(layout.Cols(), 4);
    EXPECT_EQ(layout.Rows(), 1);
    EXPECT_EQ(layout.GetCellIndex(-1, -1), -1);
    // The four columns add no width while there are no cells; just the leading gap remains.
    EXPECT_EQ(layout.GetContentWidth(), layout.GapX());
    EXPECT_EQ(layout.UpdateCounts(), std::nullopt);
}

// The band selection reads many rows' tops in one walk: they are the tops one row at a time
// gives, empty groups' bands included.
TEST(GridLayoutTest, RowTopsInOneWalkMatchTheSingleRowTops)
{
    TableContent content;
    content.Sizes = Pictures(7);
    // Two columns give 1 + 0 + 3 = 4 rows. The empty group has no row, but its band still pushes
    // down the rows after it.
    content.Groups = {2, 0, 5};
    TImageGridLayout layout(content);
    layout.ClientWidth = 300;
    layout.SetArrangement(2);
    layout.UpdateCounts();
    ASSERT_EQ(layout.Rows(), 4);
    // Besides plain ranges, {3, 1} runs backwards and must give an empty list, and {2, 9} is cut
    // off at the last row, 3.
    const struct {
        int first;
        int last;
    } spans[] = {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {2, 9}};
    for (const auto& span : spans) {
        SCOPED_TRACE(testing::Message() << span.first << ".." << span.last);
        std::vector<int> expected;
        for (int r = span.first; r <= std::min(span.last, layout.Rows() - 1); ++r)
            expected.push_back(layout.RowTop(r));
        EXPECT_EQ(layout.RowTops(span.first, span.last), expected);
    }
}

} // namespace
} // namespace woc
