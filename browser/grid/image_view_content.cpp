// The image grid's content: replacing, appending, removing and refreshing pictures, following an
// image source, deleting the selection, sorting, moving selected pictures with a move log, and
// the look-ups and lists it hands out.
//
// Names stay QString throughout (restored selections compare case-folded, sorting uses the
// locale's collation), and sorts are stable. Every cell that leaves the cells list leaves the
// selection, the side lists, its group and the drop target with it, so no list keeps a freed
// cell.
//
// Main thread.

#include "browser/grid/image_view.h"

#include "controls/base/ec_control.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/image_source.h"

#include <QCollator>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace woc {

namespace {

// Keeps the Cells list, which owns the cells, in step with the raw pointers to them held by the
// selection, the groups, DrawnCells, GridOrderSelection and DropMarkerCell. Pictures come in
// through AddCellOwned, one cell each. They go out singly, with ForgetCell called before the cell
// leaves Cells, or in bulk, with the side lists emptied before Cells.Clear(). AddCell does no
// layout, so its callers follow a batch with Relayout or ContentChanged. Notices from an image
// source reach the same methods through the listener built at the end.
const TAbstractFileImage* AsFile(const TImageInfo* cell)
{
    // Null stands both for a missing cell and for a picture of another kind, so callers need one
    // check.
    return cell != nullptr ? dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()) : nullptr;
}

QString FileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cells and texts

void TImageView::AddCell(TAbstractImage* image, int index)
{
    // The picture stays the caller's: the cell gets only the raw pointer.
    AddCellOwned(image, nullptr, index);
}

void TImageView::AddCell(std::unique_ptr<TAbstractImage> image, int index)
{
    // The pointer is read in its own statement because the order in which arguments are evaluated
    // is not fixed: after the move, get() would give null.
    TAbstractImage* raw = image.get();
    AddCellOwned(raw, std::move(image), index);
}

void TImageView::AddCellOwned(TAbstractImage* image, std::unique_ptr<TAbstractImage> owned, int index)
{
    // A picture without a size gets no cell, and an owned one is destroyed on this return.
    // SetImages and AddImageList test the size beforehand, so that such a picture stays in the
    // caller's list instead.
    if (image == nullptr || image->Width <= 0 || image->Height <= 0)
        return;
    // Until it is in the list the cell (and an owned picture) is freed by any failure.
    auto cell = owned ? std::make_unique<TImageInfo>(std::move(owned)) : std::make_unique<TImageInfo>(image);
    if (Layout.UseFixedCellSize) {
        Layout.CellWidth = Layout.FixedCellWidth;
        cell->PictureWidth = Layout.FixedCellWidth;
        cell->PictureHeight = Layout.FixedCellHeight;
    } else {
        cell->PictureWidth = image->Width;
        cell->PictureHeight = image->Height;
    }
    // The tag has to be set before Preload below, which passes it along to identify the cell.
    cell->Tag = ++TagCounter;
    FillImageTexts(cell.get());
    TImageInfo* added = cell.get();
    // With high quality on, the longer side decides: a 1600 x 1200 picture preloads at 1600. In a
    // fixed 160 x 120 cell the same picture asks for 160, because the cell's measures were set
    // just above.
    const int size = HighQualityThumbnails ? std::max(added->PictureWidth, added->PictureHeight) : kThumbnailPreloadSize;
    image->Preload(size, this, static_cast<intptr_t>(added->Tag), static_cast<int32_t>(added->Tag));
    if (index < 0)
        Cells.Add(std::move(cell));
    else
        Cells.Insert(index, std::move(cell));
    GridOrderStale = true;
}

void TImageView::FillImageTexts(TImageInfo* cell)
{
    const TAbstractImage* image = cell->GetImageObject();
    if (const auto* file = dynamic_cast<const TAbstractFileImage*>(image)) {
        cell->SetCaption(FileNameOf(file->GetFileName()));
        cell->SetHint(file->GetFileName());
    } else if (const auto* bitmap = dynamic_cast<const TConcreteBitmapImage*>(image)) {
        cell->SetCaption(bitmap->Caption);
        cell->SetHint(bitmap->Caption);
    } else if (image != nullptr) {
        // Other kinds are known by their name.
        cell->SetCaption(FileNameOf(image->GetName()));
        cell->SetHint(image->GetName());
    }
    // Runs after the defaults are set, so a handler can replace them. For a new cell this happens
    // before it joins Cells, so the handler has to use the cell it is given and not look it up.
    if (OnGetImageTexts)
        OnGetImageTexts(this, cell);
}

