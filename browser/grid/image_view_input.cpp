// The image grid's selection and its mouse, keyboard and drag handling.
//
// Every gesture changes the selection inside one change bracket of the notifying selection list,
// so a press, a key or a band move announces itself once, and not at all when the set of
// selected pictures comes out the same. Picture boxes are taken from the current layout (what
// the next paint draws), not from the last paint, so a band that scrolled new rows in selects
// them at once.
//
// Main thread. No exception leaves an event handler.

#include "browser/grid/image_view.h"

#include "controls/base/ec_control.h"
#include "controls/dragdrop/drag_controller.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/photo_file_data.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSet>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace woc {

namespace {

// More than this many pixels from the press (on either axis) starts the drag of the selection.
constexpr int kDragStartDistance = 5;

constexpr Qt::KeyboardModifiers kShiftOrCtrl = Qt::ShiftModifier | Qt::ControlModifier;
// Masking with these drops other flags Qt may set, such as the keypad one, so that comparing the
// result with Qt::NoModifier works for keypad keys too.
constexpr Qt::KeyboardModifiers kModifierKeys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Whether the band's span [from, to) meets the box's [boxFrom, boxTo); a band of no extent on
// the axis meets a box the line runs through.
bool SpanMeets(int from, int to, int boxFrom, int boxTo)
{
    // A line at 10 meets a box [10, 20), a line at 20 does not.
    if (from == to)
        return from >= boxFrom && from < boxTo;
    // Both spans are half-open, so touching ends do not count: a band [0, 10) misses a box that
    // starts at 10, while [0, 11) meets it.
    return from < boxTo && boxFrom < to;
}

} // namespace

