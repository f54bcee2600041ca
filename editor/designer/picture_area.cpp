/*
 * Turns mouse, drag and paint events on a picture frame into drawing, photo panning, photo drags
 * and undoable commands. A press keeps the held keys and a backup of the element; moves then go to
 * the base area or shift the photo inside its frame, and the release records the shift as one
 * command. A pan that leaves the frame becomes a photo drag, which the frame under the pointer
 * recognises through the source print area's DragSourceArea. A process-wide flag marks the running
 * drag and has to be cleared when it ends. The factories at the end pick the area class for an
 * element kind.
 */
#include "editor/designer/picture_area.h"

#include "controls/dragdrop/drag_controller.h"
#include "controls/dragdrop/drag_cursors.h"
#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/designer_commands.h"
#include "editor/designer/edit_frame_geometry.h"
#include "editor/designer/graphic_area_rules.h"
#include "editor/designer/product_designer.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QCursor>
#include <QPainter>

#include <array>
#include <cmath>

namespace woc {

namespace {

// Shared by all picture areas. StartPhotoDrag sets it; EndPhotoDrag, a failed start and
// ExchangePhotos clear it. Left set, it would keep StartPhotoDrag from beginning another drag.
bool PhotoDragFlag = false;

// The program's colours keep red in the low byte.
uint32_t ToTColor(const QColor& color)
{
    // Red 255, green 128, blue 0 becomes 0x0080FF.
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

// These are the values of DragFlag::Shift and DragFlag::Left. They are combined with what
// GetShiftState returns, so the bits must agree.
constexpr uint8_t kShiftBit = 0x01;
constexpr uint8_t kLeftButtonBit = 0x08;

// A pan shorter than this is no pan: the photo went back where it was.
constexpr double kNoOffset = 1e-9;

TPhotoFileData PhotoDataOf(const TPhotoDef& photo)
{
    return TPhotoFileData(photo.File, photo.OriginalFileName, photo.SourceFileName, photo.IsTempFile ? 1 : 0, 1);
}

TPictureArea* AsPictureArea(TGraphicArea* area)
{
    // Gives null for a null pointer and for another kind of area, so callers test the result and
    // not the argument.
    return dynamic_cast<TPictureArea*>(area);
}

} // namespace

bool IsPhotoDragRunning()
{
    return PhotoDragFlag;
}

void SetPhotoDragRunning(bool running)
{
    PhotoDragFlag = running;
}

// Swaps photos while a drag hovers in the preview. With photo 5 in the target and photo 7 in
// another frame, dragging 7 over the target puts 5 into the other frame and 7 into the target. The
// next drag step finds 7 already in the target and returns null, so the frames do not swap back
// and forth. Null also means that no other frame holds the dragged photo.
TPictureDef* ExchangePreviewPhotos(TPrintDef& print, TPictureDef& target, const TPhotoFileData& dragged)
{
    const int32_t id = dragged.PhotoNumber;
    if (target.Photo->SourcePictureId == id)
        return nullptr;
    TPictureDef* other = nullptr;
    for (int i = 0; i < print.PictureDefs.Count() && !other; ++i) {
        TPictureDef* frame = print.PictureDefs.GetItem(i);
        // A match on the previous id is enough, even when the frame's present source id differs.
        // The target itself is left out, as it cannot trade with itself.
        if (frame != &target && (frame->Photo->SourcePictureId == id || frame->Photo->PreviousPictureId == id))
            other = frame;
    }
    if (!other)
        return nullptr;
    // Kept before either frame changes: the two masks trade places.
    std::unique_ptr<TPictureMask> targetMask = target.PictureMask ? target.PictureMask->Clone(true) : nullptr;
    std::unique_ptr<TPictureMask> otherMask = other->PictureMask ? other->PictureMask->Clone(true) : nullptr;
    const TPhotoFileData targetPhoto = PhotoDataOf(*target.Photo);
    const int32_t targetId = target.Photo->SourcePictureId;

    other->Photo->SetPhotoFile(targetPhoto.FileName, targetPhoto.OriginalName, targetPhoto.IsTemporary != 0,
                               targetPhoto.TransferName, paDefault, false);
    other->Photo->SourcePictureId = targetId;
    other->Photo->PreviousPictureId = targetId;
    other->SetTransparency(target.Transparency);
    other->SetPictureMask(targetMask.get());

    target.Photo->SetPhotoFile(dragged.FileName, dragged.OriginalName, dragged.IsTemporary != 0,
                               dragged.TransferName, paDefault, false);
    target.Photo->SourcePictureId = id;
    target.Photo->PreviousPictureId = id;
    target.SetPictureMask(otherMask.get());
    return other;
}

// ---- TPictureArea ----

TPictureArea::TPictureArea(TPrintArea* printArea, TGraphicDef* def)
    : TGraphicArea(printArea, def, TMultiElementInformation::kPictureFrame),
      RenderEngine(std::make_unique<TRenderEngine>(printArea)),
      AliveToken(std::make_shared<int>(0))
{
    UpdateQualityHint();
}

TPictureArea::~TPictureArea()
{
    // The element may be gone already (a page assigned from a snapshot frees its elements
    // before their areas); its hook checks the token, so nothing touches it here.
    AliveToken.reset();
    // Since StartPhotoDrag the print area may point here through DragSourceArea, and another
    // frame's DragDrop would follow that pointer. The call is made while the object still exists.
    if (PrintArea)
        PrintArea->ForgetDragArea(this);
}

TPictureDef* TPictureArea::GetPictureDef() const
{
    // The cast is unchecked. It rests on PictureAreaFactory, which builds this class for the
    // picture frame kind alone; code that creates one directly has to keep to that.
    return static_cast<TPictureDef*>(Def);
}

TProductDesigner* TPictureArea::GetDesigner() const
{
    return PrintArea ? PrintArea->GetDesigner() : nullptr;
}

bool TPictureArea::PageHasFixedLayoutMode() const
{
    return Def && Def->PageHasFixedLayoutMode();
}

bool TPictureArea::PageIsFixedLayout() const
{
    // A missing element, print or page counts as not fixed. This flag decides the selected frame's
    // cursor and whether several photos may be dropped, whereas PageHasFixedLayoutMode decides
    // whether the photo pans without Shift.
    TPrintDef* print = Def ? Def->GetPrintDef() : nullptr;
    TPageDef* page = print ? print->GetPageDef() : nullptr;
    return page && page->FixedLayout;
}

bool TPictureArea::HoldsPhoto() const
{
    // Both parts are needed: a valid photo without a file name counts as empty. Photo is
    // dereferenced unchecked, so an element shown here must own one.
    return Def && Def->Photo->Valid && !Def->Photo->File.isEmpty();
}

// ---- Painting ----

void TPictureArea::Paint(QPainter& painter)
{
    TProductDesigner* designer = GetDesigner();
    if (!Def || !designer || !Def->IsRenderable())
        return;
    TColor frameColor = clNone;
    // The designer's border setting wins; the hairline colour is looked at only when that setting
    // is off.
    if (designer->ShowPictureBorder)
        frameColor = ToTColor(designer->PictureArea_FrameColor);
    else if (GetPictureDef()->HasHairline())
        frameColor = GetPictureDef()->GetHairlineColor();
    try {
        // The engine draws in the element's outer rectangle, whose corner is the area's origin.
        RenderEngine->PaintElement(painter, Def, frameColor, false, QString(), ToTColor(designer->PictureArea_Color),
                                   designer->GetScale());
        if (IsDebugMode() && HoldsPhoto())
            GetPictureDef()->VerifyPhotoDef();
    } catch (const std::exception& e) {
        // One frame that cannot be drawn must not stop the page.
        LogMessage(QByteArray("Picture area paint: ") + e.what());
    }
}

void TPictureArea::PaintEx(QPainter& painter)
{
    TProductDesigner* designer = GetDesigner();
    // A frame with a photo stops here because Paint has drawn it; an empty one gets the base's
    // content painting.
    if (!Def || !designer || !Def->IsRenderable() || HoldsPhoto())
        return;
    PaintContent(painter);
}

// ---- Queries ----

bool TPictureArea::CanEdit() const
{
    TProductDesigner* designer = GetDesigner();
    // On a collage page editing is allowed even when the designer's setting is off.
    return (designer && designer->PictureArea_CanEdit) || (Def && Def->IsOnCollagePage());
}

QImage TPictureArea::LastRenderedImage() const
{
    // Until this area's own engine has filled its cache with a real image, the base class answers.
    if (RenderEngine && RenderEngine->PhotoCacheFilled && !RenderEngine->PhotoCache.isNull())
        return RenderEngine->PhotoCache;
    return TGraphicArea::LastRenderedImage();
}

bool TPictureArea::CanSelect() const
{
    TProductDesigner* designer = GetDesigner();
    return designer && designer->PictureArea_CanSelect;
}

void TPictureArea::GetEmptyText(QString& text)
{
    TProductDesigner* designer = GetDesigner();
    if (!designer)
        return;
    // The designer has the last word on the text and receives its configured default. Without a
    // designer the caller's text stays as it was.
    text = designer->EmptyText(this, designer->PictureArea_EmptyText);
}

void TPictureArea::PictureArrived()
{
    // The destructor resets the token before anything else, so a picture arriving during teardown
    // leaves the engine alone.
    if (AliveToken)
        RenderEngine->SetCacheValid(false);
}

void TPictureArea::DefChanged(bool contentChanged)
{
    // The base's hook fires for the frame and its photo; a dying area has nothing to redraw.
    if (!AliveToken)
        return;
    // A change of content makes the cached picture stale, while other changes keep it. The quality
    // hint is refreshed in both cases.
    if (contentChanged)
        RenderEngine->SetCacheValid(false);
    TGraphicArea::DefChanged(contentChanged);
    UpdateQualityHint();
}

void TPictureArea::UpdateQualityHint()
{
    QString text;
    QImage icon;
    bool warn = false;
    // A hidden or empty frame asks for no warning, and warn stays false. The fields below are then
    // cleared, so a hint from an earlier photo cannot linger.
    if (IsVisible() && HoldsPhoto())
        warn = Def->Photo->GetQualityWarning(icon, text);
    HintShown = warn;
    Hint = warn ? text : QString();
    QualityIcon = warn ? icon : QImage();
}

// ---- Cursor ----

void TPictureArea::SetCursorNow(int cursorId)
{
    // The id is remembered because MouseRelease sets the same cursor again. The shape goes to the
    // print area, the widget on which the frame is shown.
    CursorId = cursorId;
    if (PrintArea)
        PrintArea->setCursor(GetDragCursorShape(cursorId));
}

void TPictureArea::UpdateCursor(uint8_t shift, const QPoint& pos)
{
    TProductDesigner* designer = GetDesigner();
    // A point that misses the element leaves the present cursor alone, since another area may own
    // that spot.
    if (!Def || !designer || !HitTest(pos))
        return;
    TCursorChoice choice;
    choice.Selected = designer->IsSelected(this);
    choice.FixedPos = Def->FixedPos;
    choice.Fixed = Def->Fixed;
    choice.FixedLayoutPage = PageIsFixedLayout();
    choice.FreeEditing = designer->FreeEditing;
    int cursor = AreaCursor(choice, designer->PictureArea_Cursor);
    const bool fixedMode = PageHasFixedLayoutMode();
    if (PhotoMoveMode || fixedMode) {
        if (shift & kLeftButtonBit) {
            // PressShift holds the keys of the press and shift the present ones. Letting go of
            // Shift in the middle of a pan therefore keeps the image-move cursor. An empty frame
            // keeps the cursor AreaCursor chose.
            if ((PressShift & kShiftBit) || fixedMode)
                cursor = HoldsPhoto() ? designer->PictureArea_CursorImageMove : cursor;
            else
                cursor = ScreenCursor::Move;
        } else if (!HoldsPhoto()) {
            cursor = crDefault;
        } else if ((shift & kShiftBit) || fixedMode) {
            cursor = designer->PictureArea_CursorImage;
        } else {
            cursor = choice.Selected ? ScreenCursor::Move : designer->PictureArea_Cursor;
        }
    }
    SetCursorNow(cursor);
}

// ---- Mouse ----

void TPictureArea::MousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Shift counts when either the designer's key state or the event reports it. The value holds
    // until the release, so it decides between panning the photo and moving the frame for the
    // whole gesture.
    PressShift = TProductDesigner::GetShiftState(GetDesigner());
    if (modifiers.testFlag(Qt::ShiftModifier))
        PressShift |= kShiftBit;
    if (button == Qt::LeftButton)
        PressShift |= kLeftButtonBit;
    // A Shift-press pans the photo until the release.
    if (button == Qt::LeftButton && (PressShift & kShiftBit) && HoldsPhoto())
        PhotoMoveMode = true;
    PhotoMoved = false;
    // The keys go to the designer after a click on a frame.
    if (TProductDesigner* designer = GetDesigner())
        designer->setFocus(Qt::MouseFocusReason);
    TGraphicArea::MousePress(pos, button, modifiers);
    // The base's press runs first and may leave the area without an element or marked for
    // destruction, so both are tested again before the backup.
    if (!Def || BeingDestroyed)
        return;
    // This backup is the photo's starting place. MouseMove returns to it when a pan turns into a
    // drag, and MouseRelease measures the pan against it.
    Def->MakeBackup();
    LastPoint = pos;
    UpdateCursor(PressShift, pos);
}

void TPictureArea::MouseMove(const QPoint& pos, Qt::MouseButtons buttons)
{
    TProductDesigner* designer = GetDesigner();
    if (!Def || !designer)
        return;
    if (IsDebugMode()) {
        Hint = BuildPictureDebugHint();
        HintShown = true;
    }
    // A fixed frame, or one that cannot be selected, clears the hover area, so the highlight does
    // not stay on the frame the pointer came from.
    designer->SetHoverArea(CanSelect() && !Def->Fixed ? this : nullptr);
    UpdateFrame();
    const bool fixedMode = PageHasFixedLayoutMode();
    // With a fixed layout mode a plain left drag pans the photo. MousePress switches the mode on
    // for Shift alone, so it is done here; MouseRelease switches it off again.
    if (fixedMode)
        PhotoMoveMode = true;
    // The left button is taken from this event, and whatever the designer's state says about it is
    // masked out first.
    uint8_t shift = TProductDesigner::GetShiftState(GetDesigner()) & ~kLeftButtonBit;
    if (buttons.testFlag(Qt::LeftButton))
        shift |= kLeftButtonBit;
    if (!buttons.testFlag(Qt::LeftButton)) {
        TGraphicArea::MouseMove(pos, buttons);
        UpdateCursor(shift, pos);
        return;
    }
    UpdateCursor(shift, pos);
    // A left drag begun without Shift belongs to the base area. The test uses the keys of the
    // press, so pressing Shift halfway does not turn it into a pan.
    if (!(PressShift & kShiftBit) && !fixedMode) {
        TGraphicArea::MouseMove(pos, buttons);
        return;
    }
    // Leaving the frame hands the photo to a drag. While a drag runs already, further moves
    // outside return below without starting a second one or panning.
    if (designer->PictureArea_AutoStartDrag && !HitTest(pos)) {
        if (!IsPhotoDragRunning()) {
            // The pan becomes a drag: a pan is recorded only at its release, which the drag
            // takes, so the photo goes back to where the press found it.
            if (PhotoMoved && Def->Backup && HoldsPhoto()) {
                Def->Photo->SetHCenter(Def->Backup->Photo->HCenter);
                Def->Photo->SetVCenter(Def->Backup->Photo->VCenter);
                PhotoMoved = false;
            }
            // Remembers the mode for a return: when the drag comes back over this frame, DragOver
            // sets PhotoMoveMode to the opposite of this value, which is the mode it had here.
            CancelDragOverPage = !PhotoMoveMode;
            // MouseRelease records no pan while this is set, so a release that arrives inside
            // StartPhotoDrag adds no command.
            DragStarting = true;
            StartPhotoDrag();
            DragStarting = false;
        }
        return;
    }
    // With several elements selected the photo stays put, as a pan concerns one frame.
    if (HitTest(pos) && designer->Selection().size() == 1 && PhotoMoveMode)
        MovePhoto(pos.x(), pos.y());
}

void TPictureArea::MovePhoto(int x, int y)
{
    TProductDesigner* designer = GetDesigner();
    if (!HoldsPhoto() || !designer || !(designer->GetScale() > 0))
        return;
    const QPoint point(x, y);
    // Without a real step PhotoMoved must stay as it is, because MouseMove reads it to decide
    // whether the photo has to go back.
    if (point == LastPoint)
        return;
    const double scale = designer->GetScale();
    // Ten pixels at scale 2 are 5 mm on the page. The vector is then turned into the frame's own
    // axes, so the photo follows the pointer in a rotated frame too.
    const QPointF offset = Def->OuterToClientVector((x - LastPoint.x()) / scale, (y - LastPoint.y()) / scale);
    Def->Photo->MoveBy(designer->PictureArea_PosAlign, offset.x(), offset.y());
    PhotoMoved = true;
    // Steps are relative to the last point, so skipping this would count the earlier distance
    // again on the next move.
    LastPoint = point;
}

void TPictureArea::MouseRelease(const QPoint& pos, Qt::MouseButton button)
{
    TProductDesigner* designer = GetDesigner();
    // The mode is cleared before the cursor is chosen, so the cursor already suits an idle frame;
    // the old value still decides below whether a pan is recorded.
    const bool wasMoving = PhotoMoveMode;
    PhotoMoveMode = false;
    UpdateCursor(TProductDesigner::GetShiftState(GetDesigner()) & ~kLeftButtonBit, pos);
    if (designer)
        designer->SnapLinesShown = false;
    if (!Def || !designer)
        return;
    if (!(PressShift & kShiftBit) && !PageHasFixedLayoutMode()) {
        TGraphicArea::MouseRelease(pos, button);
        return;
    }
    SetCursorNow(CursorId);
    if (wasMoving && Def->Backup && !DragStarting && HoldsPhoto()) {
        TPhotoDef* photo = Def->Photo.get();
        const TPhotoDef* before = Def->Backup->Photo.get();
        // The pan is measured from the photo's centres and not from the pointer's path, so it is
        // the distance the photo really went.
        const double dx = photo->HCenter - before->HCenter;
        const double dy = photo->VCenter - before->VCenter;
        // Along one axis is a pan too: only a photo back at its start records nothing.
        if (std::fabs(dx) > kNoOffset || std::fabs(dy) > kNoOffset) {
            // The command applies the offset itself, so the photo has to stand at its start first.
            // A pan from 50 to 53 gives dx 3, goes back to 50 and is carried out to 53; without
            // this step it would end at 56.
            photo->SetHCenter(before->HCenter);
            photo->SetVCenter(before->VCenter);
            TPageDef* page = Def->GetPrintDef() ? Def->GetPrintDef()->GetPageDef() : nullptr;
            ExecuteCommand(std::make_unique<TPictureMoveCommand>(page ? page->GetDocument() : nullptr, Def,
                                                                 designer->PictureArea_PosAlign, dx, dy,
                                                                 designer->UndoBuffer,
                                                                 designer->CreateEditingContext()));
        }
    }
    // The command may have replaced the element through its snapshot hooks; the area's
    // element is the live one.
    if (Def)
        Def->MakeBackup();
    PressShift = 0;
}

// ---- Photo drags ----

std::unique_ptr<TPhotoFileDragObject> TPictureArea::CreatePhotoDragObject()
{
    TProductDesigner* designer = GetDesigner();
    if (!designer || !designer->PictureArea_AutoStartDrag || !PrintArea)
        return nullptr;
    auto drag = std::make_unique<TPhotoFileDragObject>(PrintArea);
    // Marks the photos as the designer's own. DragOver would otherwise treat them as photos from
    // the views and pass them to the print area.
    drag->Data->FromDesigner = true;
    // The photo under the hand goes first, also from a frame that cannot be selected (a fixed
    // layout's): without it the drag carried nothing and no frame took it.
    std::vector<TPictureArea*> areas;
    if (HoldsPhoto())
        areas.push_back(this);
    for (IDesignerArea* selected : designer->Selection()) {
        // The selection can hold areas that are no graphic areas, so the kind is asked before the
        // static cast. This frame is left out, having been added above, or its photo would travel
        // twice.
        auto* area = selected->IsGraphicArea() ? AsPictureArea(static_cast<TGraphicArea*>(selected)) : nullptr;
        if (area && area != this)
            areas.push_back(area);
    }
    for (TPictureArea* area : areas) {
        // Empty frames may be selected along with the others and contribute no file.
        if (!area->HoldsPhoto())
            continue;
        const TPhotoDef& photo = *area->GetDef()->Photo;
        drag->Data->AddFile(photo.File, photo.OriginalFileName, photo.SourceFileName, photo.IsTempFile ? 1 : 0, 1);
    }
    PrintArea->unsetCursor();
    return drag;
}

void TPictureArea::StartPhotoDrag()
{
    TProductDesigner* designer = GetDesigner();
    if (!designer || !designer->PictureArea_AutoStartDrag || !HoldsPhoto())
        return;
    SetClicked(true);
    if (IsPhotoDragRunning())
        return;
    // Set before the drag object is made; both ways of failing below clear it again.
    SetPhotoDragRunning(true);
    std::unique_ptr<TPhotoFileDragObject> drag = CreatePhotoDragObject();
    if (!drag) {
        SetPhotoDragRunning(false);
        return;
    }
    // Has to be in place before BeginDrag, so that DragOver and DragDrop can tell the source frame
    // from the first event on.
    PrintArea->DragSourceArea = this;
    if (!TDragController::Instance().BeginDrag(std::move(drag), QCursor::pos(), true))
        SetPhotoDragRunning(false);
}

void TPictureArea::BeginPhotoMove()
{
    if (BeingDestroyed || !PrintArea)
        return;
    TProductDesigner* designer = GetDesigner();
    if (designer)
        designer->SetHoverArea(this);
    // The mouse button is still down when a drag turns back into a pan. Capturing sends the coming
    // moves to this frame, and the cursor is chosen as if Shift and the left button were held.
    PrintArea->CaptureTo(this);
    PrintArea->unsetCursor();
    UpdateCursor(kShiftBit | kLeftButtonBit, LastPoint);
}

void TPictureArea::EndPhotoDrag()
{
    SetPhotoDragRunning(false);
    // Cleared only while it still names this area, so the source of another frame's drag is left
    // alone.
    if (PrintArea && PrintArea->DragSourceArea == this)
        PrintArea->DragSourceArea = nullptr;
    if (TProductDesigner* designer = GetDesigner())
        designer->EndAreaDrag();
}

void TPictureArea::GiveUpDraggedPhotos()
{
    TProductDesigner* designer = GetDesigner();
    TPageDef* page = designer ? designer->GetCurrentPageDef() : nullptr;
    if (!page)
        return;
    // By description, from the last: removing a frame shifts the indexes after it only.
    std::vector<TMultiElementInformation> frames;
    // The walk over the live selection is finished before a command runs, because commands can
    // change the selection and replace areas.
    const auto& selection = designer->Selection();
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        auto* area = (*it)->IsGraphicArea() ? AsPictureArea(static_cast<TGraphicArea*>(*it)) : nullptr;
        if (area && area->GetDef())
            frames.emplace_back(area->GetDef());
    }
    for (const TMultiElementInformation& info : frames) {
        // On a fixed layout the frame belongs to the page and is only emptied; elsewhere it is
        // removed together with its photo. Each frame becomes a command of its own.
        if (page->FixedLayout)
            ExecuteCommand(std::make_unique<TGraphicEmptyCommand>(page->GetDocument(), info, designer->UndoBuffer,
                                                                  designer->CreateEditingContext()));
        else
            ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(page->GetDocument(), info, designer->UndoBuffer,
                                                                   designer->CreateEditingContext()));
    }
}

