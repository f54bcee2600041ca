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

// Cursor pictures a higher layer adds to the table (the designer's). No window of the start shows
// them, so they are read when a cursor is first asked for, not while the program starts.
class IDragCursorPictures {
public:
    virtual ~IDragCursorPictures() = default;
    // Puts the pictures' cursors into the table (SetDragCursorShape).
    virtual void AddCursors() = 0;
};

// The pictures the next GetDragCursorShape reads first, once; nullptr takes them back unread.
void SetDragCursorPictures(IDragCursorPictures* pictures);

} // namespace woc
