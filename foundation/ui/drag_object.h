#pragma once
// The class library's drag object: what travels while the user drags something between the
// program's own controls, and the contract between it, the control that started the drag and
// the controls it passes over. The drag controller (controls/dragdrop) runs the drag; the drag
// objects of each kind derive from TDragObject wherever their data lives.
//
// Cursors are screen-cursor ids, mapped to real cursors by the controller's one table:
// crDrag and crNoDrop as the class library numbers them, 40 (no drop) and 41 (copy) as the
// drag-and-drop pack installed them.
//
// Keys travel as the Windows key codes the messages carry (17 Ctrl, 27 Escape, 32 Space,
// 38 Up, 40 Down). User-interface thread only.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace woc {

constexpr int crDefault = 0;
constexpr int crDrag = -12;
constexpr int crNoDrop = -13;
constexpr int kNoDropScreenCursor = 40; // a crossed circle
constexpr int kCopyScreenCursor = 41;   // an arrow with a page and a plus sign

constexpr int kVirtualKeyControl = 17;
constexpr int kVirtualKeyEscape = 27;
constexpr int kVirtualKeySpace = 32;
constexpr int kVirtualKeyUp = 38;
constexpr int kVirtualKeyDown = 40;

// The Windows key code of a Qt key, for the keys drags care about (also Shift 16); 0 for others.
int VirtualKeyOf(int qtKey);

enum class TDragState : uint8_t { Enter, Leave, Move };

class TDragObject;

// Controls that take drops (the class library's OnDragOver / OnDragDrop). Positions are in the
// control's coordinates.
class IDragTarget {
public:
    virtual ~IDragTarget() = default;
    // `accept` starts false.
    virtual void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) = 0;
    virtual void DragDrop(TDragObject* source, const QPoint& pos) = 0;
};

// Controls that start drags and want to know how they ended (OnEndDrag): `target` is nullptr
// when the drag was cancelled or not accepted.
class IDragSource {
public:
    virtual ~IDragSource() = default;
    virtual void EndDrag(QWidget* target, const QPoint& pos) = 0;
};

// Designer areas that take part in photo drags: a graphic area hands key messages on to its
// parent, the print area.
class IDesignerDragArea {
public:
    virtual ~IDesignerDragArea() = default;
    virtual bool IsDesignerGraphicArea() const = 0;
    virtual bool IsBeingDestroyed() const { return false; }
};

// What the drag object's window procedure gets while the drag runs.
struct TDragMessage {
    enum TKind : uint8_t { KeyDown, KeyUp, RightButtonDown, RightButtonUp };
    TKind Kind = KeyDown;
    int Key = 0;         // the Windows key code (keys only)
    intptr_t Result = 0; // non-zero: handled, the controller does nothing more with it
};

class TDragObject {
public:
    // `control` is the control the drag starts from (may be nullptr).
    explicit TDragObject(QWidget* control);
    virtual ~TDragObject();
    TDragObject(const TDragObject&) = delete;
    TDragObject& operator=(const TDragObject&) = delete;

    QWidget* GetControl() const { return Control; }
    // The control the drag is over that takes drags (nullptr over none); set by the controller
    // on every move, and by drag objects that hand the drag on.
    QWidget* GetDragTarget() const { return DragTarget; }
    void SetDragTarget(QWidget* target) { DragTarget = target; }
    // The pointer, in global coordinates.
    QPoint GetDragPos() const { return DragPos; }
    void SetDragPos(const QPoint& pos) { DragPos = pos; }
    // The modifier keys as the controller last saw them.
    Qt::KeyboardModifiers GetShiftState() const { return ShiftState; }
    void SetShiftState(Qt::KeyboardModifiers state) { ShiftState = state; }

    // The cursor id while over the current target; `x`, `y` in its coordinates. The default:
    // crDrag when accepted, crNoDrop when not.
    virtual int GetDragCursor(bool accepted, int x, int y);
    // Keys and the right button while the drag runs. The default handles nothing (Result 0).
    virtual void WndProc(TDragMessage& message);
    // The drag ended: `target` is where it ended (nullptr over none), `accepted` whether it was
    // dropped there. The default tells the source control (IDragSource) with the target, or
    // nullptr when not accepted.
    virtual void Finished(QWidget* target, int x, int y, bool accepted);

private:
    QPointer<QWidget> Control;
    QPointer<QWidget> DragTarget;
    QPoint DragPos;
    Qt::KeyboardModifiers ShiftState;
};

} // namespace woc