TImageView::TSelectionBracket::~TSelectionBracket()
{
    // A bracket may swap cells for others of the same names without announcing anything: the
    // grid-order copy is made again either way.
    View.GridOrderStale = true;
    // The end announces the change; a handler's failure must not escape a destructor.
    try {
        // The stale mark goes up before this call, so a handler run from here that asks for
        // GetSelectionInGridOrder gets a rebuilt list.
        View.Selection.EndUpdate();
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

// ---------------------------------------------------------------------------------------------
// Selection building blocks

void TImageView::SelectionChanged()
{
    update();
    GridOrderStale = true;
    // Called last, with the grid-order copy already marked stale, so the handler can read the new
    // selection in grid order.
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TImageView::SelectAll()
{
    TSelectionBracket bracket(*this);
    Selection.Clear();
    for (int i = 0; i < Cells.Count(); ++i)
        Selection.Add(Cells.Get(i));
}

void TImageView::SelectImage(int index, bool add)
{
    TImageInfo* cell = Cells.Get(index);
    // An index without a cell leaves the old selection alone, even when add is false.
    if (cell == nullptr)
        return;
    TSelectionBracket bracket(*this);
    if (!add)
        Selection.Clear();
    Selection.Add(cell);
}

void TImageView::ClearSelection()
{
    Selection.Clear();
}

// Selects the cell at a place, or with toggle takes an already selected one out again. An empty
// place changes nothing. There is no bracket in here: SelectInBand, MouseDown and KeyDown open one
// around their calls, which keeps a band over many cells down to one announcement.
void TImageView::SelectCell(int column, int row, bool toggle)
{
    try {
        TImageInfo* cell = GetCellAt(row, column);
        if (cell == nullptr)
            return;
        if (!cell->Selected) {
            // While a band is being drawn, lying in the band's range of rows and columns is not
            // enough: the picture box itself must meet the band. Both are in content coordinates,
            // so the scroll position plays no part in the comparison.
            if (MouseStateValue == 2) {
                const std::optional<QRect> box = ContentPictureBox(row, column);
                // The far edges are built as left plus width and top plus height because SpanMeets
                // wants an exclusive end; QRect::right() and bottom() lie one pixel short of it.
                if (!box || !SpanMeets(Band.Left, Band.Right, box->left(), box->left() + box->width()) ||
                    !SpanMeets(Band.Top, Band.Bottom, box->top(), box->top() + box->height()))
                    return;
            }
            // With single selection the new cell replaces the old one, whichever gesture led here.
            if (!MultiSelect)
                Selection.Clear();
            Selection.Add(cell);
        } else if (toggle) {
            Selection.Remove(cell);
            FullRedrawPending = true;
        }
    } catch (...) {
        // A cell that cannot be looked up is simply not selected.
    }
}

// Searches from the right, since a row may be only partly filled: with five columns and cells in
// the first two, the result is 1. A row with no cells gives -1, which callers must test before
// using it as a column.
int TImageView::LastColumnOfRow(int row) const
{
    for (int column = Layout.Cols() - 1; column >= 0; --column)
        if (GetCellAt(row, column) != nullptr)
            return column;
    return -1;
}

// Replaces the selection by the run of cells between two places, both ends included. The points
// hold the column in x and the row in y, while GetCellAt takes the row first. The run follows cell
// order and is not a rectangle: from the end of one row to the start of the next it takes just the
// cells between them.
void TImageView::SelectRange(const QPoint& anchor, const QPoint& coordinate)
{
    if (anchor == coordinate)
        return;
    TSelectionBracket bracket(*this);
    Selection.Clear();
    const auto cellOrRowEnd = [this](const QPoint& place) -> TImageInfo* {
        if (TImageInfo* cell = GetCellAt(place.y(), place.x()))
            return cell;
        // A place past the end of a short row stands for that row's last cell; null comes back
        // only when the row has no cells.
        const int last = LastColumnOfRow(place.y());
        return last >= 0 ? GetCellAt(place.y(), last) : nullptr;
    };
    const TImageInfo* from = cellOrRowEnd(anchor);
    const TImageInfo* to = cellOrRowEnd(coordinate);
    if (from == nullptr || to == nullptr)
        return;
    int first = Cells.IndexOf(from);
    int last = Cells.IndexOf(to);
    // The coordinate may lie before the anchor: indexes 9 and 4 become 4 to 9, and six cells are
    // selected.
    if (first > last)
        std::swap(first, last);
    for (int i = first; i <= last; ++i)
        Selection.Add(Cells.Get(i));
}

// Gives the picture's box in content coordinates, or nothing when there is no picture to measure.
// While SelectInBand runs, the row's top comes from the list it prepared; at other times the
// layout works it out.
std::optional<QRect> TImageView::ContentPictureBox(int row, int column) const
{
    // Index into the prepared tops: with BandFirstRow 10, row 12 uses entry 2. When the list is
    // empty this check sends every row to the layout, so emptying the list is enough to switch the
    // shortcut off.
    const int k = row - BandFirstRow;
    if (k < 0 || k >= static_cast<int>(BandRowTops.size()))
        return Layout.PictureBoxAt(row, column);
    const int index = Layout.GetCellIndex(row, column);
    int width = 0;
    int height = 0;
    if (index < 0 || !CellPictureSize(index, width, height))
        return std::nullopt;
    const QRect cell(Layout.ColumnLeft(column), BandRowTops[static_cast<size_t>(k)], Layout.GetColWidth(),
                     Layout.GetRowHeight(row));
    return Layout.PictureBox(cell, width, height);
}

// Makes the selection anew from the current band. The two corners give a range of rows and
// columns, which limits the work, and SelectCell then tests each picture box in that range against
// the band.
void TImageView::SelectInBand()
{
    const int cols = Layout.Cols();
    const int rows = Layout.Rows();
    if (cols <= 0 || rows <= 0)
        return;
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = 0;
    int lastRow = 0;
    // The band is kept in content coordinates while MouseToCell expects client ones, so the scroll
    // offset comes off first: a band top of 620 with the view scrolled by 500 is looked up at 120.
    MouseToCell(Band.Left - Layout.HorzOffset, Band.Top - Layout.VertOffset, firstColumn, firstRow);
    MouseToCell(Band.Right - Layout.HorzOffset, Band.Bottom - Layout.VertOffset, lastColumn, lastRow);
    // A corner may lie outside the cells, for example when the pointer was dragged beyond the
    // window. Clamping turns such a place into the nearest row or column, so the loops stay within
    // the grid.
    firstColumn = std::clamp(firstColumn, 0, cols - 1);
    lastColumn = std::clamp(lastColumn, 0, cols - 1);
    firstRow = std::clamp(firstRow, 0, rows - 1);
    lastRow = std::clamp(lastRow, 0, rows - 1);
    // The rows' tops in one walk instead of one per cell.
    BandRowTops = Layout.RowTops(firstRow, lastRow);
    BandFirstRow = firstRow;
    // The tops hold for this one pass only. Left in place, they would be used by later
    // ContentPictureBox calls after the layout had changed.
    auto forget = qScopeGuard([this] { BandRowTops.clear(); });
    TSelectionBracket bracket(*this);
    // Starting from empty on each move lets a shrinking band drop the pictures it no longer
    // touches.
    Selection.Clear();
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            SelectCell(column, row, false);
}

void TImageView::SetMultiSelect(bool multi)
{
    MultiSelect = multi;
    // Turning multiple selection off empties the selection instead of choosing one cell to keep.
    if (!multi && Selection.Count() > 0)
        Selection.Clear();
}

void TImageView::SetRememberSelection(bool remember)
{
    RememberSelection = remember;
    if (remember) {
        // Names from an earlier press must not decide what is selected now: with the list empty,
        // EnsureSelection falls back to the first cell when nothing is selected.
        MouseDownNames.clear();
        EnsureSelection();
    }
}

// Keeps a remembering view from being left without a selection. It first brings back the pictures
// noted at the last press, and if none of them is found takes the first cell. With no cells at all
// the selection stays empty.
void TImageView::EnsureSelection()
{
    if (!RememberSelection || Selection.Count() > 0)
        return;
    // This may run inside a caller's bracket, as it does in MouseDown and MouseUp; the change is
    // then part of what the outer bracket announces.
    TSelectionBracket bracket(*this);
    if (!MouseDownNames.isEmpty()) {
        // Pictures are matched by name, not by cell, so cells built anew since the press are still
        // found. The set spares a search through the whole list for each cell.
        const QSet<QString> names(MouseDownNames.begin(), MouseDownNames.end());
        for (int i = 0; i < Cells.Count(); ++i) {
            TImageInfo* cell = Cells.Get(i);
            if (cell->GetImageObject() != nullptr && names.contains(cell->GetImageObject()->GetName()))
                Selection.Add(cell);
        }
    }
    if (Selection.Count() == 0 && Cells.Count() > 0)
        Selection.Add(Cells.Get(0));
}

void TImageView::ForgetMouseDownNames(bool clearSelection)
{
    if (!RememberSelection)
        return;
    if (clearSelection)
        ClearSelection();
    MouseDownNames.clear();
}

// The selection list keeps its own order, so this walks the cells and collects those whose
// Selected flag is set. The copy is rebuilt only after something marked it stale. The reference is
// to a member: a later call may refill the list behind it.
const TImageInfoSelectedList& TImageView::GetSelectionInGridOrder()
{
    if (GridOrderStale) {
        GridOrderSelection.Clear();
        for (int i = 0; i < Cells.Count(); ++i)
            if (Cells.Get(i)->Selected)
                GridOrderSelection.Add(Cells.Get(i));
        GridOrderStale = false;
    }
    return GridOrderSelection;
}

// Handles a press on a group's header by selecting the group's pictures as one. A group that is
// unknown, or holds no picture cells, is left alone and its click is not passed on.
void TImageView::SelectGroup(Qt::MouseButton button, Qt::KeyboardModifiers shift, int group, int y, int x)
{
    const TGroup* g = GroupLayout != nullptr ? GroupLayout->GetGroup(group) : nullptr;
    if (g == nullptr || g->Items.empty())
        return;
    std::vector<TImageInfo*> cells;
    for (TGroupedObject* item : g->Items)
        if (auto* cell = dynamic_cast<TImageInfo*>(item))
            cells.push_back(cell);
    if (cells.empty())
        return;
    {
        TSelectionBracket bracket(*this);
        const Qt::KeyboardModifiers keys = shift & kModifierKeys;
        if (keys & Qt::ControlModifier) {
            // The first cell decides for the whole group, so that its cells end up alike: if it is
            // selected and two others are not, Ctrl deselects all of them; if it is not selected,
            // all become selected.
            const bool deselect = cells.front()->Selected;
            for (TImageInfo* cell : cells) {
                if (!deselect)
                    Selection.Add(cell);
                else if (cell->Selected)
                    Selection.Remove(cell);
            }
        }
        if (button == Qt::LeftButton && keys == Qt::NoModifier) {
            Selection.Clear();
            for (TImageInfo* cell : cells)
                Selection.Add(cell);
        }
        // With single selection, whatever the branches above did, the group's first cell is what
        // remains.
        if (!MultiSelect) {
            Selection.Clear();
            Selection.Add(cells.front());
        }
    }
    // Called after the bracket has closed, so the selection is complete before the layout handles
    // the click.
    GroupLayout->GroupClicked(button, shift, group, y, x);
    update();
}

// ---------------------------------------------------------------------------------------------
// Current cell and scrolling it into view

void TImageView::MoveCurrent(int column, int row, bool select, bool scroll)
{
    const int cols = Layout.Cols();
    const int rows = Layout.Rows();
    if (cols <= 0 || rows <= 0)
        return;
    column = std::clamp(column, 0, cols - 1);
    row = std::clamp(row, 0, rows - 1);
    // An empty place past the end of the row is replaced by the row's last cell. KeyDown therefore
    // reads the current cell back after the call instead of trusting the place it asked for.
    if (GetCellAt(row, column) == nullptr) {
        column = LastColumnOfRow(row);
        if (column < 0)
            return;
    }
    if (!CanFocusCell(column, row))
        return;
    const QPoint old = CurrentCell();
    CurrentColumn = column;
    CurrentRow = row;
    if (scroll) {
        if (select) {
            TSelectionBracket bracket(*this);
            Selection.Clear();
            Selection.Add(GetCellAt(row, column));
        }
        // Only an axis on which the current cell moved is scrolled, so going up or down does not
        // shift the view sideways.
        if (column != old.x())
            ScrollColIntoView(column);
        if (row != old.y())
            ScrollRowIntoView(row);
    }
    InvalidateCurrent();
}

// Finds the first and last row shown in full, which gives the step for Page Up and Page Down. With
// rows 100 high and no gaps, an offset of 250 and a client height of 600, the hits are rows 2 and
// 8; both are cut off, so the result is 3 to 7.
void TImageView::FullyVisibleRows(int& first, int& last) const
{
    first = 0;
    last = 0;
    if (Layout.Rows() <= 0)
        return;
    int column = 0;
    Layout.MouseToCell(0, 0, column, first);
    if (first >= 0 && Layout.RowTop(first) < Layout.VertOffset)
        ++first; // only partly shown
    Layout.MouseToCell(0, Layout.ClientHeight - 1, column, last);
    if (last >= 0 && Layout.RowTop(last) + Layout.GetRowHeight(last) > Layout.VertOffset + Layout.ClientHeight)
        --last;
    // When no row fits in full, first can pass last. Raising last to first still leaves one row,
    // so paging keeps moving.
    first = std::clamp(first, 0, Layout.Rows() - 1);
    last = std::max(last, first);
}

// The row's own top with the header bands above it: keyboard navigation in a grouped view
// then keeps the focused row on screen however many groups lie above.
void TImageView::ScrollRowIntoView(int row)
{
    SyncClientSize();
    if (row < 0 || row >= Layout.Rows())
        return;
    const int top = Layout.RowTop(row);
    const int height = Layout.GetRowHeight(row);
    const int gy = Layout.GapY();
    int target = Layout.VertOffset;
    // A row that ends below the window is brought up until its bottom and the gap just fit: top
    // 700, height 100, gap 10 and client height 600 give an offset of 210. A row already in view
    // causes no scrolling.
    if (top + height + gy > Layout.VertOffset + Layout.ClientHeight)
        target = top + height + gy - Layout.ClientHeight;
    else if (top >= Layout.VertOffset)
        return;
    else
        target = top - gy;
    ScrollTo(Layout.HorzOffset, target);
}

// The same rule as ScrollRowIntoView, applied across: the right edge is checked first, then the
// left.
void TImageView::ScrollColIntoView(int column)
{
    SyncClientSize();
    if (column < 0 || column >= Layout.Cols())
        return;
    const int left = Layout.ColumnLeft(column);
    const int width = Layout.GetColWidth();
    const int gx = Layout.GapX();
    int target = Layout.HorzOffset;
    if (left + width + gx > Layout.HorzOffset + Layout.ClientWidth)
        target = left + width + gx - Layout.ClientWidth;
    else if (left >= Layout.HorzOffset)
        return;
    else
        target = left - gx;
    ScrollTo(target, Layout.VertOffset);
}

void TImageView::ScrollPointIntoView(const QPoint& contentPoint)
{
    SyncClientSize();
    // With the bars in use an axis scrolls only while its bar is shown.
    const bool horz = !UseScrollBars || ScrollBarShown(TGraphScrollBar::sbHorizontal);
    const bool vert = !UseScrollBars || ScrollBarShown(TGraphScrollBar::sbVertical);
    // The view moves by the smallest amount that reaches the point: with offset 0 and a client
    // height of 600, a point at 650 gives an offset of 50.
    int x = Layout.HorzOffset;
    int y = Layout.VertOffset;
    if (horz) {
        if (contentPoint.x() < x)
            x = contentPoint.x();
        else if (contentPoint.x() > x + Layout.ClientWidth)
            x = contentPoint.x() - Layout.ClientWidth;
    }
    if (vert) {
        if (contentPoint.y() < y)
            y = contentPoint.y();
        else if (contentPoint.y() > y + Layout.ClientHeight)
            y = contentPoint.y() - Layout.ClientHeight;
    }
    if (x != Layout.HorzOffset || y != Layout.VertOffset)
        ScrollTo(x, y);
}

// ---------------------------------------------------------------------------------------------
// Mouse

TImageInfo* TImageView::PictureCellAt(int x, int y, int* column, int* row) const
{
    // The place is handed out before the cell and picture tests, so a caller gets column and row
    // even when the result is null.
    int c = -1;
    int r = -1;
    MouseToCell(x, y, c, r);
    if (column != nullptr)
        *column = c;
    if (row != nullptr)
        *row = r;
    TImageInfo* cell = GetCellAt(r, c);
    if (cell == nullptr)
        return nullptr;
    const QPoint p = ClientToContent(x, y);
    return IsOnPicture(p.x(), p.y(), c, r) ? cell : nullptr;
}

QRect TImageView::BandRect() const
{
    if (!BandShown)
        return {};
    // A QRect built from two corners includes the second one, while the band's right and bottom
    // are exclusive. Taking one off makes a band from 10 to 30 exactly 20 wide.
    return QRect(QPoint(Band.Left, Band.Top), QPoint(Band.Right, Band.Bottom)).adjusted(0, 0, -1, -1);
}

// Takes over a plain press on a picture that may become a drag. True means the press is used up
// and MouseDown must not run. ButtonDown then stays unset, so the moves that follow can start a
// drag but not a band.
bool TImageView::AutomaticDragPress(Qt::KeyboardModifiers shift, int x, int y)
{
    // Alt with a press is a page's own gesture (the prints page opens the large preview): it goes
    // on to MouseDown and the page's handler like a press with Shift or Ctrl.
    if (DragMode != dmAutomatic || MouseStateValue == 2 || (shift & (kShiftOrCtrl | Qt::AltModifier)))
        return false;
    int column = -1;
    int row = -1;
    TImageInfo* cell = PictureCellAt(x, y, &column, &row);
    if (cell == nullptr)
        return false;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // A press on a selected picture keeps the whole selection, so that all of it can be dragged.
    // If no drag follows, MouseUp reduces the selection to this one picture.
    if (!cell->Selected) {
        TSelectionBracket bracket(*this);
        Selection.Clear();
        Selection.Add(cell);
    }
    CurrentColumn = column;
    CurrentRow = row;
    // With several pictures still selected the anchor stays where it was, and a later Shift range
    // starts from there.
    if (Selection.Count() <= 1) {
        AnchorColumn = column;
        AnchorRow = row;
    }
    InvalidateCurrent();
    return true;
}

void TImageView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (Cells.Count() == 0 || Layout.Cols() <= 0 || Layout.Rows() <= 0)
        return;
    // Noted before the press changes anything, so that EnsureSelection can bring these pictures
    // back if the press or the release leaves nothing selected.
    MouseDownNames.clear();
    for (const TImageInfo* cell : Selection.ItemsInOrder())
        if (cell->GetImageObject() != nullptr)
            MouseDownNames.append(cell->GetImageObject()->GetName());

    // A view that takes the focus must have it before it selects (a modal window may refuse).
    if (focusPolicy() & Qt::ClickFocus || window() == this) {
        setFocus(Qt::MouseFocusReason);
        if (!hasFocus() && window()->focusWidget() != this)
            return;
    }

    int column = -1;
    int row = -1;
    MouseToCell(x, y, column, row);
    const QPoint content = ClientToContent(x, y);

    int group = -1;
    if (GroupCount() > 0 && HitGroupHeader(x, y, row, group)) {
        // y relative to the header band.
        const int hh = GroupLayout->HeaderHeight();
        const int gy = Layout.GapY();
        const std::optional<QRect> first = Layout.PictureBoxAt(Layout.FirstRowOfGroup(group), 0);
        // The header band starts one gap and one header height above the group's first picture.
        // With that picture at client 200, a header of 30 and a gap of 10, the band starts at 160,
        // and a press at 175 becomes 15.
        const int relative = first ? y + hh + gy - (first->top() - Layout.VertOffset) : y + gy - hh;
        SelectGroup(button, shift, group, relative, x);
        return;
    }

    const TImageInfo* pressed = GetCellAt(row, column);
    // A right press on a selected cell leaves the selection and the current cell as they are, so
    // OnMouseDown finds the whole selection still there.
    const bool keep = button == Qt::RightButton && pressed != nullptr && pressed->Selected;
    const bool gesture = !keep && (button == Qt::LeftButton || button == Qt::RightButton);
    if (gesture) {
        ButtonDown = true;
        const QPoint old = CurrentCell();
        CurrentColumn = column;
        CurrentRow = row;
        // Shift leaves the anchor in place, so successive Shift presses all measure their range
        // from the same cell.
        if (!(shift & Qt::ShiftModifier)) {
            AnchorColumn = column;
            AnchorRow = row;
        }
        TSelectionBracket bracket(*this);
        // The band's origin is stored in content coordinates, so it stays on the same spot of the
        // grid while the view scrolls under the band.
        if (button == Qt::RightButton || !(shift & kShiftOrCtrl)) {
            Selection.Clear();
            BandOrigin = content;
        }
        // Beside a picture the press selects nothing and the current cell goes back to what it
        // was. A plain press here has already emptied the selection above.
        if (IsOffPicture(x, y)) {
            CurrentColumn = old.x();
            CurrentRow = old.y();
        } else if (button == Qt::LeftButton && (shift & Qt::ShiftModifier)) {
            if (MultiSelect)
                SelectRange(AnchorCell(), {column, row});
            else
                SelectCell(column, row, false);
        } else if (button == Qt::LeftButton && (shift & Qt::ControlModifier)) {
            SelectCell(column, row, true);
        } else {
            SelectCell(column, row, false);
        }
        InvalidateCurrent();
        // Inside the bracket: a press that empties the selection and gets it back announces
        // nothing.
        EnsureSelection();
    }
    // The bracket is closed by now, so the handler sees the selection as the press left it.
    try {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, x, y);
    } catch (...) {
        // The control's own handler must not undo the press.
    }
    if (gesture)
        update();
}

void TImageView::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)
{
    if (Cells.Count() == 0)
        return;
    // A plain move with the button down turns the press into a band. With Shift or Ctrl held, or
    // with single selection, none starts.
    if (ButtonDown && !(shift & kShiftOrCtrl) && MouseStateValue != 2 && MultiSelect)
        MouseStateValue = 2;

    if (ShowHint) {
        int column = -1;
        int row = -1;
        if (PictureCellAt(x, y, &column, &row) != nullptr)
            UpdateCellHint(column, row);
        else
            UpdateCellHint(-1, -1);
        int group = -1;
        if (GroupCount() > 0 && HitGroupHeader(x, y, row, group))
            UpdateGroupHint(group);
    }

    // The press is over without a release reaching us (another window took the mouse).
    if (ButtonDown && !(buttons & (Qt::LeftButton | Qt::RightButton))) {
        ButtonDown = false;
        BandShown = false;
        Band = {-1, -1, -1, -1};
        FullRedraw();
        // This must come after the check at the top, which may have switched to band mode on this
        // very move because ButtonDown was still set.
        MouseStateValue = 0;
    }

    if (MouseStateValue == 2) {
        BandPoint = ClientToContent(x, y);
        // The band may be drawn in any direction, so the corners are sorted: origin (300, 400) and
        // pointer (100, 450) give left 100, top 400, right 300, bottom 450.
        Band = {std::min(BandOrigin.x(), BandPoint.x()), std::min(BandOrigin.y(), BandPoint.y()),
                std::max(BandOrigin.x(), BandPoint.x()), std::max(BandOrigin.y(), BandPoint.y())};
        BandShown = true;
        // Scrolling leaves the band's corners alone, as they are content coordinates; SelectInBand
        // then works with the new offsets.
        ScrollPointIntoView(BandPoint);
        SelectInBand();
        // The pictures come from the snapshot; only the band moved.
        update();
    } else if (!DragStarted && DragMode == dmAutomatic && (buttons & Qt::LeftButton) && Selection.Count() > 0) {
        if (std::abs(x - PressPoint.x()) > kDragStartDistance || std::abs(y - PressPoint.y()) > kDragStartDistance) {
            StartImageDrag();
            // This move counts for the drag too: in a busy program it may be the quick drag's
            // only one before the release, and the drag would end before it started.
            TDragController& drags = TDragController::Instance();
            // BeginDrag may have refused, or the running drag may belong to another control; only
            // this view's own drag is given the position.
            if (drags.IsActive() && drags.GetDragObject() != nullptr && drags.GetDragObject()->GetControl() == this)
                drags.PointerAt(mapToGlobal(QPoint(x, y)));
        }
    }
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TImageView::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (Cells.Count() == 0)
        return;
    ButtonDown = false;
    BandShown = false;
    Band = {-1, -1, -1, -1};
    {
        // The bracket also covers OnMouseUp, so a selection change made by the handler joins the
        // same announcement.
        TSelectionBracket bracket(*this);
        if (MouseStateValue == 2) {
            FullRedraw();
        } else if (!DragStarted && !(shift & kShiftOrCtrl) && button != Qt::RightButton) {
            // A plain click on one of several selected pictures reduces the selection here and not
            // at the press, since only the release shows that no drag was meant.
            TImageInfo* cell = PictureCellAt(x, y);
            if (cell != nullptr && cell->Selected) {
                Selection.Clear();
                Selection.Add(cell);
            }
        }
        MouseStateValue = 0;
        if (OnMouseUp)
            OnMouseUp(this, button, shift, x, y);
        EnsureSelection();
    }
}

