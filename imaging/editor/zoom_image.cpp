/*
 * Shows a picture at a chosen zoom inside a scroll area, with a selection frame above it and an
 * optional veil over what lies outside the frame. Free functions compute the zoom factor, layer
 * size, bars and scroll position; TZoomImage applies them in Relayout, which a new zoom level, a
 * resize or a new picture sets off. TImageLayer then asks its OnGetBitmap callback for the visible
 * part only. Selection changes travel back through callbacks to the veil, the AllowCut state and
 * OnChange. Layer and selection must move together, so both are placed from the same scroll bar
 * values.
 */
#include "imaging/editor/zoom_image.h"

#include "imaging/editor/ec_slider_port.h"
#include "foundation/text/small_helpers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace woc {

namespace {

// Black with alpha 80 (ARGB): the veil over the picture outside the crop frame.
constexpr QRgb kDarkenColour = 0x50000000;

} // namespace

// --- Layout rules ---

float ZoomFactorOf(int32_t zoomLevel, int32_t maxZoomLevel, int32_t extraZoom)
{
    if (maxZoomLevel <= 0)
        return 1.0f;
    // The curve is exponential, so steps near the maximum enlarge more. Level 0 gives e = 0.135,
    // which the cut at 0.14 turns into factor 1; the maximum gives e = 1 and factor 1 + extraZoom.
    // Halfway, with extraZoom 4, e = 0.368 and the factor is about 2.06.
    const float e = std::exp(2.0f * static_cast<float>(zoomLevel) / static_cast<float>(maxZoomLevel) - 2.0f);
    return 1.0f + static_cast<float>(extraZoom) * std::max(0.0f, e - 0.14f) / 0.86f;
}

QSize LayerSizeOf(QSize control, int32_t imageWidth, int32_t imageHeight, float zoomFactor)
{
    if (control.width() <= 0 || control.height() <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return {};
    // The side that limits the fit is scaled and rounded first, and the other follows from the
    // picture's ratio. A 3000 x 1000 picture in an 800 x 600 control is limited by width: 800 x
    // 267 at factor 1, 1600 x 533 at factor 2.
    const double r = static_cast<double>(imageWidth) / imageHeight;
    const double controlRatio = static_cast<double>(control.width()) / control.height();
    if (controlRatio >= r) {
        const int32_t height = RoundToInt(static_cast<double>(control.height()) * zoomFactor);
        return {RoundToInt(r * height), height};
    }
    const int32_t width = RoundToInt(static_cast<double>(control.width()) * zoomFactor);
    return {width, RoundToInt(width / r)};
}

TScrollLayout ScrollLayoutOf(QSize control, QSize layer, int32_t barExtent)
{
    TScrollLayout l;
    // With a control of 800 x 600, a layer of 790 x 700 and bars of 16, only the vertical bar is
    // needed at first. It leaves 784 of width, less than 790, so the horizontal bar follows and
    // 784 x 584 stays visible.
    l.VertBar = layer.height() > control.height();
    l.HorzBar = layer.width() > control.width();
    // One bar takes room from the other direction and may make the second bar necessary.
    for (int i = 0; i < 2; ++i) {
        if (l.VertBar && !l.HorzBar && layer.width() > control.width() - barExtent)
            l.HorzBar = true;
        if (l.HorzBar && !l.VertBar && layer.height() > control.height() - barExtent)
            l.VertBar = true;
    }
    l.VisibleWidth = std::max(0, control.width() - (l.VertBar ? barExtent : 0));
    l.VisibleHeight = std::max(0, control.height() - (l.HorzBar ? barExtent : 0));
    return l;
}

int32_t ScrollPositionOf(int32_t layerExtent, int32_t visibleExtent, float centre)
{
    // Puts the point at the fraction centre of the layer in the middle of the view. With layer
    // 1600 and view 800, centre 0.5 gives 400, while 0.9 gives 1040 and is held at the end, 800. A
    // layer that fits gives 0.
    const int32_t position = RoundToInt(static_cast<double>(layerExtent) * centre - visibleExtent / 2.0);
    return std::clamp(position, 0, std::max(0, layerExtent - visibleExtent));
}

// --- TImageLayer ---

TImageLayer::TImageLayer(TZoomImage* owner, QWidget* parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("Layer"));
    // The selection above it takes the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layer stays empty until SizeLayer has a picture to size it by; SourceRect and
    // GetSelectionRect answer with zeros until then.
    setGeometry(0, 0, 0, 0);
}

void TImageLayer::InvalidateLayer()
{
    Painted = false;
    update();
}

void TImageLayer::SetCorners(const TCalcRect::TCorners& corners)
{
    Corners = corners;
    if (m_darkenOutside)
        update();
}

