#pragma once
// The photo book editor's picture and text actions on the designer's current element (E), its
// selection (S) and its current print area (A): moving, zooming, rotating and reshaping the photo
// of a frame, the picture improvement switch, emptying, resetting and removing the selected
// areas, a new text field, the layer order. Each is one undo step; an action whose element is
// absent or of the wrong kind does nothing and returns false.
//
// The designer's popup menu gives Qt no point it was opened at, so the point and the print area
// under it are stored when the menu is about to show (TPopupPoints) and looked up by the actions
// the menu runs.
//
// Main thread.

#include "editor/photobook/element_operations.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <map>

class QObject;
class QWidget;

namespace woc {

class TPictureDef;
class TPrintArea;
class TWOCFont;

// The photo's step of the move actions and the factor of the zoom actions.
constexpr double kPictureMoveStep = 5;
constexpr double kPictureZoomFactor = 1.1;

// Moves the photo inside E's frame by (dx, dy) steps (each -1..1).
bool MovePictureInFrame(const TOperationTarget& target, int dx, int dy);
// Zooms E's photo in or out; zooming out keeps a backup of the frame first.
bool ZoomPictureInFrame(const TOperationTarget& target, bool out);
// Rotates the image of `frame` (the popup's frame): nothing without one.
bool RotatePicture(const TOperationTarget& target, TPictureDef* frame, int direction);
// E's frame takes shape 0 square, 1 rectangle, 2 ellipse, 3 circle.
bool SetPictureShape(const TOperationTarget& target, uint8_t shape);
// Switches the picture improvement of E's photo.
bool SetPictureBIO(const TOperationTarget& target, bool on);
// Sizes E's frame to its photo.
bool FitPictureToPhoto(const TOperationTarget& target);
// Empties every area of S (pictures lose their photo, texts their text) as one step.
bool EmptySelectedAreas(const TOperationTarget& target);
// Puts the original photo back into every picture area of S as one step.
bool ResetSelectedPictures(const TOperationTarget& target);
// Removes every element of S as one "Delete image area" step.
bool RemoveSelectedElements(const TOperationTarget& target);
// The area handling action: empties S on a page of fixed layout (unless only texts are selected
// and the product always allows them), else removes it.
bool HandleSelectedAreas(const TOperationTarget& target, bool labelsAllowed);
// A new text field on A in `colour` at the cascade position.
bool InsertTextField(const TOperationTarget& target, uint32_t colour);
// The layer actions: mode 0 to the front, 1 to the back, 2 one up, 3 one down, for the selected
// frames of E's print area sorted by their place.
bool ChangePictureLevel(const TOperationTarget& target, uint8_t mode);

// "Use standard font": E's text takes `font` and `alignment` and keeps its text, as one step.
bool SetLabelFont(const TOperationTarget& target, const TWOCFont& font, uint8_t alignment);

// The designer's popup menus and where each was opened.
class TPopupPoints {
public:
    // Remembers for `menu` the designer area it was opened on and the point in that area.
    void Remember(QMenu* menu, QWidget* area, QPoint point);
    // The area and point of the menu behind a popup action (a menu, a menu item, an action the
    // menu ran); false when the menu was not opened on an area or the area is gone.
    bool Lookup(QObject* sender, QWidget*& area, QPoint& point) const;
    // The print area the menu was opened on (an element's print area for an element): none when
    // there is none or it holds no print definition.
    TPrintArea* PrintArea(QObject* sender, QPoint* point = nullptr) const;

private:
    struct TEntry {
        QPointer<const QMenu> Menu;
        QPointer<QWidget> Area;
        QPoint Point;
    };
    std::map<const QMenu*, TEntry> m_points;
};

} // namespace woc
