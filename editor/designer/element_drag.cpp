/*
 * Carries an element gesture from press to release. The area's PressWithFrame, MoveWithFrame and
 * ReleaseWithFrame shift the pointer into frame pixels and call MousePress, DragStep and
 * MouseRelease of its edit frame. MousePress sets the reference points and backups; DragStep then
 * measures the whole way from the press and applies it to the backups, so steps do not add up.
 * Over another print area an element gets a copy, tied to it by DragTwin and DragSource; the steps
 * show one of the pair, and MouseRelease reads which one to decide where the element ends up.
 */
#include "editor/designer/element_drag.h"

#include "controls/base/ec_hint_window.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/edit_frames.h"
#include "editor/designer/picture_area.h"
#include "editor/designer/product_designer.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "model/elements/area_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFontMetrics>
#include <QScreen>

#include <cmath>

namespace woc {

namespace {

// Millimetres; an offset below this in both directions counts as no movement.
constexpr double kStepEpsilon = 0.000001;
// Snap corrections larger than this (mm) are not taken.
constexpr double kSnapDistance = 4.0;

bool IsMoveHandle(uint8_t handle)
{
    return handle >= EditHandle::Move && handle <= 7;
}

bool IsResizeHandle(uint8_t handle)
{
    return handle >= EditHandle::TopLeft && handle <= EditHandle::Bottom;
}

// A vector of the page turned into the element's own axes, and back (the model turns elements
// counter-clockwise while the page's y runs down).
QPointF PageToElement(QPointF v, double angle)
{
    // At a quarter turn (cos 0, sin 1) the page vector (1, 0) becomes (0, 1): a pointer going
    // right travels down along the element's own axes.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c * v.x() - s * v.y(), s * v.x() + c * v.y()};
}

// The transposed matrix, hence the inverse at the same angle: at a quarter turn (0, 1) goes back
// to (1, 0).
QPointF ElementToPage(QPointF v, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c * v.x() + s * v.y(), -s * v.x() + c * v.y()};
}

// A side handle of a frame that keeps its aspect acts as the neighbouring corner.
uint8_t FixedRatioHandle(uint8_t handle)
{
    // KeepAspect takes its signs from a corner, so a side has to be mapped before it is called.
    switch (handle) {
    case EditHandle::Left:
        return EditHandle::BottomLeft;
    case EditHandle::Right:
        return EditHandle::BottomRight;
    case EditHandle::Top:
        return EditHandle::TopRight;
    case EditHandle::Bottom:
        return EditHandle::BottomRight;
    default:
        return handle;
    }
}

// A corner offset along the diagonal that keeps the element's width-to-height ratio: the size
// reached by the pointer gives the diagonal's length.
void KeepAspect(const TGraphicDef& before, uint8_t corner, double& dx, double& dy)
{
    const double width = before.GetHSize();
    const double height = before.GetVSize();
    // Written as negations so that NaN is refused along with zero and negative sizes; the ratio
    // divides by the height.
    if (!(width > 0) || !(height > 0))
        return;
    // At a left or top corner the element grows while the offset falls, so the sign flips.
    const double sx = corner == EditHandle::TopLeft || corner == EditHandle::BottomLeft ? -1 : 1;
    const double sy = corner == EditHandle::TopLeft || corner == EditHandle::TopRight ? -1 : 1;
    const double ratio = width / height;
    // A 40 x 30 element pulled at the bottom right by (20, 50) reaches 60 x 80, a diagonal of 100.
    // The ratio 4/3 makes that 80 x 60, so the offset becomes (40, 30).
    const double diagonal = std::hypot(width + sx * dx, height + sy * dy);
    const double newWidth = ratio * diagonal / std::sqrt(ratio * ratio + 1);
    dx = sx * (newWidth - width);
    dy = sy * (newWidth / ratio - height);
}

// Applies an offset to an element from its backup; a zero offset puts it back on the backup.
void ApplyStep(TGraphicDef* element, double dx, double dy, double angle, uint8_t handle)
{
    // An axis lock or a snap can reduce an offset to zero after DragStep's own test. A rotation is
    // let through, because its result lies in the angle and not in the offset.
    if (std::fabs(dx) < kStepEpsilon && std::fabs(dy) < kStepEpsilon && handle != EditHandle::Rotate) {
        if (element->Backup)
            element->RestoreFromBackup();
        return;
    }
    element->MouseEdit(dx, dy, 0, 0, angle, static_cast<TControlMouseState>(handle));
}

// Looks the index up at the time of the call, so that several deletions in a row use present
// positions. Callers cut the DragTwin and DragSource links first and do not touch the element
// afterwards.
void DeleteFromItsPrintArea(TGraphicDef* element)
{
    TPrintDef* print = element ? element->GetPrintDef() : nullptr;
    if (!print)
        return;
    const int index = element->GetListIndex();
    if (dynamic_cast<TPictureDef*>(element))
        print->DeletePictureDef(index);
    else
        print->DeleteLabelDef(index);
}

TGraphicArea* AreaOf(TProductDesigner* designer, const TGraphicDef* element)
{
    IDesignerArea* area = designer->FindArea(element);
    return area && area->IsGraphicArea() ? static_cast<TGraphicArea*>(area) : nullptr;
}

void ShowAreaAndFrame(TGraphicArea* area, bool visible)
{
    if (!area)
        return;
    // Frames are painted apart from their areas, so both have to be switched. MouseRelease reads
    // the area's visibility to decide between dropping a copy and moving the element.
    area->SetVisible(visible);
    if (area->GetFrame())
        area->GetFrame()->SetVisible(visible);
}

// The copies of the selected elements that the pointer (at x on the page) has taken over the
// other half of the page go again, and their originals show.
void DropCopiesOverTheOtherHalf(TProductDesigner* designer, TPageDef* page, double x)
{
    // On a page 400 mm wide with the pointer at 250, elements of the print area with index 0 lose
    // their copies; below 200 those of index 1 do. Exactly 200 drops none.
    const double half = page->GetHSize() / 2;
    for (TGraphicDef* element : designer->GetSelectedDefs()) {
        TGraphicDef* copy = element->DragTwin;
        TPrintDef* own = element->GetPrintDef();
        if (!copy || !own)
            continue;
        const int index = own->GetListIndex();
        if ((x > half && index == 0) || (x < half && index == 1)) {
            element->DragTwin = nullptr;
            copy->DragSource = nullptr;
            DeleteFromItsPrintArea(copy);
            ShowAreaAndFrame(AreaOf(designer, element), true);
        }
    }
}

std::vector<TGraphicArea*> SelectedGraphicAreas(const TProductDesigner& designer)
{
    // A snapshot: MouseRelease replaces entries of the selection while it walks this list.
    std::vector<TGraphicArea*> areas;
    for (IDesignerArea* area : designer.Selection()) {
        if (area->IsGraphicArea())
            areas.push_back(static_cast<TGraphicArea*>(area));
    }
    return areas;
}

// The program's styled hint window, one per drag: sized to the widest line of the text.
class TStyledDragHintWindow : public IDragHintWindow {
public:
    TStyledDragHintWindow() : Window(std::make_unique<TECHintWindow>()) {}