void TImageLayer::SetDarkenOutside(bool value)
{
    m_darkenOutside = value;
    update();
}

// The part of the layer inside the viewport, in layer coordinates. A scrolled layer sits at minus
// the scroll position, so that position is where the visible part begins.
QRect TImageLayer::VisibleRect() const
{
    int32_t w = width();
    int32_t h = height();
    if (const QWidget* parent = parentWidget()) {
        w = std::min(w, parent->width());
        h = std::min(h, parent->height());
    }
    return {m_owner->HorzPosition(), m_owner->VertPosition(), std::max(0, w), std::max(0, h)};
}

QRect TImageLayer::SourceRect() const
{
    const int32_t imageWidth = m_owner->ImageWidth;
    const int32_t imageHeight = m_owner->ImageHeight;
    if (imageWidth <= 0 || imageHeight <= 0 || width() <= 0 || height() <= 0)
        return {};
    const QRect visible = VisibleRect();
    // Screen to picture pixels: a picture 3000 wide on a layer 1500 wide has scale 0.5, so a
    // visible part at x 200, 800 wide, comes from x 400, 1600 wide. The horizontal scale serves y
    // too, since the layer keeps the picture's ratio.
    const double scale = static_cast<double>(width()) / imageWidth;
    return {RoundToInt(visible.x() / scale), RoundToInt(visible.y() / scale),
            RoundToInt(static_cast<double>(visible.width()) / width() * imageWidth),
            RoundToInt(static_cast<double>(visible.height()) / height() * imageHeight)};
}

void TImageLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect visible = VisibleRect();
    if (OnGetBitmap && !visible.isEmpty() && m_owner->ImageWidth > 0 && m_owner->ImageHeight > 0) {
        // The callback is asked for a bitmap of the visible size, which is drawn unscaled at the
        // visible part's place in the layer.
        const QImage bitmap = OnGetBitmap(visible.width(), visible.height(), SourceRect());
        if (!bitmap.isNull())
            painter.drawImage(visible.topLeft(), bitmap, QRect(0, 0, visible.width(), visible.height()));
    }
    if (m_darkenOutside) {
        // The layer's rectangle and the frame's polygon under the odd-even rule: everything
        // outside the frame.
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(QRectF(rect()));
        QPolygonF frame;
        for (const QPoint& c : Corners)
            frame << QPointF(c);
        frame << QPointF(Corners[0]);
        path.addPolygon(frame);
        path.closeSubpath();
        painter.fillPath(path, QColor::fromRgba(kDarkenColour));
    }
    Painted = true;
}

// --- TZoomImage ---

TZoomImage::TZoomImage(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // ApplyScrollLayout switches the bars explicitly; Qt's automatic policy would compete with the
    // computed layout.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);

    // Made before the selection, because later siblings lie on top. The viewport owns both.
    Layer = new TImageLayer(this, viewport());
    Layer->SetDarkenOutside(true);
    Selection = new TAreaSelect(viewport());
    Selection->OnShownChanged = [this](TAreaSelect& sender) {
        Layer->SelectionShown = sender.Shown();
        Layer->update();
    };
    Selection->OnRectChanged = [this](TCalcRect& rect, const TCalcRect::TCorners& corners) {
        Layer->SetCorners(corners);
        // AllowCut is brought up to date before OnChange, so a listener that reads it there sees
        // the value for the new rectangle.
        SetAllowCut(rect.NotWholePicture());
        if (OnChange)
            OnChange(*this);
    };

    // The view starts with the free rectangle, hidden and without the veil, so that the
    // children agree with SelectionKind and choosing the red-eye page first is not ignored
    // as "unchanged" while a crop frame shows.
    Selection->SetMode(TAreaSelect::smFreeRect);
    Layer->SetDarkenOutside(false);

    // Fills its parent.
    if (parent) {
        parent->installEventFilter(this);
        if (!parent->layout())
            setGeometry(parent->rect());
    }
}

bool TZoomImage::eventFilter(QObject* watched, QEvent* event)
{
    // Without a layout nothing else would make the view follow its parent's size. The event is
    // only watched and still reaches the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !parentWidget()->layout())
        setGeometry(parentWidget()->rect());
    return QAbstractScrollArea::eventFilter(watched, event);
}

float TZoomImage::ZoomFactor() const
{
    return ZoomFactorOf(m_zoomLevel, MaxZoomLevel, ExtraZoom);
}

void TZoomImage::SetZoomLevel(int32_t level)
{
    if (level == m_zoomLevel)
        return;
    m_zoomLevel = std::max(level, 0);
    // The order matters: the selection takes its bounds from the layer's new geometry.
    Relayout();
    UpdateSelectionBounds();
}

