#pragma once
// The decisions a graphic area takes on mouse and selection, as pure functions so that the area
// and its tests share them: whether a point hits the element's pixels, which frame the area
// shows, when a press turns into a move, and which cursor the element shows.

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <functional>

namespace woc {

// Cursor id of the plain arrow, kept apart from the designer's own screen cursors.
constexpr int ArrowCursorId = -2;

// A point of the area (pixels) hits when, turned into the element's unrotated local
// coordinates, it lies inside the element's scaled rectangle and the render engine's last image
// is opaque there. A 1×1 image (no real picture yet) hits everywhere inside the rectangle.
// `toLocal` maps area millimetres to the element's local millimetres.
bool PixelHit(const QPoint& pos, double scale, QSizeF elementSizeMM,
              const std::function<QPointF(QPointF)>& toLocal, const QImage& lastImage);

enum class TFrameKind { None, Highlight, Select, Edit, FakeEdit };

struct TFrameChoice {
    // A product page in a fixed layout mode that hides frames in single-picture mode.
    bool HideFramesOnPage = false;
    bool IsLabel = false;
    bool FreeEditing = false;
    // The designer's border colour is "none".
    bool BorderColorNone = false;
    bool Selected = false;
    // Lies in a print area of a collage page and is not fixed.
    bool CollageElement = false;
    bool FixedPos = false;
    // The temporary copy of an element being moved into another print area.
    bool MovingCopy = false;
    bool Hovered = false;
    // A drag with snapping runs: no hover frames to clutter the snap lines.
    bool SnapDragRunning = false;
};

TFrameKind ChooseFrameKind(const TFrameChoice& c);

// Pressing a selected area without Ctrl, or right-clicking a selected area, must not deselect
// the others: a multi-selection survives the click.
bool PressKeepsSelection(bool selected, bool ctrlDown, bool rightButton);

// A move starts only when the pointer's rounded millimetre position differs from the press's by
// more than 8 in x or y, so that a shaky click never nudges an element.
bool MoveStarts(QPointF pressMM, QPointF pointerMM);

struct TCursorChoice {
    bool Selected = false;
    bool FixedPos = false;
    bool Fixed = false;
    bool FixedLayoutPage = false;
    bool FreeEditing = false;
};

// The move cursor for a selected element that may move here, the arrow for a fixed element,
// else the designer's picture cursor.
int AreaCursor(const TCursorChoice& c, int pictureAreaCursor);

}  // namespace woc