    QSize TextSize(const QString& text, int /*maxWidth*/) const override
    {
        Window->SetHintText(text);
        return Window->size();
    }

    void ShowText(const QString& text, const QRect& globalRect) override
    {
        // The text goes first, since setting it may resize the window; the geometry given by the
        // caller then has the last word.
        Window->SetHintText(text);
        Window->setGeometry(globalRect);
        Window->show();
        Window->update();
    }

private:
    std::unique_ptr<TECHintWindow> Window;
};

// The scroll box the designer sits in (its parent chain), else the designer's parent.
QWidget* HintHost(TProductDesigner* designer)
{
    for (QWidget* widget = designer->parentWidget(); widget; widget = widget->parentWidget()) {
        if (dynamic_cast<TProductDesignerScrollbox*>(widget))
            return widget;
    }
    return designer->parentWidget() ? designer->parentWidget() : designer;
}

}  // namespace

uint8_t CurrentDragFlags(const TProductDesigner* designer, Qt::MouseButtons buttons)
{
    const Qt::KeyboardModifiers modifiers = TProductDesigner::ModifierKeysOf(designer);
    uint8_t flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= DragFlag::Shift;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= DragFlag::Alt;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= DragFlag::Ctrl;
    if (buttons.testFlag(Qt::LeftButton))
        flags |= DragFlag::Left;
    return flags;
}

