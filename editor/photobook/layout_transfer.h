#pragma once
// Layout and background transfer of the photo book editor that works on the document itself
// rather than through a drop: a background for every page, the wrap-around walk through the
// layout list, the default layouts, and the inner cover backgrounds that follow the cover.
//
// Main thread.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TEditingContext;
class TMultiPageDef;
class TPageDef;
class TPrintDef;
class TUndoBuffer;

// The entry `step` places from `current` in a list of `count` entries: before the first it wraps
// to the last, beyond the last to the first. -1 for an empty list.
int CycledLayoutIndex(int current, int step, int count);

// The first layout marked as default; without one the first layout, where double-page layouts
// are passed over (none when there is no such layout).
TPrintDef* DefaultLayout(const std::vector<std::unique_ptr<TPrintDef>>& layouts);
// The first cover layout whose first print area is marked as default, else the first page's
// first print area (none for an empty list).
TPrintDef* DefaultCoverLayout(const std::vector<std::unique_ptr<TPageDef>>& covers);

// The position of the first layout whose automatic-layout number (`LayoutIndex`, the number the
// library's result gave it) is `id` (logged when found), -1 when none has it. The alternatives
// of one area share the area's key, so the key cannot tell them apart.
int FindLayoutIndexByQuillmarId(const std::vector<TPrintDef*>& layouts, int32_t id);

// The position of the first layout whose key (`LayoutId`) is `key`; of the first cover layout
// whose first print area has it. -1 when none has it.
int FindLayoutIndexByKey(const std::vector<TPrintDef*>& layouts, int32_t key);
int FindCoverLayoutIndex(const std::vector<std::unique_ptr<TPageDef>>& covers, int32_t key);

// Gives every print area of every page the background photo, as one undo step captioned "Adopt
// background for all pages.": a photo book's cover (page 0) keeps its own. Each page's
// background photos are fitted afterwards. Nothing for an empty file name.
void ApplyBackgroundToAllPages(TMultiPageDef& document, bool photoBook, const QString& fileName,
                               TUndoBuffer& buffer, const std::function<std::unique_ptr<TEditingContext>()>& makeContext);

// The inner cover background that goes with a cover background file: the same folder, base name
// and extension, the base name followed by "_InnerLeft".
QString InnerLeftBackgroundName(const QString& coverBackground);

// Unless the cover is editable: the first and the last page take the inner variant of the cover
// page's background photo as their own when that file exists (`exists` answers, the file system
// without it), else they lose their background photo.
void SyncCoverInnerBackgrounds(TMultiPageDef& book, bool coverEditable,
                               const std::function<bool(const QString&)>& exists = {});

// ---- Trimming a book to its cut margins (the book preview shows the pages as cut) ----

// The margins a page loses: for an inner page the left and right cuts of the inner-left and
// inner-right rectangles (horizontal) and the top and bottom cuts of the inner-right one
// (vertical); an editable cover the same with the cover-back and cover-front rectangles; a cover
// that is not editable none. A missing rectangle gives nothing.
struct TCutMargins {
    double Horizontal = 0;
    double Vertical = 0;
};
TCutMargins PageCutMargins(const TMultiPageDef& book, bool cover, bool coverEditable);

// The uncut sizes the trimming starts from (the book's cover geometry), in millimetres.
struct TTrimGeometry {
    double PageWidth = 0;
    double PageHeight = 0;
    double CoverWidth = 0;
    // The cover's own height where it differs from the pages' (0: the pages' height).
    double CoverHeight = 0;
};
// The uncut sizes of a book as it is now: its inner pages' (the first page after the cover, else
// the first page) and its cover's.
TTrimGeometry BookTrimGeometry(const TMultiPageDef& book);

// Trims every page: an inner page becomes PageWidth - Horizontal by PageHeight - Vertical, an
// editable cover CoverWidth - Horizontal / 2 by PageHeight - Vertical; the page's photo moves by
// (-Horizontal / 4, -Vertical / 2); every print area at least 75 % of the page in both directions
// moves its elements the same way, shrinks by Horizontal / 2 and Vertical and is centred on its
// half (left 0.25, right 0.75, else 0.5 of the width) at half the height; the background photos
// are fitted again.
void TrimPagesToCutMargins(TMultiPageDef& book, bool coverEditable, const TTrimGeometry& geometry);

} // namespace woc
