#include "editor/designer/designer_areas.h"

#include "controls/dragdrop/drag_controller.h"
#include "editor/commands/multi_element_information.h"
#include "editor/designer/edit_frames.h"
#include "editor/designer/graphic_area_rules.h"
#include "editor/designer/page_fit.h"
#include "editor/designer/picture_area.h"
#include "editor/designer/product_designer.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/small_helpers.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/area_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// The program's colours are stored red in the low byte.
QColor FromTColor(uint32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

uint32_t ToTColor(const QColor& color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

// The rectangle of an element in its owner's pixels at a scale.
QRect ScaledBounds(const TSizeDef& def, double scale)
{
    const double width = def.GetHSize();
    const double height = def.GetVSize();
    return QRect(RoundToInt((def.HCenter - width / 2) * scale), RoundToInt((def.VCenter - height / 2) * scale),
                 RoundToInt(width * scale), RoundToInt(height * scale));
}

// Children paint with their origin at their top-left corner, clipped to their size.
template <typename Paint>
void PaintChild(QPainter& painter, const QRect& bounds, Paint paint)
{
    painter.save();
    painter.translate(bounds.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), bounds.size()));
    paint();
    painter.restore();
}

} // namespace

// ---- TGraphicArea ----

TGraphicArea::TGraphicArea(TPrintArea* printArea, TGraphicDef* def, uint8_t kind)
    : PrintArea(printArea), Def(def), Kind(kind)
{
    HookDef();
}

TGraphicArea::~TGraphicArea()
{
    BeingDestroyed = true;
    if (Self)
        *Self = nullptr;
    // Retired, not freed: the frame's own release may be what removes this area.
    SetFrame(nullptr);
    delete PopupMenu;
}

TAreaDef* TGraphicArea::GetAreaDef() const
{
    return Def;
}

int TGraphicArea::GetElementIndex() const
{
    return Def ? Def->GetListIndex() : -1;
}

void TGraphicArea::SetBounds(const QRect& bounds)
{
    if (bounds == Bounds)
        return;
    Invalidate();
    Bounds = bounds;
    Invalidate();
}

void TGraphicArea::UpdateBounds()
{
    if (Def && PrintArea && PrintArea->GetDesigner())
        SetBounds(ScaledBounds(*Def, PrintArea->GetDesigner()->GetScale()));
    if (Frame)
        Frame->UpdatePosition();
}

void TGraphicArea::SetVisible(bool visible)
{
    if (visible == Visible)
        return;
    Visible = visible;
    Invalidate();
}

void TGraphicArea::Paint(QPainter& painter)
{
    (void)painter;
}

void TGraphicArea::PaintEx(QPainter& painter)
{
    (void)painter;
}

void TGraphicArea::PaintContent(QPainter& painter)
{
    TProductDesigner* designer = GetDesigner();
    if (designer == nullptr)
        return;
    QString text;
    GetEmptyText(text);
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(designer->font());
    painter.setPen(Qt::darkGray);
    painter.drawText(QRect(QPoint(0, 0), Bounds.size()), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

bool TGraphicArea::HitTest(const QPoint& pos) const
{
    if (BeingDestroyed || !Def || !QRect(QPoint(0, 0), Bounds.size()).contains(pos))
        return false;
    TProductDesigner* designer = GetDesigner();
    if (!designer)
        return false;
    const TGraphicDef* def = Def;
    return PixelHit(pos, designer->GetScale(), QSizeF(def->HSize, def->VSize),
                    [def](QPointF p) { return def->OuterToClient(p); }, LastRenderedImage());
}

QImage TGraphicArea::LastRenderedImage() const
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    return pixel;
}

bool TGraphicArea::CanEdit() const
{
    TProductDesigner* designer = GetDesigner();
    if (!designer || !Def)
        return false;
    if (Kind == TMultiElementInformation::kVectorPanel)
        return true;
    const bool collageElement = Def->IsOnCollagePage();
    if (Kind == TMultiElementInformation::kTextLabel)
        return designer->LabelArea_CanEdit || collageElement;
    return collageElement;
}

void TGraphicArea::MousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    (void)modifiers;
    PressWithFrame(pos, button);
}

void TGraphicArea::MouseMove(const QPoint& pos, Qt::MouseButtons buttons)
{
    MoveWithFrame(pos, buttons);
}

void TGraphicArea::MouseRelease(const QPoint& pos, Qt::MouseButton button)
{
    // The area may be gone afterwards (its element moved into the other print area).
    ReleaseWithFrame(pos, button);
}

void TGraphicArea::DoubleClick(const QPoint& pos)
{
    (void)pos;
    TProductDesigner* designer = GetDesigner();
    if (designer && designer->GetOwner() && CanEdit())
        designer->GetOwner()->DesignerDoubleClicked(this);
}

void TGraphicArea::UpdateFrame()
{
    if (BeingDestroyed)
        return;
    ChooseAreaFrame(*this);
    const bool highlighted = Frame && Frame->GetKind() == TFrameKind::Highlight;
    if (highlighted == Highlighted)
        return;
    Highlighted = highlighted;
    Invalidate();
}

void TGraphicArea::Invalidate()
{
    if (PrintArea && !Bounds.isEmpty())
        PrintArea->update(Bounds);
}

// ---- TContainerWinControl ----