void TImageView::mousePressEvent(QMouseEvent* e)
{
    try {
        const QPoint pos = e->position().toPoint();
        // Recorded before any early return, because MouseMove measures the drag distance from it
        // even when AutomaticDragPress takes the press.
        if (e->button() == Qt::LeftButton)
            PressPoint = pos;
        if (Cells.Count() == 0)
            return;
        if (e->button() == Qt::LeftButton && AutomaticDragPress(e->modifiers(), pos.x(), pos.y()))
            return;
        MouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

void TImageView::mouseMoveEvent(QMouseEvent* e)
{
    try {
        const QPoint pos = e->position().toPoint();
        MouseMove(e->buttons(), e->modifiers(), pos.x(), pos.y());
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

void TImageView::mouseReleaseEvent(QMouseEvent* e)
{
    try {
        const QPoint pos = e->position().toPoint();
        MouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

// Qt sends this in place of the second press, so MouseDown does not run for it and the selection
// stays as the first click left it.
void TImageView::mouseDoubleClickEvent(QMouseEvent* e)
{
    try {
        if (Cells.Count() > 0) {
            MouseStateValue = 0;
            const QPoint pos = e->position().toPoint();
            if (OnImageDblClick) {
                if (TImageInfo* cell = PictureCellAt(pos.x(), pos.y()))
                    OnImageDblClick(this, cell);
            }
        }
        if (OnDblClick)
            OnDblClick(this);
        ButtonDown = false;
    } catch (...) {
        // Cleared on the failure path as well; a button still marked as down would let the next
        // move start a band.
        ButtonDown = false;
        ReportHandlerException("TImageView");
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void TImageView::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown) {
        OnKeyDown(this, key, shift);
        // A handler that sets the key to 0 has dealt with it, and the view does nothing more.
        if (key == 0)
            return;
    }
    shift &= kModifierKeys;
    int column = CurrentColumn;
    int row = CurrentRow;
    int first = 0;
    int last = 0;
    switch (key) {
    case Qt::Key_Space: {
        TSelectionBracket bracket(*this);
        // Space works on the current cell without moving it, so the check for an unchanged place
        // further down ends the call. With Ctrl it can also deselect.
        SelectCell(CurrentColumn, CurrentRow, (shift & Qt::ControlModifier) != 0);
        break;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        SyncClientSize();
        FullyVisibleRows(first, last);
        // Rows 3 to 7 fully visible make a page of five.
        const int page = std::max(1, last - first + 1);
        row += key == Qt::Key_PageUp ? -page : page;
        break;
    }
    case Qt::Key_End:
        column = Layout.Cols() - 1;
        break;
    case Qt::Key_Home:
        column = 0;
        break;
    case Qt::Key_Left:
        --column;
        break;
    case Qt::Key_Right:
        ++column;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Delete:
        DeleteSelected();
        return;
    default:
        return;
    }
    if (CurrentColumn < 0 || CurrentRow < 0 || Layout.Cols() <= 0 || Layout.Rows() <= 0)
        return;
    // Movement stops at the edges: Left in column 0 does not wrap to the row above.
    column = std::clamp(column, 0, Layout.Cols() - 1);
    row = std::clamp(row, 0, Layout.Rows() - 1);
    if (column == CurrentColumn && row == CurrentRow)
        return;
    {
        TSelectionBracket bracket(*this);
        const QPoint old = CurrentCell();
        MoveCurrent(column, row, false, true);
        // The cell really made current: a place past the end of a row stands for its last cell.
        const QPoint now = CurrentCell();
        if (!(shift & Qt::ShiftModifier)) {
            AnchorColumn = now.x();
            AnchorRow = now.y();
        } else {
            // State 1 marks a range being extended by keyboard; releasing Shift ends it in
            // keyReleaseEvent.
            MouseStateValue = 1;
            // If the current cell did not really move, the selection is left as it is.
            if (now != old)
                SelectRange(AnchorCell(), now);
        }
        // Only an unmodified key selects the cell it reaches. With Ctrl or Alt the current cell
        // moves and the selection stays.
        if (shift == Qt::NoModifier) {
            Selection.Clear();
            if (TImageInfo* cell = GetCellAt(now.y(), now.x()))
                Selection.Add(cell);
        }
    }
    update();
}

void TImageView::keyPressEvent(QKeyEvent* e)
{
    try {
        KeyDown(e->key(), e->modifiers());
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

void TImageView::keyReleaseEvent(QKeyEvent* e)
{
    try {
        if (OnKeyUp)
            OnKeyUp(this, e->key(), e->modifiers());
        if (e->key() == Qt::Key_Shift && MouseStateValue == 1) {
            MouseStateValue = 0;
            FullRedraw();
        }
    } catch (...) {
        ReportHandlerException("TImageView");
    }
}

// ---------------------------------------------------------------------------------------------
// Drag and hints

void TImageView::StartImageDrag()
{
    if (DragStarted)
        return;
    auto object = std::make_unique<TPhotoFileDragObject>(this);
    object->Data = TPhotoFileDataObject::CreateForView(this);
    for (const QString& name : GetFileNames(false))
        object->Data->AddFile(name, name, QString(), 0, 0);
    // Set before the drag begins, so that further moves cannot start a second one; taken back if
    // the controller refuses.
    DragStarted = true;
    // From the press point on, after the platform's drag distance.
    if (!TDragController::Instance().BeginDrag(std::move(object), mapToGlobal(PressPoint), false))
        DragStarted = false;
}

void TImageView::EndDrag(QWidget* target, const QPoint& /*pos*/)
{
    DragStarted = false;
    // Without a target the drop marker has no place to show, so it is removed and the view
    // repainted.
    if (target == nullptr) {
        DropMarkerCell = nullptr;
        update();
    }
}

void TImageView::UpdateCellHint(int column, int row)
{
    if (!ShowHint)
        return;
    try {
        TImageInfo* cell = GetCellAt(row, column);
        if (cell != nullptr) {
            BuildImageHint(cell);
            const QString hint = ShownHint(cell);
            // Only a changed text replaces the hint; otherwise each small move over the same
            // picture would hide it.
            if (toolTip() != hint) {
                QToolTip::hideText();
                setToolTip(hint);
            }
        } else {
            if (!toolTip().isEmpty())
                setToolTip(QString());
            QToolTip::hideText();
        }
    } catch (...) {
        // A hint is not worth a message.
    }
}

// MouseMove calls this after the cell hint was cleared, so over a header the group's caption is
// what remains.
void TImageView::UpdateGroupHint(int group)
{
    if (GroupCount() <= 0)
        return;
    try {
        const TGroup* g = GroupLayout->GetGroup(group);
        if (g == nullptr)
            return;
        QToolTip::hideText();
        setToolTip(Utf8ToWide(g->Caption));
    } catch (...) {
        // A hint is not worth a message.
    }
}

} // namespace woc
