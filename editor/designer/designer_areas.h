#pragma once
// The designer's areas: the page control, one print area control per print definition, and the
// lightweight graphic areas of the elements inside a print area.
//
// Graphic areas have no window of their own. The container that holds them keeps them in
// z-order, paints them in that order and then runs a second pass (PaintEx) over all of them, so
// that the frames drawn there lie above every element. The mouse goes to the topmost child whose
// HitTest passes (a transparent pixel lets the click through to the container), and the child
// that took the press keeps the mouse until the release, as a window with the capture would.
//
// The areas mirror their definitions: the print area follows the model's insert and remove
// events of pictures and labels, the page area those of print areas, so the area lists always
// stand in the order of the model's lists. User-interface thread only.

#include "app/cart/product_mask_painter.h"
#include "foundation/ui/drag_object.h"
#include "imaging/server/bitmap_cache.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPainter;

namespace woc {

class TAreaDef;
class TContainerWinControl;
class TGraphicDef;
class TGraphicFrame;
class TPageDef;
class TPictureArea;
class TPrintArea;
class TPrintDef;
class TProductDesigner;
class TRenderEngine;
class TSizeDef;
class TMultiPageDef;

// Whether a change event came from the definition an area is bound to (or from its photo). Copies
// of a definition carry its hooks along, so a hook may fire from a copy while the area still
// holds a definition that a restore has freed: the area reads its definition only when this holds.
bool ChangeComesFromBoundDef(TSizeDef* sender, const TSizeDef* bound);

// What the selection and the frames know of any area, windowed or not.
class IDesignerArea {
public:
    virtual ~IDesignerArea() = default;
    virtual TAreaDef* GetAreaDef() const = 0;
    // The print area the element lies in; a print area gives itself, the page area none.
    virtual TPrintArea* GetOwnerPrintArea() const = 0;
    virtual bool IsGraphicArea() const { return false; }
    // The element's index in its kind's list (-1 for window areas).
    virtual int GetElementIndex() const { return -1; }
    virtual bool IsBeingDestroyed() const { return false; }
    // The selection changed around the area: its frame is drawn again.
    virtual void UpdateFrame() {}
    // The area's own popup menu, merged from the designer's sources (see MergePopupMenus); the
    // area frees it.
    QMenu* PopupMenu = nullptr;
};

// The base of the element areas (labels, picture frames, vector panels). The owner print area
// owns it; it paints and takes the mouse through its container.
class TGraphicArea : public IDesignerArea {
public:
    // Kind values as in the element descriptions.
    TGraphicArea(TPrintArea* printArea, TGraphicDef* def, uint8_t kind);
    ~TGraphicArea() override;
    TGraphicArea(const TGraphicArea&) = delete;
    TGraphicArea& operator=(const TGraphicArea&) = delete;

    TAreaDef* GetAreaDef() const override;
    TGraphicDef* GetDef() const { return Def; }
    TPrintArea* GetOwnerPrintArea() const override { return PrintArea; }
    bool IsGraphicArea() const override { return true; }
    int GetElementIndex() const override;
    bool IsBeingDestroyed() const override { return BeingDestroyed; }
    uint8_t GetKind() const { return Kind; }

    // Bounds in the print area's pixels.
    QRect GetBounds() const { return Bounds; }
    void SetBounds(const QRect& bounds);
    // From the definition at the designer's scale.
    virtual void UpdateBounds();
    bool IsVisible() const { return Visible; }
    void SetVisible(bool visible);
    // Set while the area holds the mouse (pressed, or given the capture after a cancelled drag).
    bool IsClicked() const { return Clicked; }
    void SetClicked(bool clicked) { Clicked = clicked; }

    // The painter's origin is the area's top-left corner, clipped to its size.
    virtual void Paint(QPainter& painter);
    virtual void PaintEx(QPainter& painter);
    // What an empty element shows in its place; none by default.
    virtual void GetEmptyText(QString& text) { (void)text; }
    // A picture the area's engine asked for arrived (its print area was told): the engine's
    // caches are built again from it at the next paint.
    virtual void PictureArrived() {}
    // Whether a point (area coordinates) belongs to the area: inside the element's turned
    // rectangle and on an opaque pixel of its last rendered image; false lets it through.
    virtual bool HitTest(const QPoint& pos) const;
    // The element's picture as last rendered, unturned at the designer's scale; a single pixel
    // (the default: nothing of its own is rendered) makes the whole rectangle hit.
    virtual QImage LastRenderedImage() const;
    // A double click opens the element's editing when this holds.
    virtual bool CanEdit() const;
    // Mouse in area coordinates.
    virtual void MousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    virtual void MouseMove(const QPoint& pos, Qt::MouseButtons buttons);
    virtual void MouseRelease(const QPoint& pos, Qt::MouseButton button);
    virtual void DoubleClick(const QPoint& pos);