TContainerWinControl::TContainerWinControl(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted by the control; Qt's backing store already double-buffers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

TContainerWinControl::~TContainerWinControl() = default;

void TContainerWinControl::InsertGraphicChild(TGraphicArea* child, int index)
{
    if (!child || std::find(Children.begin(), Children.end(), child) != Children.end())
        return;
    if (index < 0 || index >= static_cast<int>(Children.size()))
        Children.push_back(child);
    else
        Children.insert(Children.begin() + index, child);
    child->Invalidate();
}

void TContainerWinControl::RemoveGraphicChild(TGraphicArea* child)
{
    auto it = std::find(Children.begin(), Children.end(), child);
    if (it == Children.end())
        return;
    child->Invalidate();
    Children.erase(it);
    if (Captured == child)
        Captured = nullptr;
}

void TContainerWinControl::SetGraphicChildOrder(const std::vector<TGraphicArea*>& order)
{
    // The listed children take the places the listed ones held, in the given order; others stay.
    std::vector<size_t> slots;
    for (size_t i = 0; i < Children.size(); ++i) {
        if (std::find(order.begin(), order.end(), Children[i]) != order.end())
            slots.push_back(i);
    }
    const std::vector<TGraphicArea*> before = Children;
    size_t next = 0;
    for (TGraphicArea* child : order) {
        if (next < slots.size() && std::find(before.begin(), before.end(), child) != before.end())
            Children[slots[next++]] = child;
    }
    update();
}

TGraphicArea* TContainerWinControl::GraphicChildAt(const QPoint& pos) const
{
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
        TGraphicArea* child = *it;
        if (child->IsVisible() && child->GetBounds().contains(pos) && child->HitTest(pos - child->GetBounds().topLeft()))
            return child;
    }
    return nullptr;
}

void TContainerWinControl::CaptureTo(TGraphicArea* child)
{
    if (Captured && Captured != child)
        Captured->SetClicked(false);
    Captured = child;
    if (child)
        child->SetClicked(true);
}

void TContainerWinControl::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    PaintContent(painter);
    // Copies: a child's painting must not change the list under the loop.
    const std::vector<TGraphicArea*> children = Children;
    for (TGraphicArea* child : children) {
        if (child->IsVisible())
            PaintChild(painter, child->GetBounds(), [&] { child->Paint(painter); });
    }
    for (TGraphicArea* child : children) {
        if (child->IsVisible())
            PaintChild(painter, child->GetBounds(), [&] { child->PaintEx(painter); });
    }
    // Frames lie above every element.
    for (TGraphicArea* child : children) {
        TGraphicFrame* frame = child->GetFrame();
        if (frame && frame->IsVisible())
            PaintChild(painter, frame->GetBounds(), [&] { frame->PaintEx(painter); });
    }
    AfterPaintEx(painter);
}

TGraphicFrame* TContainerWinControl::GraphicFrameAt(const QPoint& pos) const
{
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
        TGraphicFrame* frame = (*it)->GetFrame();
        if (frame && frame->IsVisible() && frame->GetBounds().contains(pos)
            && frame->HitTest(pos - frame->GetBounds().topLeft()))
            return frame;
    }
    return nullptr;
}

void TContainerWinControl::ForgetFrame(const TGraphicFrame* frame)
{
    if (CapturedFrame == frame)
        CapturedFrame = nullptr;
    if (HoverFrame == frame)
        HoverFrame = nullptr;
}

void TContainerWinControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The handles of a frame lie above the elements and take the mouse first.
    if (TGraphicFrame* frame = GraphicFrameAt(pos)) {
        CapturedFrame = frame;
        frame->MousePress(pos - frame->GetBounds().topLeft(), event->button());
        return;
    }
    if (TGraphicArea* child = GraphicChildAt(pos)) {
        CaptureTo(child);
        // The child may be gone after its own handler (a delete from its menu).
        child->MousePress(pos - child->GetBounds().topLeft(), event->button(), event->modifiers());
        return;
    }
    OwnMousePress(event);
}

void TContainerWinControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (CapturedFrame) {
        CapturedFrame->MouseMove(pos - CapturedFrame->GetBounds().topLeft(), event->buttons());
        return;
    }
    if (Captured) {
        Captured->MouseMove(pos - Captured->GetBounds().topLeft(), event->buttons());
        return;
    }
    // Over a handle the frame shows the handle's cursor; off it the cursor goes back.
    TGraphicFrame* frame = GraphicFrameAt(pos);
    if (HoverFrame && HoverFrame != frame)
        unsetCursor();
    HoverFrame = frame;
    if (frame) {
        frame->MouseMove(pos - frame->GetBounds().topLeft(), event->buttons());
        return;
    }
    OwnMouseMove(event);
}

void TContainerWinControl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (TGraphicFrame* frame = CapturedFrame) {
        CapturedFrame = nullptr;
        // The frame may be gone afterwards.
        frame->MouseRelease(pos - frame->GetBounds().topLeft(), event->button());
        return;
    }
    if (TGraphicArea* child = Captured) {
        Captured = nullptr;
        child->SetClicked(false);
        child->MouseRelease(pos - child->GetBounds().topLeft(), event->button());
        return;
    }
    OwnMouseRelease(event);
}

void TContainerWinControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (TGraphicArea* child = GraphicChildAt(pos)) {
        child->DoubleClick(pos - child->GetBounds().topLeft());
        return;
    }
    OwnDoubleClick(event);
}

// ---- TWinArea ----

TWinArea::TWinArea(TProductDesigner* designer, QWidget* parent)
    : TContainerWinControl(parent), Designer(designer), RenderEngine(std::make_unique<TRenderEngine>(this))
{
    QPointer<TWinArea> guard(this);
    RenderEngine->SetListener([guard] {
        if (guard)
            guard->update();
    });
}

bool TWinArea::event(QEvent* event)
{
    if (DispatchPreloadMessage(event, *this))
        return true;
    return TContainerWinControl::event(event);
}

bool TWinArea::IsPreloadWanted(intptr_t requesterParam, const TPreloadQuery& query)
{
    (void)requesterParam;
    (void)query;
    return isVisible();
}

void TWinArea::PreloadReady(intptr_t requesterParam, int32_t requesterTag)
{
    (void)requesterParam;
    (void)requesterTag;
    // The picture is in the image server's cache now: build the photo cache again from it.
    RenderEngine->SetCacheValid(false);
    update();
}

TWinArea::~TWinArea()
{
    delete PopupMenu;
}

void TWinArea::SetDef(TAreaDef* def)
{
    if (def == Def && (!def || def->InstanceId() == DefInstance))
        return;
    Def = def;
    DefInstance = def ? def->InstanceId() : 0;
    if (!Def)
        return;
    QPointer<TWinArea> guard(this);
    const TSizeDef* base = def;
    Def->SetOnChange([guard, def, base](TSizeDef* sender, bool contentChanged) {
        // The sender first: the area's own definition may be gone, so it is compared, never read.
        if (ChangeComesFromBoundDef(sender, base) && guard && guard->Def == def)
            guard->DefChanged(contentChanged);
    });
    RenderEngine->SetCacheValid(false);
    UpdateLayout();
}

