#pragma once
// The picture view of the edit dialog: a scrolling view (TZoomImage) that zooms the picture
// from "fit" to 17 times the fitted size and keeps the visible centre while zooming; its
// picture layer (TImageLayer), which paints only the visible part of the picture, asking its
// owner for a bitmap of exactly that part at exactly the visible size, and darkens everything
// outside the crop frame; and over the layer the selection (TAreaSelect).
//
// The layer is as large as the zoomed picture and is moved under the viewport as the view
// scrolls; the selection lies exactly over it, so selection coordinates are layer pixels.
// GetSelectionRect converts them to picture pixels.

#include "imaging/editor/area_select.h"
#include "imaging/editor/calc_rect.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

namespace woc {

class IECSlider;
class TZoomImage;

// --- The layout rules, as pure functions ---

// 1 + extraZoom * max(0, e^(2 * level / maxLevel - 2) - 0.14) / 0.86, in single precision:
// 1 (fit) at level 0 and 1 + extraZoom at maxLevel. 1 when maxLevel is not positive.
float ZoomFactorOf(int32_t zoomLevel, int32_t maxZoomLevel, int32_t extraZoom);

// The layer's size for a control of that size: at factor 1 the picture fills the control's
// full height (when the control is relatively wider than the picture) or its full width.
// An empty size when the control or the picture has no extent.
QSize LayerSizeOf(QSize control, int32_t imageWidth, int32_t imageHeight, float zoomFactor);

// Which scroll bars a layer of that size needs in a control of that size, and what is visible
// beside them.
struct TScrollLayout {
    bool HorzBar = false;
    bool VertBar = false;
    int32_t VisibleWidth = 0;
    int32_t VisibleHeight = 0;
};
TScrollLayout ScrollLayoutOf(QSize control, QSize layer, int32_t barExtent);

// The scroll position that puts the fraction `centre` of the layer in the middle of the
// visible extent: round(layer * centre - visible / 2), within 0 .. max(0, layer - visible).
int32_t ScrollPositionOf(int32_t layerExtent, int32_t visibleExtent, float centre);

// --- The picture layer ---

class TImageLayer : public QWidget {
public:
    // Returns the bitmap of the picture part `sourceRect` (picture pixels) at width x height;
    // a null image when there is none. The layer only reads it.
    using TGetBitmapEvent = std::function<QImage(int32_t width, int32_t height, const QRect& sourceRect)>;

    TImageLayer(TZoomImage* owner, QWidget* parent);

    // The selection's corners in layer pixels.
    TCalcRect::TCorners Corners{};
    // Set at the end of a paint, cleared by InvalidateLayer.
    bool Painted = false;
    bool SelectionShown = false;
    TGetBitmapEvent OnGetBitmap;

    bool DarkenOutside() const { return m_darkenOutside; }

    void InvalidateLayer();
    // Stores the corners; repaints when darkening.
    void SetCorners(const TCalcRect::TCorners& corners);
    void SetDarkenOutside(bool value);

    // The part of the layer that shows in the view (layer pixels) and the picture part that
    // is asked for it (picture pixels): what Paint computes.
    QRect VisibleRect() const;
    QRect SourceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TZoomImage* m_owner;
    bool m_darkenOutside = false;
};

// --- The zoom view ---

class TZoomImage : public QAbstractScrollArea {
public:
    using TNotifyEvent = std::function<void(TZoomImage& sender)>;

    // SelectionKind
    enum : uint8_t {
        skCropFrame = 0,
        skFreeRect = 2,
        skPresetRect = 3,
        skNone = 4,
    };

    explicit TZoomImage(QWidget* parent = nullptr);

    // The children (owned by Qt).
    TImageLayer* Layer = nullptr;
    TAreaSelect* Selection = nullptr;
    // AllowCut changed.
    TNotifyEvent OnAllowCutChanged;
    // The picture size when the selection bounds were last set.
    int32_t LastImageWidth = 0;
    int32_t LastImageHeight = 0;
    // A layout is being computed (resize events are ignored meanwhile).
    bool Busy = false;
    // The zoom factor at MaxZoomLevel is 1 + ExtraZoom.
    int32_t ExtraZoom = 16;
    int32_t MaxZoomLevel = 100;
    // The centre of the visible area as a fraction of the scroll range; 0.5 when not scrolled.
    float ScrollCentreX = 0.5f;
    float ScrollCentreY = 0.5f;
    // The picture size in pixels, set by the engine.
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    // The selection changed.
    TNotifyEvent OnChange;

    int32_t ZoomLevel() const { return m_zoomLevel; }
    uint8_t SelectionKind() const { return m_selectionKind; }
    // The crop frame does not cover the whole picture.
    bool AllowCut() const { return m_allowCut; }

    float ZoomFactor() const;
    void SetZoomLevel(int32_t level);
    void SetSelectionKind(uint8_t kind);
    void SetAllowCut(bool value);
    // The picture's content changed: repaint and lay out again.
    void PictureChanged();
    // The picture's size changed: lay out again and fit the selection to the layer.
    void UpdateLayout();
    // The selection's two opposite corners (the upper-left-most first) in picture pixels.
    void GetSelectionRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;

    void Relayout();
    void SizeLayer();
    void PlaceLayer();
    void ScrollToCentre();
    void RememberScrollCentre();
    void UpdateSelectionBounds();

    // The horizontal and vertical scroll positions.
    int32_t HorzPosition() const;
    int32_t VertPosition() const;
    // What the view shows beside its scroll bars.
    int32_t VisibleWidth() const;
    int32_t VisibleHeight() const;
    // The width of a vertical scroll bar.
    int32_t ScrollBarExtent() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The physical state of the modifier keys now.
    virtual Qt::KeyboardModifiers PhysicalModifiers() const;

private:
    void ZoomResize();
    void CheckShiftState();
    // Moves the layer to its place for the current scroll positions and the selection with it.
    void PlaceChildren();
    void ApplyScrollLayout(const TScrollLayout& layout);

    int32_t m_zoomLevel = 0;
    uint8_t m_selectionKind = skFreeRect;
    bool m_allowCut = true;
    // The scroll bars as the last layout set them.
    TScrollLayout m_scrollLayout;
};

// Binds the dialog's zoom slider: the view's MaxZoomLevel becomes the slider's maximum and
// every slider change zooms the view to the slider's position.
void BindZoomSlider(TZoomImage& zoomImage, IECSlider& slider);

} // namespace woc
