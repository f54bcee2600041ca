/*
 * Supplies the key translation and the default drag behaviour: a cursor for accepted or refused,
 * no key handling, and a closing report to the source control.
 */
#include "foundation/ui/drag_object.h"

namespace woc {

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return kVirtualKeyControl;
    case Qt::Key_Escape: return kVirtualKeyEscape;
    case Qt::Key_Space: return kVirtualKeySpace;
    case Qt::Key_Up: return kVirtualKeyUp;
    case Qt::Key_Down: return kVirtualKeyDown;
    default: return 0;
    }
}

TDragObject::TDragObject(QWidget* control) : Control(control) {}

TDragObject::~TDragObject() = default;

int TDragObject::GetDragCursor(bool accepted, int, int)
{
    return accepted ? crDrag : crNoDrop;
}

void TDragObject::WndProc(TDragMessage&) {}

void TDragObject::Finished(QWidget* target, int x, int y, bool accepted)
{
    // Control is null once the source widget is destroyed or when none was given; the cast then
    // yields nullptr and nobody is told.
    if (auto* source = dynamic_cast<IDragSource*>(Control.data()))
        source->EndDrag(accepted ? target : nullptr, QPoint(x, y));
}

} // namespace woc
