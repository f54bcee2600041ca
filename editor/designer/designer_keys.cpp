/*
 * Turns keys and wheel notches into selection changes, moves, resizes, photo zooms and undo
 * commands of the designer. Arrow presses change the elements directly, and the release of the
 * arrow packs the whole run of repeats into one command, so press and release must both arrive
 * here. Shift, Ctrl and Alt also act on a mouse drag that is already running, by having its last
 * step done again with the new modifiers. The remembered modifier state, the two running-move
 * flags and the unused part of a wheel turn carry over from one event to the next. Deleting and
 * zooming go through commands at once.
 */
#include "editor/designer/designer_keys.h"

#include "editor/commands/designer_commands.h"
#include "editor/designer/picture_area.h"
#include "editor/designer/product_designer.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QCursor>

#include <cmath>
#include <iterator>

namespace woc {

namespace {

// These bits must match the state byte that TProductDesigner::GetShiftState returns, because
// ShiftStateOf mixes the two.
constexpr uint8_t kShiftBit = 0x01;
constexpr uint8_t kAltBit = 0x02;
constexpr uint8_t kCtrlBit = 0x04;
constexpr uint8_t kLeftButtonBit = 0x08;
// One notch of a classic wheel.
constexpr int kWheelStep = 120;

bool IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// Null at any link (no element, no print area, no page) gives null, so callers can test the result
// alone.
TPageDef* PageOf(const TGraphicDef* element)
{
    TPrintDef* print = element ? element->GetPrintDef() : nullptr;
    return print ? print->GetPageDef() : nullptr;
}

// Compares the element's centre, size and angle and its photo's centre and size with the saved
// values. The tolerance keeps rounding left by a move there and back from counting as a change.
// The photo object is read for labels too, so it has to exist even where it is not valid.
bool DiffersFromSavedBounds(const TGraphicDef& element)
{
    const double saved[] = {element.SavedHCenter,      element.SavedVCenter,      element.SavedHSize,
                            element.SavedVSize,        element.SavedPhotoHCenter, element.SavedPhotoVCenter,
                            element.SavedPhotoHSize,   element.SavedPhotoVSize,   element.SavedAngle};
    const double now[] = {element.HCenter,        element.VCenter,        element.HSize,
                          element.VSize,          element.Photo->HCenter, element.Photo->VCenter,
                          element.Photo->HSize,   element.Photo->VSize,   element.Angle};
    for (size_t i = 0; i < std::size(now); ++i) {
        if (std::fabs(now[i] - saved[i]) >= 1e-6)
            return true;
    }
    return false;
}

} // namespace

// The factors for down are the reciprocals of those for up (1 / 1.1 = 0.90909..., 1 / 1.0353 =
// 0.96590...), so a notch up and a notch down bring the photo back to its size. Change them in
// pairs.
double WheelZoomFactor(bool up, bool ctrl)
{
    if (ctrl)
        return up ? 1.0353 : 0.9659036028204385;
    return up ? 1.1 : 0.9090909090909091;
}

// Ctrl makes the wheel finer here, as it does for the zoom; with the arrow keys it makes the step
// larger.
double WheelResizeStep(bool ctrl)
{
    return ctrl ? 2 : 5;
}

TDesignerKeys::TDesignerKeys(TProductDesigner& designer) : Designer(designer) {}

// Takes the modifiers from the event and the remaining bits, such as the left button, from the
// designer's own state. With 0x09 (left button and Shift) from the designer and only Ctrl in the
// event, the result is 0x0C.
uint8_t TDesignerKeys::ShiftStateOf(Qt::KeyboardModifiers modifiers) const
{
    uint8_t state = TProductDesigner::GetShiftState(&Designer) & ~(kShiftBit | kAltBit | kCtrlBit);
    if (modifiers.testFlag(Qt::ShiftModifier))
        state |= kShiftBit;
    if (modifiers.testFlag(Qt::AltModifier))
        state |= kAltBit;
    if (modifiers.testFlag(Qt::ControlModifier))
        state |= kCtrlBit;
    return state;
}

void TDesignerKeys::RedoModifierDrag(uint8_t state)
{
    // The drag step reads the modifier bits only.
    state &= kShiftBit | kAltBit | kCtrlBit;
    // Only areas in the middle of a drag repeat their step. The cast below depends on the
    // IsGraphicArea check, since an IDesignerArea can also be a window area.
    for (IDesignerArea* area : Designer.Selection()) {
        if (!area->IsGraphicArea())
            continue;
        auto* graphic = static_cast<TGraphicArea*>(area);
        if (graphic->IsDragging())
            graphic->RedoDragStep(state);
    }
}

// ---- Key down ----

void TDesignerKeys::KeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    (void)autoRepeat;
    const uint8_t state = ShiftStateOf(modifiers);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);

    // The Alt bit is added by hand, so the drag sees Alt whether or not the event's modifiers name
    // it already. The early return leaves RememberedShift untouched.
    if (key == Qt::Key_Alt) {
        Designer.RedoDragWithModifiers((state | kAltBit) & (kShiftBit | kAltBit | kCtrlBit));
        return;
    }
    if (key == Qt::Key_S && ctrl) {
        if (TPrintArea* print = Designer.GetCurrentPrintArea()) {
            // NoDeselect stays raised over the clearing and the whole loop and must be lowered
            // again on the way out; a return added in between would leave it set.
            Designer.NoDeselect = true;
            Designer.ClearSelection();
            for (auto& area : print->PictureAreas())
                Designer.SelectArea(area.get(), ctrl, -1);
            Designer.NoDeselect = false;
        }
        return;
    }
    if (key == Qt::Key_U && !ctrl) {
        if (Designer.UndoBuffer)
            TUndoBuffer::LogCommands(Designer.UndoBuffer->GetCommands(), 0);
        return;
    }
    // Shift or Ctrl pressed while the left button is down changes a drag already under way.
    // ModifierDrag lets only the first press through, so the key's repeats do not run the step
    // again. The new bit is added to the remembered state: 0x08 with Shift becomes 0x09, of which
    // RedoModifierDrag passes on 0x01.
    if ((key == Qt::Key_Shift || key == Qt::Key_Control) && (state & kLeftButtonBit) && !ModifierDrag) {
        // A photo drag out of the designer has the keys for itself.
        if (IsPhotoDragRunning())
            return;
        ModifierDrag = true;
        RedoModifierDrag(RememberedShift | (key == Qt::Key_Shift ? kShiftBit : kCtrlBit));
    }

    TGraphicArea* current = dynamic_cast<TGraphicArea*>(Designer.GetSelectedArea());
    if (!current || !current->GetDef()) {
        // With no element selected, Up asks the owner for the previous layout of the current print
        // area, Space and Down for the next. Ctrl only repaints the print area, and Escape does
        // not even do that.
        const bool layoutKey = key == Qt::Key_Control || key == Qt::Key_Escape || key == Qt::Key_Space
                               || key == Qt::Key_Up || key == Qt::Key_Down;
        TPrintArea* print = Designer.GetCurrentPrintArea();
        if (layoutKey && print && Designer.GetOwner()) {
            if (key == Qt::Key_Up)
                Designer.GetOwner()->DesignerCycleLayout(print->GetPrintDef(), -1, false);
            else if (key == Qt::Key_Space || key == Qt::Key_Down)
                Designer.GetOwner()->DesignerCycleLayout(print->GetPrintDef(), 1, false);
            // The print area is asked for again instead of using the pointer from above, because
            // the owner's code has run in between.
            if (key != Qt::Key_Escape && Designer.GetCurrentPrintArea())
                Designer.GetCurrentPrintArea()->update();
        } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            TabWithoutSelection(ctrl);
        }
        return;
    }

    // Skipped while the state equals that of the last key event, so a held key does not set the
    // move mode and the cursor again with each repeat.
    if (state != RememberedShift) {
        RememberedShift = state;
        auto* picture = dynamic_cast<TPictureArea*>(current);
        if (picture && !picture->IsDragging())
            picture->SetPhotoMoveMode(true);
        if (picture && !current->GetDef()->AngleChanged && !current->IsDragging()) {
            // Element areas have no window, so the pointer is mapped into the print area first and
            // then made relative to the element. A pointer at (120, 80) over an area whose corner
            // is at (100, 50) gives (20, 30).
            const QPoint at = current->GetOwnerPrintArea()->mapFromGlobal(QCursor::pos()) - current->GetBounds().topLeft();
            picture->UpdateCursor(state, at);
        }
    }
    // Qt reports Shift+Tab as Key_Backtab on its own, so backwards is taken from either the key or
    // the modifier.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        TabFrom(current, shift || key == Qt::Key_Backtab);
        return;
    }
    if (key == Qt::Key_Delete) {
        DeleteSelection();
        return;
    }
    if (IsArrow(key) && !Designer.IsSelectionLocked())
        ArrowDown(key, ctrl, shift);
}