void TImageView::BuildImageHint(TImageInfo* cell)
{
    if (OnGetImageHint)
        OnGetImageHint(this, cell);
}

// Drops the references to one cell but leaves the cell in Cells. Call it before Delete or Extract,
// while the pointer is still valid.
void TImageView::ForgetCell(TImageInfo* cell)
{
    // The flag and the list are both consulted, so a cell known to just one of them is still
    // removed.
    if (cell->Selected || Selection.IndexOf(cell) >= 0)
        Selection.Remove(cell);
    GridOrderSelection.Remove(cell);
    DrawnCells.Remove(cell);
    cell->Visible = false;
    if (cell->Group != nullptr) {
        auto& items = cell->Group->Items;
        items.erase(std::remove(items.begin(), items.end(), cell), items.end());
        cell->Group = nullptr;
    }
    if (DropMarkerCell == cell)
        DropMarkerCell = nullptr;
    GridOrderStale = true;
}

// The bulk counterpart of ForgetCell. The groups themselves stay, and the cells keep their Group
// pointer, so this fits only where Cells.Clear() follows.
void TImageView::ForgetGroupedCells()
{
    if (GroupLayout == nullptr)
        return;
    for (int g = 0; g < GroupLayout->GroupCount(); ++g)
        if (TGroup* group = GroupLayout->GetGroup(g))
            group->Items.clear();
}

// ---------------------------------------------------------------------------------------------
// Replacing and changing the content

void TImageView::SetImages(TAbstractImageList& images, bool ownsImages)
{
    // A call made while the flag is up, such as one from the filter handler below, does nothing
    // and leaves the list and its pictures with the caller.
    if (ContentFrozen)
        return;
    const double zoom = Layout.Zoom();
    ContentFrozen = true;
    // Lowers the flag even when a handler or an allocation throws; otherwise later calls would be
    // ignored for good.
    auto thaw = qScopeGuard([this] { ContentFrozen = false; });

    // Case-folded: the same files may come back spelt differently.
    QSet<QString> restore;
    // The names must be gathered before the selection and the cells are cleared. With
    // AutoSelectAll they would serve no purpose, since the new content gets selected whole.
    if (RestoreSelection && !AutoSelectAll) {
        for (const TImageInfo* cell : Selection.ItemsInOrder())
            if (cell->GetImageObject() != nullptr)
                restore.insert(cell->GetImageObject()->GetName().toCaseFolded());
    }

    TSelectionBracket bracket(*this);
    Selection.Clear();
    ForgetGroupedCells();
    DrawnCells.Clear();
    GridOrderSelection.Clear();
    GridOrderStale = true;
    DropMarkerCell = nullptr;
    Cells.Clear();
    // AddCellOwned increments before it assigns, so this is the tag of the first new cell. With
    // TagCounter at 40, old cells have tags up to 40 and the new ones start at 41.
    Generation = TagCounter + 1;
    CurrentColumn = -1;
    CurrentRow = -1;

    // The filter sees every picture in list order; owned pictures that get a cell are taken out
    // of the list (from the back, so nothing shifts), the rest stay the caller's.
    std::vector<int> accepted;
    accepted.reserve(static_cast<size_t>(images.Count()));
    for (int i = 0; i < images.Count(); ++i) {
        TAbstractImage* image = images.GetItem(i);
        if (image == nullptr)
            continue;
        // Without a handler, or with one that leaves the flag alone, the picture is taken.
        bool accept = true;
        if (OnFilterImage)
            OnFilterImage(*image, accept);
        if (accept)
            accepted.push_back(i);
    }
    if (ownsImages) {
        std::vector<std::unique_ptr<TAbstractImage>> taken(accepted.size());
        // With accepted {0, 2, 5} the pictures are extracted as 5, 2, 0, so the lower indices stay
        // valid. Each goes into its own slot k, which preserves the list order for the adding
        // loop.
        for (size_t k = accepted.size(); k-- > 0;) {
            const TAbstractImage* image = images.GetItem(accepted[k]);
            if (image->Width > 0 && image->Height > 0)
                taken[k] = images.Extract(accepted[k]);
        }
        for (auto& image : taken)
            if (image)
                AddCell(std::move(image), -1);
    } else {
        for (int i : accepted)
            AddCell(images.GetItem(i), -1);
    }

    // New content starts at the origin.
    Layout.HorzOffset = 0;
    Layout.VertOffset = 0;
    // The groups were emptied above and the new cells belong to none yet, so they are assigned
    // before the layout is computed.
    if (GroupEngine != nullptr && GroupCount() > 0)
        GroupEngine->Regroup();
    ContentChanged();
    ArrangeCells();
    if (Cells.Count() > 0) {
        CurrentColumn = 0;
        CurrentRow = 0;
    }
    if (AutoSelectAll) {
        SelectAll();
    } else if (!restore.isEmpty()) {
        // ContentChanged has already sorted the cells, so the selection is rebuilt in the new
        // order. Where several cells share a remembered name, each of them is selected.
        for (int i = 0; i < Cells.Count(); ++i) {
            TImageInfo* cell = Cells.Get(i);
            if (cell->GetImageObject() != nullptr && restore.contains(cell->GetImageObject()->GetName().toCaseFolded()))
                Selection.Add(cell);
        }
    }
    // Lowered by hand so that the zoom and selection steps below run unfrozen; the guard then
    // merely repeats it.
    ContentFrozen = false;
    SetZoom(zoom);
    Holding.Clear();
    ForgetMouseDownNames(false);
    EnsureSelection();
}

