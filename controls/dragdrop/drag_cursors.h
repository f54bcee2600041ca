#pragma once
// The one table from the cursor ids drag objects answer (crDrag, crNoDrop, the screen cursors
// 40 and 41 of foundation/ui/drag_object.h) to real cursors. It starts with Qt's cursors; the
// designer's pictures can replace them. User-interface thread only.

#include <QCursor>

namespace woc {

// The cursor for an id; the arrow for ids the table does not know.
QCursor GetDragCursorShape(int id);
// Replaces (or adds) the cursor of an id.
void SetDragCursorShape(int id, const QCursor& cursor);
// Back to Qt's cursors (tests).
void ResetDragCursorShapes();

} // namespace woc