// Moves or resizes by one step per press or repeat, without making a command; ArrowUp makes it
// when the key is released.
void TDesignerKeys::ArrowDown(int key, bool ctrl, bool shift)
{
    TGraphicArea* current = dynamic_cast<TGraphicArea*>(Designer.GetSelectedArea());
    if (!current)
        return;
    const double step = ctrl ? 5 : 1;
    double dx = 0;
    double dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    default:
        dy = step;
        break;
    }
    // The old state has to be recorded before anything moves, because ArrowUp builds its undo step
    // from it. BeginSelectionChange runs once per run of repeats: KeyMove stays set until ArrowUp
    // clears it.
    Designer.SaveStateBefore();
    if (!KeyMove) {
        KeyMove = true;
        Designer.BeginSelectionChange();
    }
    Designer.SaveSelectionBackup();
    TGraphicDef* element = current->GetDef();
    // On a collage page the whole selection moves, or with Shift changes its size: Shift+Right
    // passes (1, 0), Shift+Up (0, -1). Elsewhere the elements stay where they are, and only a
    // valid photo shifts inside the current frame, with or without Shift.
    if (element->IsOnCollagePage()) {
        if (shift)
            Designer.ResizeSelectionBy(dx, dy);
        else
            Designer.MoveSelectionBy(dx, dy);
    } else if (current->GetKind() == TMultiElementInformation::kPictureFrame && element->Photo->Valid) {
        element->Photo->MoveBy(Designer.PictureArea_PosAlign, dx, dy);
    }
}

