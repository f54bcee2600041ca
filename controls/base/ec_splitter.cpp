/*
 * Resizes the aligned neighbour of a splitter during a mouse drag and paints the splitter from its
 * style. A press picks the neighbour through FindControl and records the pointer, the size and the
 * upper limit; moves and the release work out the size anew from these with SplitterDragSize, and
 * ResizeControl applies it. The alignment decides the drag axis and the cursor, whereas the
 * style's Horizontal flag decides the thickness and the painting. The style is only borrowed and
 * is fetched again when the design changes; the picture is taken and has to be released.
 */
#include "controls/base/ec_splitter.h"

#include "controls/base/ec_control.h"
#include "controls/styles/style_registry.h"
#include "foundation/messages/message_numbers.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace woc {

// ---- Rules -------------------------------------------------------------------------------------

std::vector<TSplitterPiece> SplitterPieces(int pictureLength, int centerSize, int controlLength)
{
    std::vector<TSplitterPiece> pieces;
    if (pictureLength <= 0 || controlLength <= 0)
        return pieces;
    auto add = [&](int sourceStart, int sourceLength, int targetStart, int targetLength) {
        if (sourceLength > 0 && targetLength > 0)
            pieces.push_back({sourceStart, sourceLength, targetStart, targetLength});
    };
    if (centerSize <= 0 || centerSize >= pictureLength) {
        add(0, pictureLength, 0, controlLength);
        return pieces;
    }
    // For a picture of 20 with a centre of 6 on a splitter of 100, end is 7 and before is 47:
    // source 0..6 fills 47 pixels, source 7..12 keeps its 6 pixels, and source 13..19 fills the
    // last 47.
    const int end = int(std::nearbyint((pictureLength - centerSize) / 2.0));
    // On a splitter shorter than the centre this would be negative. With a length of 4 and a
    // centre of 6, before becomes 0 and centre 4, so the centre is squeezed and both ends are
    // dropped by add.
    const int before = std::max(0, int(std::nearbyint((controlLength - centerSize) / 2.0)));
    const int centre = std::min(centerSize, controlLength - before);
    add(0, end, 0, before);
    add(pictureLength - end - centerSize, centerSize, before, centre);
    add(pictureLength - end, end, before + centre, controlLength - before - centre);
    return pieces;
}

int SplitterDragSize(TAlign align, int startSize, int drag, int minSize, int maxSize, bool autoSnap)
{
    // Moving right or down shrinks a control that lies right of or below the splitter. From 100, a
    // drag of -80 gives 180 for alRight but 20 for alLeft.
    const int wanted = align == alRight || align == alBottom ? startSize - drag : startSize + drag;
    int size = wanted;
    if (wanted < minSize)
        size = minSize;
    else if (wanted > maxSize)
        size = maxSize;
    // The clamp has already raised smaller sizes to minSize, so the test must include equality.
    // With a minSize of 30, a wanted 20 becomes 30 and then 0; a control at 0 stays there until
    // the drag passes 30.
    if (autoSnap && size <= minSize)
        size = 0;
    return size;
}

// ---- TECSplitter -------------------------------------------------------------------------------

namespace {

const TSplitterStyle& DefaultSplitterStyle()
{
    // Lives until the program ends, so m_style can point to it whenever the registry has no style
    // of the given name.
    static const TSplitterStyle style;
    return style;
}

QRect ParentClientRect(QWidget* parent)
{
    QRect rect = parent->contentsRect();
    // Such a parent works out its own client area from its full rectangle; for others Qt's
    // contents margins apply.
    if (auto* client = dynamic_cast<IAlignClient*>(parent)) {
        rect = parent->rect();
        client->AdjustClientRect(rect);
    }
    return rect;
}

} // namespace

TECSplitter::TECSplitter(QWidget* parent) : QWidget(parent), m_style(&DefaultSplitterStyle())
{
    SetWindowedControl(this, false);
    resize(3, 100);
    SetAlign(this, alLeft);
    UpdateCursor();
    // Comes after the resize above, because it replaces the thickness with the style's Size.
    ApplyStyle();
}

TECSplitter::~TECSplitter()
{
    ReleaseSkinPicture(m_picture);
}