bool TWinArea::HoldsDef(const TAreaDef* def) const
{
    // The address first: the instance is read only from a definition the caller knows is alive.
    return def && Def == def && DefInstance == def->InstanceId();
}

void TWinArea::DefChanged(bool contentChanged)
{
    if (contentChanged)
        RenderEngine->SetCacheValid(false);
    if (Designer)
        Designer->ReportChange(this);
    UpdateLayout();
    update();
}

void TWinArea::DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    accept = false;
    if (Designer && Designer->GetOwner())
        Designer->GetOwner()->DesignerDragOver(this, source, pos, state, accept);
}

void TWinArea::DragDrop(TDragObject* source, const QPoint& pos)
{
    if (Designer && Designer->GetOwner())
        Designer->GetOwner()->DesignerDragDropped(this, source, pos);
}

void TWinArea::OwnDoubleClick(QMouseEvent* event)
{
    (void)event;
    if (Designer && Designer->GetOwner())
        Designer->GetOwner()->DesignerDoubleClicked(this);
}

bool ChangeComesFromBoundDef(TSizeDef* sender, const TSizeDef* bound)
{
    if (sender == nullptr || bound == nullptr)
        return false;
    if (sender == bound)
        return true;
    // An area's photo reports through its area's hook; its owner is the area.
    TModelObject* owner = sender->Owner;
    return owner != nullptr && owner->AsSizeDef() == bound;
}

// ---- TPrintArea ----

TPrintArea::TPrintArea(TProductDesigner* designer, QWidget* parent) : TWinArea(designer, parent)
{
    setObjectName(QStringLiteral("PrintArea"));
}

TPrintArea::~TPrintArea()
{
    if (TPrintDef* def = GetPrintDef()) {
        def->OnPictureDefInserted = nullptr;
        def->OnLabelDefInserted = nullptr;
        def->OnPictureDefDeleted = nullptr;
        def->OnLabelDefDeleted = nullptr;
        def->SetOnChange({});
    }
    FreeElementAreas();
}

TPrintDef* TPrintArea::GetPrintDef() const
{
    return static_cast<TPrintDef*>(Def);
}

int TPrintArea::GetIndex() const
{
    return Def ? GetPrintDef()->GetIndex() : -1;
}

bool TPrintArea::CanEdit() const
{
    return Designer && Designer->PrintArea_CanEdit;
}

bool TPrintArea::CanSelect() const
{
    return Designer && Designer->PrintArea_CanSelect;
}

void TPrintArea::UpdateLayout()
{
    if (!Def || !Designer)
        return;
    setGeometry(ScaledBounds(*Def, Designer->GetScale()));
    update();
    for (auto& area : Pictures)
        area->UpdateBounds();
    for (auto& area : Labels)
        area->UpdateBounds();
    if (VectorPanel)
        VectorPanel->UpdateBounds();
}

void TPrintArea::resizeEvent(QResizeEvent* event)
{
    TWinArea::resizeEvent(event);
    for (auto& area : Pictures)
        area->UpdateBounds();
    for (auto& area : Labels)
        area->UpdateBounds();
    if (VectorPanel)
        VectorPanel->UpdateBounds();
}

void TPrintArea::DefChanged(bool contentChanged)
{
    // A copy into the definition replaces its vector panel without a list event.
    TPrintDef* def = GetPrintDef();
    TGraphicDef* panel = def ? def->VectorPanel.get() : nullptr;
    if ((VectorPanel ? VectorPanel->GetDef() : nullptr) != panel)
        SetVectorPanel(panel);
    FollowPictureOrder();
    TWinArea::DefChanged(contentChanged);
    UpdateQualityHint();
}

void TPrintArea::PreloadReady(intptr_t requesterParam, int32_t requesterTag)
{
    // Until they hear of it they keep what they composed while the picture was missing: the
    // image server's placeholder or a thumbnail, under the same key as the picture itself.
    for (const auto& area : Pictures)
        area->PictureArrived();
    TWinArea::PreloadReady(requesterParam, requesterTag);
}

void TPrintArea::UpdateQualityHint()
{
    QualityWarning = false;
    QualityIcon = QImage();
    QualityHint = QStringLiteral("Warning") + QStringLiteral(": ")
                  + QStringLiteral("Background pictures have a low resolution.");
    TPrintDef* def = GetPrintDef();
    if (def && def->Photo->Valid && !def->Photo->File.isEmpty()) {
        QString text;
        QualityWarning = def->Photo->GetQualityWarning(QualityIcon, text);
    }
    setToolTip(QualityWarning ? QualityHint : QString());
    update();
}

std::unique_ptr<TGraphicArea> TPrintArea::MakeArea(TGraphicDef* def, uint8_t kind)
{
    std::unique_ptr<TGraphicArea> area;
    if (Designer && Designer->AreaFactory)
        area = Designer->AreaFactory(this, def, kind);
    if (!area)
        area = std::make_unique<TGraphicArea>(this, def, kind);
    area->UpdateBounds();
    return area;
}

void TPrintArea::FreeElementAreas()
{
    ForgetDragArea(DragSourceArea);
    DragOverPicture = nullptr;
    auto drop = [this](std::unique_ptr<TGraphicArea>& area) {
        if (!area)
            return;
        if (Designer)
            Designer->AreaGoing(area.get());
        RemoveGraphicChild(area.get());
        area.reset();
    };
    for (auto& area : Pictures)
        drop(area);
    for (auto& area : Labels)
        drop(area);
    drop(VectorPanel);
    Pictures.clear();
    Labels.clear();
}

