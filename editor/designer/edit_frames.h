#pragma once
// The frames drawn over the designer's element areas: the hover highlight, the select frame of
// an element that may not be edited freely, the edit frame with its handles to move, resize and
// rotate, and the fake edit frame of the temporary copy of an element moved into the other print
// area. The element area owns its frame and chooses its kind (ChooseAreaFrame); frames paint
// after every element of their print area, so they lie above all of them.
//
// Frames have no window: the print area routes the mouse to a frame whose HitTest passes (only
// the edit frame's handles do; its margin and the element's interior let the mouse through to
// the area or whatever lies below). What a drag on the handles does is in element_drag.h.
// User-interface thread only.

#include "editor/designer/edit_frame_geometry.h"
#include "editor/designer/graphic_area_rules.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <memory>

class QPainter;

namespace woc {

class IDragHintWindow;
class TGraphicArea;
class TGraphicDef;
class TPrintArea;
class TProductDesigner;

class TGraphicFrame {
public:
    explicit TGraphicFrame(TGraphicArea* area);
    virtual ~TGraphicFrame();
    TGraphicFrame(const TGraphicFrame&) = delete;
    TGraphicFrame& operator=(const TGraphicFrame&) = delete;

    virtual TFrameKind GetKind() const = 0;
    TGraphicArea* GetArea() const { return Area; }
    TProductDesigner* GetDesigner() const;
    int GetMargin() const { return Margin; }
    // In the print area's pixels: the area's bounds grown by the margin on every side.
    QRect GetBounds() const { return Bounds; }
    bool IsVisible() const { return Visible; }
    void SetVisible(bool visible);

    // Follows the area's bounds; nothing while the area has no element.
    virtual void UpdatePosition();
    // The painter's origin is the frame's top-left corner.
    virtual void PaintEx(QPainter& painter) = 0;
    // Whether the frame takes the mouse at a point (frame coordinates); plain frames never do.
    virtual bool HitTest(const QPoint& pos) const;
    // Mouse in frame coordinates; plain frames ignore it.
    virtual void MousePress(const QPoint& pos, Qt::MouseButton button);
    virtual void MouseMove(const QPoint& pos, Qt::MouseButtons buttons);
    virtual void MouseRelease(const QPoint& pos, Qt::MouseButton button);

    // The element's four corners in frame pixels (top-left, top-right, bottom-right,
    // bottom-left) and its angle as the screen sees it.
    TFrameCorners GetCorners() const;

protected:
    void Invalidate();

    TGraphicArea* Area;
    int Margin = 0;
    QRect Bounds;
    bool Visible = true;
};

// A one-pixel outline of the element in the border colour.
class THighlightFrame : public TGraphicFrame {
public:
    using TGraphicFrame::TGraphicFrame;
    TFrameKind GetKind() const override { return TFrameKind::Highlight; }
    void PaintEx(QPainter& painter) override;
};

// The outline and corner triangles of a selected element that may not be edited here.
class TSelectFrame : public TGraphicFrame {
public:
    using TGraphicFrame::TGraphicFrame;
    TFrameKind GetKind() const override { return TFrameKind::Select; }
    void PaintEx(QPainter& painter) override;
};

class TEditFrame : public TGraphicFrame {
public:
    explicit TEditFrame(TGraphicArea* area);
    ~TEditFrame() override;

    TFrameKind GetKind() const override { return TFrameKind::Edit; }
    void UpdatePosition() override;
    void PaintEx(QPainter& painter) override;
    // Handles catch the mouse.
    bool HitTest(const QPoint& pos) const override;
    // The handle code at a frame pixel (0 outside the map, and in column and row 0).
    uint8_t GetHitCode(int x, int y) const;
    // Stores the active handle and shows its cursor on the print area.
    void SetHandle(uint8_t code);
    uint8_t GetHandle() const { return ActiveHandle; }
    // The cached picture and hit map of the present position (built when invalid).
    const QImage& GetPicture() const;
    const TEditFrameHitMap& GetHitMap() const;

    // ---- Element dragging (element_drag.cpp) ----
    void MousePress(const QPoint& pos, Qt::MouseButton button) override;
    void MouseMove(const QPoint& pos, Qt::MouseButtons buttons) override;
    void MouseRelease(const QPoint& pos, Qt::MouseButton button) override;
    // One step of the drag to the pointer at (x, y) in frame pixels. Flags: bit 0 Shift, 1 Alt,
    // 2 Ctrl, 3 the left button.
    void DragStep(uint8_t flags, int x, int y);
    // The step again at the last pointer position with other modifiers.
    void RedoDragStep(uint8_t flags);
    // The element's geometry next to the designer while it is dragged.
    void ShowGeometryHint(double dx, double dy, double copyDx, double copyDy);
    bool IsMoving() const { return Moving; }
    void SetMoving(bool moving) { Moving = moving; }
    // A drag step changed the element since the press.
    bool HasDragged() const { return Dragged; }
    IDragHintWindow* GetHintWindow() const { return HintWindow.get(); }
    void FreeHintWindow();
    QPointF GetPressPosition() const { return PressPos; }

private:
    void BuildCache() const;

    mutable bool CacheValid = false;
    mutable QImage Picture;
    mutable TEditFrameHitMap HitMap;
    // Millimetres of the print area.
    QPointF PressPos;
    QPointF LastPos;
    // The pointer of the last step in the print area's pixels, for a step again with new
    // modifiers (the frame moves with its element in between).
    QPoint LastPointer;
    bool Moving = false;
    bool Dragged = false;
    uint8_t ActiveHandle = 0;
    std::unique_ptr<IDragHintWindow> HintWindow;
};

// Drawn like an edit frame over the temporary copy of a moved element; it takes no input.
class TFakeEditFrame : public TEditFrame {
public:
    using TEditFrame::TEditFrame;
    TFrameKind GetKind() const override { return TFrameKind::FakeEdit; }
    void MousePress(const QPoint& pos, Qt::MouseButton button) override;
    void MouseMove(const QPoint& pos, Qt::MouseButtons buttons) override;
    void MouseRelease(const QPoint& pos, Qt::MouseButton button) override;
};

// The frame an area needs now (after a selection or hover change): an existing frame of the
// right kind stays, one of another kind is replaced, none is freed.
void ChooseAreaFrame(TGraphicArea& area);

// The frame decision's inputs as the area, its element, page and designer give them.
TFrameChoice FrameChoiceFor(const TGraphicArea& area);

// The edit frame of an area, none when it has another kind or none.
TEditFrame* EditFrameOf(const TGraphicArea* area);

}  // namespace woc
