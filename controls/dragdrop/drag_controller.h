#pragma once
// The one drag controller: runs a drag between the program's own controls with a mouse grab and
// an application event filter, never QDrag::exec (which runs a loop of its own, cannot pass
// Space, Up, Down or the right button to the drag, and does not run on the offscreen platform).
// QDrag stays for drags that leave the program (TPhotoFileDragObject::Execute).
//
// A control starts a drag from its mouse press with BeginDrag; from then on, until the button
// is released or the drag is cancelled:
// - the control under the pointer that takes drags (IDragTarget, the nearest such parent) gets
//   DragOver with Enter, Move and Leave and decides Accept; the drag object's cursor id for the
//   answer is shown through the cursor table;
// - keys and the right button go to the drag object's WndProc; what it does not handle the
//   controller does: Escape cancels, Ctrl and Shift show the cursor again;
// - releasing the button drops on an accepting target (DragDrop), then the drag object's
//   Finished tells the source (IDragSource::EndDrag with the target, or nullptr).
// A cancel can hand the mouse capture to a control (a designer element the user goes back to
// moving). Callbacks may cancel or start drags; no exception leaves the event filter (it is
// logged and the drag cancelled). User-interface thread only.

#include "foundation/ui/drag_object.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <memory>

class QWidget;

namespace woc {

class TDragController : public QObject {
public:
    static TDragController& Instance();

    // Starts a drag of the object from its control, at once or when the pointer has moved
    // `threshold` pixels (the platform's drag distance when negative) from `globalStart` with the
    // button held. False, and the object dropped, while another drag runs.
    bool BeginDrag(std::unique_ptr<TDragObject> object, const QPoint& globalStart, bool immediate,
                   int threshold = -1);
    // Ends the drag without a drop; `captureTo` then gets the mouse capture.
    void CancelDrag(QWidget* captureTo = nullptr);
    // The pointer, with the button held, is at `globalPos` in a move the controller did not see:
    // the one that made a control begin the drag. A busy program gets a quick drag's moves as one
    // (the window system merges them), so that move may be the last before the release. False
    // while the drag waits for its threshold or none runs.
    bool PointerAt(const QPoint& globalPos);

    // A drag has begun (it may still wait for the threshold).
    bool IsActive() const { return m_active; }
    // The drag is past the threshold.
    bool IsDragging() const { return m_dragging; }
    TDragObject* GetDragObject() const { return m_object.get(); }
    // The id of the cursor shown last (crDefault when none).
    int GetCursorId() const { return m_cursorId; }

    // The control that takes drags at a global position, or nullptr.
    static QWidget* FindDragTarget(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDragController() = default;
    bool HandleEvent(QEvent* event);
    void StartDragging(const QPoint& globalPos);
    void DragTo(const QPoint& globalPos);
    void DragDone(bool drop);
    void Relay(TDragMessage::TKind kind, int key);
    void ShowCursor(int id);

    std::unique_ptr<TDragObject> m_object;
    QPointer<QWidget> m_grabber;
    QPointer<QWidget> m_target; // the control that got Enter last
    QPoint m_start;
    int m_threshold = 0;
    bool m_active = false;
    bool m_dragging = false;
    bool m_accepted = false;
    bool m_cursorShown = false;
    int m_cursorId = crDefault;
    uint64_t m_generation = 0; // counts drags ended, so callbacks that end one are noticed
};

} // namespace woc