void TECSplitter::SetStyle(const QByteArray& name)
{
    // An unchanged name is skipped here; a changed design under the same name comes in through
    // event(), which calls ApplyStyle directly.
    if (name == m_styleName)
        return;
    m_styleName = name;
    ApplyStyle();
}

void TECSplitter::ApplyStyle()
{
    const auto* style = GetStyleDataAs<TSplitterStyle>("splitter", m_styleName);
    m_style = style ? style : &DefaultSplitterStyle();
    // The old picture is given back before its pointer is overwritten, so each TakeSkinPicture
    // stays matched by one release.
    ReleaseSkinPicture(m_picture);
    m_picture = TakeSkinPicture(m_style->BackImageId);
    // Only the thickness comes from the style; the length is left as it is.
    if (m_style->Horizontal)
        resize(width(), m_style->Size);
    else
        resize(m_style->Size, height());
    update();
}

bool TECSplitter::Vertical() const
{
    const TAlign align = GetAlign(this);
    // Any other alignment counts as an up-down drag, even none at all, but then FindControl
    // returns nullptr and no drag starts.
    return align == alLeft || align == alRight;
}

void TECSplitter::UpdateCursor()
{
    setCursor(Vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
}

QWidget* TECSplitter::FindControl() const
{
    QWidget* parent = parentWidget();
    if (!parent)
        return nullptr;
    const TAlign align = GetAlign(this);
    // The probe starts at the splitter's top left corner and steps just past the edge that faces
    // the neighbour: for an alLeft splitter at x 100 it is x 99, for an alRight one 3 wide at x
    // 200 it is x 203.
    QPoint p = pos();
    switch (align) {
    case alLeft: p.rx() -= 1; break;
    case alRight: p.rx() += width(); break;
    case alTop: p.ry() -= 1; break;
    case alBottom: p.ry() += height(); break;
    default: return nullptr;
    }
    const bool before = align == alLeft || align == alTop;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == this || child->isWindow() || child->isHidden() || !child->isEnabled())
            continue;
        QRect r = child->geometry();
        // A control dragged down to nothing still has an edge to find it by.
        if (r.width() == 0) {
            // Widens the empty rectangle towards the probe. With a collapsed control and an alLeft
            // splitter both at x 0 the probe is at -1, and moving the left edge to -1 makes the
            // rectangle contain it.
            if (before)
                r.setLeft(r.left() - 1);
            else
                r.setWidth(1);
        }
        if (r.height() == 0) {
            if (before)
                r.setTop(r.top() - 1);
            else
                r.setHeight(1);
        }
        if (r.contains(p))
            return child;
    }
    return nullptr;
}

void TECSplitter::mousePressEvent(QMouseEvent* event)
{
    try {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // A QPointer, so if the control is destroyed during the drag, later moves and the release
        // fall through to QWidget.
        m_control = FindControl();
        m_moved = false;
        if (!m_control)
            return;
        // Global coordinates, because the splitter itself moves along during the drag and its
        // local ones would shift with it.
        m_pressGlobal = event->globalPosition().toPoint();
        // What the other aligned controls leave, less MinSize for the far side.
        const bool vertical = Vertical();
        const QRect client = ParentClientRect(parentWidget());
        // With a client width of 400, a MinSize of 30, a left control of 100, this splitter of 3
        // and a right control of 50, room ends at 217. The loop has subtracted the dragged control
        // too, so its size is added back for m_maxSize, giving 317.
        int room = (vertical ? client.width() : client.height()) - m_minSize;
        for (QWidget* child : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || child->isHidden())
                continue;
            const TAlign a = GetAlign(child);
            if (vertical && (a == alLeft || a == alRight))
                room -= child->width();
            else if (!vertical && (a == alTop || a == alBottom))
                room -= child->height();
        }
        m_startSize = vertical ? m_control->width() : m_control->height();
        m_maxSize = room + m_startSize;
    } catch (...) {
        ReportHandlerException("TECSplitter");
    }
}