// Goes to the neighbouring picture frame of the same print area, wrapping at both ends. Labels and
// other kinds are left selected, and an element no longer in its list (index below 0) is ignored.
void TDesignerKeys::TabFrom(TGraphicArea* current, bool backwards)
{
    if (current->GetKind() != TMultiElementInformation::kPictureFrame)
        return;
    const auto& frames = current->GetOwnerPrintArea()->PictureAreas();
    const int count = static_cast<int>(frames.size());
    const int index = current->GetElementIndex();
    if (count == 0 || index < 0)
        return;
    // The remainder of a negative number is negative in C++, hence the added count. With three
    // frames, going back from 0 gives -1, then 2; going forward from 2 gives 3, then 0.
    const int next = ((index + (backwards ? -1 : 1)) % count + count) % count;
    Designer.SelectArea(frames[static_cast<size_t>(next)].get(), false, -1);
}

// Looks only at the page's first print area: its first picture frame is taken, or its first label
// when it has no pictures.
void TDesignerKeys::TabWithoutSelection(bool ctrl)
{
    TPageArea* page = Designer.GetPageArea();
    if (!page || page->PrintAreas().empty())
        return;
    TPrintArea* first = page->PrintAreas().front().get();
    if (!first->PictureAreas().empty())
        Designer.SelectArea(first->PictureAreas().front().get(), ctrl, -1);
    else if (!first->LabelAreas().empty())
        Designer.SelectArea(first->LabelAreas().front().get(), ctrl, -1);
}

// ---- Key up ----

