#pragma once
// The image grid's layout arithmetic, apart from any widget: the column and row counts of the
// three arrangements (0 fixed columns, 1 one horizontal band, 2 as many columns as fit), the row
// heights, the effective gaps, positions with group header bands, cell lookup, picture boxes, hit
// tests and zoom. Everything is worked out afresh from the counts, sizes and offsets whenever it
// is asked; only the counts and the unzoomed row heights are kept. Pixel arithmetic rounds half
// to even.
//
// The layout reads the cells through ILayoutContent; the view implements it over its cells and
// grouping engine, tests over plain tables. Main thread.

#include "foundation/errors/woc_error.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace woc {

// What the layout needs to know of the cells and their groups.
class ILayoutContent {
public:
    virtual ~ILayoutContent() = default;
    virtual int CellCount() const = 0;
    // The picture size stored on the cell; false when the cell shows no picture.
    virtual bool CellPictureSize(int index, int& width, int& height) const = 0;
    // Groups: 0 while grouping is off (no engine, not active, or no group yet).
    virtual int GroupCount() const { return 0; }
    virtual int GroupSize(int /*group*/) const { return 0; }
    virtual int HeaderHeight() const { return 0; }
};

// A cell lookup while grouping is on in an arrangement other than 2.
class EImageViewGrouping : public EWOCException {
public:
    EImageViewGrouping();
};

class TImageGridLayout {
public:
    explicit TImageGridLayout(const ILayoutContent& content);

    // ---- appearance (pixels before zoom)
    int CellWidth = 128;
    int CellHeight = 128;
    int ImageSpacingX = 10;
    int ImageSpacingY = 10;
    bool UseFixedCellSize = false;
    int FixedCellWidth = 0;
    int FixedCellHeight = 0;
    int ClientWidth = 128;
    int ClientHeight = 128;
    // Scroll offsets in content pixels.
    int HorzOffset = 0;
    int VertOffset = 0;

    double Zoom() const { return ZoomFactor; }
    // Only SetArrangement and SetZoom change these two with their side effects; this one sets
    // the value alone (the view's reset on a new arrangement).
    void SetZoomDirect(double zoom) { ZoomFactor = zoom < kMinZoom ? kMinZoom : zoom; }
    uint8_t Arrangement() const { return ArrangementValue; }
    int ColumnCount() const { return ColumnCountValue; }
    int Cols() const { return ColCount; }
    int Rows() const { return RowCount; }

    // ---- steps
    // Stores the count, gives the grid that many columns and one row.
    void SetColumnCount(int count);
    // Counts for new content or a new arrangement (nothing without cells). A ColumnCount of 0
    // in arrangements 0 and 2 uses the as-many-as-fit count.
    void ArrangeCells();
    // Counts for the client size (nothing without cells). In arrangement 2 the answer says
    // whether a horizontal scroll bar is wanted (one column wider than the client).
    std::optional<bool> UpdateCounts();
    void RecomputeRowHeights();
    // CellHeight and every row's height.
    void SetCellHeight(int height);

    struct TZoomResult {
        bool Changed = false; // the zoom value changed: apply the offsets
        bool Stopped = true;  // nothing laid out (no cells, or no column or row)
        int HorzOffset = 0;
        int VertOffset = 0;
        std::optional<bool> WantHorzBar; // as UpdateCounts answered
    };
    // Zooms keeping the content point under the client centre there where the limits allow;
    // applies the offsets when the value changed. Never below 0.1.
    TZoomResult SetZoom(double zoom);
    // Stores the arrangement, zoom 1.0, new counts; scrolls to the origin when there are cells.
    void SetArrangement(uint8_t arrangement);

    // ---- sizes and positions
    int GetColWidth() const;
    int GetRowHeight(int row) const;
    int UnzoomedRowHeight(int row) const;
    int GapX() const;
    int GapY() const;
    int ColumnLeft(int column) const;   // content coordinates
    int RowTop(int row) const;          // content coordinates, group bands included
    // The tops of the rows first..last in one walk (a band over many rows needs them all).
    std::vector<int> RowTops(int first, int last) const;
    int GetContentWidth() const;
    int GetContentHeight() const;
    QRect CellRect(int row, int column) const; // content coordinates
    QPoint ClientToContent(int x, int y) const { return {x + HorzOffset, y + VertOffset}; }

    // ---- groups
    bool Grouping() const { return Content.GroupCount() > 0; }
    int GroupRowCount(int group) const;
    int FirstRowOfGroup(int group) const;
    int GroupOfRow(int row) const;   // -1 beyond the last group
    // The header band of a group in content coordinates (full client width, ends gy above it).
    QRect GroupHeaderRect(int group) const;

    // ---- lookup and hit tests
    // The cell index at the place, or -1. Raises EImageViewGrouping while grouping is on in
    // arrangement 0 or 1.
    int GetCellIndex(int row, int column) const;
    // Client coordinates to column and row: each cell owns the gap before it, a header band
    // belongs to the row after it, a point past the last cell to the last cell.
    void MouseToCell(int x, int y, int& column, int& row) const;
    // The picture box of a picture in a cell rectangle (fixed-cell mode: the fixed size).
    QRect PictureBox(const QRect& cell, int pictureWidth, int pictureHeight) const;
    // The picture box of the cell at the place in content coordinates; empty without a cell.
    std::optional<QRect> PictureBoxAt(int row, int column) const;
    bool IsOnPicture(int x, int y, int column, int row) const; // content point, edges included
    bool IsOffPicture(int x, int y) const;                     // client point
    // Only with grouping and a cell in column 0 of the row; the group index when hit.
    bool HitGroupHeader(int x, int y, int row, int& group) const;

    static constexpr double kMinZoom = 0.1;

private:
    int FitColumnCount() const;
    int CountRows(int cols) const;
    void ResizeGrid(int cols, int rows);
    // Walks the rows top-down; visit(row, top, height) returns true to stop.
    template <class Visit>
    void WalkRows(Visit&& visit) const;

    const ILayoutContent& Content;
    double ZoomFactor = 1.0;
    uint8_t ArrangementValue = 0;
    int ColumnCountValue = 1;
    int ColCount = 1;
    int RowCount = 1;
    // Unzoomed height of each row below RowCount; grows with the rows.
    std::vector<int> RowHeights{128};
};

} // namespace woc