void TECSplitter::mouseMoveEvent(QMouseEvent* event)
{
    try {
        if (!m_control || !(event->buttons() & Qt::LeftButton))
            return QWidget::mouseMoveEvent(event);
        const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
        // Reckoned from the size at the press, not the current one, so overshooting a limit does
        // not add up and the control follows again once the pointer returns.
        ResizeControl(SplitterDragSize(GetAlign(this), m_startSize, Vertical() ? delta.x() : delta.y(), m_minSize,
                                       m_maxSize, m_autoSnap));
    } catch (...) {
        ReportHandlerException("TECSplitter");
    }
}

void TECSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    try {
        if (event->button() != Qt::LeftButton || !m_control)
            return QWidget::mouseReleaseEvent(event);
        const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
        // Applies the release point as well, which may differ from that of the last move.
        ResizeControl(SplitterDragSize(GetAlign(this), m_startSize, Vertical() ? delta.x() : delta.y(), m_minSize,
                                       m_maxSize, m_autoSnap));
        // Cleared before OnMoved is called, so the handler already finds the drag ended.
        m_control = nullptr;
        if (m_moved && OnMoved)
            OnMoved(this);
        m_moved = false;
    } catch (...) {
        ReportHandlerException("TECSplitter");
    }
}

void TECSplitter::ResizeControl(int newSize)
{
    QWidget* control = m_control;
    const QRect old = control->geometry();
    QRect bounds = old;
    switch (GetAlign(this)) {
    case alLeft: bounds.setWidth(newSize); break;
    // Keeps the far edge fixed and moves the near one. QRect::right() is x + width - 1, hence the
    // + 1: a control at x 300 and 100 wide, resized to 150, starts at 250.
    case alRight: bounds = QRect(old.right() + 1 - newSize, old.y(), newSize, old.height()); break;
    case alTop: bounds.setHeight(newSize); break;
    case alBottom: bounds = QRect(old.x(), old.bottom() + 1 - newSize, old.width(), newSize); break;
    default: return;
    }
    // Without this a mere click would count as a move and call OnMoved on release.
    if (bounds == old)
        return;
    SetBounds(control, bounds);
    m_moved = true;
}

bool TECSplitter::event(QEvent* event)
{
    try {
        // The style pointer and the picture belong to the old design, so both are fetched anew.
        if (event->type() == QEvent::Type(kDesignChangedMessage)) {
            ApplyStyle();
            return true;
        }
        // The alignment is kept as a dynamic property, so a change made after construction is
        // noticed here and the cursor turned to the new drag axis.
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "Align")
            UpdateCursor();
        return QWidget::event(event);
    } catch (...) {
        ReportHandlerException("TECSplitter");
        return true;
    }
}

void TECSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_style->FillStyle) {
        if (m_style->BackPainting == bpFillColor) {
            painter.fillRect(rect(), SkinColor(m_style->Color));
        } else if (m_style->BackPainting == bpParentColor) {
            QColor colour;
            // A TECControl parent gives its own colour; if that is not valid, or the parent is of
            // another kind, its palette's window colour is used.
            if (const auto* parent = qobject_cast<const TECControl*>(parentWidget()))
                colour = SkinColor(parent->Color());
            if (!colour.isValid() && parentWidget())
                colour = parentWidget()->palette().color(QPalette::Window);
            if (colour.isValid())
                painter.fillRect(rect(), colour);
        }
        return;
    }
    if (!m_picture || m_picture->Picture.IsEmpty())
        return;
    const QImage& bitmap = m_picture->GetBitmap(kNoColor, false);
    // Along the length the ends stretch around a centre of fixed size; across it the whole
    // picture is stretched.
    const bool horizontal = m_style->Horizontal;
    const int pictureLength = horizontal ? bitmap.width() : bitmap.height();
    const int controlLength = horizontal ? width() : height();
    // Without smoothing, stretched pixels keep hard edges and do not blend with their neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const TSplitterPiece& piece : SplitterPieces(pictureLength, m_style->CenterSize, controlLength)) {
        if (horizontal)
            painter.drawImage(QRect(piece.TargetStart, 0, piece.TargetLength, height()), bitmap,
                              QRect(piece.SourceStart, 0, piece.SourceLength, bitmap.height()));
        else
            painter.drawImage(QRect(0, piece.TargetStart, width(), piece.TargetLength), bitmap,
                              QRect(0, piece.SourceStart, bitmap.width(), piece.SourceLength));
    }
}

} // namespace woc
