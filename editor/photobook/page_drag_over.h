#pragma once
// What a drag over the photo book editor's pages shows before anything is dropped: which kind of
// drag a print area, a page area or a page thumbnail takes, whether dragged photos start the
// preview of the automatic layout, and the drop of a cover layout onto the cover page.
//
// Main thread.

#include "editor/photobook/element_operations.h"

#include <QPointF>

namespace woc {

class TDragObject;
class TMultiPageDef;
class TPageDef;
class TPrintDef;

// The kinds of drag objects the editor's pages know.
enum class TDropKind : uint8_t { None, Photos, Background, Layout, CoverColor, CoverLayout, Decoration, Page };
TDropKind DropKindOf(const TDragObject* source);

// A print area takes stock backgrounds, and photos that do not come out of designer frames; only
// when it has a definition on a page that is not of fixed layout (a page in a fixed layout mode,
// one photo filling its frame, takes them).
bool PrintAreaTakesDrag(const TPrintDef* print, TDropKind kind, bool photosFromDesigner);

// A page area takes a layout dropped at `x` (of `width`) when the page takes double-page layouts
// in either half, both are double pages, or both are left pages and `x` is in the left half, or
// both are right pages and `x` is in the right half.
bool PageAreaTakesLayout(const TPageDef* page, const TPrintDef* layout, double x, double width);

// Accepted photos of a running drag start the automatic-layout preview of a photo book when its
// database takes that many pictures at once.
bool QuillmarPreviewStarts(bool photoBook, bool cancelling, int maxPictureCount, int photoCount);

// Where a cover layout lands on a cover page of that size: a quarter of its width for a left-page
// layout, three quarters for a right-page one, else the middle; half its height.
QPointF CoverLayoutDropPoint(const TPrintDef& layout, double pageWidth, double pageHeight);

// A cover layout dropped on the cover: the first page's first print area takes it as a cover
// template, one undo step. On an editable cover the layout is centred at CoverLayoutDropPoint
// first; a layout without cut rectangles takes the document's for the transfer (its copy does,
// the dragged layout stays as it is). Calendars rebuild their grids. False without pages, print
// areas or a buffer.
bool DropCoverLayout(const TOperationTarget& target, TMultiPageDef& document, const TPrintDef& layout,
                     bool coverEditable);

} // namespace woc