void TPrintArea::SetPrintDef(TPrintDef* def)
{
    if (def == GetPrintDef())
        return;
    FreeElementAreas();
    SetDef(def);
    if (!def)
        return;
    for (int i = 0; i < def->PictureDefs.Count(); ++i)
        AddPictureArea(def->PictureDefs.GetItem(i), -1);
    for (int i = 0; i < def->LabelDefs.Count(); ++i)
        AddLabelArea(def->LabelDefs.GetItem(i), -1);
    if (def->VectorPanel)
        SetVectorPanel(def->VectorPanel.get());
    UpdateQualityHint();

    HookDef();
}

void TPrintArea::HookDef()
{
    TPrintDef* def = GetPrintDef();
    if (!def)
        return;
    // The hooks outlive this area in copies of the definition (snapshots copy them), so each
    // checks that the area is alive and still bound to the sender.
    QPointer<TPrintArea> guard(this);
    auto bound = [guard](TPrintDef* sender) { return guard && guard->GetPrintDef() == sender; };
    def->OnPictureDefInserted = [guard, bound](TPrintDef* sender, int index) {
        if (!bound(sender))
            return;
        guard->AddPictureArea(sender->PictureDefs.GetItem(index), index);
        TProductDesigner* designer = guard->Designer;
        designer->SelectionChanged();
        designer->SetHoverArea(nullptr);
        designer->ReportChange(guard);
    };
    def->OnLabelDefInserted = [guard, bound](TPrintDef* sender, int index) {
        if (!bound(sender))
            return;
        guard->AddLabelArea(sender->LabelDefs.GetItem(index), index);
        TProductDesigner* designer = guard->Designer;
        designer->SelectionChanged();
        designer->SetHoverArea(nullptr);
        designer->ReportChange(guard);
    };
    def->OnPictureDefDeleted = [guard, bound](TPrintDef* sender, int index) {
        if (bound(sender))
            guard->RemoveArea(guard->Pictures, index);
    };
    def->OnLabelDefDeleted = [guard, bound](TPrintDef* sender, int index) {
        if (bound(sender))
            guard->RemoveArea(guard->Labels, index);
    };
    const TSizeDef* base = def;
    def->SetOnChange([guard, def, base](TSizeDef* sender, bool contentChanged) {
        if (ChangeComesFromBoundDef(sender, base) && guard && guard->Def == def)
            guard->DefChanged(contentChanged);
    });
}

void TPrintArea::RemoveArea(std::vector<std::unique_ptr<TGraphicArea>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const bool always = Designer->AlwaysSelectPicture;
    Designer->AlwaysSelectPicture = false;
    std::unique_ptr<TGraphicArea> area = std::move(list[static_cast<size_t>(index)]);
    list.erase(list.begin() + index);
    Designer->AreaGoing(area.get());
    Designer->SelectionChanged();
    ForgetDragArea(area.get());
    RemoveGraphicChild(area.get());
    area.reset();
    Designer->AlwaysSelectPicture = always;
    Designer->ReportChange(this);
}

void TPrintArea::FollowPictureOrder()
{
    // The layer commands reorder the frames without list events: the areas that show them stay
    // and take the list's order (a different set of frames came with list events already).
    const TPrintDef* def = GetPrintDef();
    if (!def || def->PictureDefs.Count() != static_cast<int>(Pictures.size()))
        return;
    bool same = true;
    for (int i = 0; i < def->PictureDefs.Count() && same; ++i)
        same = Pictures[static_cast<size_t>(i)]->GetDef() == def->PictureDefs.GetItem(i);
    if (same)
        return;
    std::vector<size_t> from;
    for (int i = 0; i < def->PictureDefs.Count(); ++i) {
        const TPictureDef* frame = def->PictureDefs.GetItem(i);
        auto it = std::find_if(Pictures.begin(), Pictures.end(),
                               [frame](const auto& area) { return area->GetDef() == frame; });
        if (it == Pictures.end())
            return;
        from.push_back(static_cast<size_t>(it - Pictures.begin()));
    }
    std::vector<std::unique_ptr<TGraphicArea>> ordered;
    for (size_t index : from)
        ordered.push_back(std::move(Pictures[index]));
    Pictures = std::move(ordered);
    ReorderPictures();
    if (Designer) {
        // The selection is kept in element order, its descriptions by index.
        Designer->SortSelection();
        Designer->SelectionChanged();
    }
}

void TPrintArea::ReorderPictures()
{
    std::vector<TGraphicArea*> order;
    for (auto& area : Pictures)
        order.push_back(area.get());
    SetGraphicChildOrder(order);
}

void TPrintArea::AddPictureArea(TGraphicDef* def, int index)
{
    if (!def)
        return;
    auto area = MakeArea(def, TMultiElementInformation::kPictureFrame);
    TGraphicArea* raw = area.get();
    if (index < 0 || index >= static_cast<int>(Pictures.size()))
        Pictures.push_back(std::move(area));
    else
        Pictures.insert(Pictures.begin() + index, std::move(area));
    InsertGraphicChild(raw);
    ReorderPictures();
}

void TPrintArea::AddLabelArea(TGraphicDef* def, int index)
{
    if (!def)
        return;
    auto area = MakeArea(def, TMultiElementInformation::kTextLabel);
    TGraphicArea* raw = area.get();
    if (index < 0 || index >= static_cast<int>(Labels.size()))
        Labels.push_back(std::move(area));
    else
        Labels.insert(Labels.begin() + index, std::move(area));
    InsertGraphicChild(raw);
}

void TPrintArea::SetVectorPanel(TGraphicDef* def)
{
    if (VectorPanel) {
        ForgetDragArea(VectorPanel.get());
        Designer->AreaGoing(VectorPanel.get());
        RemoveGraphicChild(VectorPanel.get());
        VectorPanel.reset();
    }
    if (!def)
        return;
    VectorPanel = MakeArea(def, TMultiElementInformation::kVectorPanel);
    InsertGraphicChild(VectorPanel.get());
}

TGraphicArea* TPrintArea::FindGraphicArea(const TGraphicDef* def) const
{
    for (auto& area : Pictures) {
        if (area->GetDef() == def)
            return area.get();
    }
    for (auto& area : Labels) {
        if (area->GetDef() == def)
            return area.get();
    }
    if (VectorPanel && VectorPanel->GetDef() == def)
        return VectorPanel.get();
    return nullptr;
}