    void Invalidate();

    // Frame choice after a selection or hover change; the base draws the hover highlight.
    void UpdateFrame() override;
    // Not selected, under the mouse and no drag with snapping running: a one-pixel outline in
    // the designer's border colour lies over the area in the PaintEx pass.
    bool HasHighlightFrame() const { return Highlighted; }
    // A drag of this area's edit frame is running; RedoDragStep runs its step again.
    virtual bool IsDragging() const;
    virtual void RedoDragStep(uint8_t flags);

    // Set by element areas whose drag over the page area hands the element back to the mouse.
    bool CancelDragOverPage = false;

    // ---- Edit frames and dragging ----
    // The frame drawn over the area (owned; none when the area shows none).
    TGraphicFrame* GetFrame() const { return Frame.get(); }
    void SetFrame(std::unique_ptr<TGraphicFrame> frame);
    TProductDesigner* GetDesigner() const;
    // The element is the temporary copy of an element moved into another print area.
    bool IsMovingCopy() const;
    // 0 none, 1 its photos left the designer as a drag, 2 the element moves in the designer. A photo drag out of the designer is not kept
    // here: IsPhotoDragRunning (picture_area.h) and the print area's DragSourceArea say it.
    int DragState = 0;
    // The element changed: bounds and frame follow it, the designer hears of it.
    virtual void DefChanged(bool contentChanged);

protected:
    // The placeholder of an empty element (GetEmptyText), centred in the area in the designer's
    // font; nothing when there is no text.
    void PaintContent(QPainter& painter);
    // The common press, move and release of element areas: selection, hover, and the move of
    // the selection once the pointer travelled far enough from the press.
    void PressWithFrame(const QPoint& pos, Qt::MouseButton button);
    void MoveWithFrame(const QPoint& pos, Qt::MouseButtons buttons);
    // The pointer left the designer while moving: the photos of the selected frames leave as a
    // photo drag, the moved elements back home as the drag-out mode says.
    void DragOutOfDesigner(TProductDesigner& designer);
    void ReleaseWithFrame(const QPoint& pos, Qt::MouseButton button);

    // Binds the element's change event to DefChanged (copies of the element made for undo carry
    // the binding along, so it holds the area weakly).
    void HookDef();

    std::unique_ptr<TGraphicFrame> Frame;
    std::shared_ptr<TGraphicArea*> Self;
    QPoint PressPoint;
    bool SnapLinesWereShown = false;

    TPrintArea* PrintArea;
    TGraphicDef* Def;
    uint8_t Kind;
    QRect Bounds;
    bool Visible = true;
    bool Clicked = false;
    bool BeingDestroyed = false;
    bool Highlighted = false;
};

// Makes the area of an element; the designer's element areas plug in here.
using TGraphicAreaFactory =
    std::function<std::unique_ptr<TGraphicArea>(TPrintArea* printArea, TGraphicDef* def, uint8_t kind)>;

// A window that holds lightweight children, paints them and runs the PaintEx pass over them.
class TContainerWinControl : public QWidget {
public:
    explicit TContainerWinControl(QWidget* parent = nullptr);
    ~TContainerWinControl() override;

    // Children in z-order (the last is on top). Not owned.
    void InsertGraphicChild(TGraphicArea* child, int index = -1);
    void RemoveGraphicChild(TGraphicArea* child);
    void SetGraphicChildOrder(const std::vector<TGraphicArea*>& order);
    const std::vector<TGraphicArea*>& GraphicChildren() const { return Children; }
    // The topmost visible child under a point whose HitTest passes; none lets it through.
    TGraphicArea* GraphicChildAt(const QPoint& pos) const;
    // Hands the mouse to a child as if it had been pressed (after a cancelled drag).
    void CaptureTo(TGraphicArea* child);
    TGraphicArea* GetCaptured() const { return Captured; }
    // The topmost visible frame of a child that takes the mouse at a point.
    TGraphicFrame* GraphicFrameAt(const QPoint& pos) const;
    // A frame going away must not keep the mouse.
    void ForgetFrame(const TGraphicFrame* frame);

protected:
    // The container's own painting, below the children.
    virtual void PaintContent(QPainter& painter) { (void)painter; }
    // After the children's PaintEx pass.
    virtual void AfterPaintEx(QPainter& painter) { (void)painter; }
    // The mouse where no child takes it.
    virtual void OwnMousePress(QMouseEvent* event) { (void)event; }
    virtual void OwnMouseMove(QMouseEvent* event) { (void)event; }
    virtual void OwnMouseRelease(QMouseEvent* event) { (void)event; }
    virtual void OwnDoubleClick(QMouseEvent* event) { (void)event; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::vector<TGraphicArea*> Children;
    TGraphicArea* Captured = nullptr;
    TGraphicFrame* CapturedFrame = nullptr;
    TGraphicFrame* HoverFrame = nullptr;
};

// A window area bound to a page or print definition. It is the message window of its own render
// engine: pictures loaded in the background arrive here and repaint the area.
class TWinArea : public TContainerWinControl, public IDesignerArea, public IDragTarget, public IPreloadRequester {
public:
    TWinArea(TProductDesigner* designer, QWidget* parent);
    ~TWinArea() override;