void TPictureArea::Highlight(bool on)
{
    // Switching off clears the hover area whichever frame holds it, so DragOver first checks that
    // it is this one.
    if (TProductDesigner* designer = GetDesigner())
        designer->SetHoverArea(on ? this : nullptr);
    UpdateFrame();
}

void TPictureArea::DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    accept = false;
    TProductDesigner* designer = GetDesigner();
    if (!designer || !Def || !PrintArea)
        return;
    auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    const bool foreignPhotos = photos && photos->Data && !photos->Data->FromDesigner;
    // Photos from the views are the print area's business (it shows the layout proposals).
    if (foreignPhotos && state == TDragState::Enter && !photos->Retargeted) {
        photos->SetDragTarget(PrintArea);
        photos->Retargeted = true;
        PrintArea->DragOver(source, pos + Bounds.topLeft(), state, accept);
        return;
    }
    if (state == TDragState::Leave) {
        if (foreignPhotos)
            photos->Retargeted = false;
        // A frame left behind shows no highlight and takes nothing; it does not go back to
        // panning either (a cancelled drag leaves its frame too).
        if (designer->GetHoverArea() == this)
            Highlight(false);
        // The owner hears of the leaving too, but its answer is dropped, since accept is set to
        // false afterwards.
        if (designer->GetOwner())
            designer->GetOwner()->DesignerDragOver(this, source, pos, state, accept);
        accept = false;
        return;
    }

    // The preview trades photos while the drag is still hovering, using the first dragged photo
    // and no undo command. Repeated steps over the same frame change nothing more, and the normal
    // handling below still follows.
    if (foreignPhotos && designer->IsOstrevoPreviewActive() && PrintArea->IsOstrevoPreviewArea()
        && photos->Data->Items.Count() > 0) {
        TPrintDef* print = Def->GetPrintDef();
        if (print)
            ExchangePreviewPhotos(*print, *GetPictureDef(), *photos->Data->Items.GetItem(0));
    }

    // A layout meant for the other side makes the print area under the pointer the current one.
    if (designer->GetCurrentPrintArea() != PrintArea && designer->IsLayoutForOtherSide(source))
        designer->SetCurrentPrintArea(PrintArea);

    if (designer->PictureArea_AutoDragDrop && photos && photos->Data && photos->Data->GetCount() > 0) {
        auto* sourcePrint = dynamic_cast<TPrintArea*>(photos->GetControl());
        if (sourcePrint && sourcePrint->DragSourceArea == this) {
            // Back over the frame it started from: panning goes on instead of a drag.
            accept = true;
            TDragController::Instance().CancelDrag(PrintArea);
            BeginPhotoMove();
            PhotoMoveMode = !CancelDragOverPage;
            return;
        }
        // A fixed layout takes one photo per drop: three photos are refused there but accepted on
        // a free page.
        accept = photos->Data->GetCount() == 1 || !PageIsFixedLayout();
        TPrintDef* print = Def->GetPrintDef();
        // Accept keeps the value just computed; only the highlight and the cursor change are
        // skipped.
        if (print && print->OstrevoEnabled && !PageIsFixedLayout())
            return;
        photos->AlwaysCopyCursor = false;
        Highlight(accept);
        return;
    }
    if (designer->PictureArea_AutoDragDrop && dynamic_cast<TDecoDragObject*>(source)) {
        accept = GetPictureDef()->CanApplyMask();
        Highlight(accept);
        return;
    }
    // Reached by other drag objects and when automatic drops are off. Accept is still false here,
    // so the drop is refused unless the owner sets it.
    if (designer->GetOwner())
        designer->GetOwner()->DesignerDragOver(this, source, pos, state, accept);
}