void TPrintArea::SetGridVisible(bool visible)
{
    GridVisible = visible;
    update();
}

void TPrintArea::SetGridStep(int step)
{
    GridStep = step;
    update();
}

void TPrintArea::SetGridColor(const QColor& color)
{
    GridColor = color;
    update();
}

void TPrintArea::DrawGrid(QPainter& painter) const
{
    if (GridStep < 1)
        return;
    painter.save();
    painter.setPen(QPen(GridColor, 0));
    const QRect client = rect();
    for (int y = 0; y < client.bottom() + 1; y += GridStep)
        painter.drawLine(client.left(), y, client.right(), y);
    for (int x = 0; x < client.right() + 1; x += GridStep)
        painter.drawLine(x, client.top(), x, client.bottom());
    painter.restore();
}

void TPrintArea::DrawSelection(QPainter& painter) const
{
    if (!Designer)
        return;
    const bool selected = Designer->IsSelected(this);
    if (!selected && Designer->GetHoverArea() != this)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Designer->Frame_BorderColor, 0));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (selected) {
        const int w = Designer->Frame_Width;
        const int cw = width();
        const int ch = height();
        const QPoint squares[] = {{0, 0},          {cw - w, 0},          {0, ch - w},          {cw - w, ch - w},
                                  {(cw - w) / 2, 0}, {(cw - w) / 2, ch - w}, {0, (ch - w) / 2}, {cw - w, (ch - w) / 2}};
        painter.setBrush(Designer->Frame_Color);
        for (const QPoint& at : squares)
            painter.drawRect(QRect(at, QSize(w - 1, w - 1)));
    }
    painter.restore();
}

void TPrintArea::DrawMarker(QPainter& painter) const
{
    if (!Designer || Designer->GetCurrentPrintArea() != this)
        return;
    const QRect clip = rect();
    const int r = clip.right() + 1;
    const int b = clip.bottom() + 1;
    painter.save();
    painter.setPen(QPen(FromTColor(0xD38710), 0));
    painter.setBrush(FromTColor(0xFEB036));
    const QPolygon triangles[] = {
        QPolygon({QPoint(1, 1), QPoint(11, 1), QPoint(1, 11)}),
        QPolygon({QPoint(r - 12, 1), QPoint(r - 2, 1), QPoint(r - 2, 11)}),
        QPolygon({QPoint(1, b - 12), QPoint(1, b - 2), QPoint(11, b - 2)}),
        QPolygon({QPoint(r - 12, b - 2), QPoint(r - 2, b - 2), QPoint(r - 2, b - 12)}),
    };
    for (const QPolygon& triangle : triangles)
        painter.drawPolygon(triangle);
    painter.restore();
}

bool TPrintArea::IsOstrevoPreviewArea() const
{
    return Designer && Designer->PrintDefIndexCurrentlyHoldingOstrevoPreview != -1
           && Designer->PrintDefIndexCurrentlyHoldingOstrevoPreview == GetIndex();
}

void TPrintArea::PaintContent(QPainter& painter)
{
    if (!Def || !Def->IsRenderable())
        return;
    // The page's own background (a cover colour) shows through its print areas: only areas on a
    // bare page take the fill of empty print areas. The area paints every pixel itself (its
    // parent does not paint beneath it), so it draws its part of the page's background first.
    const TPrintDef* print = GetPrintDef();
    TPageDef* page = print != nullptr ? print->GetPageDef() : nullptr;
    const bool pageBackground = page != nullptr && page->Photo && page->Photo->Valid;
    const QColor fill = Designer ? Designer->PrintArea_Color : QColor(Qt::white);
    try {
        if (pageBackground) {
            painter.save();
            painter.translate(-pos());
            RenderEngine->PaintElement(painter, page, clNone, false, QString(),
                                       ToTColor(Designer ? Designer->PageArea_Color : QColor(Qt::white)),
                                       Designer ? Designer->GetScale() : 1);
            painter.restore();
        } else {
            painter.fillRect(rect(), fill);
        }
        RenderEngine->PaintElement(painter, Def, clNone, false, QString(), pageBackground ? clNone : ToTColor(fill),
                                   Designer ? Designer->GetScale() : 1);
    } catch (const std::exception& e) {
        // A picture that cannot be drawn must not stop the rest of the page.
        LogMessage(QByteArray("Print area paint: ") + e.what());
    }
    if (GridVisible)
        DrawGrid(painter);
}

void TPrintArea::AfterPaintEx(QPainter& painter)
{
    if (!Def || !Def->IsRenderable() || !Designer)
        return;
    // The owner's overlays (the border production may cut, the binding) lie over the elements,
    // so a photo running into the cut border shows it; the selection stays on top.
    if (Designer->GetOwner())
        Designer->GetOwner()->DesignerPainted(this, painter);
    DrawSelection(painter);
    if (!Designer->LabelArea_WarningPng.isNull()) {
        for (auto& area : Labels) {
            auto* label = static_cast<TLabelDef*>(area->GetDef());
            if (area->IsVisible() && label->TextOverflow)
                DrawCornerIcon(painter, label, Designer->LabelArea_WarningPng);
        }
    }
    for (auto& area : Pictures) {
        TGraphicDef* frame = area->GetDef();
        QImage icon;
        QString text;
        if (area->IsVisible() && frame->Photo->Valid && frame->Photo->GetQualityWarning(icon, text) && !icon.isNull())
            DrawCornerIcon(painter, frame, icon);
    }
    if (QualityWarning && !QualityIcon.isNull()) {
        const QPoint at(width() - QualityIcon.width() - 2, height() - QualityIcon.height() - 2);
        painter.drawImage(at, QualityIcon);
    }
    if (Designer->IsDrawPrintAreaMarkerEnabled)
        DrawMarker(painter);
    auto* productPage = dynamic_cast<TProductPageDef*>(GetPrintDef()->GetPageDef());
    if (productPage && productPage->FrameChildrenInDesigner && !productPage->HasFixedLayoutMode()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        painter.drawRect(QRectF(0.5, 0.5, width() - 2, height() - 2));
        painter.restore();
    }
}

