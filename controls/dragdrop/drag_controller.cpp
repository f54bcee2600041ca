/*
 * Runs a drag as a small state machine: BeginDrag takes the object and installs the event filter,
 * a move past the threshold turns waiting into dragging, DragTo keeps the entered target up to
 * date, and DragDone tears it all down. Application events come in through eventFilter and
 * HandleEvent, which pass them on to PointerAt, Relay or DragDone. Targets and the drag object are
 * called back in between and may end the drag, so DragTo and Relay compare m_generation with a
 * value saved beforehand and stop when it has changed.
 */
#include "controls/dragdrop/drag_controller.h"

#include "controls/dragdrop/drag_cursors.h"
#include "foundation/log/log.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace woc {

namespace {

IDragTarget* AsTarget(QWidget* widget)
{
    return dynamic_cast<IDragTarget*>(widget);
}

QPoint Local(QWidget* widget, const QPoint& globalPos)
{
    // With no widget the position stays global, so without a target GetDragCursor and Finished
    // receive screen coordinates.
    return widget ? widget->mapFromGlobal(globalPos) : globalPos;
}

} // namespace

TDragController& TDragController::Instance()
{
    static TDragController controller;
    return controller;
}

// Climbs from the innermost widget under the pointer. A disabled widget is passed over but its
// parents are still asked, and the climb ends at the window, so a dialog's parent window is not
// offered the drag.
QWidget* TDragController::FindDragTarget(const QPoint& globalPos)
{
    for (QWidget* w = QApplication::widgetAt(globalPos); w != nullptr; w = w->parentWidget()) {
        if (w->isEnabled() && AsTarget(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool TDragController::BeginDrag(std::unique_ptr<TDragObject> object, const QPoint& globalStart, bool immediate,
                                int threshold)
{
    if (m_active || !object)
        return false;
    m_object = std::move(object);
    m_start = globalStart;
    m_threshold = threshold >= 0 ? threshold : QApplication::startDragDistance();
    m_active = true;
    m_dragging = false;
    m_accepted = false;
    m_target = nullptr;
    qApp->installEventFilter(this);
    QWidget* source = m_object->GetControl();
    // Qt lets only visible widgets grab the mouse; without a grab the drag relies on the
    // application filter alone.
    if (source && source->isVisible()) {
        m_grabber = source;
        source->grabMouse();
    }
    // An immediate drag sends its first Enter from here, so a callback may already have ended it
    // when this returns true.
    if (immediate)
        StartDragging(globalStart);
    return true;
}

void TDragController::StartDragging(const QPoint& globalPos)
{
    m_dragging = true;
    DragTo(globalPos);
}

void TDragController::ShowCursor(int id)
{
    m_cursorId = id;
    const QCursor cursor = GetDragCursorShape(id);
    // Qt stacks override cursors. One is pushed per drag and then changed in place, so the single
    // restore in DragDone balances it.
    if (m_cursorShown) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        m_cursorShown = true;
    }
}

void TDragController::DragTo(const QPoint& globalPos)
{
    if (!m_active || !m_dragging)
        return;
    const uint64_t generation = m_generation;
    TDragObject* object = m_object.get();
    QWidget* target = FindDragTarget(globalPos);
    object->SetDragPos(globalPos);
    TDragState state = TDragState::Move;
    if (target != m_target) {
        if (QWidget* old = m_target) {
            // Cleared before the callback, so that a cancel from inside Leave does not send this
            // widget a second Leave.
            m_target = nullptr;
            bool ignored = false;
            AsTarget(old)->DragOver(object, Local(old, globalPos), TDragState::Leave, ignored);
            if (generation != m_generation)
                return;
        }
        m_target = target;
        state = TDragState::Enter;
    }
    // DragDone reads the drop target back from the object, not from m_target.
    object->SetDragTarget(target);
    bool accept = false;
    if (target) {
        AsTarget(target)->DragOver(object, Local(target, globalPos), state, accept);
        if (generation != m_generation)
            return;
    }
    m_accepted = target != nullptr && accept;
    const QPoint local = Local(target, globalPos);
    ShowCursor(object->GetDragCursor(m_accepted, local.x(), local.y()));
}

void TDragController::DragDone(bool drop)
{
    if (!m_active)
        return;
    // Tells a DragTo or Relay further up the call stack that its drag is over.
    ++m_generation;
    // The local pointer keeps the object alive through the callbacks below, even when one of them
    // starts a drag and fills m_object again.
    std::unique_ptr<TDragObject> object = std::move(m_object);
    const bool wasDragging = m_dragging;
    QWidget* target = object->GetDragTarget();
    // A cancel, or a release while the drag still waits for its threshold, does not count as a
    // drop.
    const bool accepted = drop && wasDragging && m_accepted && target != nullptr && AsTarget(target);
    const QPoint globalPos = object->GetDragPos();
    QPointer<QWidget> entered = m_target;

    // The state goes first: the callbacks below may start the next drag.
    m_active = m_dragging = m_accepted = false;
    m_target = nullptr;
    qApp->removeEventFilter(this);
    // Another widget may have taken the grab meanwhile; that one is left alone.
    if (m_grabber && QWidget::mouseGrabber() == m_grabber)
        m_grabber->releaseMouse();
    m_grabber = nullptr;
    if (m_cursorShown) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorShown = false;
    }
    m_cursorId = crDefault;

    // An accepting target gets DragDrop in place of Leave; one that refused, or whose drag was
    // cancelled, gets Leave.
    if (entered && !accepted) {
        bool ignored = false;
        AsTarget(entered)->DragOver(object.get(), Local(entered, globalPos), TDragState::Leave, ignored);
    }
    // A drop may rebuild the control it landed on (a page taking a layout gets new areas): the
    // source then hears of the drop without the gone target.
    QPointer<QWidget> dropTarget = target;
    if (accepted)
        AsTarget(target)->DragDrop(object.get(), Local(target, globalPos));
    const QPoint local = Local(dropTarget, globalPos);
    object->Finished(dropTarget, local.x(), local.y(), accepted);
}

void TDragController::CancelDrag(QWidget* captureTo)
{
    // DragDone releases the source's grab, so the new capture has to come after it.
    DragDone(false);
    if (captureTo && captureTo->isVisible())
        captureTo->grabMouse();
}

bool TDragController::PointerAt(const QPoint& globalPos)
{
    if (!m_active)
        return false;
    if (!m_dragging) {
        // The distance is the sum of both axes: with a threshold of 10, a move by (6, 3) gives 9
        // and waits, while (6, 4) gives 10 and starts the drag.
        if ((globalPos - m_start).manhattanLength() < m_threshold)
            return false;
        StartDragging(globalPos);
        return true;
    }
    DragTo(globalPos);
    return true;
}

void TDragController::Relay(TDragMessage::TKind kind, int key)
{
    const uint64_t generation = m_generation;
    TDragMessage message;
    message.Kind = kind;
    message.Key = key;
    m_object->WndProc(message);
    // After a changed generation m_object is no longer the object that got the message, so the
    // default handling is skipped, as it is for a nonzero Result.
    if (generation != m_generation || message.Result != 0)
        return;
    // The class library's own handling.
    if (kind == TDragMessage::KeyDown && key == kVirtualKeyEscape)
        CancelDrag();
    else if ((kind == TDragMessage::KeyDown || kind == TDragMessage::KeyUp) && (key == kVirtualKeyControl || key == 16))
        DragTo(m_object->GetDragPos());
}

bool TDragController::HandleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint globalPos = mouse->globalPosition().toPoint();
        m_object->SetShiftState(mouse->modifiers());
        // Moves below the threshold return false and still reach the source.
        return PointerAt(globalPos);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool press = event->type() == QEvent::MouseButtonPress;
        m_object->SetShiftState(mouse->modifiers());
        if (mouse->button() == Qt::RightButton) {
            if (!m_dragging)
                return false;
            Relay(press ? TDragMessage::RightButtonDown : TDragMessage::RightButtonUp, 0);
            return true;
        }
        if (!press && mouse->button() == Qt::LeftButton) {
            const bool wasDragging = m_dragging;
            // The release can be at a point no move reported; the target and its answer are
            // brought up to date before the drop.
            if (wasDragging && mouse->globalPosition().toPoint() != m_object->GetDragPos())
                DragTo(mouse->globalPosition().toPoint());
            DragDone(wasDragging);
            return wasDragging; // a release before the drag started is the source's click
        }
        return m_dragging;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!m_dragging)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        m_object->SetShiftState(key->modifiers());
        if (const int code = VirtualKeyOf(key->key()))
            Relay(event->type() == QEvent::KeyPress ? TDragMessage::KeyDown : TDragMessage::KeyUp, code);
        return true; // the drag has the keyboard while it runs
    }
    default:
        return false;
    }
}

bool TDragController::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_active || !m_object)
        return QObject::eventFilter(watched, event);
    try {
        return HandleEvent(event);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Drag failed: ") + e.what());
    } catch (...) {
        LogMessage("Drag failed");
    }
    // Cancelling calls the target and the source again, which may throw as well, hence the second
    // guard.
    try {
        CancelDrag();
    } catch (...) {
        LogMessage("Drag failed while cancelled");
    }
    return true;
}

} // namespace woc