void TPictureArea::DragDrop(TDragObject* source, const QPoint& pos)
{
    TProductDesigner* designer = GetDesigner();
    if (!designer)
        return;
    auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    auto* sourcePrint = photos ? dynamic_cast<TPrintArea*>(photos->GetControl()) : nullptr;
    TPictureArea* from = sourcePrint ? AsPictureArea(sourcePrint->DragSourceArea) : nullptr;
    // Only a drop from another living frame exchanges photos. Photos from elsewhere, and a drop on
    // the source frame itself, go to the owner.
    if (from && from != this && !from->IsBeingDestroyed()) {
        ExchangePhotos(from);
        return;
    }
    if (designer->GetOwner())
        designer->GetOwner()->DesignerDragDropped(this, source, pos);
}

void TPictureArea::ExchangePhotos(TPictureArea* source)
{
    TProductDesigner* designer = GetDesigner();
    TPrintDef* print = Def ? Def->GetPrintDef() : nullptr;
    TPageDef* page = print ? print->GetPageDef() : nullptr;
    // Without a page or an undo buffer nothing is exchanged, yet the drag is over and its flag has
    // to go.
    if (!designer || !page || !designer->UndoBuffer) {
        SetPhotoDragRunning(false);
        return;
    }
    TMultiPageDef* document = page->GetDocument();
    TUndoBuffer* buffer = designer->UndoBuffer;
    // The source by description, for the command that may empty it.
    const TMultiElementInformation sourceInfo(source->GetDef());
    TGraphicDef* target = Def;
    TGraphicDef* from = source->GetDef();
    // With Ctrl held the target gets a copy and the source frame keeps its photo.
    const bool copy = TProductDesigner::IsCtrlDown(GetDesigner());
    try {
        // Both commands run inside one group, so a single undo takes the exchange back. It closes
        // at the end of the try block, also when a command throws.
        TUndoGroup group(*buffer, TPageChangingCommand::CreateFor(document, false, QStringLiteral("Exchange pictures"),
                                                                  print, page, buffer,
                                                                  designer->CreateEditingContext()));
        // Everything needed from both frames is read before the first command, which overwrites
        // the target's photo.
        const TPhotoFileData kept = PhotoDataOf(*target->Photo);
        const bool keptOptimization = target->Photo->GetBackendImageOptimization();
        const bool keptHolds = target->Photo->Valid && !target->Photo->File.isEmpty();
        target->Photo->StoreRelativePosition();
        from->Photo->StoreRelativePosition();
        // Copied by value, because the commands change the photos these pointers belong to. Ratios
        // let the crop carry over to a frame of another size.
        const TRelativePositionData keptPlace = *target->Photo->RelativePosition;
        const TRelativePositionData sourcePlace = *from->Photo->RelativePosition;
        const bool sourceOptimization = from->Photo->GetBackendImageOptimization();
        const TPhotoFileData dragged = PhotoDataOf(*from->Photo);

        ExecuteCommand(std::make_unique<TPictureSetPhotoCommand>(
            document, target, dragged, false,
            std::array<double, 4>{sourcePlace.HSizeRatio, sourcePlace.VSizeRatio, sourcePlace.HCenterRatio,
                                  sourcePlace.VCenterRatio},
            buffer, designer->CreateEditingContext()));
        target->Photo->SetBackendImageOptimization(sourceOptimization);
        if (!copy) {
            // When the target held a photo, it goes to the source frame and the two are swapped.
            // When the target was empty, the source frame is emptied, so the photo has simply
            // moved.
            if (keptHolds)
                ExecuteCommand(std::make_unique<TPictureSetPhotoCommand>(
                    document, from, kept, false,
                    std::array<double, 4>{keptPlace.HSizeRatio, keptPlace.VSizeRatio, keptPlace.HCenterRatio,
                                          keptPlace.VCenterRatio},
                    buffer, designer->CreateEditingContext()));
            else
                ExecuteCommand(
                    std::make_unique<TGraphicEmptyCommand>(document, sourceInfo, buffer, designer->CreateEditingContext()));
            from->Photo->SetBackendImageOptimization(keptOptimization);
        }
    } catch (...) {
        // The flag is cleared before the exception travels on; otherwise later photo drags could
        // not start.
        SetPhotoDragRunning(false);
        throw;
    }
    SetPhotoDragRunning(false);
}