void TPrintArea::DrawCornerIcon(QPainter& painter, TGraphicDef* element, const QImage& icon) const
{
    const double scale = Designer->GetScale();
    if (scale <= 0)
        return;
    QPointF bottomRight, bottomLeft, topLeft, topRight;
    element->GetCorner(bottomRight, bottomLeft, topLeft, topRight);
    const double inset = 0.625 * icon.width() / scale;
    const double c = std::cos(-element->Angle);
    const double s = std::sin(-element->Angle);
    // Inward along the element's own axes.
    const QPointF at = bottomRight - inset * QPointF(c, s) - inset * QPointF(-s, c);
    QRect target(QPoint(0, 0), icon.size());
    target.moveCenter(QPoint(RoundToInt(at.x() * scale), RoundToInt(at.y() * scale)));
    target.moveLeft(std::clamp(target.left(), 0, std::max(0, width() - target.width())));
    target.moveTop(std::clamp(target.top(), 0, std::max(0, height() - target.height())));
    painter.drawImage(target.topLeft(), icon);
}

void TPrintArea::OwnMousePress(QMouseEvent* event)
{
    if (!Designer)
        return;
    Designer->OwnMousePress(event);
    if (Designer->GetCurrentPrintArea() != this)
        Designer->SetCurrentPrintArea(this);
    if (CanSelect() && Def && !Def->Fixed)
        Designer->SelectArea(this, TProductDesigner::IsCtrlDown(Designer), -1);
    else
        Designer->DeselectArea(this, true);
}

void TPrintArea::OwnMouseMove(QMouseEvent* event)
{
    (void)event;
    if (Designer)
        Designer->SetHoverArea(CanSelect() && Def && !Def->Fixed ? this : nullptr);
}

void TPrintArea::leaveEvent(QEvent* event)
{
    TWinArea::leaveEvent(event);
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        return;
    const QPoint pos = mapFromGlobal(QCursor::pos());
    if (!rect().contains(pos) && Designer && Designer->GetHoverArea() == this)
        Designer->SetHoverArea(nullptr);
}

void TPrintArea::ForgetDragArea(const TGraphicArea* area)
{
    if (area && DragSourceArea == area) {
        DragSourceArea = nullptr;
        // The photo drag it started may outlive it (its print area too): no later drag is
        // kept out by it.
        SetPhotoDragRunning(false);
    }
    if (area && static_cast<const TGraphicArea*>(DragOverPicture) == area)
        DragOverPicture = nullptr;
}

void TPrintArea::DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    accept = false;
    auto* under = state == TDragState::Leave ? nullptr : dynamic_cast<TPictureArea*>(GraphicChildAt(pos));
    if (under && under->IsBeingDestroyed())
        under = nullptr;
    if (DragOverPicture && DragOverPicture != under) {
        TPictureArea* left = DragOverPicture;
        DragOverPicture = nullptr;
        bool ignored = false;
        left->DragOver(source, pos - left->GetBounds().topLeft(), TDragState::Leave, ignored);
    }
    auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    // Photos from a view that the frame handed on come here while the pointer stays on it (its
    // Leave above ends that).
    const bool handedOn = under && photos && photos->Retargeted;
    if (under && !handedOn) {
        if (OwnDragEntered) {
            OwnDragEntered = false;
            bool ignored = false;
            OwnDragOver(source, pos, TDragState::Leave, ignored);
        }
        const TDragState frameState = under == DragOverPicture ? state : TDragState::Enter;
        DragOverPicture = under;
        under->DragOver(source, pos - under->GetBounds().topLeft(), frameState, accept);
        return;
    }
    if (state == TDragState::Leave) {
        if (OwnDragEntered) {
            OwnDragEntered = false;
            OwnDragOver(source, pos, TDragState::Leave, accept);
        }
        accept = false;
        return;
    }
    const TDragState ownState = OwnDragEntered ? TDragState::Move : TDragState::Enter;
    OwnDragEntered = true;
    OwnDragOver(source, pos, ownState, accept);
}

void TPrintArea::DragDrop(TDragObject* source, const QPoint& pos)
{
    auto* under = dynamic_cast<TPictureArea*>(GraphicChildAt(pos));
    auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    const bool handedOn = under && photos && photos->Retargeted;
    // A drop ends the drag without a Leave.
    DragOverPicture = nullptr;
    OwnDragEntered = false;
    if (photos)
        photos->Retargeted = false;
    if (under && !handedOn && !under->IsBeingDestroyed()) {
        under->DragDrop(source, pos - under->GetBounds().topLeft());
        return;
    }
    TWinArea::DragDrop(source, pos);
}

void TPrintArea::EndDrag(QWidget* target, const QPoint& pos)
{
    (void)target;
    (void)pos;
    if (auto* picture = dynamic_cast<TPictureArea*>(DragSourceArea); picture && !picture->IsBeingDestroyed()) {
        picture->EndPhotoDrag();
        return;
    }
    // The frame that started it went during the drag: the next photo drag may still start.
    DragSourceArea = nullptr;
    SetPhotoDragRunning(false);
}

void TPrintArea::OwnDragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    accept = false;
    if (!Designer)
        return;
    bool suspended = false;
    if (state == TDragState::Enter && !IsOstrevoPreviewArea()) {
        LogMessage("PrintArea(" + QByteArray::number(GetIndex()) + ").DragEnter -> Releasing old PrintDef");
        Designer->EndOstrevoPreview();
        Designer->PrintDefIndexCurrentlyHoldingOstrevoPreview = -1;
        Designer->BeginRefreshSuspend();
        suspended = true;
    }
    if (Designer->GetCurrentPrintArea() != this && Designer->IsLayoutForOtherSide(source))
        Designer->SetCurrentPrintArea(this);
    if (suspended)
        Designer->EndRefreshSuspend();
    auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    auto* page = dynamic_cast<TPageArea*>(parentWidget());
    if (photos && photos->Data && photos->Data->FromDesigner && page) {
        page->DragOver(source, QPoint(pos.x() + GetIndex() * width(), pos.y()), state, accept);
        return;
    }
    if (Designer->GetOwner())
        Designer->GetOwner()->DesignerDragOver(this, source, pos, state, accept);
}

