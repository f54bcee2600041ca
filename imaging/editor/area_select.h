#pragma once
// The selection of the edit view: a transparent control laid exactly over the picture layer
// that draws the selection and turns the mouse into operations of its geometry (TCalcRect).
// Two kinds of selection: the crop frame, of a fixed or ranged side ratio, that is moved,
// resized and turned; and a free rectangle that the user draws (the red-eye page), optionally
// starting from a preset rectangle. Coordinates are layer pixels.

#include "imaging/editor/calc_rect.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace woc {

class TAreaSelect : public QWidget {
public:
    using TNotifyEvent = std::function<void(TAreaSelect& sender)>;

    // Mode
    enum : uint8_t {
        smCropFrame = 0,
        smFreeRect = 1,
        smPresetRect = 2,
        smNone = 3,
    };
    // HitKind (the answers of TCalcRect::HitTest)
    enum : uint8_t {
        hkNothing = 0,
        hkCorner = 1,
        hkEdge = 2,
        hkInside = 3,
    };
    // ShiftState bits
    enum : uint8_t {
        ssShift = 1,
        ssCtrl = 4,
    };

    explicit TAreaSelect(QWidget* parent = nullptr);

    // The geometry (owned).
    TCalcRect Rect;
    // A drag of the crop frame's corner has begun.
    bool Dragging = false;
    // Where the current drag started (for a corner: the opposite corner).
    QPoint DragStart;
    // What the mouse went down on.
    uint8_t HitKind = hkNothing;
    TNotifyEvent OnShownChanged;
    // Forwarded from the geometry.
    TCalcRect::TChangeEvent OnRectChanged;
    // Corner drags turn the crop frame in 15 degree steps (Shift inverts it during a drag).
    bool RotateStepwise = true;
    // Corner drags resize the crop frame about its centre (Ctrl inverts it during a drag).
    bool ResizeSymmetric = true;
    // After every drag step of the crop frame.
    TNotifyEvent OnChange;

    uint8_t Mode() const { return m_mode; }
    bool Shown() const { return m_shown; }
    // The side ratio may vary within a range (edge handles are drawn).
    bool RatioRange() const { return m_ratioRange; }
    // 0 none, ssShift, ssCtrl or both.
    uint8_t ShiftState() const { return m_shiftState; }

    // The largest frame of the current ratio, then OnChange.
    void Reset();
    void Enlarge(int pixels);
    // Axis 1 horizontal, 2 vertical.
    void MoveBy(int axis, int pixels);
    void SetAngle(int degrees);
    // Crop frame: shows it as the largest frame of the current ratio; free rectangles: hides
    // it until one is drawn; smNone: changes nothing here (the zoom view hides it).
    void SetMode(uint8_t mode);
    void SetShown(bool value);
    void SetRatio(double ratio);
    void SetRatioRange(double a, double b);
    // Stores the modifier state and replays a mouse move at the cursor with it, so that
    // pressing or releasing Shift or Ctrl during a drag takes effect at once.
    void SetShiftState(uint8_t state);
    // Free rectangle with a preset rectangle only: a rectangle near the top left corner.
    void SetPresetRect();

    // Places the control (over the layer); the geometry follows the new size at once, also
    // while the control is hidden and its resize event is still pending.
    void SetBoundsRect(const QRect& rect);

    // The modifier state of a mouse or key event, as ShiftState counts it.
    static uint8_t ShiftStateOf(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Keeps the geometry's bounds on the control's area; rescales an existing frame.
    void Resize();
    void MouseDown(QPoint point);
    // state: the modifier keys of this move.
    void MouseMove(QPoint point, uint8_t state, bool buttonHeld);
    void MouseUp(QPoint point);
    void UpdateCursor(QPoint point);
    void DrawHandle(class QPainter& painter, QPoint centre) const;

    uint8_t m_mode = smCropFrame;
    bool m_shown = false;
    bool m_ratioRange = false;
    uint8_t m_shiftState = 0;
    // A mouse button went down on the control and has not come up yet.
    bool m_buttonHeld = false;
};

} // namespace woc