// Sort lays out again by itself when a sort key is active; the first Relayout covers the case
// where it returns early. The current cell goes back to the first one, and with no cells it is
// left as it was.
void TImageView::ContentChanged()
{
    Relayout();
    if (Cells.Count() > 0) {
        CurrentColumn = 0;
        CurrentRow = 0;
    }
    Sort();
    FullRedraw();
}

// Adds the pictures without taking ownership and without sorting: they stay at the end until Sort
// next runs.
void TImageView::AppendCells(const TAbstractImageList& images)
{
    for (int i = 0; i < images.Count(); ++i)
        AddCell(images.GetItem(i), -1);
    UpdateCounts();
    Relayout();
}

void TImageView::AddImageList(TAbstractImageList& images, bool ownsImages)
{
    if (!ownsImages) {
        AppendCells(images);
        return;
    }
    std::vector<std::unique_ptr<TAbstractImage>> taken;
    // Extracting from the back keeps the remaining indices valid but collects a, b, c as c, b, a;
    // the reverse loop below restores the order. Null and sizeless pictures stay in the caller's
    // list.
    for (int i = images.Count() - 1; i >= 0; --i) {
        const TAbstractImage* image = images.GetItem(i);
        if (image != nullptr && image->Width > 0 && image->Height > 0)
            taken.push_back(images.Extract(i));
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        AddCell(std::move(*it), -1);
    UpdateCounts();
    Relayout();
}

void TImageView::AddImages(const TAbstractImageList& images)
{
    AppendCells(images);
    // New cells belong to no group until the engine assigns them.
    if (GroupEngine != nullptr && GroupCount() > 0) {
        GroupEngine->Regroup();
        GroupsChanged();
    }
}

// Only marks the matching cells and redraws; their sizes, captions and hints are not read again
// here.
void TImageView::ImagesChanged(const TAbstractImageList& images)
{
    for (int i = 0; i < Cells.Count(); ++i) {
        TImageInfo* cell = Cells.Get(i);
        if (cell->GetImageObject() != nullptr && images.IndexOfMatch(*cell->GetImageObject()) >= 0)
            cell->Changed = true;
    }
    FullRedraw();
}

void TImageView::RemoveImages(const TAbstractImageList& images)
{
    {
        TSelectionBracket bracket(*this);
        // Backwards, so that a deletion does not shift the cells still to be visited.
        for (int i = Cells.Count() - 1; i >= 0; --i) {
            TImageInfo* cell = Cells.Get(i);
            const TAbstractImage* image = cell->GetImageObject();
            // The cell's own picture is passed by reference to be matched, so a picture the cell
            // does not own must still exist when this is called.
            if (image == nullptr || images.IndexOfMatch(*image) < 0)
                continue;
            ForgetCell(cell);
            Cells.Delete(i);
        }
        if (Cells.Count() == 0) {
            CurrentColumn = -1;
            CurrentRow = -1;
        }
    }
    // The counts follow the content in every arrangement, grouped or not.
    Relayout();
}

void TImageView::SourceCleared(TImageSource* source)
{
    if (source == nullptr)
        return;
    {
        // The inner block ends the bracket while the cells still exist; they are freed only
        // further down.
        TSelectionBracket bracket(*this);
        Selection.Clear();
    }
    ForgetGroupedCells();
    DrawnCells.Clear();
    GridOrderSelection.Clear();
    GridOrderStale = true;
    DropMarkerCell = nullptr;
    Cells.Clear();
    MouseDownNames.clear();
    Generation = TagCounter + 1;
    CurrentColumn = -1;
    CurrentRow = -1;
    FullRedraw();
    if (GroupCount() > 0)
        Relayout();
}

void TImageView::RefreshImageSizes()
{
    for (int i = 0; i < Cells.Count(); ++i) {
        TImageInfo* cell = Cells.Get(i);
        TAbstractImage* image = cell->GetImageObject();
        // A file picture hands out a cached thumbnail, whose size is not the picture's.
        if (image == nullptr || dynamic_cast<TAbstractFileImage*>(image) != nullptr)
            continue;
        const QImage bitmap = image->GetBitmap(128);
        // A placeholder's measures say nothing about the picture, so the size known so far is
        // kept.
        if (bitmap.isNull() || image->IsPlaceholder(bitmap))
            continue;
        image->Width = bitmap.width();
        image->Height = bitmap.height();
        cell->PictureWidth = bitmap.width();
        cell->PictureHeight = bitmap.height();
    }
    ContentChanged();
}

// ---------------------------------------------------------------------------------------------
// Deleting

void TImageView::DeleteSelected()
{
    if (!MayDeleteImages)
        return;
    // Deletion goes ahead unless the handler clears the flag.
    bool allow = true;
    if (OnBeforeDelete)
        OnBeforeDelete(this, allow);
    if (!allow)
        return;
    RemoveSelectedCells();
    // Also fires when nothing was selected and no cell was removed.
    if (OnAfterDelete)
        OnAfterDelete(this);
}

void TImageView::RemoveSelectedCells()
{
    // The indices are collected before Selection.Clear(), because the search relies on the
    // Selected flags.
    std::vector<int> indices; // highest first
    for (int i = Cells.Count() - 1; i >= 0; --i)
        if (Cells.Get(i)->Selected)
            indices.push_back(i);
    if (indices.empty())
        return;
    TSelectionBracket bracket(*this);
    Selection.Clear();
    for (int index : indices) {
        ForgetCell(Cells.Get(index));
        // Holding takes over the cells instead of freeing them, so pointers to them stay valid
        // after the removal. SetImages empties it.
        Holding.Add(Cells.Extract(index));
    }
    // The picture that followed the last removed one, if any.
    int follower = indices.front();
    if (follower >= Cells.Count())
        --follower;
    if (Cells.Count() > 0 && follower < Cells.Count())
        Selection.Add(Cells.Get(follower));
    ContentChanged();
}

// ---------------------------------------------------------------------------------------------
// Order

void TImageView::SetSortOrder(int key, bool descending)
{
    // Key 1 sorts by file date and key 2 by file path. Another value is stored but leaves the
    // cells in their present order; no earlier order comes back.
    SortKeyValue = key;
    SortDescendingValue = descending;
    Sort();
}

void TImageView::Sort()
{
    if (SortKeyValue != 1 && SortKeyValue != 2)
        return;
    // Cells is emptied into slots with the same indices, sorted and refilled. Only ownership
    // moves, so raw pointers in the selection and the groups remain valid.
    std::vector<std::unique_ptr<TImageInfo>> cells(static_cast<size_t>(Cells.Count()));
    for (int i = Cells.Count() - 1; i >= 0; --i)
        cells[static_cast<size_t>(i)] = Cells.Extract(i);

    QCollator collator; // the user's locale
    const bool byDate = SortKeyValue == 1;
    const bool descending = SortDescendingValue;
    // Pictures that are not files have no date or path: they keep their order after the files,
    // which keeps the ordering strict (the sort needs that).
    const auto less = [&](const std::unique_ptr<TImageInfo>& a, const std::unique_ptr<TImageInfo>& b) {
        const TAbstractFileImage* fa = AsFile(a.get());
        const TAbstractFileImage* fb = AsFile(b.get());
        // Decided before the direction is considered, so files come first in descending order too.
        if (fa == nullptr || fb == nullptr)
            return fa != nullptr && fb == nullptr;
        int order = 0;
        if (byDate)
            order = fa->GetFileDate() < fb->GetFileDate() ? -1 : (fb->GetFileDate() < fa->GetFileDate() ? 1 : 0);
        else
            order = collator.compare(fa->GetFileName(), fb->GetFileName());
        // The comparison is turned round rather than the finished list, so ties keep their order:
        // dates 3, 5a, 5b become 5a, 5b, 3 when descending.
        return descending ? order > 0 : order < 0;
    };
    std::stable_sort(cells.begin(), cells.end(), less);
    for (auto& cell : cells)
        Cells.Add(std::move(cell));
    GridOrderStale = true;
    Relayout();
}

// The target index counts after the extraction, so the cell ends up exactly there: in a, b, c, d,
// moving 0 to 2 gives b, c, a, d.
void TImageView::MoveCell(int from, int to)
{
    std::unique_ptr<TImageInfo> cell = Cells.Extract(from);
    if (cell)
        Cells.Insert(to, std::move(cell));
    GridOrderStale = true;
}

void TImageView::LogMove(TImageInfo* cell, int oldIndex, int newIndex)
{
    MoveLogEntries.push_back({cell != nullptr ? cell->GetImageObject() : nullptr, oldIndex, newIndex});
}

// Returns the number of moves, while the handler receives the index of the last entry: three moves
// are announced with 2. Without moves it is not called.
int TImageView::FireImagesReordered()
{
    const int length = static_cast<int>(MoveLogEntries.size());
    if (length > 0 && OnImagesReordered)
        OnImagesReordered(this, MoveLogEntries, length - 1);
    return length;
}

// The log names the picture that moved; receivers replay the index pairs in order.
int TImageView::MoveSelectedDown(int count)
{
    BeginMoveLog();
    const int last = Cells.Count() - 1;
    // From the back, so that a block clears its own way. With A and B selected in A, B, C, D and a
    // count of 1, B moves to 2, then A to 1, giving C, A, B, D. From the front, A would be blocked
    // by B.
    for (int i = last; i >= 0; --i) {
        TImageInfo* cell = Cells.Get(i);
        if (!cell->Selected)
            continue;
        const int target = std::min(i + count, last);
        // A selected cell is never displaced by another: with the last cell selected, one that
        // would land there stays where it is, even if there is free room between them.
        if (target != i && !Cells.Get(target)->Selected) {
            MoveCell(i, target);
            LogMove(cell, i, target);
        }
    }
    Relayout();
    return FireImagesReordered();
}

// The mirror of MoveSelectedDown, from the front. With B and C selected in A, B, C and a count of
// 1, the log reads 1 to 0, then 2 to 1, and the result is B, C, A. Each pair holds the indices at
// the time of that move.
int TImageView::MoveSelectedUp(int count)
{
    BeginMoveLog();
    for (int i = 0; i < Cells.Count(); ++i) {
        TImageInfo* cell = Cells.Get(i);
        if (!cell->Selected)
            continue;
        const int target = std::max(i - count, 0);
        if (target != i && !Cells.Get(target)->Selected) {
            MoveCell(i, target);
            LogMove(cell, i, target);
        }
    }
    Relayout();
    return FireImagesReordered();
}

void TImageView::MoveSelectedToPoint(int x, int y)
{
    int column = -1;
    int row = -1;
    MouseToCell(x, y, column, row);
    // MouseToCell fills column before row, but GetCellAt takes the row first. A point without a
    // cell moves nothing.
    if (const TImageInfo* cell = GetCellAt(row, column))
        MoveSelectedTo(Cells.IndexOf(cell));
}

// The selected pictures keep their order among themselves: a dragged block lands as it was.
void TImageView::MoveSelectedTo(int index)
{
    const TImageInfo* target = Cells.Get(index);
    if (target == nullptr)
        return;
    std::vector<std::unique_ptr<TImageInfo>> moving;
    for (int i = Cells.Count() - 1; i >= 0; --i) {
        const TImageInfo* cell = Cells.Get(i);
        // The target is the anchor for the insertion and therefore stays in the list even when it
        // is selected.
        if (cell->Selected && cell != target)
            moving.push_back(Cells.Extract(i));
    }
    if (moving.empty())
        return;
    // Looked up again because extractions in front of the target shift it. With A and D selected
    // in A, B, C, D, E and C as target, B, C, E remains and C is at 1; the insertions give B, A,
    // D, C, E.
    int at = Cells.IndexOf(target);
    for (auto it = moving.rbegin(); it != moving.rend(); ++it)
        Cells.Insert(at++, std::move(*it));
    GridOrderStale = true;
    Relayout();
}

void TImageView::SetDropTargetAt(int x, int y)
{
    int column = -1;
    int row = -1;
    MouseToCell(x, y, column, row);
    TImageInfo* cell = GetCellAt(row, column);
    // Repeated calls over the same cell cause no repaint. A point without a cell gives null, which
    // removes the marker.
    if (cell == DropMarkerCell)
        return;
    DropMarkerCell = cell;
    update();
}

// ---------------------------------------------------------------------------------------------
// Look-ups and lists

// Cells of other kinds never match (they have no path).
int TImageView::FindFile(const QString& path, TImageInfo** cell) const
{
    for (int i = 0; i < Cells.Count(); ++i) {
        const TAbstractFileImage* file = AsFile(Cells.Get(i));
        // The path must match exactly, case included, unlike the names SetImages restores. The
        // first match wins.
        if (file != nullptr && file->GetFileName() == path) {
            if (cell != nullptr)
                *cell = Cells.Get(i);
            return i;
        }
    }
    if (cell != nullptr)
        *cell = nullptr;
    return -1;
}

// With nameOnly, files of the same name in different folders are equal, and the first in list
// order is returned.
int TImageView::IndexOfFile(const QString& text, bool nameOnly) const
{
    for (int i = 0; i < Cells.Count(); ++i) {
        const TAbstractFileImage* file = AsFile(Cells.Get(i));
        if (file == nullptr)
            continue;
        if ((nameOnly ? FileNameOf(file->GetFileName()) : file->GetFileName()) == text)
            return i;
    }
    return -1;
}

// Pictures that are not files, or have no path, are left out, so the result can be shorter than
// the selection.
QStringList TImageView::GetFileNames(bool all)
{
    QStringList names;
    const auto add = [&names](const TImageInfo* cell) {
        const TAbstractFileImage* file = AsFile(cell);
        if (file != nullptr && !file->GetFileName().isEmpty())
            names.append(file->GetFileName());
    };
    if (all) {
        for (int i = 0; i < Cells.Count(); ++i)
            add(Cells.Get(i));
    } else {
        for (const TImageInfo* cell : GetSelectionInGridOrder().ItemsInOrder())
            add(cell);
    }
    return names;
}

// The list receives clones, so it does not depend on the cells' lifetime. Selected pictures come
// in the selection's own order, whereas GetFileNames uses grid order: do not pair the two results
// by index.
std::unique_ptr<TAbstractImageList> TImageView::GetImageList(bool all) const
{
    auto list = std::make_unique<TAbstractImageList>();
    const auto add = [&list](const TImageInfo* cell) {
        if (cell != nullptr && cell->GetImageObject() != nullptr)
            list->Add(cell->GetImageObject()->Clone());
    };
    if (all) {
        for (int i = 0; i < Cells.Count(); ++i)
            add(Cells.Get(i));
    } else {
        for (const TImageInfo* cell : Selection.ItemsInOrder())
            add(cell);
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Grouping and the source listener

void TImageView::GroupsChanged()
{
    UpdateCounts();
    RecomputeRowHeights();
    FullRedraw();
}

std::shared_ptr<IImageSourceListener> TImageView::GetSourceListener()
{
    // One listener serves the view for its whole life; later calls return the same object.
    if (SourceListener)
        return SourceListener;
    auto listener = std::make_shared<TImageSourceListener>();
    // The source may outlive the view: a notice after the view is gone is dropped.
    const QPointer<TImageView> view(this);
    // The view is captured as a QPointer, which turns null when the view is destroyed, and by
    // value, so each callback has its own copy. Exceptions are reported here and do not reach the
    // source that sent the notice.
    const auto forward = [view](auto&& call) {
        if (view.isNull())
            return;
        try {
            call(*view);
        } catch (...) {
            ReportHandlerException("TImageView");
        }
    };
    listener->OnImagesAdded = [forward](const TAbstractImageList& images) {
        // Capturing the list by reference is enough because forward runs the call before it
        // returns.
        forward([&images](TImageView& v) { v.AddImages(images); });
    };
    listener->OnImagesRemoved = [forward](const TAbstractImageList& images) {
        forward([&images](TImageView& v) { v.RemoveImages(images); });
    };
    listener->OnImagesChanged = [forward](const TAbstractImageList& images) {
        forward([&images](TImageView& v) { v.ImagesChanged(images); });
    };
    listener->OnSourceCleared = [forward](TImageSource* source) {
        forward([source](TImageView& v) { v.SourceCleared(source); });
    };
    SourceListener = listener;
    return SourceListener;
}

} // namespace woc