    TAreaDef* GetAreaDef() const override { return Def; }
    TProductDesigner* GetDesigner() const { return Designer; }
    TRenderEngine* GetRenderEngine() const { return RenderEngine.get(); }

    virtual bool CanEdit() const = 0;
    virtual bool CanSelect() const = 0;
    virtual void UpdateLayout() = 0;
    // The definition changed; `contentChanged` also drops the render caches.
    virtual void DefChanged(bool contentChanged);

    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override;
    void DragDrop(TDragObject* source, const QPoint& pos) override;
    // The model freed the definition already: the area must not touch it any more.
    void ForgetDef() { Def = nullptr; }
    // Whether the area is bound to exactly this object: a definition made at the address of the
    // freed one the area was bound to is another object.
    bool HoldsDef(const TAreaDef* def) const;

    // A picture is wanted while the area is shown; one that arrived repaints the area.
    bool IsPreloadWanted(intptr_t requesterParam, const TPreloadQuery& query) override;
    void PreloadReady(intptr_t requesterParam, int32_t requesterTag) override;

protected:
    bool event(QEvent* event) override;
    // Binds the definition and hooks its change event.
    void SetDef(TAreaDef* def);
    void OwnDoubleClick(QMouseEvent* event) override;

    TAreaDef* Def = nullptr;
    uint64_t DefInstance = 0;
    TProductDesigner* Designer;
    std::unique_ptr<TRenderEngine> RenderEngine;
};

class TPrintArea : public TWinArea, public IDragSource {
public:
    TPrintArea(TProductDesigner* designer, QWidget* parent);
    ~TPrintArea() override;

    TPrintArea* GetOwnerPrintArea() const override { return const_cast<TPrintArea*>(this); }
    TPrintDef* GetPrintDef() const;
    int GetIndex() const;
    bool CanEdit() const override;
    bool CanSelect() const override;
    void UpdateLayout() override;
    void DefChanged(bool contentChanged) override;
    // The picture frames' engines ask with the print area as their message window: a picture
    // that arrived is news to them too, not only to the print area's own engine.
    void PreloadReady(intptr_t requesterParam, int32_t requesterTag) override;

    // Frees the element areas, binds the definition, makes an area per element and hooks the
    // definition's list events.
    void SetPrintDef(TPrintDef* def);
    void AddPictureArea(TGraphicDef* def, int index);
    void AddLabelArea(TGraphicDef* def, int index);
    void SetVectorPanel(TGraphicDef* def);
    // Installs the definition's list and change hooks again (a copy into the definition brings
    // the hooks of the copy's source along).
    void HookDef();

    const std::vector<std::unique_ptr<TGraphicArea>>& PictureAreas() const { return Pictures; }
    const std::vector<std::unique_ptr<TGraphicArea>>& LabelAreas() const { return Labels; }
    TGraphicArea* VectorPanelArea() const { return VectorPanel.get(); }
    TGraphicArea* FindGraphicArea(const TGraphicDef* def) const;

    bool GetGridVisible() const { return GridVisible; }
    void SetGridVisible(bool visible);
    int GetGridStep() const { return GridStep; }
    void SetGridStep(int step);
    QColor GetGridColor() const { return GridColor; }
    void SetGridColor(const QColor& color);
    void DrawGrid(QPainter& painter) const;
    void DrawSelection(QPainter& painter) const;
    void DrawMarker(QPainter& painter) const;
    bool IsOstrevoPreviewArea() const;
    // The hover outline (DrawSelection) follows the designer's hover area.
    void UpdateFrame() override { update(); }
    // The warning of a background photo of too low a resolution: flag, icon and hint text.
    void UpdateQualityHint();
    bool HasQualityWarning() const { return QualityWarning; }
    QString QualityHintText() const { return QualityHint; }

