#pragma once
// Dragging selected elements with the mouse: moving them (from the element's interior once the
// pointer left the dead zone, Part of the area's mouse handling), resizing by the edit frame's
// eight handles and rotating by its rotation handle, snapping to the page's snap lines, moving an
// element across into the other print area of a double page through a temporary copy, the
// geometry hint beside the designer, and one undoable command at the release.
//
// Every selected element keeps a backup from the press; each step applies the whole offset since
// the press to the backups, so steps never add up rounding errors. The drag's code lives with the
// edit frame (TEditFrame's mouse handlers and DragStep, element_drag.cpp); this header adds what
// its callers and tests need besides. User-interface thread only.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <qnamespace.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace woc {

class TProductDesigner;
class TGraphicDef;
class TPictureDef;

// Drag step flags, as the shift state of a step.
namespace DragFlag {
constexpr uint8_t Shift = 0x01;
constexpr uint8_t Alt = 0x02;
constexpr uint8_t Ctrl = 0x04;
constexpr uint8_t Left = 0x08;
}  // namespace DragFlag

// The modifier keys held now (as the designer reads them) and the left button of `buttons`, as
// drag step flags.
uint8_t CurrentDragFlags(const TProductDesigner* designer, Qt::MouseButtons buttons);

// The window that shows the element's geometry during a drag: the program's styled hint window
// unless a test replaces the maker.
class IDragHintWindow {
public:
    virtual ~IDragHintWindow() = default;
    // The size the text needs when it may be at most `maxWidth` pixels wide.
    virtual QSize TextSize(const QString& text, int maxWidth) const = 0;
    // Shows the text in a rectangle of global screen pixels and repaints.
    virtual void ShowText(const QString& text, const QRect& globalRect) = 0;
};

// The program's styled hint window (the designer's default).
std::unique_ptr<IDragHintWindow> MakeDragHintWindow();

// Size of the system's mouse pointer, which the hint keeps clear of.
constexpr int kHintCursorSize = 32;

// Where the geometry hint goes, in the client pixels of the scroll box that holds the designer:
// at the box's origin moved right and down by half the pointer; when that covers a selected
// area (rectangles in the same pixels) it moves across so that its new left is the box width
// minus its old right minus the pointer width.
QRect PlaceGeometryHint(QSize hintSize, int scrollBoxWidth, const std::vector<QRect>& selectedAreas,
                        int cursorSize = kHintCursorSize);

// The hint's text for an element: its left, top, angle in whole degrees (0..360, turned the way
// the user sees it), width and height; in debug mode also its centre and the step's offsets.
QString GeometryHintText(const TGraphicDef& element, bool debugMode, double dx, double dy, double copyDx,
                         double copyDy);

// The picture-file transformation code for a frame turned by a whole number of degrees: 1 for
// -90, 3 for +90, 2 for a half turn; 0 when the turn is no quarter or half turn.
int32_t AutoRotateCode(int degrees);

// Turns a frame's photo file by a transformation code: the designer's owner does it (as an
// undoable step of its own); without one, the model's RotateImage into a new file.
void RotatePictureFile(const TProductDesigner* designer, TPictureDef* frame, int32_t code);

}  // namespace woc
