#pragma once
// The index rules of pages dragged inside the page strip: which thumbnails may start a page drag,
// where a dragged page may be inserted, and which drops move nothing. The cover and the first
// inner page stay in front and the last page at the end, so none of them moves and nothing is
// inserted before them.

namespace woc {

// The thumbnail at `index` of `count` may start a page drag: from 2 to count - 2, and only a
// page that may move.
bool CanStartPageDrag(int index, int count, bool pageMovable);

// The insertion mark for the thumbnail under the mouse: valid from 2 to count - 1 (right to
// left from 1 to count - 2) for a page that may move; -1 otherwise.
int PageInsertionIndex(int itemIndex, int count, bool rightToLeft, bool pageMovable);

// A page dropped at the insertion mark changes the order: not at its own place, nor at the place
// right after it (right before it when the pages run right to left).
bool PageDropMoves(int mark, int pageIndex, bool rightToLeft);

} // namespace woc
