/*
 * Gives skinned widgets their background painting and the helpers around it. A resize or other
 * invalidation sets stale flags that spread down through the child widgets; the next paint event
 * repaints the back buffer if a flag is set and copies it to the screen, or paints directly in the
 * unbuffered modes. Children depend on their parents twice: they can copy their background out of
 * the parent's buffer, and without a colour of their own they ask up the parent chain. A repainted
 * buffer therefore marks the descendants stale again. Border values notify the control that owns
 * them when they change.
 */
#include "controls/base/ec_control.h"

#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace woc {

// The lowest byte is red, so 0x000080FF gives red 255, green 128, blue 0. A value with anything in
// its top byte is no plain colour and gives an invalid QColor, which callers must test before
// painting.
QColor SkinColor(uint32_t color)
{
    if (color == kNoColor || color == kParentColorValue || (color & 0xFF000000u) != 0)
        return {};
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The inverse of SkinColor for valid colours; alpha is dropped, because a set top byte would make
// the value unreadable there.
uint32_t SkinColorValue(const QColor& color)
{
    if (!color.isValid())
        return kNoColor;
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

// Looked up afresh on each call: the application's own manager once it exists, otherwise the
// global one.
TECResourceManager& ControlResources()
{
    if (TWOCApp* app = GetWOCApp(); app && app->Resources)
        return *app->Resources;
    return GetResourceManager();
}

TECPictureResource* TakeSkinPicture(const QByteArray& name)
{
    if (name.isEmpty())
        return nullptr;
    // A missing picture is a warning of the manager and no picture: the control draws without.
    try {
        return ControlResources().GetPictureResource(Utf8ToWide(name));
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Skin picture ") + name + ": " + e.what());
        return nullptr;
    }
}

// The pointer is taken by reference and nulled, so a second call on the same variable releases
// nothing.
void ReleaseSkinPicture(TECPictureResource*& picture)
{
    if (picture)
        ControlResources().ReleaseResource(picture);
    picture = nullptr;
}

bool IsDesignChanged(const QEvent* event)
{
    return event->type() == QEvent::Type(kDesignChangedMessage);
}

// Must be called from inside a catch block, since it picks up the exception in flight. Without an
// application object the error is still recorded, but no dialog appears.
void ReportHandlerException(const char* where)
{
    const std::exception_ptr caught = std::current_exception();
    const TWOCError error = SetLastWOCErrorFromException(caught, QByteArray(where));
    QByteArray text = GetWOCErrorText(error);
    // An exception of ours without a code of the table ("Rename to %s failed") says itself what
    // failed; the table would answer "No error".
    if (error.Code == 0) {
        // Rethrowing is the way to get at the exception's type here; the inner catch-all keeps
        // foreign exceptions from escaping and leaves the table's text in place.
        try {
            std::rethrow_exception(caught);
        } catch (const EWOCException& e) {
            if (!e.Message().trimmed().isEmpty())
                text = e.Message();
        } catch (...) {
        }
    }
    if (TWOCApp* app = GetWOCApp())
        app->ShowMessageDialog(text, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
}

// ---- TPropertyRect ---------------------------------------------------------------------------

int TPropertyRect::Side(int index) const
{
    return index >= 0 && index < 4 ? m_sides[index] : 0;
}

void TPropertyRect::SetSide(int index, int value)
{
    if (index < 0 || index > 3)
        return;
    // Clamped before the comparison, so a value beyond the limit notifies nobody when the side
    // already stands at that limit.
    value = std::clamp(value, Minimum, Maximum);
    if (value == m_sides[index])
        return;
    // The owner is called on both sides of the change: with false while the old value is still
    // readable, with true once the new one is stored.
    if (m_owner)
        m_owner->BordersChanged(this, false);
    m_sides[index] = value;
    if (m_owner)
        m_owner->BordersChanged(this, true);
}

// Stores the four sides as given, without the clamping and the owner calls of SetSide.
void TPropertyRect::SetRect(int left, int top, int right, int bottom)
{
    m_sides[0] = left;
    m_sides[1] = top;
    m_sides[2] = right;
    m_sides[3] = bottom;
}

// Copies the sides only; the destination keeps its own limits and owner, and that owner is
// notified even if the values are equal.
void TPropertyRect::AssignTo(TPropertyRect& destination) const
{
    if (destination.m_owner)
        destination.m_owner->BordersChanged(&destination, false);
    std::copy(std::begin(m_sides), std::end(m_sides), std::begin(destination.m_sides));
    if (destination.m_owner)
        destination.m_owner->BordersChanged(&destination, true);
}

// ---- TECControl ------------------------------------------------------------------------------

TECControl::TECControl(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    // At least one pixel each way, because a QImage of zero width or height is null and cannot be
    // painted on.
    m_buffer = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
}

TECControl::~TECControl() = default;

bool TECControl::event(QEvent* event)
{
    try {
        if (event->type() == QEvent::ParentChange) {
            // The base class handles the change first; the refresh follows because the background
            // can depend on the new parent.
            const bool handled = QWidget::event(event);
            RefreshContent();
            return handled;
        }
        return QWidget::event(event);
    } catch (...) {
        // Exceptions must not travel through Qt's event dispatch, so they end here and the event
        // counts as handled.
        ReportHandlerException(metaObject()->className());
        return true;
    }
}

// Plain widgets are only passed through to reach controls nested inside them. At a control the
// walk stops, as its InvalidateLayers continues with its own children. Child windows are skipped.
void TECControl::InvalidateDescendants(QWidget* widget, uint32_t flags)
{
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (!childWidget || childWidget->isWindow())
            continue;
        if (auto* control = qobject_cast<TECControl*>(childWidget))
            control->InvalidateLayers(flags);
        else
            InvalidateDescendants(childWidget, flags);
    }
}

void TECControl::InvalidateLayers(uint32_t flags)
{
    m_staleFlags |= flags;
    InvalidateDescendants(this, flags);
    update();
}

void TECControl::SetBackPainting(TBackPainting mode)
{
    m_backPainting = mode;
    RefreshAll();
}

void TECControl::SetBufferMethod(TBufferMethod method)
{
    if (method == m_bufferMethod)
        return;
    m_buffer = QImage();
    m_bufferMethod = method;
    m_doubleBuffered = method == bmVCL;
    if (method == bmBuffer)
        m_buffer = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    RefreshContent();
}

void TECControl::SetHasAlphaPicture(bool value)
{
    m_hasAlphaPicture = value;
    RefreshAll();
}

uint32_t TECControl::Color() const
{
    // ParentBrushColor calls the parent's Color, so the question climbs until a control has its
    // own colour or the parent is no TECControl, where the palette answers.
    if (m_parentColor)
        return SkinColorValue(ParentBrushColor());
    return m_color;
}

void TECControl::SetColor(uint32_t color)
{
    m_parentColor = false;
    m_color = color;
    RefreshAll();
}

void TECControl::SetParentColor(bool value)
{
    m_parentColor = value;
    RefreshAll();
}

bool TECControl::PictureHasAlpha(const TECPictureResource* picture)
{
    return picture && picture->Picture.PNG()
           && picture->Picture.PNG()->TransparencyMode() != TPNGTransparency::None;
}

QColor TECControl::ParentBrushColor() const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return palette().color(QPalette::Window);
    if (const auto* control = qobject_cast<const TECControl*>(parent)) {
        const QColor color = SkinColor(control->Color());
        if (color.isValid())
            return color;
    }
    return parent->palette().color(parent->backgroundRole());
}

void TECControl::PaintBackground(QPainter& painter)
{
    const QRect area(0, 0, width(), height());
    switch (m_backPainting) {
    case bpFillColor: {
        const QColor color = SkinColor(Color());
        painter.fillRect(area, color.isValid() ? color : ParentBrushColor());
        return;
    }
    case bpAlphaParent:
        if (const auto* parent = qobject_cast<const TECControl*>(parentWidget())) {
            // Nothing of our own: the parent's buffer is our background, or there is none.
            if (parent->HasBuffer() && parent->BufferMethod() == bmBuffer) {
                painter.save();
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                // The source rectangle is this control's place in its parent and has the size of
                // the target, so the pixels are copied unscaled.
                painter.drawImage(area, parent->BufferImage(), QRect(x(), y(), width(), height()));
                painter.restore();
            }
            return;
        }
        painter.fillRect(area, ParentBrushColor());
        return;
    case bpParentColor:
        if (parentWidget())
            painter.fillRect(area, ParentBrushColor());
        return;
    default:
        painter.fillRect(area, ParentBrushColor());
        return;
    }
}

void TECControl::UpdateBuffer()
{
    if (m_staleFlags == 0)
        return;
    const int w = width();
    const int h = height();
    // The buffer is allocated 20 pixels larger each way and kept while it fits, so small size
    // changes cost no allocation. Allocated at width 100 it is 120 wide and serves widths 100 to
    // 120; at 121 it is too small, and at 99 it exceeds the limit of 119.
    if (m_buffer.isNull() || m_buffer.width() < w || m_buffer.height() < h || m_buffer.width() > w + 20
        || m_buffer.height() > h + 20) {
        m_buffer = QImage(w + 20, h + 20, QImage::Format_RGB32);
        ++m_bufferResizes;
    }
    {
        QPainter painter(&m_buffer);
        painter.setClipRect(QRect(0, 0, w, h));
        PaintBackground(painter);
    }
    // The descendants copy their background from the new content.
    InvalidateDescendants(this, sfContent);
    // Cleared last, so that an exception during painting leaves the control stale and the next
    // paint tries again.
    m_staleFlags = 0;
}

void TECControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bufferMethod == bmBuffer) {
        UpdateBuffer();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_buffer, QRect(0, 0, width(), height()));
        return;
    }
    PaintBackground(painter);
    m_staleFlags = 0;
}

void TECControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    InvalidateLayers(sfSize);
}

// ---- TBorderedECControl ----------------------------------------------------------------------

TBorderedECControl::TBorderedECControl(QWidget* parent) : TECControl(parent), m_borders(this) {}

void TBorderedECControl::BordersChanged(TPropertyRect*, bool after)
{
    // Only the call after the change matters here; a refresh before it would still see the old
    // borders.
    if (after)
        RefreshAll();
}

// Slices the picture horizontally: the middle is stretched to fill, the ends keep their width.
// With borders of 10, a picture 100 wide and a control 200 wide, the 80 middle columns spread over
// 180, and the right end is taken from column 90.
void TBorderedECControl::DrawSkinPicture(QPainter& painter, const QRect& rect, TECPictureResource* picture)
{
    if (!picture || picture->Picture.IsEmpty())
        return;
    const QImage& bitmap = picture->GetBitmap(m_transparentColor, false);
    const int left = m_borders.Left();
    const int right = m_borders.Right();
    const int pw = bitmap.width();
    const int ph = bitmap.height();
    const int h = height();
    const int middleSource = pw - left - right;
    const int middleTarget = width() - left - right;
    // Borders that use up the whole picture or control leave no middle, and only the ends are
    // drawn.
    if (middleSource > 0 && middleTarget > 0)
        painter.drawImage(QRect(left, 0, middleTarget, h), bitmap, QRect(left, 0, middleSource, ph));
    const TPNGObjectEx* png = picture->Picture.PNG();
    const bool blended = png && png->TransparencyMode() == TPNGTransparency::Partial;
    // The ends keep their size: PNGs with alpha are blended, everything else comes from the
    // bitmap as it is.
    auto drawEnd = [&](const QRect& target, int sourceLeft, int sourceTop) {
        if (blended)
            png->DrawBlended(painter, target, sourceTop, sourceLeft);
        else
            painter.drawImage(target.topLeft(), bitmap, QRect(QPoint(sourceLeft, sourceTop), target.size()));
    };
    if (left > 0)
        drawEnd(QRect(0, 0, left, h), rect.left(), rect.top());
    // QRect::right() is the last column inside the rectangle, hence the added 1: for a rect 200
    // wide from 0 and a border of 10, the end starts at 190.
    if (right > 0)
        drawEnd(QRect(rect.right() + 1 - right, 0, right, h), pw - right, rect.top());
}

} // namespace woc