// ---- Debug hint ----

QString TPictureArea::BuildPictureDebugHint() const
{
    TProductDesigner* designer = GetDesigner();
    TPictureDef* frame = GetPictureDef();
    if (!frame || !designer)
        return QString();
    auto four = [](const char* format, double a, double b, double c, double d) {
        return QString::asprintf(format, a, b, c, d);
    };
    QStringList lines;
    lines << four("Picturedef: HCenter=%f VCenter=%f HSize=%f VSize=%f", frame->HCenter, frame->VCenter,
                  frame->GetHSize(), frame->GetVSize());
    TPrintDef* print = frame->GetPrintDef();
    TPageDef* page = print ? print->GetPageDef() : nullptr;
    if (auto* book = page ? dynamic_cast<TPhotoBookDef*>(page->GetDocument()) : nullptr)
        lines << QString::asprintf("Cover pages netto center point X: left=%f right=%f", book->GetBackCoverCenterX(),
                                   book->GetFrontCoverCenterX());
    const TPhotoDef& photo = *frame->Photo;
    lines << four("Photodef: HCenter=%f VCenter=%f HSize=%f VSize=%f", photo.HCenter, photo.VCenter, photo.HSize,
                  photo.VSize);
    if (photo.Valid && !photo.File.isEmpty()) {
        lines << QStringLiteral("Photodef.Filename=") + photo.File;
        lines << QStringLiteral("Photodef.OriginalFilename=") + photo.OriginalFileName;
        // A zero height gives ratio 0 instead of a division by zero.
        const double photoRatio = photo.VSize != 0 ? photo.HSize / photo.VSize : 0;
        const double imageRatio = photo.PixelHeight != 0 ? double(photo.PixelWidth) / photo.PixelHeight : 0;
        lines << QString::asprintf("Photodef Ratio=%f", photoRatio);
        lines << QString::asprintf("Image Ratio=%f", imageRatio);
        // A photo placed at 1.5 whose image is 1.33 differs by 0.17 and is logged, since the
        // picture would look stretched.
        if (std::fabs(photoRatio - imageRatio) > 0.1)
            LogMessage("RATIO Problem!");
    }
    if (frame->PictureMask)
        lines << QStringLiteral("PictureMask: ") + frame->PictureMask->Id;
    const double scale = designer->GetScale();
    // Half a pixel inside the bottom-right corner, in the print area's millimetres.
    const double halfPixel = scale > 0 ? 0.5 / scale : 0;
    const QPointF corner = frame->ClientToOuter(QPointF(frame->HSize - halfPixel, frame->VSize - halfPixel));
    const double hmax = (frame->GetLeft() + corner.x()) * scale;
    const double vmax = (frame->GetTop() + corner.y()) * scale;
    // Adding one turns the last pixel's index into a count. An unturned frame at left 10, width 20
    // and scale 2 has its corner at 29.75 mm, or 59.5 pixels, and prints 60.
    lines << QString::asprintf("FrameSize [px]: Width=%d Height=%d (HMaxCoord=%f VMaxCoord=%f)",
                               int(std::floor(hmax)) + 1, int(std::floor(vmax)) + 1, hmax, vmax);
    auto size = [](const char* format, const QSize& s) { return QString::asprintf(format, s.width(), s.height()); };
    lines << size("PictureAreaSize [px]: Width=%d Height=%d", Bounds.size());
    if (PrintArea) {
        lines << size("PrintAreaSize [px]: Width=%d Height=%d", PrintArea->size());
        if (designer->GetPageArea())
            lines << size("PageAreaSize [px]: Width=%d Height=%d", designer->GetPageArea()->size());
    }
    lines << size("ProductDesignerSize [px]: Width=%d Height=%d", designer->size());
    lines << size("ClipRectSize [px]: Width=%d Height=%d", Bounds.size());
    return lines.join(QStringLiteral("\r\n"));
}