bool TPrintArea::event(QEvent* event)
{
    if (AsWOCMessage(event, kDragSourceNotifyMessage) != nullptr) {
        // The photos dragged out of the designer reached a place that takes them: in drag-out
        // mode 2 the moved elements go home now.
        if (Designer != nullptr && Designer->GetDragOutMode() == 2) {
            Designer->RestoreSelectedElements();
            if (TPageArea* page = Designer->GetPageArea())
                for (auto& print : page->PrintAreas())
                    print->update();
        }
        return true;
    }
    TWOCMessage* message = AsWOCMessage(event, kDragKeyMessage);
    if (!message)
        return TWinArea::event(event);
    // Sent while a drag runs; the answer is in the effects.
    try {
        TPrintDef* def = GetPrintDef();
        switch (message->WParam) {
        case kVirtualKeyControl:
            if (Designer && Designer->GetOwner())
                Designer->GetOwner()->DesignerUpdateLayoutProposals(def,
                                                                    reinterpret_cast<TPhotoFileList*>(message->LParam));
            break;
        case kVirtualKeyEscape:
            LogMessage("Cancelling Drag!");
            TDragController::Instance().CancelDrag();
            if (Designer) {
                Designer->EndOstrevoPreview();
                Designer->PrintDefIndexCurrentlyHoldingOstrevoPreview = -1;
            }
            break;
        case kVirtualKeySpace:
        case kVirtualKeyDown:
            LogMessage("Selecting next layout!");
            if (Designer && Designer->GetOwner())
                Designer->GetOwner()->DesignerCycleLayout(def, 1, true);
            break;
        case kVirtualKeyUp:
            LogMessage("Selecting previous layout!");
            if (Designer && Designer->GetOwner())
                Designer->GetOwner()->DesignerCycleLayout(def, -1, true);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Key during a drag: ") + e.what());
    }
    return true;
}

void TPrintArea::contextMenuEvent(QContextMenuEvent* event)
{
    if (!Designer)
        return;
    TGraphicArea* child = GraphicChildAt(event->pos());
    Designer->ShowAreaPopupMenu(child ? static_cast<IDesignerArea*>(child) : this, event->globalPos());
}

// ---- TPageArea ----

TPageArea::TPageArea(TProductDesigner* designer, QWidget* parent) : TWinArea(designer, parent)
{
    setObjectName(QStringLiteral("PageArea"));
}

TPageArea::~TPageArea()
{
    if (TPageDef* page = GetPageDef()) {
        page->SetOnChange({});
        page->OnPrintDefInserted = nullptr;
        page->OnPrintDefDeleted = nullptr;
    }
    FreePrintAreas();
}

TPageDef* TPageArea::GetPageDef() const
{
    return static_cast<TPageDef*>(Def);
}

void TPageArea::FreePrintAreas()
{
    for (auto& area : Prints) {
        if (Designer)
            Designer->AreaGoing(area.get());
    }
    Prints.clear();
}

void TPageArea::UpdateLayout()
{
    TPageDef* page = GetPageDef();
    if (!page || !Designer || !parentWidget())
        return;
    TPageFitInput in;
    in.PageWidth = page->GetHSize();
    in.PageHeight = page->GetVSize();
    in.ClientWidth = Designer->width();
    in.ClientHeight = Designer->height();
    in.FooterHeight = Designer->FooterHeight;
    in.ExtraSpaceH = Designer->ExtraSpaceH;
    in.ExtraSpaceW = Designer->ExtraSpaceW;
    in.PixelPerMM = Designer->GetPixelPerMM();
    in.PresentAreaWidth = width();
    const TPageFitResult fit = FitPage(in);
    Designer->SetLayoutResult(fit.Scale, fit.ScaledExtraSpaceH, fit.ScaledExtraSpaceW);
    setGeometry(fit.Bounds);
    update();
    for (auto& area : Prints)
        area->UpdateLayout();
}

void TPageArea::DefChanged(bool contentChanged)
{
    // A copy into the page may have brought the hooks of its source along, or none: the page and
    // its print areas take theirs back. When print areas went without their events reaching the
    // page area, the list no longer matches: compared by object (a new definition may sit at the
    // address of a freed one), the print areas are built again.
    TPageDef* page = GetPageDef();
    bool inSync = page && static_cast<int>(Prints.size()) == page->PrintDefs.Count();
    for (size_t i = 0; inSync && i < Prints.size(); ++i)
        inSync = Prints[i]->HoldsDef(page->PrintDefs.GetItem(static_cast<int>(i)));
    HookPage();
    if (inSync) {
        for (auto& area : Prints)
            area->HookDef();
    } else if (page) {
        const int current = Designer ? Designer->GetSelectedPrintDefIndex() : -1;
        for (auto& area : Prints) {
            bool alive = false;
            for (int i = 0; i < page->PrintDefs.Count(); ++i)
                alive = alive || area->HoldsDef(page->PrintDefs.GetItem(i));
            if (!alive)
                area->ForgetDef();
        }
        if (Designer) {
            Designer->ClearSelection();
            Designer->SetHoverArea(nullptr);
        }
        FreePrintAreas();
        for (int i = 0; i < page->PrintDefs.Count(); ++i)
            AddPrintArea(page->PrintDefs.GetItem(i), -1);
        if (Designer) {
            Designer->SetCurrentPrintAreaIndex(current < 0 ? 0 : current);
            Designer->SelectionChanged();
        }
    }
    TWinArea::DefChanged(contentChanged);
}

void TPageArea::ForgetDefinitionsNotIn(const TMultiPageDef& document)
{
    auto held = [&document](const TWinArea& area) {
        for (int p = 0; p < document.Pages.Count(); ++p) {
            TPageDef* page = document.Pages.GetItem(p);
            if (area.HoldsDef(page))
                return true;
            for (int i = 0; i < page->PrintDefs.Count(); ++i)
                if (area.HoldsDef(page->PrintDefs.GetItem(i)))
                    return true;
        }
        return false;
    };
    for (auto& area : Prints)
        if (area->GetAreaDef() && !held(*area))
            area->ForgetDef();
    if (Def && !held(*this))
        ForgetDef();
}

void TPageArea::SetPageDef(TPageDef* page)
{
    if (page == GetPageDef())
        return;
    if (Designer) {
        Designer->ClearSelection();
        Designer->SetHoverArea(nullptr);
    }
    FreePrintAreas();
    SetDef(page);
    if (!page)
        return;
    for (int i = 0; i < page->PrintDefs.Count(); ++i)
        AddPrintArea(page->PrintDefs.GetItem(i), -1);

    HookPage();
    if (Designer)
        Designer->update();
}

void TPageArea::HookPage()
{
    TPageDef* page = GetPageDef();
    if (!page)
        return;
    QPointer<TPageArea> guard(this);
    page->OnPrintDefInserted = [guard](TPageDef* sender, int index) {
        if (!guard || guard->GetPageDef() != sender)
            return;
        guard->AddPrintArea(sender->PrintDefs.GetItem(index), index);
        TProductDesigner* designer = guard->Designer;
        if (!designer->GetCurrentPrintArea())
            designer->SetCurrentPrintArea(guard->Prints[static_cast<size_t>(std::clamp(
                                              index, 0, static_cast<int>(guard->Prints.size()) - 1))]
                                              .get());
        designer->SelectionChanged();
        designer->SetHoverArea(nullptr);
        designer->ReportChange(guard);
    };
    page->OnPrintDefDeleted = [guard](TPageDef* sender, int index) {
        if (!guard || guard->GetPageDef() != sender || index < 0
            || index >= static_cast<int>(guard->Prints.size()))
            return;
        TProductDesigner* designer = guard->Designer;
        const bool always = designer->AlwaysSelectPicture;
        designer->AlwaysSelectPicture = false;
        std::unique_ptr<TPrintArea> area = std::move(guard->Prints[static_cast<size_t>(index)]);
        guard->Prints.erase(guard->Prints.begin() + index);
        // The definition and its elements are gone already: the area must not unhook from them,
        // and its element areas must not read them while their frames go.
        area->ForgetDef();
        designer->SetHoverArea(nullptr);
        const bool wasCurrent = designer->GetCurrentPrintArea() == area.get();
        designer->AreaGoing(area.get());
        if (wasCurrent)
            designer->SetCurrentPrintArea(nullptr);
        area.reset();
        designer->ClearSelection();
        designer->SelectionChanged();
        designer->AlwaysSelectPicture = always;
        designer->ReportChange(guard);
    };
}

void TPageArea::AddPrintArea(TPrintDef* def, int index)
{
    if (!def)
        return;
    auto area = std::make_unique<TPrintArea>(Designer, this);
    TPrintArea* raw = area.get();
    if (index < 0 || index >= static_cast<int>(Prints.size()))
        Prints.push_back(std::move(area));
    else
        Prints.insert(Prints.begin() + index, std::move(area));
    raw->SetPrintDef(def);
    raw->show();
}

TPrintArea* TPageArea::FindPrintArea(const TPrintDef* def) const
{
    for (auto& area : Prints) {
        if (area->GetPrintDef() == def)
            return area.get();
    }
    return nullptr;
}

QPainter& TPageArea::Canvas()
{
    // Only asked while the page paints (the mask painter runs from PaintContent's pass).
    return *ActivePainter;
}

std::vector<IMaskPageArea::TPrintAreaControl> TPageArea::PrintAreaControls() const
{
    std::vector<TPrintAreaControl> controls;
    for (auto& area : Prints) {
        TPrintAreaControl control;
        control.Usage = area->GetPrintDef() ? area->GetPrintDef()->Usage : 0;
        control.Left = area->x();
        control.Top = area->y();
        controls.push_back(control);
    }
    return controls;
}

void TPageArea::DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept)
{
    TWinArea::DragOver(source, pos, state, accept);
    auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    auto* print = photos ? dynamic_cast<TPrintArea*>(photos->GetControl()) : nullptr;
    TGraphicArea* area = print ? print->DragSourceArea : nullptr;
    if (!area || area->IsBeingDestroyed() || !area->CancelDragOverPage)
        return;
    // Back to moving the element inside the page: the drag ends and the element has the mouse.
    TDragController::Instance().CancelDrag(print);
    print->CaptureTo(area);
}