void TZoomImage::SetSelectionKind(uint8_t kind)
{
    if (kind == m_selectionKind)
        return;
    m_selectionKind = kind;
    switch (kind) {
    case skCropFrame:
        Selection->SetMode(TAreaSelect::smCropFrame);
        break;
    case skFreeRect:
        Selection->SetMode(TAreaSelect::smFreeRect);
        break;
    case skPresetRect:
        Selection->SetMode(TAreaSelect::smPresetRect);
        Selection->SetPresetRect();
        break;
    case skNone:
        Selection->SetMode(TAreaSelect::smNone);
        Selection->SetShown(false);
        break;
    default:
        break;
    }
    // Relies on the numeric order of the kinds: those below skFreeRect get the veil, so a new
    // constant's value decides whether it has one.
    Layer->SetDarkenOutside(kind < skFreeRect);
}

void TZoomImage::SetAllowCut(bool value)
{
    if (value == m_allowCut)
        return;
    // Stored before the notification, which goes out only on a real change although every
    // rectangle change leads here.
    m_allowCut = value;
    if (OnAllowCutChanged)
        OnAllowCutChanged(*this);
}

void TZoomImage::PictureChanged()
{
    Layer->InvalidateLayer();
    Relayout();
}

void TZoomImage::UpdateLayout()
{
    if (Busy)
        return;
    Relayout();
    UpdateSelectionBounds();
}

void TZoomImage::GetSelectionRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const
{
    x1 = y1 = x2 = y2 = 0;
    if (ImageWidth <= 0 || Layer->width() <= 0)
        return;
    // Converts layer to picture pixels: with a layer half as wide as the picture, a corner at 100
    // becomes 200.
    const double scale = static_cast<double>(Layer->width()) / ImageWidth;
    const auto pair = Selection->Rect.GetCornerPair();
    x1 = RoundToInt(pair[0].x() / scale);
    y1 = RoundToInt(pair[0].y() / scale);
    x2 = RoundToInt(pair[1].x() / scale);
    y2 = RoundToInt(pair[1].y() / scale);
}

void TZoomImage::Relayout()
{
    // Has to come before SizeLayer, since the centre is a fraction of the old layer. At position
    // 400 of a layer 1600 wide with 800 visible it is 0.5; once the layer is 3200 wide, the same
    // centre gives position 1200.
    RememberScrollCentre();
    SizeLayer();
    PlaceLayer();
    Layer->InvalidateLayer();
}

void TZoomImage::SizeLayer()
{
    if (width() == 0 || height() == 0 || ImageHeight == 0)
        return;
    // UpdateLayout and ZoomResize return at once while this is set, so a call set off by the
    // resize cannot start a second layout.
    Busy = true;
    const QSize size = LayerSizeOf(this->size(), ImageWidth, ImageHeight, ZoomFactor());
    if (!size.isEmpty())
        Layer->resize(size);
    Busy = false;
}

void TZoomImage::PlaceLayer()
{
    ScrollToCentre();
    // Needed although scrolling places the children too: a bar set to the value it already has
    // sends no signal.
    PlaceChildren();
}

void TZoomImage::PlaceChildren()
{
    const QSize layer = Layer->size();
    // With a bar the layer is shifted back by the scroll position; without one it is centred, so a
    // layer of 600 in a view of 800 starts at 100.
    const int32_t left = m_scrollLayout.HorzBar ? -horizontalScrollBar()->value()
                                                : (m_scrollLayout.VisibleWidth - layer.width()) / 2;
    const int32_t top = m_scrollLayout.VertBar ? -verticalScrollBar()->value()
                                               : (m_scrollLayout.VisibleHeight - layer.height()) / 2;
    // Taken before the layer moves, as the selection needs the same shift to stay over the same
    // part of the picture.
    const QPoint shift = QPoint(left, top) - Layer->pos();
    Layer->move(left, top);
    // Scrolling moves every child alike.
    if (!shift.isNull())
        Selection->move(Selection->pos() + shift);
}