    // Drags over the print area. A picture frame under the pointer takes the drag as a window of
    // its own would (Enter and Leave follow the pointer from frame to frame), unless it handed
    // photos from a view on to the print area. Elsewhere the automatic-arrangement preview is
    // released on entering and photos moved out of the designer travel on to the page area.
    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override;
    void DragDrop(TDragObject* source, const QPoint& pos) override;
    // Drags started here are the photo drags of the picture frames: the frame hears of the end.
    void EndDrag(QWidget* target, const QPoint& pos) override;
    // The element area a drag from this print area started from (windowless areas start their
    // drags through their print area); none when the drag did not start here.
    TGraphicArea* DragSourceArea = nullptr;
    // The frame the running drag is over, none when it is not over one of this print area's.
    TPictureArea* GetDragOverPicture() const { return DragOverPicture; }
    // An area going away: the drag state no longer names it, and a photo drag it started keeps
    // no later one out.
    void ForgetDragArea(const TGraphicArea* area);

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void PaintContent(QPainter& painter) override;
    void AfterPaintEx(QPainter& painter) override;
    void OwnMousePress(QMouseEvent* event) override;
    void OwnMouseMove(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FreeElementAreas();
    // The picture areas in the order of the definition's frames.
    void FollowPictureOrder();
    // An icon near an element's bottom-right corner (inset along its rotation), kept inside.
    void DrawCornerIcon(QPainter& painter, TGraphicDef* element, const QImage& icon) const;
    void RemoveArea(std::vector<std::unique_ptr<TGraphicArea>>& list, int index);
    void ReorderPictures();
    std::unique_ptr<TGraphicArea> MakeArea(TGraphicDef* def, uint8_t kind);
    // The print area's own part of a drag, where no frame takes it.
    void OwnDragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept);

    std::vector<std::unique_ptr<TGraphicArea>> Pictures;
    std::vector<std::unique_ptr<TGraphicArea>> Labels;
    std::unique_ptr<TGraphicArea> VectorPanel;
    TPictureArea* DragOverPicture = nullptr;
    // The print area itself (not a frame of it) has had Enter and no Leave since.
    bool OwnDragEntered = false;
    bool QualityWarning = false;
    QImage QualityIcon;
    QString QualityHint;
    bool GridVisible = false;
    int GridStep = 10;
    QColor GridColor = Qt::lightGray;
};

class TPageArea : public TWinArea, public IMaskPageArea {
public:
    TPageArea(TProductDesigner* designer, QWidget* parent);
    ~TPageArea() override;

    TPrintArea* GetOwnerPrintArea() const override { return nullptr; }
    TPageDef* GetPageDef() const;
    bool CanEdit() const override { return false; }
    bool CanSelect() const override { return false; }
    void UpdateLayout() override;
    // After an undo assigned the page: the print areas take their hooks back.
    void DefChanged(bool contentChanged) override;

    void SetPageDef(TPageDef* page);
    // Before the area lets go of its definitions: a restore of the whole document may have freed
    // the page and its print areas. Those no page of `document` holds any more are forgotten,
    // compared by address only, so that letting go touches none of them.
    void ForgetDefinitionsNotIn(const TMultiPageDef& document);
    void AddPrintArea(TPrintDef* def, int index);
    const std::vector<std::unique_ptr<TPrintArea>>& PrintAreas() const { return Prints; }
    TPrintArea* FindPrintArea(const TPrintDef* def) const;

    // ---- IMaskPageArea: valid while the page paints ----
    QPainter& Canvas() override;
    QPoint OffsetInPageControl() const override { return {}; }
    int PageClientWidth() const override { return width(); }
    int PageClientHeight() const override { return height(); }
    bool IsPageControl() const override { return true; }
    std::vector<TPrintAreaControl> PrintAreaControls() const override;

    // The owner decides; then a drag of an element that went over the page is cancelled and
    // the element gets the mouse back.
    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void PaintContent(QPainter& painter) override;
    void AfterPaintEx(QPainter& painter) override;
    void OwnMousePress(QMouseEvent* event) override;

private:
    void FreePrintAreas();
    // Installs the page's print-area list hooks.
    void HookPage();

    std::vector<std::unique_ptr<TPrintArea>> Prints;
    QPainter* ActivePainter = nullptr;
};

} // namespace woc