std::unique_ptr<IDragHintWindow> MakeDragHintWindow()
{
    return std::make_unique<TStyledDragHintWindow>();
}

QRect PlaceGeometryHint(QSize hintSize, int scrollBoxWidth, const std::vector<QRect>& selectedAreas, int cursorSize)
{
    QRect rect(QPoint(cursorSize / 2, cursorSize / 2), hintSize);
    for (const QRect& area : selectedAreas) {
        if (rect.intersects(area)) {
            // Over to the right side of the visible area.
            const int oldRight = rect.x() + rect.width();
            // With a box 1000 wide, a cursor size of 32 and a hint 200 wide, the hint starts at 16
            // and ends at 216; it moves to 1000 - 216 - 32 = 752. The new place is not tested
            // against the areas again.
            rect.moveLeft(scrollBoxWidth - oldRight - cursorSize);
            break;
        }
    }
    return rect;
}

QString GeometryHintText(const TGraphicDef& element, bool debugMode, double dx, double dy, double copyDx,
                         double copyDy)
{
    const double width = element.GetHSize();
    const double height = element.GetVSize();
    const double left = element.HCenter - width / 2;
    const double top = element.VCenter - height / 2;
    const int angle = static_cast<int>(RadiansToDegrees360(0, element.Angle));
    if (!debugMode)
        return QString::asprintf("%-25s\r\nX: %f mm\r\nY: %f mm\r\nAngle: %d °\r\nWidth: %f mm \r\nHeight: %f mm",
                                 "Informationen:", left, top, angle, width, height);
    return QString::asprintf("%-25s\r\nX-Unrotated: %f mm\r\nY-Unrotated: %f mm\r\nAngle: %d °\r\nClientHSize: %f mm "
                             "\r\nClientVSize: %f mm\r\nClientHCenter: %f\r\nClientVCenter: %f\r\nDX: %f\r\nDY: "
                             "%f\r\nCopyDX: %f\r\nCopyDY: %f",
                             "Debug:", left, top, angle, width, height, element.HCenter, element.VCenter, dx, dy,
                             copyDx, copyDy);
}

int32_t AutoRotateCode(int degrees)
{
    switch (degrees) {
    case -90:
        return 1;
    case 90:
        return 3;
    case 180:
    case -180:
        return 2;
    default:
        return 0;
    }
}

void RotatePictureFile(const TProductDesigner* designer, TPictureDef* frame, int32_t code)
{
    if (!frame || code == 0)
        return;
    if (designer && designer->GetOwner())
        designer->GetOwner()->DesignerTurnPictureFile(frame, code);
    else
        frame->RotateImage(code, true);
}

// ---- The edit frame's drag ----

void TEditFrame::MousePress(const QPoint& pos, Qt::MouseButton button)
{
    (void)button;
    TProductDesigner* designer = GetDesigner();
    TGraphicDef* def = Area ? Area->GetDef() : nullptr;
    if (!designer || !def || designer->GetScale() <= 0)
        return;
    const double scale = designer->GetScale();
    // The handle under the pointer is the one dragged, whether or not a move showed it before.
    const uint8_t code = GetHitCode(pos.x(), pos.y());
    // Margin and interior leave the active handle as it is; for a press on the interior
    // MoveWithFrame sets Move before it steps.
    if (code > EditHandle::Interior)
        SetHandle(code);
    def->AngleChanged = false;
    // Frame pixels plus the frame's origin give print area pixels, and dividing by the scale gives
    // millimetres: x 40 in a frame at 100 with scale 4 is 35 mm.
    PressPos = QPointF((pos.x() + Bounds.left()) / scale, (pos.y() + Bounds.top()) / scale);
    // LastPos stays here for the whole drag, which makes the offsets in DragStep total ones.
    LastPos = PressPos;
    LastPointer = Bounds.topLeft() + pos;
    Dragged = false;
    // The grab point in the element's own axes, as the way from it to the element's centre.
    def->DragOffset = -PageToElement(PressPos - QPointF(def->HCenter, def->VCenter), def->Angle);
    // The backups hold the geometry at the press, from which DragStep and ApplyStep work out each
    // step anew.
    designer->SaveSelectionBackup();
    designer->BeginSelectionChange();
    if (TPageDef* page = designer->GetCurrentPageDef()) {
        std::vector<const TSizeDef*> excluded;
        for (TGraphicDef* element : designer->GetSelectedDefs())
            excluded.push_back(element);
        TPrintArea* own = designer->SnapOnlyWithinOwnPrintDef ? Area->GetOwnerPrintArea() : nullptr;
        page->PrepareSnapping(own != nullptr ? own->GetPrintDef() : nullptr, excluded, own != nullptr);
        designer->SnapLinesShown = true;
    }
    // A second press in the same gesture, as MoveWithFrame makes, replaces the hint window of the
    // first.
    HintWindow = designer->CreateDragHintWindow();
}