// ---- The area factory ----

namespace {

// Texts and vector panels: the print area's engine draws them in the element's outer rectangle,
// whose corner is the area's origin. Everything else (selection, frames, dragging) is the plain
// area's.
class TTextElementArea : public TGraphicArea {
public:
    using TGraphicArea::TGraphicArea;

    void Paint(QPainter& painter) override
    {
        TProductDesigner* designer = GetDesigner();
        // Texts share the print area's engine, whereas a picture area owns one with its own photo
        // cache.
        TRenderEngine* engine = PrintArea != nullptr ? PrintArea->GetRenderEngine() : nullptr;
        if (Def == nullptr || designer == nullptr || engine == nullptr || !Def->IsRenderable())
            return;
        try {
            engine->PaintElement(painter, Def, clNone, false, QString(), clNone, designer->GetScale());
        } catch (const std::exception& e) {
            // One text that cannot be drawn must not stop the page.
            LogMessage(QByteArray("Text area paint: ") + e.what());
        }
    }

    // An empty text frame shows what belongs there, above its neighbours.
    void PaintEx(QPainter& painter) override
    {
        TProductDesigner* designer = GetDesigner();
        auto* label = dynamic_cast<TLabelDef*>(Def);
        // An element that is no label casts to null and draws nothing here; a label with text has
        // been drawn by Paint.
        if (label == nullptr || designer == nullptr || !label->IsRenderable() || label->Text == nullptr
            || !label->Text->GetWideText().isEmpty())
            return;
        PaintContent(painter);
    }

