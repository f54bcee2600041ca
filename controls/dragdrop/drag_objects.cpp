/*
 * GetDragCursor passes the object's copy flag to one shared rule, which tests refusal before the
 * flag.
 */
#include "controls/dragdrop/drag_objects.h"

namespace woc {

int DragCursorRuleA(bool accepted, bool copyCursor)
{
    if (!accepted)
        return kNoDropScreenCursor;
    return copyCursor ? kCopyScreenCursor : crDrag;
}

int TCopyCursorDragObject::GetDragCursor(bool accepted, int, int)
{
    return DragCursorRuleA(accepted, CopyCursor);
}

} // namespace woc