void TDesignerKeys::KeyUp(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    // A held key repeats as release and press pairs: only the real release ends the key move.
    if (autoRepeat)
        return;
    const uint8_t state = ShiftStateOf(modifiers);
    // Stored before the selection is checked, so the next key press compares with the true state
    // even when nothing is selected now.
    RememberedShift = state;
    TGraphicArea* current = dynamic_cast<TGraphicArea*>(Designer.GetSelectedArea());
    if (!current || !current->GetDef())
        return;
    // Tells whether a selected element's size differs from its backup. A change of position does
    // not count, and an element without a backup is taken as not resized.
    auto anyResized = [this] {
        for (TGraphicDef* element : Designer.GetSelectedDefs()) {
            if (element->Backup
                && (element->HSize != element->Backup->HSize || element->VSize != element->Backup->VSize))
                return true;
        }
        return false;
    };
    if ((key == Qt::Key_Shift || key == Qt::Key_Control) && (state & kLeftButtonBit) && ModifierDrag
        && !anyResized()) {
        ModifierDrag = false;
        // The released key's bit is removed explicitly, so the step runs without that modifier
        // even if the event still reports it.
        RedoModifierDrag(RememberedShift & ~(key == Qt::Key_Shift ? kShiftBit : kCtrlBit));
    }
    if (key == Qt::Key_Alt)
        Designer.RedoDragWithModifiers(state & (kShiftBit | kCtrlBit));
    // Shift let go with no drag running, the element's angle unchanged and no size changed: a
    // picture still in photo move mode has to leave it here, since the mouse button may stay down.
    if (key == Qt::Key_Shift && !current->GetDef()->AngleChanged && !current->IsDragging() && !anyResized()) {
        auto* picture = dynamic_cast<TPictureArea*>(current);
        if (picture && picture->IsPhotoMoveMode()) {
            // Ends a pan that Shift started, as a release without Shift would.
            TPrintArea* print = current->GetOwnerPrintArea();
            const QPoint at = print->mapFromGlobal(QCursor::pos()) - current->GetBounds().topLeft();
            picture->UpdateCursor(state, at);
            // The capture goes first, so the picture no longer holds the mouse when the release is
            // played to it by hand.
            if (print->GetCaptured() == picture)
                print->CaptureTo(nullptr);
            picture->MouseRelease(at, Qt::LeftButton);
        }
    }
    if (IsArrow(key) && !Designer.IsSelectionLocked())
        ArrowUp();
}

// Makes one undo step of the finished arrow run. Several selected elements, or one that newly left
// its print area, need the whole page recorded; a single element inside needs only its bounds.
void TDesignerKeys::ArrowUp()
{
    TGraphicArea* current = dynamic_cast<TGraphicArea*>(Designer.GetSelectedArea());
    TPageDef* page = Designer.GetCurrentPageDef();
    if (!current || !page)
        return;
    if (Designer.GetStateBefore()) {
        // Only elements that went outside during this run matter, so the counts before and after
        // collecting are compared: 2 and then 3 takes the page command, 2 and 2 does not.
        const int outsideBefore = Designer.OutOfBoundsCount();
        Designer.CollectElementsOutsidePrintArea();
        const bool outside = Designer.OutOfBoundsCount() > outsideBefore;
        if (outside || Designer.GetSelectedDefs().size() > 1) {
            // Taken as descriptions before the command runs, because replacing the page can leave
            // the selection empty; it is then built again from them below.
            std::unique_ptr<TMultiElementInformationList> infos = Designer.CreateSelectionInfoList();
            {
                // The guard lives in a block of its own so that it ends with the command, before
                // the selection is restored and the frames are updated.
                TQuietDesignerReports quiet(Designer);
                ExecuteCommand(std::make_unique<TReplacePageDefCommand>(
                    page->GetDocument(), QStringLiteral("Move multiple objects"), page->GetPageIndex(),
                    *Designer.GetStateBefore(), -1, Designer.GetSelectedPrintDefIndex(), Designer.UndoBuffer,
                    Designer.CreateEditingContext()));
            }
            if (Designer.Selection().empty() && infos)
                Designer.SelectFromInfoList(*infos);
            Designer.UpdateAllFrames();
            // The next arrow starts a new key move.
            KeyMove = false;
            // Must stay behind the command, which is given the saved state by dereferencing it.
            Designer.FreeStateBefore();
            return;
        }
    }
    KeyMove = false;
    // Arrows that moved nothing (a label off a collage page, a photo at its limit) leave no empty
    // undo step behind.
    if (DiffersFromSavedBounds(*current->GetDef()))
        ExecuteCommand(std::make_unique<TGraphicAreaBoundsChangeCommand>(page->GetDocument(), current->GetDef(), true,
                                                                         Designer.UndoBuffer,
                                                                         Designer.CreateEditingContext()));
    // Freed whether or not a command was made, so a run that moved nothing leaves no old state
    // behind.
    Designer.FreeStateBefore();
}

// ---- Delete ----

