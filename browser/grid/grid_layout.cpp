/*
 * Works out where picture cells, rows and group header bands of a scrolled, zoomed grid lie, and
 * which cell lies under a point. Cell and group numbers are read from the content object on each
 * call, while counts, unzoomed row heights, zoom and offsets are kept here. The counts must be set
 * first, by ArrangeCells or UpdateCounts, because gaps, positions and lookups divide by them or
 * loop over them. RecomputeRowHeights must follow a change of counts, since it finds each row's
 * pictures through GetCellIndex. Hit tests turn client points into content points by adding the
 * scroll offsets.
 */
#include "browser/grid/grid_layout.h"

#include "foundation/text/small_helpers.h"

#include <algorithm>

namespace woc {

namespace {

// Rounds up for a positive divisor and a dividend of 0 or more: 10 cells in 4 columns give 13 / 4
// = 3 rows. An unset column count of 0 yields 0 instead of a division by zero.
int CeilDiv(int64_t a, int64_t b)
{
    return b <= 0 ? 0 : static_cast<int>((a + b - 1) / b);
}

} // namespace

EImageViewGrouping::EImageViewGrouping()
    : EWOCException(MessageOnly{}, QByteArrayLiteral("Grouping with nonvertical arrangemet not supported yet"))
{
}

// Only a reference is held, so the content object must outlive the layout.
TImageGridLayout::TImageGridLayout(const ILayoutContent& content) : Content(content) {}

// ---------------------------------------------------------------------------------------------
// Counts

void TImageGridLayout::ResizeGrid(int cols, int rows)
{
    // Rows that already existed keep their computed heights, because resize fills just the added
    // ones. Callers that change which cells share a row need RecomputeRowHeights afterwards.
    ColCount = cols;
    RowCount = rows;
    // The table grows with the rows (no fixed limit); new rows start at the cell height.
    RowHeights.resize(static_cast<size_t>(std::max(rows, 0)), CellHeight);
}

void TImageGridLayout::SetColumnCount(int count)
{
    if (count == ColumnCountValue)
        return;
    ColumnCountValue = count;
    ResizeGrid(count, 1);
}

int TImageGridLayout::FitColumnCount() const
{
    // One column takes its zoomed width plus the unzoomed spacing. With a client of 700, cells of
    // 128 and spacing 10, (700 - 10) / 138 gives 5 columns; GapX then spreads the remaining 60
    // pixels over 6 gaps of 10.
    const int step = RoundToInt(ZoomFactor * CellWidth) + ImageSpacingX;
    if (step <= 0)
        return 1;
    return std::max(1, (ClientWidth - ImageSpacingX) / step);
}

int TImageGridLayout::CountRows(int cols) const
{
    // A group starts on a fresh row, so groups are rounded up one by one: sizes 5 and 3 in 4
    // columns need 2 + 1 = 3 rows, where 8 ungrouped cells need 2. The result is at least 1 even
    // without cells.
    int rows = 0;
    if (Grouping()) {
        for (int g = 0; g < Content.GroupCount(); ++g)
            rows += CeilDiv(Content.GroupSize(g), cols);
    } else {
        rows = CeilDiv(Content.CellCount(), cols);
    }
    return std::max(rows, 1);
}

void TImageGridLayout::ArrangeCells()
{
    const int n = Content.CellCount();
    if (n <= 0)
        return;
    // Arrangement 1 starts as a single row holding all cells; UpdateCounts later folds it into as
    // many rows as the client height takes.
    if (ArrangementValue == 1) {
        int cols = n;
        if (Grouping()) {
            cols = 0;
            for (int g = 0; g < Content.GroupCount(); ++g)
                cols += Content.GroupSize(g);
        }
        ResizeGrid(cols, 1);
    } else {
        // A column count of 0 would divide by zero: as many columns as fit instead.
        const int cols = ColumnCountValue > 0 ? ColumnCountValue : FitColumnCount();
        ResizeGrid(cols, CountRows(cols));
    }
    // Must come after ResizeGrid, since the new counts decide which pictures share a row.
    RecomputeRowHeights();
}

std::optional<bool> TImageGridLayout::UpdateCounts()
{
    const int n = Content.CellCount();
    if (n <= 0)
        return std::nullopt;
    if (ColCount <= 0) {
        // At least one column, so a narrow client never leaves the grid without one.
        const int cols = std::max(1, ClientWidth / (ImageSpacingX + 128));
        ColumnCountValue = cols;
        ResizeGrid(cols, 1);
    }
    // Here the height fixes the rows and the columns follow. A client 300 high with cells of 128
    // and spacing 10 gives 290 / 138 = 2 rows, so 7 cells take 4 columns.
    if (ArrangementValue == 1) {
        const int step = RoundToInt(CellHeight * ZoomFactor) + ImageSpacingY;
        const int rows = step > 0 ? std::max(1, (ClientHeight - ImageSpacingY) / step) : 1;
        int cols = 0;
        if (Grouping()) {
            for (int g = 0; g < Content.GroupCount(); ++g)
                cols += CeilDiv(Content.GroupSize(g), rows);
        } else {
            cols = CeilDiv(n, rows);
        }
        ResizeGrid(cols, rows);
        return std::nullopt;
    }
    if (ArrangementValue == 2) {
        const int cols = FitColumnCount();
        ResizeGrid(cols, CountRows(cols));
        // FitColumnCount returns 1 even when a column does not fit. For a client of 100 and a
        // column of 128, GapX falls back to 2 and 100 < 130 asks for the bar.
        return ColCount == 1 && ClientWidth < GetColWidth() + GapX();
    }
    return std::nullopt;
}

// A row whose pictures are all wider than high shrinks to the tallest of them; any other row keeps
// CellHeight. Pictures of 400x300 and 400x200 give ratios 0.75 and 0.5, so with CellHeight 128 the
// row becomes 96. Cells without a picture are passed over, and a row with none stays at full
// height.
void TImageGridLayout::RecomputeRowHeights()
{
    RowHeights.assign(static_cast<size_t>(std::max(RowCount, 0)), CellHeight);
    for (int r = 0; r < RowCount; ++r) {
        if (UseFixedCellSize) {
            RowHeights[static_cast<size_t>(r)] = FixedCellHeight;
            continue;
        }
        bool landscape = true;
        double ratio = 0;
        for (int c = 0; c < ColCount; ++c) {
            const int index = GetCellIndex(r, c);
            if (index < 0)
                continue;
            int w = 0;
            int h = 0;
            if (!Content.CellPictureSize(index, w, h))
                continue;
            // A square picture counts as not landscape. The first such picture settles the row, so
            // the search stops and the ratio gathered so far is dropped.
            landscape = h < w;
            if (!landscape)
                break;
            ratio = std::max(ratio, static_cast<double>(h) / w);
        }
        if (landscape && ratio > 0)
            RowHeights[static_cast<size_t>(r)] = RoundToInt(ratio * CellHeight);
    }
}

void TImageGridLayout::SetCellHeight(int height)
{
    // Overwrites the heights fitted to landscape rows too; they return with the next
    // RecomputeRowHeights.
    CellHeight = height;
    std::fill(RowHeights.begin(), RowHeights.end(), height);
}

// ---------------------------------------------------------------------------------------------
// Sizes and positions

int TImageGridLayout::GetColWidth() const
{
    return RoundToInt(CellWidth * ZoomFactor);
}

int TImageGridLayout::UnzoomedRowHeight(int row) const
{
    if (row >= 0 && row < RowCount && static_cast<size_t>(row) < RowHeights.size())
        return RowHeights[static_cast<size_t>(row)];
    // Rows off the grid answer with the default height, so callers need no range check.
    return CellHeight;
}

int TImageGridLayout::GetRowHeight(int row) const
{
    return RoundToInt(ZoomFactor * UnzoomedRowHeight(row));
}

int TImageGridLayout::GapX() const
{
    int gap = 0;
    if (ArrangementValue == 2) {
        // Arrangement 2 shares the width left over by the columns among the gaps, one more than
        // there are columns. The 64-bit product keeps a large column count from overflowing, and a
        // negative remainder ends as the minimum of 2.
        gap = RoundToInt(static_cast<double>(ClientWidth - static_cast<int64_t>(GetColWidth()) * ColCount) /
                         (ColCount + 1));
        if (gap <= 2)
            gap = 2;
    } else {
        gap = RoundToInt(ZoomFactor * ImageSpacingX);
    }
    // Spacing can round to 0 at a small zoom, for example 4 * 0.1. A gap of at least 1 also keeps
    // the divisor in MouseToCell above zero for columns of width 0.
    return gap <= 0 ? 1 : gap;
}

int TImageGridLayout::GapY() const
{
    int gap = 0;
    if (ArrangementValue == 1) {
        // The height of row 0 stands for all rows here.
        gap = RoundToInt(static_cast<double>(ClientHeight - static_cast<int64_t>(GetRowHeight(0)) * RowCount) /
                         (RowCount + 1));
        if (gap <= 2)
            gap = 2;
    } else {
        gap = RoundToInt(ZoomFactor * ImageSpacingY);
    }
    return gap <= 0 ? 1 : gap;
}

int TImageGridLayout::ColumnLeft(int column) const
{
    const int gx = GapX();
    return gx + column * (GetColWidth() + gx);
}

template <class Visit>
void TImageGridLayout::WalkRows(Visit&& visit) const
{
    const int gy = GapY();
    const bool grouping = Grouping();
    // A band is the header plus one gap. With gap 10, header 20, rows 128 high and two groups of
    // one row each, the row tops are 10 + 30 = 40 and 40 + 138 + 30 = 208.
    const int band = grouping ? Content.HeaderHeight() + gy : 0;
    int group = 0;
    int nextGroupRow = 0; // first row of `group`
    int top = gy;
    for (int r = 0; r < RowCount; ++r) {
        // Every group whose first row is this one puts its header band above it (an empty
        // group's band too).
        while (grouping && group < Content.GroupCount() && nextGroupRow <= r) {
            // An empty group adds no rows, so nextGroupRow stays put and the loop goes on to stack
            // the next group's band above the same row.
            top += band;
            nextGroupRow += GroupRowCount(group);
            ++group;
        }
        const int height = GetRowHeight(r);
        if (visit(r, top, height))
            return;
        top += height + gy;
    }
}

int TImageGridLayout::RowTop(int row) const
{
    // Stays -1 for a row that is not in the grid.
    int result = -1;
    WalkRows([&](int r, int top, int) {
        if (r == row) {
            result = top;
            return true;
        }
        return false;
    });
    return result;
}

// With first at 0 or more, entry i belongs to row first + i. The list is shorter than asked when
// last lies beyond the grid.
std::vector<int> TImageGridLayout::RowTops(int first, int last) const
{
    std::vector<int> tops;
    if (last < first)
        return tops;
    tops.reserve(static_cast<size_t>(last - first + 1));
    WalkRows([&](int r, int top, int) {
        if (r >= first)
            tops.push_back(top);
        return r >= last;
    });
    return tops;
}

int TImageGridLayout::GetContentWidth() const
{
    const int gx = GapX();
    if (Content.CellCount() <= 0)
        return gx;
    return gx + ColCount * (GetColWidth() + gx);
}

int TImageGridLayout::GetContentHeight() const
{
    const int gy = GapY();
    if (Content.CellCount() <= 0)
        return gy;
    // Summed in 64 bits and capped, so a very long grid cannot wrap to a negative height. For the
    // two groups traced in WalkRows it gives 10 + 2 * 138 + 2 * 30 = 346, one gap below the last
    // row.
    int64_t height = gy;
    for (int r = 0; r < RowCount; ++r)
        height += GetRowHeight(r) + gy;
    if (Grouping())
        height += static_cast<int64_t>(Content.GroupCount()) * (Content.HeaderHeight() + gy);
    return static_cast<int>(std::min<int64_t>(height, INT32_MAX));
}

QRect TImageGridLayout::CellRect(int row, int column) const
{
    return QRect(ColumnLeft(column), RowTop(row), GetColWidth(), GetRowHeight(row));
}

// ---------------------------------------------------------------------------------------------
// Groups

int TImageGridLayout::GroupRowCount(int group) const
{
    if (group < 0 || group >= Content.GroupCount())
        return 0;
    return CeilDiv(Content.GroupSize(group), ColCount);
}

int TImageGridLayout::FirstRowOfGroup(int group) const
{
    // A group index past the end yields the row count of all groups together.
    int row = 0;
    for (int g = 0; g < group && g < Content.GroupCount(); ++g)
        row += GroupRowCount(g);
    return row;
}

int TImageGridLayout::GroupOfRow(int row) const
{
    if (row < 0)
        return -1;
    int first = 0;
    for (int g = 0; g < Content.GroupCount(); ++g) {
        const int rows = GroupRowCount(g);
        // Empty groups are passed over, as they add nothing to first and the row cannot lie below
        // it.
        if (row < first + rows)
            return g;
        first += rows;
    }
    return -1;
}

QRect TImageGridLayout::GroupHeaderRect(int group) const
{
    const int hh = Content.HeaderHeight();
    // The row top already includes the band, so stepping back one gap lands on the band's lower
    // edge.
    const int bottom = RowTop(FirstRowOfGroup(group)) - GapY();
    return QRect(0, bottom - hh, ClientWidth, hh);
}

// ---------------------------------------------------------------------------------------------
// Lookup and hit tests

int TImageGridLayout::GetCellIndex(int row, int column) const
{
    // A place off the grid on either axis names no cell (a negative column must not reach
    // back into the row before).
    if (row < 0 || column < 0 || column >= ColCount)
        return -1;
    const int n = Content.CellCount();
    if (!Grouping()) {
        const int64_t index = static_cast<int64_t>(row) * ColCount + column;
        return index < n ? static_cast<int>(index) : -1;
    }
    if (ArrangementValue != 2)
        throw EImageViewGrouping();
    // Indexes run on from group to group, but rows do not. With sizes 5 and 3 in 4 columns, row 1
    // column 0 is index 4, row 1 column 1 is empty, and row 2 column 2 is 5 + 0 + 2 = 7.
    int first = 0;
    int before = 0;
    for (int g = 0; g < Content.GroupCount(); ++g) {
        const int size = Content.GroupSize(g);
        const int rows = CeilDiv(size, ColCount);
        if (row < first + rows) {
            const int rest = size % ColCount;
            if (row == first + rows - 1 && rest != 0 && column >= rest)
                return -1;
            const int64_t index = before + static_cast<int64_t>(row - first) * ColCount + column;
            return index < n ? static_cast<int>(index) : -1;
        }
        first += rows;
        before += size;
    }
    return -1;
}

void TImageGridLayout::MouseToCell(int x, int y, int& column, int& row) const
{
    // The place returned may be an empty one in a part-filled row; GetCellIndex tells. Either both
    // results are set or both are -1.
    const QPoint p = ClientToContent(x, y);
    column = -1;
    row = -1;
    if (ColCount > 0) {
        const int w = GetColWidth();
        const int gx = GapX();
        const int firstEdge = gx + w;
        // With width 128 and gap 10, x = 137 is still column 0 and x = 138 begins column 1 with
        // its leading gap. Testing the first edge separately keeps points further left, negative
        // ones included, in column 0.
        column = p.x() < firstEdge ? 0 : (p.x() - firstEdge) / (w + gx) + 1;
        column = std::min(column, ColCount - 1);
    }
    if (RowCount > 0) {
        row = RowCount - 1;
        WalkRows([&](int r, int top, int height) {
            // The first row whose lower edge is beyond the point wins, which gives the gap and
            // band above a row to that row.
            if (top + height > p.y()) {
                row = r;
                return true;
            }
            return false;
        });
    }
    if (column < 0)
        row = -1;
    if (row < 0)
        column = -1;
}

QRect TImageGridLayout::PictureBox(const QRect& cell, int pictureWidth, int pictureHeight) const
{
    int boxWidth = 0;
    int boxHeight = 0;
    if (UseFixedCellSize) {
        boxWidth = FixedCellWidth;
        boxHeight = FixedCellHeight;
    } else if (pictureWidth > 0 && pictureHeight > 0) {
        // The picture's longer side is stretched or shrunk to the cell's longer side, keeping
        // proportions: 300x400 in a 128x128 cell becomes 96x128.
        const int longest = std::max(cell.width(), cell.height());
        if (pictureHeight < pictureWidth) {
            boxWidth = longest;
            boxHeight = RoundToInt(static_cast<double>(longest) / pictureWidth * pictureHeight);
        } else {
            boxHeight = longest;
            boxWidth = RoundToInt(static_cast<double>(longest) / pictureHeight * pictureWidth);
        }
    }
    // A narrow box is centred across and keeps the cell's top; a wide or square one is centred
    // down and keeps the left edge. The 96x128 box therefore starts 16 pixels into the cell.
    if (boxWidth < boxHeight)
        return QRect(RoundToInt(cell.left() + (cell.width() - boxWidth) / 2.0), cell.top(), boxWidth, boxHeight);
    return QRect(cell.left(), RoundToInt(cell.top() + (cell.height() - boxHeight) / 2.0), boxWidth, boxHeight);
}

std::optional<QRect> TImageGridLayout::PictureBoxAt(int row, int column) const
{
    const int index = GetCellIndex(row, column);
    if (index < 0)
        return std::nullopt;
    int w = 0;
    int h = 0;
    if (!Content.CellPictureSize(index, w, h))
        return std::nullopt;
    return PictureBox(CellRect(row, column), w, h);
}

namespace {

// Edges included on all four sides.
bool InsideWithEdges(const QRect& box, int x, int y)
{
    // Adding the full width takes in one pixel more than QRect::contains: left 10 and width 128
    // accept x from 10 to 138.
    return x >= box.left() && x <= box.left() + box.width() && y >= box.top() && y <= box.top() + box.height();
}

} // namespace

bool TImageGridLayout::IsOnPicture(int x, int y, int column, int row) const
{
    const std::optional<QRect> box = PictureBoxAt(row, column);
    return box && InsideWithEdges(*box, x, y);
}

bool TImageGridLayout::IsOffPicture(int x, int y) const
{
    int column = -1;
    int row = -1;
    MouseToCell(x, y, column, row);
    // MouseToCell takes the client point and converts it itself, while IsOnPicture expects content
    // coordinates; passing the converted point to both would add the offsets twice.
    const QPoint p = ClientToContent(x, y);
    return !IsOnPicture(p.x(), p.y(), column, row);
}

bool TImageGridLayout::HitGroupHeader(int x, int y, int row, int& group) const
{
    group = -1;
    if (!Grouping() || GetCellIndex(row, 0) < 0)
        return false;
    const int g = GroupOfRow(row);
    // The band is measured from the picture box of the group's first cell, not from the cell's
    // top, so a group whose first cell shows no picture gives no hit.
    const std::optional<QRect> first = PictureBoxAt(FirstRowOfGroup(g), 0);
    if (!first)
        return false;
    const QPoint p = ClientToContent(x, y);
    const int hh = Content.HeaderHeight();
    const int gy = GapY();
    const int top = first->top() - hh - gy;
    const int bottom = first->top() - gy;
    if (p.x() < first->left() || p.x() > 1000 + HorzOffset || p.y() < top || p.y() > bottom)
        return false;
    group = g;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Zoom and arrangement

TImageGridLayout::TZoomResult TImageGridLayout::SetZoom(double zoom)
{
    TZoomResult result;
    if (Content.CellCount() <= 0)
        return result;
    // The centre point and the old content size must be taken before ZoomFactor changes, because
    // the size methods read it. The max with 1 keeps the later division valid.
    const int cx = RoundToInt(ClientWidth / 2.0 + HorzOffset);
    const int cy = RoundToInt(ClientHeight / 2.0 + VertOffset);
    const int oldWidth = std::max(1, GetContentWidth());
    const int oldHeight = std::max(1, GetContentHeight());

    const double value = zoom < kMinZoom ? kMinZoom : zoom;
    // Compared after the lower limit is applied, so asking for 0.05 while at 0.1 counts as no
    // change.
    result.Changed = value != ZoomFactor;
    ZoomFactor = value;

    result.WantHorzBar = UpdateCounts();
    if (ColCount <= 0 || RowCount <= 0)
        return result;
    // The new content height is measured with the row heights of the new counts.
    if (ArrangementValue != 0)
        RecomputeRowHeights();
    result.Stopped = false;

    const int newWidth = GetContentWidth();
    const int newHeight = GetContentHeight();
    // The centre keeps its share of the content. With client 400, offset 100 and content growing
    // from 1000 to 2000, the centre moves from 300 to 600 and the offset becomes 400.
    int horz = RoundToInt(static_cast<double>(newWidth) * cx / oldWidth) - RoundToInt(ClientWidth / 2.0);
    horz = std::max(0, std::min(horz, newWidth - ClientWidth));
    int vert = RoundToInt(static_cast<double>(newHeight) * cy / oldHeight) - RoundToInt(ClientHeight / 2.0);
    // Vertical scrolling may go one gap further than horizontal. The outer max comes last, so
    // content smaller than the client gives 0.
    vert = std::max(0, std::min(vert, newHeight + GapY() - ClientHeight));
    result.HorzOffset = horz;
    result.VertOffset = vert;
    // The offsets are reported in any case but stored only for a new zoom value, so repeating the
    // same zoom does not move the view.
    if (result.Changed) {
        HorzOffset = horz;
        VertOffset = vert;
    }
    return result;
}

void TImageGridLayout::SetArrangement(uint8_t arrangement)
{
    // Arrangement and zoom are set before ArrangeCells, which chooses its branch and fits its
    // columns by them. Without cells the counts and offsets stay as they were.
    ArrangementValue = arrangement;
    ZoomFactor = 1.0;
    ArrangeCells();
    if (Content.CellCount() > 0) {
        HorzOffset = 0;
        VertOffset = 0;
    }
}

} // namespace woc
