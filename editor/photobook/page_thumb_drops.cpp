/*
 * Compares strip indexes without keeping any state; the -1 of PageInsertionIndex can go straight
 * into PageDropMoves, which then answers false.
 */
#include "editor/photobook/page_thumb_drops.h"

namespace woc {

bool CanStartPageDrag(int index, int count, bool pageMovable)
{
    return pageMovable && index >= 2 && index <= count - 2;
}

int PageInsertionIndex(int itemIndex, int count, bool rightToLeft, bool pageMovable)
{
    const int first = rightToLeft ? 1 : 2;
    const int last = rightToLeft ? count - 2 : count - 1;
    return pageMovable && itemIndex >= first && itemIndex <= last ? itemIndex : -1;
}

bool PageDropMoves(int mark, int pageIndex, bool rightToLeft)
{
    if (mark < 0 || pageIndex < 0)
        return false;
    // Dragging page 4 left to right, marks 4 and 5 move nothing.
    return mark != pageIndex && mark != (rightToLeft ? pageIndex - 1 : pageIndex + 1);
}

} // namespace woc