void TDesignerKeys::DeleteSelection()
{
    TGraphicArea* current = dynamic_cast<TGraphicArea*>(Designer.GetSelectedArea());
    TGraphicDef* element = current ? current->GetDef() : nullptr;
    TPageDef* page = PageOf(element);
    TPrintDef* print = element ? element->GetPrintDef() : nullptr;
    // Without an undo buffer nothing is deleted, since the commands below are grouped in it.
    if (!element || !page || !print || !Designer.UndoBuffer)
        return;
    TUndoBuffer* buffer = Designer.UndoBuffer;
    TMultiPageDef* document = page->GetDocument();
    // The indexes are read now because the commands may replace the objects behind these pointers;
    // the print area is looked up again by index afterwards.
    const int printIndex = print->GetIndex();
    const int pageIndex = page->GetListIndex();
    {
        // Holds the deletion and any arrangement after it together as one undo step. The group
        // closes at the end of this block, so the owner hears of the deletion only once the step
        // is complete.
        TUndoGroup group(*buffer,
                         std::make_unique<TPageChangingCommand>(document, false, QStringLiteral("Delete image area"),
                                                                printIndex, pageIndex, buffer,
                                                                Designer.CreateEditingContext()));
        // On a collage page with a free layout the whole selection is removed. A fixed layout
        // keeps its places, so there only the current element is emptied, unless free editing is
        // on and the selection holds nothing but labels: those are removed too.
        if (element->IsOnCollagePage()) {
            bool allLabels = true;
            for (IDesignerArea* area : Designer.Selection())
                allLabels = allLabels && area->IsGraphicArea()
                            && static_cast<TGraphicArea*>(area)->GetKind() == TMultiElementInformation::kTextLabel;
            if (!page->HasFixedLayoutMode() || (Designer.FreeEditing && allLabels)) {
                std::unique_ptr<TMultiElementInformationList> infos = Designer.CreateSelectionInfoList();
                ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(document, *infos, buffer,
                                                                       Designer.CreateEditingContext()));
            } else {
                ExecuteCommand(std::make_unique<TGraphicEmptyCommand>(document, TMultiElementInformation(element),
                                                                      buffer, Designer.CreateEditingContext()));
            }
            // The owner arranges the print area as it stands after the command, hence the fresh
            // lookup; a page with a fixed layout is not rearranged.
            TPrintDef* live = page->PrintDefs.GetItem(printIndex);
            if (Designer.GetOwner() && live && live->OstrevoEnabled && !page->FixedLayout)
                Designer.GetOwner()->DesignerArrangeAfterDelete(live);
        } else {
            // Each by description: emptying never moves an element, so the indexes hold.
            std::unique_ptr<TMultiElementInformationList> infos = Designer.CreateSelectionInfoList();
            for (int i = 0; i < infos->Count(); ++i)
                ExecuteCommand(std::make_unique<TGraphicEmptyCommand>(document, *infos->GetItem(i), buffer,
                                                                      Designer.CreateEditingContext()));
        }
    }
    if (Designer.GetOwner())
        Designer.GetOwner()->DesignerElementsDeleted();
}

// ---- Wheel ----

void TDesignerKeys::Wheel(int angleDelta, Qt::KeyboardModifiers modifiers, const QPoint& pos)
{
    // Direction changes start the count afresh.
    if ((angleDelta > 0 && WheelRemainder < 0) || (angleDelta < 0 && WheelRemainder > 0))
        WheelRemainder = 0;
    // Fine wheels and touchpads send less than a notch at a time, so the parts are added up. Three
    // turns of 50 make 150: one step, with 30 kept for later. A single turn of 240 makes two
    // steps.
    WheelRemainder += angleDelta;
    while (WheelRemainder >= kWheelStep) {
        WheelRemainder -= kWheelStep;
        WheelStep(true, modifiers, pos);
    }
    while (WheelRemainder <= -kWheelStep) {
        WheelRemainder += kWheelStep;
        WheelStep(false, modifiers, pos);
    }
}