void TZoomImage::ApplyScrollLayout(const TScrollLayout& layout)
{
    // Stored first: a new range can change a bar's value, and that calls scrollContentsBy, which
    // places the children by this layout.
    m_scrollLayout = layout;
    const QSize layer = Layer->size();
    setHorizontalScrollBarPolicy(layout.HorzBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(layout.VertBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QScrollBar* horz = horizontalScrollBar();
    QScrollBar* vert = verticalScrollBar();
    horz->setRange(0, layout.HorzBar ? std::max(0, layer.width() - layout.VisibleWidth) : 0);
    horz->setPageStep(std::max(1, layout.VisibleWidth));
    horz->setSingleStep(std::max(1, layout.VisibleWidth / 20));
    vert->setRange(0, layout.VertBar ? std::max(0, layer.height() - layout.VisibleHeight) : 0);
    vert->setPageStep(std::max(1, layout.VisibleHeight));
    vert->setSingleStep(std::max(1, layout.VisibleHeight / 20));
}

void TZoomImage::ScrollToCentre()
{
    const QSize layer = Layer->size();
    // The ranges have to be set before the values, because a scroll bar limits its value to its
    // current range.
    ApplyScrollLayout(ScrollLayoutOf(size(), layer, ScrollBarExtent()));
    horizontalScrollBar()->setValue(ScrollPositionOf(layer.width(), m_scrollLayout.VisibleWidth, ScrollCentreX));
    verticalScrollBar()->setValue(ScrollPositionOf(layer.height(), m_scrollLayout.VisibleHeight, ScrollCentreY));
}

void TZoomImage::RememberScrollCentre()
{
    // Measured on the layout the positions belong to. Not scrollable in a direction: the
    // centre is the middle. (Scrolled to the very start is still a position whose centre
    // zooming keeps.)
    const QSize layer = Layer->size();
    if (m_scrollLayout.HorzBar && layer.width() > 0)
        ScrollCentreX = static_cast<float>(m_scrollLayout.VisibleWidth / 2 + HorzPosition()) / static_cast<float>(layer.width());
    else
        ScrollCentreX = 0.5f;
    if (m_scrollLayout.VertBar && layer.height() > 0)
        ScrollCentreY = static_cast<float>(m_scrollLayout.VisibleHeight / 2 + VertPosition()) / static_cast<float>(layer.height());
    else
        ScrollCentreY = 0.5f;
}

void TZoomImage::UpdateSelectionBounds()
{
    Selection->SetBoundsRect(Layer->geometry());
    // A zoom or resize keeps the user's selection; only a picture of another size resets it, after
    // the new bounds are in place.
    if (ImageWidth != LastImageWidth || ImageHeight != LastImageHeight)
        Selection->Reset();
    LastImageWidth = ImageWidth;
    LastImageHeight = ImageHeight;
}

int32_t TZoomImage::HorzPosition() const
{
    return m_scrollLayout.HorzBar ? horizontalScrollBar()->value() : 0;
}

int32_t TZoomImage::VertPosition() const
{
    return m_scrollLayout.VertBar ? verticalScrollBar()->value() : 0;
}

int32_t TZoomImage::VisibleWidth() const
{
    return std::max(0, width() - (m_scrollLayout.VertBar ? ScrollBarExtent() : 0));
}

int32_t TZoomImage::VisibleHeight() const
{
    return std::max(0, height() - (m_scrollLayout.HorzBar ? ScrollBarExtent() : 0));
}

int32_t TZoomImage::ScrollBarExtent() const
{
    // What the scroll area reserves for a bar.
    return verticalScrollBar()->sizeHint().width();
}

void TZoomImage::ZoomResize()
{
    if (Busy)
        return;
    Relayout();
    UpdateSelectionBounds();
}

bool TZoomImage::event(QEvent* event)
{
    // The base class goes first and lays out the viewport. The widget's own resize is what counts
    // here; a scroll area's resizeEvent reports the viewport, which also changes when a bar
    // appears.
    const bool result = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Resize)
        ZoomResize();
    return result;
}

void TZoomImage::scrollContentsBy(int, int)
{
    // The layer paints only its visible part, so each scroll needs a repaint. The distances passed
    // in are ignored, as the children are placed from the bars' current values.
    Layer->InvalidateLayer();
    PlaceChildren();
}

Qt::KeyboardModifiers TZoomImage::PhysicalModifiers() const
{
    // Asks the window system which keys are down now, instead of the state Qt recorded with its
    // last input event.
    return QGuiApplication::queryKeyboardModifiers();
}

void TZoomImage::CheckShiftState()
{
    const uint8_t state = TAreaSelect::ShiftStateOf(PhysicalModifiers());
    if (state != Selection->ShiftState())
        Selection->SetShiftState(state);
}

void TZoomImage::keyPressEvent(QKeyEvent* event)
{
    CheckShiftState();
    // The keys themselves belong to the dialog (its actions), not to scrolling.
    event->ignore();
}

void TZoomImage::keyReleaseEvent(QKeyEvent* event)
{
    CheckShiftState();
    event->ignore();
}

// --- Zoom slider ---

void BindZoomSlider(TZoomImage& zoomImage, IECSlider& slider)
{
    // The maximum is read once, so a slider whose range changes has to be bound again. The current
    // position is not applied until the slider next reports a change.
    zoomImage.MaxZoomLevel = slider.Max();
    // Becomes null when the view is destroyed, so the slider may outlive it.
    QPointer<TZoomImage> view(&zoomImage);
    slider.SetOnChange([view](IECSlider& sender) {
        if (view)
            view->SetZoomLevel(sender.Position());
    });
}

} // namespace woc