void TEditFrame::MouseMove(const QPoint& pos, Qt::MouseButtons buttons)
{
    // The handle under the pointer is looked up only while the left button is up, so a running
    // drag keeps its handle when it passes over another one.
    if (buttons.testFlag(Qt::LeftButton))
        DragStep(CurrentDragFlags(GetDesigner(), buttons), pos.x(), pos.y());
    else
        SetHandle(GetHitCode(pos.x(), pos.y()));
}

// With the frame at 100 and the pointer at 30, LastPointer holds 130; once the frame has followed
// to 112, the step is repeated at 18, the same spot on the print area.
void TEditFrame::RedoDragStep(uint8_t flags)
{
    // The frame follows its element: the pointer is kept in the print area's pixels.
    if (Moving)
        DragStep(flags, LastPointer.x() - Bounds.left(), LastPointer.y() - Bounds.top());
}

void TEditFrame::DragStep(uint8_t flags, int x, int y)
{
    TProductDesigner* designer = GetDesigner();
    TGraphicArea* area = Area;
    TGraphicDef* def = area ? area->GetDef() : nullptr;
    if (!designer || !def || designer->GetScale() <= 0)
        return;
    const double scale = designer->GetScale();
    TPageDef* page = designer->GetCurrentPageDef();
    LastPointer = Bounds.topLeft() + QPoint(x, y);
    const bool shift = flags & DragFlag::Shift;
    const bool alt = flags & DragFlag::Alt;
    const bool ctrl = flags & DragFlag::Ctrl;

    // P in the print area's millimetres, Q in the page's.
    const QPoint inPrintArea(Bounds.left() + x, Bounds.top() + y);
    const QPointF p = QPointF(inPrintArea) / scale;
    QPointF q = p;
    TPrintArea* print = area->GetOwnerPrintArea();
    // mapTo needs a real ancestor. Without one Q stays equal to P, as if the page began at the
    // print area.
    if (print && designer->GetPageArea() && designer->GetPageArea()->isAncestorOf(print))
        q = QPointF(print->mapTo(designer->GetPageArea(), inPrintArea)) / scale;

    uint8_t handle = ActiveHandle;
    const TGraphicDef* before = def->Backup ? def->Backup.get() : def;
    double dx = p.x() - LastPos.x();
    double dy = p.y() - LastPos.y();
    // Resizing is measured along the element's own axes, moving along the page's: on an element at
    // a quarter turn a pull of 10 mm to the right becomes (0, 10), so it acts on the height.
    if (IsResizeHandle(handle)) {
        const QPointF own = PageToElement(QPointF(dx, dy), before->Angle);
        dx = own.x();
        dy = own.y();
    }

    double copyDx = 0;
    double copyDy = 0;
    // Not both zero: a path along one pixel column or row moves too.
    if (std::fabs(dx) >= kStepEpsilon || std::fabs(dy) >= kStepEpsilon) {
        designer->SaveStateBefore();
        designer->SnapLinesShown = !alt;
        if (!alt && page && (IsMoveHandle(handle) || IsResizeHandle(handle)))
            page->SnapBorderDrag(def, dx, dy, static_cast<TControlMouseState>(handle), kSnapDistance);
        // The locks follow the snapping, which could otherwise bring back an offset on the locked
        // axis: Shift holds x, Ctrl holds y.
        if (IsMoveHandle(handle)) {
            if (shift)
                dx = 0;
            if (ctrl)
                dy = 0;
        }
        if (auto* frame = dynamic_cast<TPictureDef*>(def); frame && frame->FixedImageRatio != 0) {
            handle = FixedRatioHandle(handle);
            // Stored back, so later steps go on with the corner. The ratio is applied after
            // snapping and therefore wins over it.
            ActiveHandle = handle;
            if (IsResizeHandle(handle))
                KeepAspect(*before, handle, dx, dy);
        }
        double rotation = 0;
        if (handle == EditHandle::Rotate) {
            // The snapped angle is the one the dragged element ends at; the others turn by the
            // same difference. From 10 degrees to a snapped 45 the rotation is 35, which takes a
            // second element from 20 to 55.
            double angle = def->GetAngleToPoint(p.x(), p.y());
            if (!alt && page)
                angle = page->SnapValue(angle);
            rotation = angle - before->Angle;
        }

        if (IsMoveHandle(handle))
            designer->MoveSelection(dx, dy);
        else if (IsResizeHandle(handle))
            designer->ResizeSelection(dx, dy, static_cast<TControlMouseState>(handle));
        else if (handle == EditHandle::Rotate)
            designer->RotateSelection(rotation);

        const std::vector<TGraphicDef*> selected = designer->GetSelectedDefs();
        for (TGraphicDef* element : selected) {
            // The angle at the press, not the present one, or the rotation would add up from step
            // to step.
            const double from = element->Backup ? element->Backup->Angle : element->Angle;
            ApplyStep(element, dx, dy, from + rotation, handle);
        }

        // A move over the other print area of the page makes a copy there.
        if (handle == EditHandle::Move && !shift && page) {
            bool made = false;
            for (TGraphicDef* element : selected) {
                TPrintDef* at = page->FindPrintDefAt(q.x(), q.y());
                // One copy per element at a time, and none while the pointer is over no print
                // area. The call stands left of the ||, so it runs for later elements even when
                // made is already true.
                if (!element->DragTwin && at && at != element->GetPrintDef())
                    made = page->CreateOverflowTwin(element, QRectF(q, QSizeF(element->GetHSize(), element->GetVSize())))
                           || made;
            }
            if (made)
                designer->UpdateAllFrames();
        }

        // The copies follow the pointer in their own print area.
        bool firstCopy = true;
        for (TGraphicDef* element : selected) {
            TGraphicDef* copy = element->DragTwin;
            if (!copy)
                continue;
            // A copy made in the middle of the drag was not there when the press saved the
            // backups.
            if (!copy->Backup)
                copy->MakeBackup();
            const TGraphicDef* copyBefore = copy->Backup ? copy->Backup.get() : copy;
            TPrintDef* copyPrint = copy->GetPrintDef();
            const QPointF grab = ElementToPage(element->DragOffset, element->Angle);
            // Moves the copy's centre to the pointer plus the grab offset, in its print area's
            // millimetres. Pointer 260, print width 200, side 1, centre 30 and grab -10 give 260 -
            // 200 - 30 - 10 = 20: the centre goes to 50, 10 left of the pointer at 60.
            double cx = q.x() - (copyPrint ? copyPrint->GetHSize() : 0) * copy->DragSideH - copyBefore->HCenter + grab.x();
            double cy = q.y() - (copyPrint ? copyPrint->GetVSize() : 0) * copy->DragSideV - copyBefore->VCenter + grab.y();
            if (designer->SnapLinesShown && page)
                page->SnapBorderDrag(copy, cx, cy, static_cast<TControlMouseState>(handle), kSnapDistance);
            if (IsMoveHandle(handle) && ctrl)
                cy = 0;
            copy->ClampMoveOffset(cx, cy);

            TPrintDef* under = page ? page->FindPrintDefAt(q.x(), q.y()) : nullptr;
            const bool own = under == element->GetPrintDef();
            // One of the pair shows: the element over its own print area, otherwise the copy, also
            // where the pointer is over no print area at all. The release acts on what this left
            // visible.
            ShowAreaAndFrame(AreaOf(designer, element), own);
            ShowAreaAndFrame(AreaOf(designer, copy), !own);
            if (under && designer->GetPageArea()) {
                TPrintArea* underArea = designer->GetPageArea()->FindPrintArea(under);
                if (underArea && underArea != designer->GetCurrentPrintArea())
                    designer->SetCurrentPrintArea(underArea);
            }
            ApplyStep(copy, cx, cy, copyBefore->Angle + rotation, handle);
            if (firstCopy) {
                copyDx = cx;
                copyDy = cy;
                firstCopy = false;
            }
        }

        ShowGeometryHint(dx, dy, copyDx, copyDy);
        if (page) {
            if (alt) {
                page->ClearSnapLines();
            } else {
                const TSizeDef* shown = def;
                if (def->DragTwin && !area->IsVisible())
                    shown = def->DragTwin;
                page->ComputeSnapLines(shown, scale / 2);
            }
        }
        Dragged = true;
    }

    // With Shift the elements stay on their page half: a copy over the other half goes.
    if (shift && page && page->PrintDefs.Count() > 1 && designer->GetCurrentPrintArea())
        DropCopiesOverTheOtherHalf(designer, page, q.x());
}

