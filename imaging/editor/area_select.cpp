/*
 * Turns mouse input into operations on a selection geometry and paints the result. A press asks
 * the geometry what was hit and keeps the answer, with the drag's start and anchor, for the moves
 * that follow. A move with the button held picks the operation from the mode, the stored hit and
 * the modifier keys, while a move without it only refreshes the cursor. The release ends the drag
 * and settles the geometry. Programmatic changes go through the same geometry and then request a
 * repaint.
 */
#include "imaging/editor/area_select.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstdlib>

namespace woc {

namespace {

// A free rectangle starts only once the mouse has left this square around the press point,
// so that a click does not leave a tiny rectangle behind.
constexpr int kDragThreshold = 3;

// The limit is inclusive and holds for both axes: a move by (3, 3) is still inside, a move by (4,
// 0) is not.
bool WithinThreshold(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) <= kDragThreshold && std::abs(a.y() - b.y()) <= kDragThreshold;
}

// Corners are numbered around the frame, so the diagonal one is two further on; the mask wraps the
// index, for example 3 + 2 = 5 becomes 1.
QPoint OppositeCorner(const TCalcRect& rect)
{
    return rect.Corners[(rect.SelectedCorner + 2) & 3];
}

} // namespace

TAreaSelect::TAreaSelect(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Selection"));
    // Hover moves change the cursor over the frame.
    setMouseTracking(true);
    setGeometry(0, 0, 0, 0);
    // The handler is looked up at the time of the call, so OnRectChanged may be assigned after
    // construction.
    Rect.OnChange = [this](TCalcRect& sender, const TCalcRect::TCorners& corners) {
        if (OnRectChanged)
            OnRectChanged(sender, corners);
    };
    SetMode(smCropFrame);
}

uint8_t TAreaSelect::ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    uint8_t state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= ssShift;
    if (modifiers & Qt::ControlModifier)
        state |= ssCtrl;
    return state;
}

void TAreaSelect::Reset()
{
    Rect.Reset();
    if (OnChange)
        OnChange(*this);
    update();
}

void TAreaSelect::Enlarge(int pixels)
{
    Rect.Enlarge(pixels);
    update();
}

void TAreaSelect::MoveBy(int axis, int pixels)
{
    Rect.MoveBy(axis, pixels);
    update();
}

void TAreaSelect::SetAngle(int degrees)
{
    Rect.SetAngle(degrees);
    update();
}

// The mode is stored before SetShown runs, so an OnShownChanged handler already sees the new one.
// Entering the crop mode discards the former frame through Reset.
void TAreaSelect::SetMode(uint8_t mode)
{
    m_mode = mode;
    switch (mode) {
    case smCropFrame:
        SetShown(true);
        Reset();
        break;
    case smFreeRect:
    case smPresetRect:
        SetShown(false);
        break;
    default:
        break;
    }
    update();
}

void TAreaSelect::SetShown(bool value)
{
    // The Ctrl branch of a free drag calls this with true at each step; the early return keeps
    // OnShownChanged to real changes.
    if (value == m_shown)
        return;
    m_shown = value;
    if (OnShownChanged)
        OnShownChanged(*this);
    update();
}

void TAreaSelect::SetRatio(double ratio)
{
    // A fixed ratio is a range whose limits coincide, which leaves m_ratioRange false and the edge
    // handles undrawn.
    SetRatioRange(ratio, ratio);
}

void TAreaSelect::SetRatioRange(double a, double b)
{
    Rect.SetRatioRange(a, b);
    // Compared after the geometry normalised both limits (1.5 and 2/3 are the same ratio).
    m_ratioRange = Rect.MinRatio != Rect.MaxRatio;
    update();
}

void TAreaSelect::SetShiftState(uint8_t state)
{
    m_shiftState = state;
    // The stored button flag decides whether this counts as a drag step; without a drag it merely
    // refreshes the cursor.
    MouseMove(mapFromGlobal(QCursor::pos()), state, m_buttonHeld);
}

