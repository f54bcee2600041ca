/*
 * Picks the frame an element area needs, installs it and paints it. ChooseAreaFrame collects the
 * inputs through FrameChoiceFor and, when the kind differs from the present one, hands a new frame
 * to SetFrame, which places it by UpdatePosition. The edit frame paints and hit-tests from one
 * cache that is built on demand and dropped by UpdatePosition, so a change of geometry has to pass
 * through there before it shows. Changes of the definition reach the area by the callback from
 * HookDef. A replaced frame waits in a static list until the event loop runs.
 */
#include "editor/designer/edit_frames.h"

#include "controls/dragdrop/drag_cursors.h"
#include "editor/commands/multi_element_information.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/element_drag.h"
#include "editor/designer/product_designer.h"
#include "model/documents/product_documents.h"
#include "model/elements/area_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <vector>

namespace woc {

namespace {

// Packs the colour with red in the lowest byte and drops alpha: red 255, green 128, blue 0 gives
// 255 + 128 * 256 = 33023.
uint32_t ToTColor(const QColor& color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

// Frames replaced or left by their area while one of their own handlers runs (a release that
// changes the selection, an element moved into the other print area) stay alive until the
// event loop comes back; by then nothing of theirs runs any more.
std::vector<std::unique_ptr<TGraphicFrame>>& RetiredFrames()
{
    static std::vector<std::unique_ptr<TGraphicFrame>> frames;
    return frames;
}

void ClearRetiredFrames()
{
    // Destructors may retire nothing more, but move out first all the same.
    std::vector<std::unique_ptr<TGraphicFrame>> frames = std::move(RetiredFrames());
    // A moved-from vector has no specified content, and SetFrame reads an empty list as the sign
    // that a timer is needed. The frames themselves die when the local vector goes out of scope.
    RetiredFrames().clear();
}

}  // namespace

// ---- The area's side of frames ----

TProductDesigner* TGraphicArea::GetDesigner() const
{
    return PrintArea ? PrintArea->GetDesigner() : nullptr;
}

bool TGraphicArea::IsMovingCopy() const
{
    return Def && Def->DragSource;
}

// Takes ownership of the new frame; null just removes the present one. The old frame may be the
// caller further up the stack, so it is detached here and destroyed later.
void TGraphicArea::SetFrame(std::unique_ptr<TGraphicFrame> frame)
{
    if (Frame) {
        // Off screen and out of the mouse at once; freed later.
        Frame->SetVisible(false);
        if (PrintArea)
            PrintArea->ForgetFrame(Frame.get());
        // The cast takes in the fake edit frame too. The hint goes now, or it would last until the
        // retired frame is destroyed.
        if (auto* edit = dynamic_cast<TEditFrame*>(Frame.get()))
            edit->FreeHintWindow();
        const bool firstRetired = RetiredFrames().empty();
        RetiredFrames().push_back(std::move(Frame));
        if (firstRetired && QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), &ClearRetiredFrames);
    }
    Frame = std::move(frame);
    if (Frame)
        Frame->UpdatePosition();
}

void TGraphicArea::HookDef()
{
    if (!Def)
        return;
    // The callback holds this handle weakly, so a definition that outlives its area finds no area
    // instead of a dangling pointer.
    Self = std::make_shared<TGraphicArea*>(this);
    std::weak_ptr<TGraphicArea*> weak = Self;
    TGraphicDef* bound = Def;
    const TSizeDef* base = bound;
    Def->SetOnChange([weak, bound, base](TSizeDef* sender, bool contentChanged) {
        const std::shared_ptr<TGraphicArea*> self = weak.lock();
        TGraphicArea* area = self ? *self : nullptr;
        // Reports are dropped when they stem from another object, when the area has since been
        // given another definition, or when the area is already being torn down.
        if (ChangeComesFromBoundDef(sender, base) && area && area->GetDef() == bound && !area->IsBeingDestroyed())
            area->DefChanged(contentChanged);
    });
}

void TGraphicArea::DefChanged(bool contentChanged)
{
    (void)contentChanged;
    TProductDesigner* designer = GetDesigner();
    if (designer && PrintArea)
        designer->ReportChange(PrintArea);
    UpdateBounds();
    Invalidate();
}

bool TGraphicArea::IsDragging() const
{
    // EditFrameOf leaves out the fake edit frame, so the area of a temporary copy does not count
    // as dragged.
    const TEditFrame* frame = EditFrameOf(this);
    return frame && frame->IsMoving();
}

void TGraphicArea::RedoDragStep(uint8_t flags)
{
    if (TEditFrame* frame = EditFrameOf(this))
        frame->RedoDragStep(flags);
}

// ---- TGraphicFrame ----

TGraphicFrame::TGraphicFrame(TGraphicArea* area) : Area(area) {}

TGraphicFrame::~TGraphicFrame() = default;

TProductDesigner* TGraphicFrame::GetDesigner() const
{
    return Area ? Area->GetDesigner() : nullptr;
}

void TGraphicFrame::SetVisible(bool visible)
{
    if (visible == Visible)
        return;
    Visible = visible;
    // Invalidate does not look at Visible, so hiding repaints the rectangle as well and wipes the
    // frame.
    Invalidate();
}

void TGraphicFrame::Invalidate()
{
    TPrintArea* print = Area ? Area->GetOwnerPrintArea() : nullptr;
    if (print && !Bounds.isEmpty())
        print->update(Bounds);
}

void TGraphicFrame::UpdatePosition()
{
    if (!Area || !Area->GetDef())
        return;
    // Frames draw above the elements; the print area paints them last.
    Invalidate();
    // Invalidated before and after, so that both the rectangle left and the one reached are
    // repainted. An area at (50, 50) of 100 x 40 pixels with margin 20 gives a frame at (30, 30)
    // of 140 x 80.
    Bounds = Area->GetBounds().adjusted(-Margin, -Margin, Margin, Margin);
    Invalidate();
}

bool TGraphicFrame::HitTest(const QPoint& pos) const
{
    (void)pos;
    return false;
}

void TGraphicFrame::MousePress(const QPoint& pos, Qt::MouseButton button)
{
    (void)pos;
    (void)button;
}

void TGraphicFrame::MouseMove(const QPoint& pos, Qt::MouseButtons buttons)
{
    (void)pos;
    (void)buttons;
}

void TGraphicFrame::MouseRelease(const QPoint& pos, Qt::MouseButton button)
{
    (void)pos;
    (void)button;
}

TFrameCorners TGraphicFrame::GetCorners() const
{
    TFrameCorners corners;
    TProductDesigner* designer = GetDesigner();
    TGraphicDef* def = Area ? Area->GetDef() : nullptr;
    if (!designer || !def)
        return corners;
    const QPolygon points = TRenderEngine::GetCornerPoints(def, designer->GetScale());
    for (int i = 0; i < 4 && i < points.size(); ++i)
        corners.Points[static_cast<size_t>(i)] = QPointF(points[i]) + QPointF(Margin, Margin);
    // The model turns counter-clockwise, the screen's y runs down.
    corners.Angle = -def->Angle;
    return corners;
}

// ---- THighlightFrame, TSelectFrame ----

void THighlightFrame::PaintEx(QPainter& painter)
{
    TProductDesigner* designer = GetDesigner();
    TPrintArea* print = Area ? Area->GetOwnerPrintArea() : nullptr;
    if (!designer || !print || !Area->GetDef())
        return;
    const TFrameCorners corners = GetCorners();
    QPolygon outline;
    for (const QPointF& point : corners.Points)
        outline << point.toPoint();
    if (Area->GetDef()->Angle != 0) {
        print->GetRenderEngine()->PaintFrame1(painter, outline, 255, 1, ToTColor(designer->Frame_BorderColor));
        return;
    }
    // Not turned: whole pixels, so that the corners are as crisp as the sides.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(designer->Frame_BorderColor, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(outline);
    painter.restore();
}

void TSelectFrame::PaintEx(QPainter& painter)
{
    TProductDesigner* designer = GetDesigner();
    TGraphicDef* def = Area ? Area->GetDef() : nullptr;
    if (!designer || !def)
        return;
    // Scale is pixels per millimetre: an element 50 mm wide at scale 4 is passed as 200 pixels,
    // which caps the triangle legs at 100 along that side.
    const double scale = designer->GetScale();
    PaintSelectFrame(painter, GetCorners(), designer->Frame_Width, def->GetHSize() * scale,
                     def->GetVSize() * scale, designer->Frame_BorderColor, designer->Frame_CornerColor);
}

// ---- TEditFrame ----

TEditFrame::TEditFrame(TGraphicArea* area) : TGraphicFrame(area)
{
    TProductDesigner* designer = GetDesigner();
    TGraphicDef* def = area ? area->GetDef() : nullptr;
    Margin = EditFrameMargin(designer ? designer->Frame_Width : 0, def && def->CanRotate());
}

// Defined here because the header merely declares IDragHintWindow, and destroying a unique_ptr to
// it needs the complete type.
TEditFrame::~TEditFrame() = default;

void TEditFrame::UpdatePosition()
{
    TGraphicFrame::UpdatePosition();
    // Dropping the cache after the base call is early enough: QWidget::update queues the repaint
    // and does not paint at once.
    CacheValid = false;
}

// Fills the mutable cache, so the const getters can call it. Picture and map are made from the
// same corners, size and rotation flag, which keeps the handles seen and the handles hit in step.
void TEditFrame::BuildCache() const
{
    TProductDesigner* designer = GetDesigner();
    TGraphicDef* def = Area ? Area->GetDef() : nullptr;
    if (!designer || !def) {
        // An empty picture and map count as a valid cache: hit codes are 0 until UpdatePosition
        // asks for a new build.
        Picture = QImage();
        HitMap = TEditFrameHitMap();
        CacheValid = true;
        return;
    }
    const TFrameCorners corners = GetCorners();
    const bool canRotate = def->CanRotate();
    Picture = PaintEditFramePicture(corners, Bounds.size(), designer->Frame_Width, canRotate,
                                    designer->Frame_BorderColor, designer->Frame_CornerColor);
    HitMap = BuildEditFrameHitMap(corners, Bounds.size(), designer->Frame_Width, canRotate);
    CacheValid = true;
}

const QImage& TEditFrame::GetPicture() const
{
    if (!CacheValid)
        BuildCache();
    return Picture;
}

const TEditFrameHitMap& TEditFrame::GetHitMap() const
{
    if (!CacheValid)
        BuildCache();
    return HitMap;
}

void TEditFrame::PaintEx(QPainter& painter)
{
    TGraphicDef* def = Area ? Area->GetDef() : nullptr;
    // An element moved completely off its print area shows no handles.
    if (!Visible || !def || !def->IntersectsPrintArea())
        return;
    painter.drawImage(QPoint(0, 0), GetPicture());
}

uint8_t TEditFrame::GetHitCode(int x, int y) const
{
    return GetHitMap().GetHitCode(x, y);
}

bool TEditFrame::HitTest(const QPoint& pos) const
{
    return GetHitMap().CatchesMouse(pos.x(), pos.y());
}

void TEditFrame::SetHandle(uint8_t code)
{
    ActiveHandle = code;
    TGraphicDef* def = Area ? Area->GetDef() : nullptr;
    TPrintArea* print = Area ? Area->GetOwnerPrintArea() : nullptr;
    if (!def || !print)
        return;
    const int cursor = CursorForHandle(code, def->Angle, def->FixedPos);
    if (cursor < 0)
        return;
    print->setCursor(GetDragCursorShape(cursor == DefaultCursorId ? crDefault : cursor));
}

void TEditFrame::FreeHintWindow()
{
    HintWindow.reset();
}

// ---- TFakeEditFrame ----

void TFakeEditFrame::MousePress(const QPoint& pos, Qt::MouseButton button)
{
    (void)pos;
    (void)button;
}

// Overridden empty, like the press and the release, because the inherited TEditFrame handlers
// would start or steer a drag of the copy.
void TFakeEditFrame::MouseMove(const QPoint& pos, Qt::MouseButtons buttons)
{
    (void)pos;
    (void)buttons;
}

void TFakeEditFrame::MouseRelease(const QPoint& pos, Qt::MouseButton button)
{
    (void)pos;
    (void)button;
}

// ---- Choosing the frame ----

TFrameChoice FrameChoiceFor(const TGraphicArea& area)
{
    TFrameChoice choice;
    TProductDesigner* designer = area.GetDesigner();
    TGraphicDef* def = area.GetDef();
    if (!designer || !def)
        return choice;
    auto* page = dynamic_cast<TProductPageDef*>(def->GetOwnerPage());
    choice.HideFramesOnPage = page && page->HasFixedLayoutMode() && page->HideFrameInSinglePictureMode;
    choice.IsLabel = area.GetKind() == TMultiElementInformation::kTextLabel;
    choice.FreeEditing = designer->FreeEditing;
    choice.BorderColorNone = !designer->Frame_BorderColor.isValid();
    choice.Selected = designer->IsSelected(&area);
    choice.CollageElement = def->IsOnCollagePage();
    choice.FixedPos = def->FixedPos;
    choice.MovingCopy = area.IsMovingCopy();
    choice.Hovered = designer->GetHoverArea() == &area;
    // Doubles as the sign of a running drag: the edit frame's MousePress sets it when there is a
    // page, the release clears it, and a drag step with Alt switches it off as well.
    choice.SnapDragRunning = designer->SnapLinesShown;
    return choice;
}

void ChooseAreaFrame(TGraphicArea& area)
{
    // A print area whose definition went takes its elements' definitions with it.
    TPrintArea* print = area.GetOwnerPrintArea();
    if (!area.GetDef() || !print || !print->GetAreaDef()) {
        if (area.GetFrame())
            area.SetFrame(nullptr);
        return;
    }
    const TFrameKind kind = ChooseFrameKind(FrameChoiceFor(area));
    TGraphicFrame* present = area.GetFrame();
    // Keeping the frame also keeps its drag state: a new edit frame would start with no press
    // position, no active handle and Moving false.
    if (present && present->GetKind() == kind)
        return;
    switch (kind) {
    case TFrameKind::None:
        if (present)
            area.SetFrame(nullptr);
        return;
    case TFrameKind::Highlight:
        area.SetFrame(std::make_unique<THighlightFrame>(&area));
        return;
    case TFrameKind::Select:
        area.SetFrame(std::make_unique<TSelectFrame>(&area));
        return;
    case TFrameKind::Edit:
        area.SetFrame(std::make_unique<TEditFrame>(&area));
        return;
    case TFrameKind::FakeEdit:
        area.SetFrame(std::make_unique<TFakeEditFrame>(&area));
        return;
    }
}

TEditFrame* EditFrameOf(const TGraphicArea* area)
{
    // Compares the kind and not the type, since TFakeEditFrame derives from TEditFrame and a
    // dynamic_cast would let it through. The static_cast below relies on this check.
    if (!area || !area->GetFrame() || area->GetFrame()->GetKind() != TFrameKind::Edit)
        return nullptr;
    return static_cast<TEditFrame*>(area->GetFrame());
}

}  // namespace woc
