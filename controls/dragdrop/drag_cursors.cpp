/*
 * Maps cursor ids to cursors in one table, built from Qt's shapes on first use. A picture source
 * is held as a bare pointer and must live until the next lookup reads it or it is taken back.
 */
#include "controls/dragdrop/drag_cursors.h"

#include "foundation/ui/drag_object.h"

#include <map>
#include <utility>

namespace woc {

namespace {

std::map<int, QCursor> DefaultTable()
{
    return {
        {crDefault, QCursor(Qt::ArrowCursor)},
        {crDrag, QCursor(Qt::DragMoveCursor)},
        {crNoDrop, QCursor(Qt::ForbiddenCursor)},
        {kNoDropScreenCursor, QCursor(Qt::ForbiddenCursor)},
        {kCopyScreenCursor, QCursor(Qt::DragCopyCursor)},
    };
}

std::map<int, QCursor>& Table()
{
    static std::map<int, QCursor> table = DefaultTable();
    return table;
}

IDragCursorPictures* g_unreadPictures = nullptr;

} // namespace

QCursor GetDragCursorShape(int id)
{
    // The pointer is cleared before AddCursors runs, so a lookup made from inside it does not
    // start the reading again.
    if (IDragCursorPictures* pictures = std::exchange(g_unreadPictures, nullptr))
        pictures->AddCursors();
    const auto found = Table().find(id);
    return found != Table().end() ? found->second : QCursor(Qt::ArrowCursor);
}

void SetDragCursorShape(int id, const QCursor& cursor)
{
    Table()[id] = cursor;
}

void ResetDragCursorShapes()
{
    Table() = DefaultTable();
}

void SetDragCursorPictures(IDragCursorPictures* pictures)
{
    g_unreadPictures = pictures;
}

} // namespace woc
