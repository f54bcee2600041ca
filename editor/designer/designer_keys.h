#pragma once
// The designer's keyboard and mouse wheel: arrows move the selection (or the photo inside a
// frame that is not a collage element), Shift+arrows resize, Delete removes or empties, Tab
// walks through the frames of a print area, Ctrl+S selects every frame of the current print
// area, Up, Down and Space step through layout proposals when nothing is selected, modifier keys
// change a running drag, and the wheel zooms the photo under the pointer or resizes the
// selection.
//
// Every change ends in one command on the designer's undo buffer: a held arrow is one command
// at its release (auto-repeated releases are ignored), and consecutive wheel steps on one photo
// extend the newest zoom command as long as nothing was undone in between. The wheel counts one
// step per 120 units of angle, so fine-grained wheels do not step on every event.
// User-interface thread only.

#include <QPoint>
#include <Qt>

#include <cstdint>

namespace woc {

class TGraphicArea;
class TProductDesigner;

// The zoom factor of one wheel step: 1.1 (Ctrl: 1.0353) up, its inverse down.
double WheelZoomFactor(bool up, bool ctrl);
// The size step of Shift+wheel in millimetres: 5, 2 with Ctrl.
double WheelResizeStep(bool ctrl);

class TDesignerKeys {
public:
    explicit TDesignerKeys(TProductDesigner& designer);

    // Qt key codes; the modifiers are those of the key event.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    // `angleDelta` as the wheel event reports it; `pos` in the designer's pixels.
    void Wheel(int angleDelta, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    // Delete on the current element.
    void DeleteSelection();

    bool IsModifierDragRunning() const { return ModifierDrag; }
    bool IsKeyMoveRunning() const { return KeyMove; }

private:
    // Bits as TProductDesigner::GetShiftState, Shift and Ctrl (and Alt, bit 1) from the event.
    uint8_t ShiftStateOf(Qt::KeyboardModifiers modifiers) const;
    void ArrowDown(int key, bool ctrl, bool shift);
    void ArrowUp();
    void TabFrom(TGraphicArea* current, bool backwards);
    void TabWithoutSelection(bool ctrl);
    void RedoModifierDrag(uint8_t state);
    void WheelStep(bool up, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void ZoomPhotoAt(TGraphicArea* area, double factor, const QPoint& areaPos);

    TProductDesigner& Designer;
    uint8_t RememberedShift = 0;
    bool ModifierDrag = false;
    bool KeyMove = false;
    int WheelRemainder = 0;
};

} // namespace woc