// With Shift a notch resizes the selection, unless the page's layout is fixed. Without it the
// notch zooms the photo of the one selected picture frame around the pointer.
void TDesignerKeys::WheelStep(bool up, Qt::KeyboardModifiers modifiers, const QPoint& pos)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        TPageDef* page = Designer.GetCurrentPageDef();
        if (!page || page->HasFixedLayoutMode())
            return;
        const double step = up ? WheelResizeStep(ctrl) : -WheelResizeStep(ctrl);
        Designer.ResizeSelectionBy(step, step);
        return;
    }
    // The zoom needs exactly one selected element; the cast that follows also relies on it not
    // being a window area.
    if (Designer.Selection().size() != 1 || !Designer.Selection().front()->IsGraphicArea())
        return;
    auto* picture = dynamic_cast<TPictureArea*>(static_cast<TGraphicArea*>(Designer.Selection().front()));
    TGraphicDef* element = picture ? picture->GetDef() : nullptr;
    TPageDef* page = PageOf(element);
    if (!element || !page || !element->Photo->Valid || element->Photo->File.isEmpty())
        return;
    const double factor = WheelZoomFactor(up, ctrl);
    // The position arrives in the designer's coordinates. mapFrom requires the designer to be an
    // ancestor of the print area.
    const QPoint areaPos = picture->GetOwnerPrintArea()->mapFrom(&Designer, pos) - picture->GetBounds().topLeft();
    TPhotoDef* photo = element->Photo.get();
    TUndoBuffer* buffer = Designer.UndoBuffer;
    auto* last = buffer ? dynamic_cast<TMouseZoomCommand*>(buffer->GetLastCommand()) : nullptr;
    // A notch joins the last command only if that one zooms the same element and nothing undone
    // lies after it. With three commands, position 2 passes (3 == 2 + 1); after one undo the
    // position is 1, and a new command is made.
    if (last && last->GetPicture() == element && buffer->GetCount() == buffer->GetPosition() + 1) {
        // The same zoom goes on: the newest command takes the new geometry.
        ZoomPhotoAt(picture, factor, areaPos);
        // Only the target geometry is replaced. The command keeps the state from before its first
        // notch, so one undo takes back the whole run of zooming.
        last->SetGeometry(photo->HCenter, photo->VCenter, photo->HSize, photo->VSize);
        return;
    }
    element->MakeBackup();
    const double before[4] = {photo->HCenter, photo->VCenter, photo->HSize, photo->VSize};
    // The zoom is done once on the live photo just to learn the resulting geometry; the photo is
    // then put back, and the command applies the result.
    ZoomPhotoAt(picture, factor, areaPos);
    const double after[4] = {photo->HCenter, photo->VCenter, photo->HSize, photo->VSize};
    // The command's snapshot must hold the photo as it was before this step.
    photo->SetHCenter(before[0]);
    photo->SetVCenter(before[1]);
    photo->SetHSize(before[2]);
    photo->SetVSize(before[3]);
    auto command = std::make_unique<TMouseZoomCommand>(page->GetDocument(), element, buffer,
                                                       Designer.CreateEditingContext());
    // The target must be set before the command runs, as the photo itself is back at its old
    // geometry by now.
    command->SetGeometry(after[0], after[1], after[2], after[3]);
    ExecuteCommand(std::move(command));
}

// Zooms without touching the undo buffer; WheelStep takes care of the command. The area must be
// that of a picture frame, because its definition is cast without a check.
void TDesignerKeys::ZoomPhotoAt(TGraphicArea* area, double factor, const QPoint& areaPos)
{
    auto* frame = static_cast<TPictureDef*>(area->GetDef());
    TPageDef* page = PageOf(frame);
    const double scale = Designer.GetScale();
    // Written as a negation so that a scale that is not a number is refused along with zero and
    // negative ones, before the division below.
    if (!page || !(scale > 0))
        return;
    QPointF centre;
    // When photos are fitted inside their frames, the pointer is ignored and the zoom is centred
    // on the frame.
    if (page->IsFitInsideLayoutMode()) {
        centre = QPointF(frame->HSize / 2, frame->VSize / 2);
    } else {
        // Screen pixels become model units: (60, 40) at scale 2 is (30, 20). A mask's client
        // offset is added before OuterToClient turns the point into the frame's own coordinates.
        QPointF outer(areaPos.x() / scale, areaPos.y() / scale);
        if (frame->PictureMask)
            outer += QPointF(frame->PictureMask->GetClientOffsetX(frame->GetHSize()),
                             frame->PictureMask->GetClientOffsetY(frame->GetVSize()));
        centre = frame->OuterToClient(outer);
    }
    frame->Photo->ZoomAt(centre, Designer.PictureArea_PosAlign, false, factor);
    // Has to follow the zoom, since it is the newly sized photo that is snapped to the frame.
    if (page->IsFitInsideLayoutMode())
        frame->SnapPhotoToFrame();
}

} // namespace woc