void TEditFrame::ShowGeometryHint(double dx, double dy, double copyDx, double copyDy)
{
    TProductDesigner* designer = GetDesigner();
    TGraphicDef* def = Area ? Area->GetDef() : nullptr;
    if (!HintWindow || !designer || !def || (std::fabs(dx) < kStepEpsilon && std::fabs(dy) < kStepEpsilon))
        return;
    const QString text = GeometryHintText(*def, IsDebugMode(), dx, dy, copyDx, copyDy);
    QWidget* host = HintHost(designer);
    const int screenWidth = host->screen() ? host->screen()->geometry().width() : 1024;
    std::vector<QRect> selected;
    for (TGraphicArea* area : SelectedGraphicAreas(*designer)) {
        TPrintArea* print = area->GetOwnerPrintArea();
        // mapTo works just up the parent chain, hence the ancestor test. The rectangles end up in
        // the host's pixels, as the hint's own rectangle does before mapToGlobal.
        if (print && (host == print || host->isAncestorOf(print)))
            selected.emplace_back(print->mapTo(host, area->GetBounds().topLeft()), area->GetBounds().size());
    }
    const QRect rect = PlaceGeometryHint(HintWindow->TextSize(text, screenWidth), host->width(), selected);
    HintWindow->ShowText(text, QRect(host->mapToGlobal(rect.topLeft()), rect.size()));
}

