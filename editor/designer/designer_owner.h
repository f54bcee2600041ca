#pragma once
// What the product designer reports to the editor that owns it, and what it asks of it.
//
// Contract:
// - The designer calls its owner on the user-interface thread, from inside its own event
//   handling (paint, mouse, keys, drags, its posted questions). No method may let an exception
//   out (the call comes from Qt's event dispatch), and none may free the designer.
// - Reports tell the owner what happened; the owner may change the designer's selection or page
//   from them, except from the paint calls.
// - Questions are answered at once. The dialog questions answer a modal result: 6 Yes, 7 No,
//   2 Cancel.
// - A designer without an owner reports nothing, asks nothing (as if nobody answered), puts page
//   index 1 into its editing contexts, restores photos dragged off the page when the drag leaves
//   it, and turns a turned photo's file itself.

#include "foundation/ui/drag_object.h"

#include <QPoint>
#include <QRect>

#include <cstdint>

class QObject;
class QPainter;
class QString;
class QWidget;

namespace woc {

class IDesignerArea;
class TPhotoFileList;
class TPictureDef;
class TPrintDef;
class TProductDesigner;

class IDesignerOwner {
public:
    virtual ~IDesignerOwner() = default;

    // ---- Reports ----
    // A bound element or area definition changed, or an element was inserted or removed.
    virtual void DesignerChanged(QObject* sender) = 0;
    // The selection changed.
    virtual void DesignerSelectionChanged() = 0;
    // The current print area changed.
    virtual void DesignerPrintAreaSelected() = 0;
    // An area was double-clicked (a graphic area only when it may be edited).
    virtual void DesignerDoubleClicked(IDesignerArea* area) = 0;
    // Something is dragged over an area; `accept` says whether it may be dropped there.
    virtual void DesignerDragOver(IDesignerArea* area, TDragObject* source, const QPoint& pos, TDragState state,
                                  bool& accept) = 0;
    // Something was dropped on an area (pos in the area's pixels).
    virtual void DesignerDragDropped(IDesignerArea* area, TDragObject* source, const QPoint& pos) = 0;
    // After the designer or one of its areas painted itself: the owner's overlays.
    virtual void DesignerPainted(QWidget* sender, QPainter& painter) = 0;
    // The band of FooterHeight pixels below the page, after the designer painted.
    virtual void DesignerPaintFooter(TProductDesigner* sender, QPainter& painter, const QRect& footer) = 0;
    // Before an area's popup menu is merged and shown (the popup point is set already).
    virtual void DesignerPopupMenu(IDesignerArea* area) = 0;
    // The Delete key emptied or removed elements of a print area laid out automatically, inside
    // the key's undo step: the area arranges what is left.
    virtual void DesignerArrangeAfterDelete(TPrintDef* print) = 0;
    // The Delete key is done (after its undo step).
    virtual void DesignerElementsDeleted() = 0;
    // Up, Down or Space while a layout proposal is shown (step +1 or -1), or Ctrl during a
    // photo drag (fromDrag).
    virtual void DesignerCycleLayout(TPrintDef* target, int step, bool fromDrag) = 0;
    // The photos of a drag over a print area changed: new layout proposals for them.
    virtual void DesignerUpdateLayoutProposals(TPrintDef* print, TPhotoFileList* photos) = 0;
    // A frame turned by a quarter or half turn after the customer said Yes to turning the file:
    // the photo file is turned by the transformation code (1 for -90, 3 for +90, 2 for 180).
    virtual void DesignerTurnPictureFile(TPictureDef* frame, int32_t code) = 0;

    // ---- Questions ----
    // The text shown in an empty frame or text frame; `text` holds the designer's own.
    virtual void DesignerEmptyText(IDesignerArea* area, QString& text) = 0;
    // The page index put into editing contexts.
    virtual int DesignerPageIndex() const = 0;
    // 0 never, 1 when a photo drag leaves the designer, 2 when the drag object reports it left:
    // the selected elements go back to their saved positions.
    virtual int DesignerDragOutMode() const = 0;
    // Ctrl-click on an element of another print area: Yes selects it alone.
    virtual int AskSelectElementOfOtherPrintArea() = 0;
    // Elements left their print area: No or Cancel puts them back, any other answer deletes them.
    virtual int AskDeleteElementsOutOfBounds() = 0;
    // A rotation ended on a quarter or half turn: Yes turns the photo files.
    virtual int AskTurnPictureFiles() = 0;
};

} // namespace woc