void TAreaSelect::SetPresetRect()
{
    if (m_mode != smPresetRect)
        return;
    // An area of 800 x 600 gives a rectangle from (20, 20) to (600, 120).
    const int right = static_cast<int>(std::nearbyint(3.0 * Rect.AreaWidth / 4));
    Rect.SetFreeRect(QPoint(20, 20), QPoint(right, Rect.AreaHeight / 5));
    SetShown(true);
    update();
}

void TAreaSelect::SetBoundsRect(const QRect& rect)
{
    setGeometry(rect);
    Resize();
}

void TAreaSelect::Resize()
{
    const int w = width();
    const int h = height();
    // A control without area, as after construction, keeps the previous bounds; the corner below
    // would otherwise be negative.
    if (w <= 0 || h <= 0)
        return;
    const QPoint bottomRight(w - 1, h - 1);
    // One change of size can arrive twice, from SetBoundsRect and from the resize event. The
    // second call finds equal bounds and leaves the frame alone. Bounds are inclusive: 640 x 480
    // ends at (639, 479).
    if (Rect.Bounds[0] == QPoint(0, 0) && Rect.Bounds[1] == bottomRight)
        return;
    Rect.SetBounds(QPoint(0, 0), bottomRight);
    update();
}

void TAreaSelect::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

void TAreaSelect::DrawHandle(QPainter& painter, QPoint centre) const
{
    // Four pixels on either side of the centre: a handle at (10, 10) covers 6 to 14 on both axes.
    const QRect square(centre.x() - 4, centre.y() - 4, 9, 9);
    painter.fillRect(square, Qt::white);
    // A cosmetic outline of an 8 x 8 rectangle covers the 9 x 9 square's border pixels.
    painter.drawRect(square.adjusted(0, 0, -1, -1));
}

void TAreaSelect::paintEvent(QPaintEvent*)
{
    if (!m_shown)
        return;
    QPainter painter(this);
    // Black dots on white, so the frame shows on dark and light pictures alike.
    QPen background(Qt::white, 1, Qt::SolidLine);
    QPen dots(Qt::black, 1, Qt::CustomDashLine);
    // One pixel on, one off; the white line drawn beforehand shows through the gaps.
    dots.setDashPattern({1, 1});
    const auto& c = Rect.Corners;
    for (int i = 0; i < 4; ++i) {
        painter.setPen(background);
        painter.drawLine(c[i], c[(i + 1) % 4]);
        painter.setPen(dots);
        painter.drawLine(c[i], c[(i + 1) % 4]);
    }
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    if (m_mode == smCropFrame && m_ratioRange) {
        for (const QPoint& h : Rect.Handles)
            DrawHandle(painter, h);
    }
    for (const QPoint& corner : c)
        DrawHandle(painter, corner);
}