void TEditFrame::MouseRelease(const QPoint& pos, Qt::MouseButton button)
{
    (void)pos;
    TGraphicArea* area = Area;
    TProductDesigner* designer = GetDesigner();
    if (!area || !designer)
        return;
    if (TPrintArea* print = area->GetOwnerPrintArea())
        print->unsetCursor();
    LastPos = PressPos;
    int targetIndex = -1;
    designer->SnapLinesShown = false;
    TPageDef* page = designer->GetCurrentPageDef();

    const std::vector<TGraphicArea*> selected = SelectedGraphicAreas(*designer);
    bool anyMoving = false;
    bool anyDragged = false;
    // Moving is set on the frames of the whole selection but Dragged on the one that stepped, so
    // the selected frames are all asked.
    for (TGraphicArea* each : selected) {
        if (const TEditFrame* frame = EditFrameOf(each)) {
            anyMoving = anyMoving || frame->Moving;
            anyDragged = anyDragged || frame->Dragged;
        }
    }
    const bool rightOnSelected = button == Qt::RightButton && designer->IsSelected(area);
    if (!anyMoving && !anyDragged && !TProductDesigner::IsCtrlDown(designer) && !rightOnSelected) {
        // A click without a drag: the element alone is selected. The selection change may
        // retire this frame, so nothing of it is touched afterwards.
        FreeHintWindow();
        if (page)
            page->ClearSnapping();
        designer->ClearSelection();
        designer->SelectArea(area, false, -1);
        return;
    }

    // Read before the loop below sets the active handle back to 0.
    const bool rotation = ActiveHandle == EditHandle::Rotate;
    // From here on only locals: the selection changes and a move across may retire this frame.
    for (TGraphicArea* each : selected) {
        if (TEditFrame* frame = EditFrameOf(each)) {
            frame->Moving = false;
            frame->Dragged = false;
            frame->ActiveHandle = 0;
            frame->FreeHintWindow();
        }
    }

    // Copies: dropped where the pointer ended in the element's own print area, else the
    // element moves across and its copy takes its place.
    bool movedAcross = false;
    // Deleted after the loop, which is still walking the areas of these elements.
    std::vector<TGraphicDef*> leaving;
    for (TGraphicArea* each : selected) {
        TGraphicDef* element = each->GetDef();
        TGraphicDef* copy = element ? element->DragTwin : nullptr;
        if (!copy)
            continue;
        element->DragTwin = nullptr;
        copy->DragSource = nullptr;
        // DragStep and DragOutOfDesigner leave the element's area visible when the element is to
        // stay, so then the copy is the one to go.
        if (each->IsVisible()) {
            DeleteFromItsPrintArea(copy);
            continue;
        }
        if (TGraphicArea* copyArea = AreaOf(designer, copy)) {
            designer->ReplaceInSelection(each, copyArea);
            ShowAreaAndFrame(copyArea, true);
        }
        if (targetIndex == -1 && copy->GetPrintDef())
            targetIndex = copy->GetPrintDef()->GetListIndex();
        leaving.push_back(element);
        movedAcross = true;
    }
    for (TGraphicDef* element : leaving)
        DeleteFromItsPrintArea(element);

    designer->SelectionChanged();
    if (page) {
        page->ClearSnapping();
        page->ClearSnapLines();
    }

    // Frames whose rotation ended on a quarter or half turn, with the angle before the gesture.
    struct TTurned {
        TPictureDef* Frame;
        int Before;
    };
    std::vector<TTurned> turned;
    // SavedAngle is read before EndAreaDrag, the new angle after it, and the two are compared in
    // whole degrees. The factor is 180 / pi.
    if (rotation && designer->GetOwner()) {
        for (TGraphicDef* element : designer->GetSelectedDefs()) {
            auto* frame = dynamic_cast<TPictureDef*>(element);
            if (frame && frame->Photo->Valid && !frame->Photo->File.isEmpty())
                turned.push_back({frame, static_cast<int>(std::lround(frame->SavedAngle * 57.295779513082320877))});
        }
    }

    designer->EndAreaDrag(movedAcross, targetIndex);

    std::vector<std::pair<TPictureDef*, int32_t>> rotations;
    for (const TTurned& each : turned) {
        const int degrees = static_cast<int>(std::lround(each.Frame->Angle * 57.295779513082320877));
        // Rounding lets 89.7 pass as 90. From 0 to 90 gives code 3; a frame that already stood at
        // 90 before the gesture is left out, as are angles such as 45.
        if (degrees != 0 && degrees % 90 == 0 && degrees != each.Before)
            rotations.emplace_back(each.Frame, AutoRotateCode(degrees));
    }
    if (!rotations.empty() && designer->AskAutoRotatePhotos()) {
        for (const auto& [frame, code] : rotations) {
            // The turn moves from the frame into the photo, so the frame goes back upright first.
            // Each frame has its own try, so that one failure leaves the rest to be handled.
            try {
                frame->SetAngle(0);
                RotatePictureFile(designer, frame, code);
            } catch (const std::exception& e) {
                // The frame stays unturned; its photo keeps its file.
                LogMessage(QByteArray("Turning the photo file after a rotation: ") + e.what());
            }
        }
    }
}