void TPageArea::contextMenuEvent(QContextMenuEvent* event)
{
    if (Designer)
        Designer->ShowAreaPopupMenu(this, event->globalPos());
}

void TPageArea::PaintContent(QPainter& painter)
{
    ActivePainter = &painter;
    QColor background = Designer ? Designer->PageArea_Color : QColor(Qt::white);
    // A product page may bring its own background colour.
    if (auto* productPage = dynamic_cast<TProductPageDef*>(GetPageDef());
        productPage && productPage->PageBackgroundColor != clNone)
        background = FromTColor(productPage->PageBackgroundColor);
    painter.fillRect(rect(), background);
    if (TPageDef* page = GetPageDef()) {
        try {
            RenderEngine->PaintElement(painter, page, clNone, false, QString(), ToTColor(background),
                                       Designer ? Designer->GetScale() : 1);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Page paint: ") + e.what());
        }
    }
    if (IsDebugMode()) {
        // Drawn over the page so that it can be read.
        painter.setPen(Qt::black);
        painter.drawText(QPoint(5, 5 + painter.fontMetrics().ascent()),
                         QStringLiteral("Width=%1 Height=%2").arg(width()).arg(height()));
    }
    if (Designer && Designer->GetOwner())
        Designer->GetOwner()->DesignerPainted(this, painter);
}

void TPageArea::AfterPaintEx(QPainter& painter)
{
    (void)painter;
    ActivePainter = nullptr;
}

void TPageArea::OwnMousePress(QMouseEvent* event)
{
    if (Designer)
        Designer->OwnMousePress(event);
}

} // namespace woc