void TAreaSelect::MouseDown(QPoint point)
{
    m_buttonHeld = true;
    // The zoom view takes the focus so that it sees Shift and Ctrl during the drag.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // The search stops at the first ancestor that accepts click focus, even when that one is
        // disabled or hidden.
        if (w->focusPolicy() & Qt::ClickFocus) {
            if (w->isEnabled() && w->isVisible())
                w->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    // A hidden selection counts as not hit, so a press where an old free rectangle lay starts a
    // new one.
    HitKind = static_cast<uint8_t>(m_shown ? Rect.HitTest(point.x(), point.y()) : int(hkNothing));
    switch (m_mode) {
    case smCropFrame:
        if (HitKind == hkCorner) {
            // Must precede OppositeCorner, which indexes the corners by the selected one.
            Rect.UpdateCornerOrder();
            DragStart = OppositeCorner(Rect);
            Rect.Anchor = DragStart;
        }
        break;
    case smFreeRect:
    case smPresetRect:
        if (HitKind == hkNothing) {
            DragStart = point;
            Rect.Anchor = point;
            Rect.SetCentre(point);
            Rect.SetFirstMove(true);
            // A new rectangle is then drawn as if its corner were being dragged, with the press
            // point as anchor.
            HitKind = hkCorner;
        } else if (HitKind == hkCorner) {
            DragStart = OppositeCorner(Rect);
            Rect.Anchor = DragStart;
        }
        break;
    default:
        break;
    }
    Rect.LastPoint = point;
}

void TAreaSelect::MouseMove(QPoint point, uint8_t state, bool buttonHeld)
{
    if (!buttonHeld || m_mode == smNone) {
        UpdateCursor(point);
        return;
    }
    const bool shift = (state & ssShift) != 0;
    const bool ctrl = (state & ssCtrl) != 0;
    switch (m_mode) {
    case smFreeRect:
    case smPresetRect:
        // Tested only while FirstMove is set. Once a plain drag step has cleared it, the rectangle
        // may shrink below the threshold again.
        if (Rect.FirstMove && WithinThreshold(point, DragStart))
            return;
        if (HitKind == hkCorner) {
            if (ctrl) {
                Rect.DragType = TCalcRect::dtCentredFree;
                Rect.DragTo(point);
                SetShown(true);
            } else {
                Rect.DragType = TCalcRect::dtFreeFromAnchor;
                Rect.DragTo(point);
                if (Rect.FirstMove) {
                    Rect.SetFirstMove(false);
                    SetShown(true);
                }
            }
        } else if (HitKind == hkInside) {
            Rect.MoveTo(point);
        }
        update();
        break;
    case smCropFrame:
        if (HitKind == hkCorner) {
            // With RotateStepwise on, a plain drag snaps and Shift frees it; with it off, Shift
            // makes it snap.
            Rect.SnapRotation = RotateStepwise != shift;
            // With ResizeSymmetric on, a plain drag takes the centre branch and Ctrl the anchor
            // branch. The frame is turned first, and DragType must be set before DragTo.
            if (ctrl == ResizeSymmetric) {
                Rect.Rotate(Rect.Anchor, point);
                Rect.DragType = TCalcRect::dtFromAnchor;
            } else {
                Rect.RotateAboutCentre(point);
                Rect.DragType = TCalcRect::dtSymmetric;
            }
            Rect.DragTo(point);
            Dragging = true;
        } else if (HitKind == hkEdge) {
            Rect.DragEdgeTo(point);
        } else if (HitKind == hkInside) {
            Rect.MoveTo(point);
        } else {
            return;
        }
        update();
        if (OnChange)
            OnChange(*this);
        break;
    default:
        break;
    }
}

void TAreaSelect::MouseUp(QPoint point)
{
    m_buttonHeld = false;
    Dragging = false;
    if (m_mode == smFreeRect && Rect.FirstMove && WithinThreshold(point, DragStart)) {
        // A click without a drag: no red-eye rectangle.
        SetShown(false);
        unsetCursor();
    }
    // Cleared after the click test above, which still needs the flag.
    Rect.SetFirstMove(false);
    Rect.UpdateCentre();
}

void TAreaSelect::UpdateCursor(QPoint point)
{
    if (m_shown && Rect.HitTest(point.x(), point.y()) != hkNothing)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TAreaSelect::mousePressEvent(QMouseEvent* event)
{
    MouseDown(event->position().toPoint());
    event->accept();
}

void TAreaSelect::mouseMoveEvent(QMouseEvent* event)
{
    // Ends a drag whose release did not reach the control.
    if (event->buttons() == Qt::NoButton)
        m_buttonHeld = false;
    MouseMove(event->position().toPoint(), ShiftStateOf(event->modifiers()), m_buttonHeld);
    event->accept();
}

void TAreaSelect::mouseReleaseEvent(QMouseEvent* event)
{
    MouseUp(event->position().toPoint());
    event->accept();
}

} // namespace woc