// ---- The area's common mouse handling with its frame ----

void TGraphicArea::PressWithFrame(const QPoint& pos, Qt::MouseButton button)
{
    TProductDesigner* designer = GetDesigner();
    if (!designer || !Def)
        return;
    // Kept in area pixels: MoveWithFrame measures the start of a move from it and presses the
    // frame there again.
    PressPoint = pos;
    // 0 is no drag yet, 1 a drag out of the designer, 2 a move whose references are taken.
    DragState = 0;
    designer->setFocus(Qt::MouseFocusReason);
    const bool ctrl = TProductDesigner::IsCtrlDown(designer);
    // NoDeselect holds during the selection calls and the frame's press, and is switched off again
    // at the end.
    if (PressKeepsSelection(designer->IsSelected(this), ctrl, button == Qt::RightButton))
        designer->NoDeselect = true;
    // With the lab's grid setting on, an element that becomes selected shows its print area's
    // grid.
    if (!Def->Fixed && designer->PaintGrid && !designer->IsSelected(this))
        designer->SelectAreaWithGrid(this);
    else if (!Def->Fixed)
        designer->SelectArea(this, ctrl, -1);
    else
        designer->DeselectArea(this, true);
    // Looked up after the selection calls, which may have given the area its edit frame.
    if (TEditFrame* frame = EditFrameOf(this))
        frame->MousePress(pos + QPoint(frame->GetMargin(), frame->GetMargin()), button);
    designer->NoDeselect = false;
}