    void GetEmptyText(QString& text) override
    {
        TProductDesigner* designer = GetDesigner();
        // Vector panels get no placeholder, and the caller's text stays untouched.
        if (designer == nullptr || Kind == TMultiElementInformation::kVectorPanel)
            return;
        text = designer->EmptyText(this, designer->LabelArea_EmptyText);
    }
};

} // namespace

TGraphicAreaFactory PictureAreaFactory()
{
    return [](TPrintArea* printArea, TGraphicDef* def, uint8_t kind) -> std::unique_ptr<TGraphicArea> {
        // Null means that this factory does not know the kind; the caller has to cope with it.
        if (kind != TMultiElementInformation::kPictureFrame)
            return nullptr;
        return std::make_unique<TPictureArea>(printArea, def);
    };
}

TGraphicAreaFactory DesignerAreaFactory()
{
    // The picture factory is captured by value, so the returned function stays usable after this
    // call ends. Kinds that are neither text nor vector panel go to it, and for an unknown kind
    // the result is null.
    return [pictures = PictureAreaFactory()](TPrintArea* printArea, TGraphicDef* def,
                                             uint8_t kind) -> std::unique_ptr<TGraphicArea> {
        if (kind == TMultiElementInformation::kTextLabel || kind == TMultiElementInformation::kVectorPanel)
            return std::make_unique<TTextElementArea>(printArea, def, kind);
        return pictures(printArea, def, kind);
    };
}

} // namespace woc