void TGraphicArea::MoveWithFrame(const QPoint& pos, Qt::MouseButtons buttons)
{
    TProductDesigner* designer = GetDesigner();
    if (!designer || !Def)
        return;
    designer->SetHoverArea(!Def->Fixed ? this : nullptr);
    // Comes before EditFrameOf, because the new hover state can call for another frame.
    UpdateFrame();
    TEditFrame* frame = EditFrameOf(this);
    const double scale = designer->GetScale();
    if (!frame || scale <= 0)
        return;
    const bool left = buttons.testFlag(Qt::LeftButton);
    if (left && !frame->IsMoving() && MoveStarts(QPointF(PressPoint) / scale, QPointF(pos) / scale)) {
        for (TGraphicArea* each : SelectedGraphicAreas(*designer)) {
            if (TEditFrame* selectedFrame = EditFrameOf(each))
                selectedFrame->SetMoving(true);
        }
    }
    if (!left || !frame->IsMoving())
        return;
    const QPoint inDesigner = PrintArea->mapTo(designer, Bounds.topLeft() + pos);
    if (!designer->FindControlAt<TPageArea>(inDesigner)) {
        DragOutOfDesigner(*designer);
        return;
    }
    const QPoint margin(frame->GetMargin(), frame->GetMargin());
    if (DragState != 2) {
        // The drag's references are taken at the point where the press was.
        frame->MousePress(PressPoint + margin, Qt::LeftButton);
        DragState = 2;
    }
    // The drag began on the element's body and not on a handle, so DragStep is told to move.
    frame->SetHandle(EditHandle::Move);
    frame->DragStep(CurrentDragFlags(designer, buttons), pos.x() + margin.x(), pos.y() + margin.y());
    PrintArea->update();
    TPageDef* page = designer->GetCurrentPageDef();
    const bool hasSnapLines =
        page && page->SnapLines && !(page->SnapLines->Vertical.empty() && page->SnapLines->Horizontal.empty());
    // Other print areas repaint while a copy or snap lines may show there, and once more after the
    // lines are gone to wipe them.
    if ((Def->DragTwin || hasSnapLines || SnapLinesWereShown) && designer->GetPageArea()) {
        for (auto& other : designer->GetPageArea()->PrintAreas()) {
            if (other.get() != PrintArea)
                other->update();
        }
    }
    SnapLinesWereShown = hasSnapLines;
}

void TGraphicArea::DragOutOfDesigner(TProductDesigner& designer)
{
    // Once per gesture: the drag out has started (state 1) or the designer starts none.
    if (DragState == 1 || !designer.PictureArea_AutoStartDrag)
        return;
    // Mode 1: the moved elements go home as the photos leave; mode 2 waits until the drag
    // reaches a place that takes it; mode 0 leaves them where the pointer took them.
    if (designer.GetDragOutMode() == 1)
        designer.RestoreSelectedElements();
    TPictureArea* source = nullptr;
    for (TGraphicArea* each : SelectedGraphicAreas(designer)) {
        TGraphicDef* def = each->GetDef();
        if (def == nullptr)
            continue;
        // The element comes back in sight and its copy is hidden, so a release now would keep the
        // element in its place.
        ShowAreaAndFrame(each, true);
        if (def->DragTwin != nullptr)
            ShowAreaAndFrame(AreaOf(&designer, def->DragTwin), false);
        // Marks the whole selection, so the drag out does not start again from another move of the
        // same gesture. MoveWithFrame takes new references if the pointer returns.
        each->DragState = 1;
        auto* picture = dynamic_cast<TPictureArea*>(each);
        if (source == nullptr && picture != nullptr && picture->HoldsPhoto())
            source = picture;
    }
    if (designer.GetPageArea() != nullptr)
        for (auto& print : designer.GetPageArea()->PrintAreas())
            print->update();
    if (source != nullptr)
        source->StartPhotoDrag();
}

void TGraphicArea::ReleaseWithFrame(const QPoint& pos, Qt::MouseButton button)
{
    // Reset before the frame's release, after which this area must not be touched.
    DragState = 0;
    TEditFrame* frame = EditFrameOf(this);
    if (!frame)
        return;
    // This area may be gone after the frame's release.
    frame->MouseRelease(pos + QPoint(frame->GetMargin(), frame->GetMargin()), button);
}

}  // namespace woc
