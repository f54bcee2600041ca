/*
 * Implements picture, text, table and gauge controls that take their appearance from skin styles
 * and pictures. The controls pass their events through StyledControlEvent together with a callback
 * that loads style or picture again, so that callback must be repeatable. Skin pictures are taken
 * and released in pairs, with a last release in the destructors of TECImage and TECGauge. TECTable
 * paints nothing here: it moves its sibling controls into a grid whose sizes come from
 * DistributeSpans. The free functions at the top hold the arithmetic and depend on no widget.
 */
#include "controls/base/ec_label.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "controls/styles/style_registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "imaging/fonts/woc_font.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

// ---- Rules -------------------------------------------------------------------------------------

std::vector<int> DistributeSpans(int count, int maxSpan, const std::vector<TSpanItem>& items)
{
    // A count of zero or less gives an empty result, and the loops over the columns then do
    // nothing.
    std::vector<int> sizes(size_t(std::max(count, 0)), 0);
    // Narrow spans go first, so that a wider one adds only what its columns still lack. Items
    // whose Span is outside 1 to maxSpan, or whose Start is outside the columns, match no pass and
    // have no effect.
    for (int n = 1; n <= maxSpan; ++n) {
        for (int j = 0; j < count; ++j) {
            for (const TSpanItem& item : items) {
                if (item.Start != j || item.Span != n)
                    continue;
                if (n == 1) {
                    sizes[size_t(j)] = std::max(sizes[size_t(j)], item.Size);
                    continue;
                }
                // A span that reaches past the last column is cut off there, and its whole size
                // falls to the columns that exist.
                const int last = std::min(j + n, count);
                int total = 0;
                for (int k = j; k < last; ++k)
                    total += sizes[size_t(k)];
                // With columns of 30 and 10 and an item of 60 across both, total is 40 and extra
                // is 20. The columns grow in proportion by 15 and 5, to 45 and 15.
                const int extra = item.Size - total;
                if (extra <= 0)
                    continue;
                const int spanned = last - j;
                for (int k = j; k < last; ++k) {
                    // Columns that are all still zero offer no proportion, and dividing by total
                    // would fail. They share evenly, the remainder going to the first ones: 10
                    // over three columns gives 4, 3, 3.
                    if (total == 0)
                        sizes[size_t(k)] += extra / spanned + (k - j < extra % spanned ? 1 : 0);
                    else
                        sizes[size_t(k)] += MulDiv(extra, sizes[size_t(k)], total);
                }
            }
        }
    }
    return sizes;
}

// Cuts a bar picture into two end caps of equal width and a middle of centerWidth. Sources are in
// picture coordinates, targets in bar coordinates, and the targets keep the picture's height.
TGaugeBar GaugeBarPieces(QSize picture, int centerWidth, int width, TFillMode mode)
{
    TGaugeBar bar;
    const int pw = picture.width();
    const int ph = picture.height();
    // nearbyint takes halves to the even number in the default rounding mode. A picture 21 wide
    // with a centre of 10 gives 5.5 and caps of 6; one 19 wide gives 4.5 and caps of 4.
    const int cap = int(std::nearbyint((pw - centerWidth) / 2.0));
    bar.LeftSource = QRect(0, 0, cap, ph);
    bar.LeftTarget = QRect(0, 0, cap, ph);
    // Otherwise MiddleTarget stays a default QRect, which is empty, and DrawBar skips it.
    if (mode == fmStretch && width - 2 * cap > 0 && centerWidth > 0)
        bar.MiddleTarget = QRect(cap, 0, width - 2 * cap, ph);
    bar.MiddleSource = QRect(cap, 0, centerWidth, ph);
    bar.RightSource = QRect(pw - cap, 0, cap, ph);
    // In a bar narrower than both caps this piece overlaps the left one and may start below zero:
    // with caps of 6, a width of 8 puts it at 2 and a width of 4 at -2. DrawBar's clipping trims
    // what sticks out.
    bar.RightTarget = QRect(width - cap, 0, cap, ph);
    return bar;
}

// Halves go to the even number here too: 50 percent of 25 is 12.5 and gives 12. SetProgress keeps
// the progress within 0 to 100, so the result does not exceed the width.
int GaugeForeWidth(int width, int progress)
{
    return int(std::nearbyint(width * progress / 100.0));
}

// ---- TECImage ----------------------------------------------------------------------------------

TECImage::TECImage(QWidget* parent) : QWidget(parent)
{
    SetWindowedControl(this, false);
    // Qt no longer clears the background before painting, which is why paintEvent fills the whole
    // rectangle itself when there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(64, 64);
}

TECImage::~TECImage()
{
    ReleaseSkinPicture(m_picture);
}

// An unchanged id returns early and keeps the picture held now; loading the same id again is left
// to the callback in event().
void TECImage::SetResourceID(const QByteArray& id)
{
    if (id == m_resourceId)
        return;
    ReleaseSkinPicture(m_picture);
    m_resourceId = id;
    m_picture = TakeSkinPicture(id);
    AdjustToPicture();
    update();
}

void TECImage::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    AdjustToPicture();
    update();
}

// Sets only the dimensions that the alignment leaves free: both for alNone, the width for alLeft
// and alRight, the height for alTop and alBottom. With another alignment the size stays as it is.
void TECImage::AdjustToPicture()
{
    if (!m_autoSize || !m_picture || m_adjusting)
        return;
    // resize() can call resizeEvent at once, which calls this method again; the flag ends that
    // recursion.
    m_adjusting = true;
    const TAlign align = GetAlign(this);
    QSize size = this->size();
    if (align == alNone || align == alLeft || align == alRight)
        size.setWidth(m_picture->Picture.Width());
    if (align == alNone || align == alTop || align == alBottom)
        size.setHeight(m_picture->Picture.Height());
    resize(size);
    m_adjusting = false;
}

bool TECImage::event(QEvent* event)
{
    // Takes the picture again under the same id. SetResourceID could not do this, as it returns
    // early for an unchanged id. The size is adjusted too, because the new picture may have other
    // dimensions.
    const auto reload = [this] {
        ReleaseSkinPicture(m_picture);
        m_picture = TakeSkinPicture(m_resourceId);
        AdjustToPicture();
        update();
    };
    return StyledControlEvent(event, "TECImage", reload, [this, event] { return QWidget::event(event); });
}

void TECImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_picture || m_picture->Picture.IsEmpty()) {
        painter.fillRect(rect(), SkinColor(Color).isValid() ? SkinColor(Color) : palette().color(QPalette::Window));
        return;
    }
    const auto* parent = qobject_cast<const TECControl*>(parentWidget());
    // Only a picture with an alpha channel can let the parent show through, so the copy of the
    // parent's buffer is spared for the others.
    const bool transparent = m_picture->Picture.Image().hasAlphaChannel();
    if (transparent && parent && parent->HasBuffer() && parent->BufferMethod() == bmBuffer) {
        // The parent's background under the picture, so its transparent parts show the parent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // geometry() is in the parent's coordinates and so names the part of the parent's buffer
        // that lies under this control. Source mode replaces the pixels instead of blending them.
        painter.drawImage(rect(), parent->BufferImage(), geometry());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the control's size; it appears 1:1 only when both sizes agree,
    // as AdjustToPicture arranges for alNone.
    painter.drawImage(rect(), m_picture->Picture.Image());
}

void TECImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AdjustToPicture();
}

// ---- TECLabel ----------------------------------------------------------------------------------

TECLabel::TECLabel(QWidget* parent) : QWidget(parent), m_style(&DefaultStyleData<TLabelData>())
{
    SetWindowedControl(this, false);
    ApplyStyle();
}

void TECLabel::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

void TECLabel::ApplyStyle()
{
    m_style = GetStyleDataOrDefault<TLabelData>("label", m_styleName);
    m_alignment = m_style->Align == saRight ? Qt::AlignRight : m_style->Align == saCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    m_transparent = m_style->Transparent;
    // A transparent label must not fill its background, or it would hide what the parent painted.
    // The palette's window colour matters only while the fill is on, so it is left alone in the
    // transparent case.
    setAutoFillBackground(!m_transparent);
    if (!m_transparent) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, SkinColor(m_style->Color));
        setPalette(palette);
    }
    update();
}

// The caption is kept as UTF-8 bytes and converted when it is painted, so WideCaption and
// SetWideCaption convert on every call.
void TECLabel::SetLabelCaption(const QByteArray& caption)
{
    m_caption = caption;
    update();
}

QString TECLabel::WideCaption() const
{
    return Utf8ToWide(m_caption);
}

void TECLabel::SetWideCaption(const QString& text)
{
    SetLabelCaption(WideToUtf8(text));
}

// An inactive label lets mouse events through to the widget beneath it.
void TECLabel::SetActive(bool value)
{
    m_active = value;
    setAttribute(Qt::WA_TransparentForMouseEvents, !value);
}

int TECLabel::Tag() const
{
    return GetControlTag(this);
}

// The last entry encodes the converted text back to UTF-8. Where it differs from the caption's own
// bytes, the conversion has lost or replaced something.
QStringList TECLabel::GetTextDump() const
{
    if (m_caption.isEmpty())
        return {};
    const QString wide = Utf8ToWide(m_caption);
    return {QStringLiteral("Original Text from GetLabelText: ") + QString::fromLatin1(AnsiToHexDump(m_caption)),
            QStringLiteral("Original Text from Caption: ") + QString::fromLatin1(AnsiToHexDump(m_caption)),
            QStringLiteral("Text converted to Wide: ") + QString::fromLatin1(WideToHexDump(wide)),
            QStringLiteral("UTF-8 encoded Wide Text: ") + QString::fromLatin1(AnsiToHexDump(wide.toUtf8()))};
}

bool TECLabel::event(QEvent* event)
{
    return StyledControlEvent(
        event, "TECLabel", [this] { ApplyStyle(); },
        [this, event] {
            // Qt also sends this event when a parent is enabled or disabled, and isEnabled() takes
            // the parents into account. ApplyStyle only schedules a repaint, so the index set
            // after it is in place before the text is drawn.
            if (event->type() == QEvent::EnabledChange) {
                ApplyStyle();
                m_disabledIndex = isEnabled() ? 0 : 1;
            }
            return QWidget::event(event);
        });
}

// Without a font in the style for the current state, the widget's own font is used. paintEvent
// chooses its colours by the same test, so both places must change together.
QFont TECLabel::TextFont() const
{
    const TStyleFontRef& fontRef = m_disabledIndex == 0 ? m_style->Font : m_style->FontDis;
    return fontRef.Style ? fontRef.Style->ToQFont() : font();
}

void TECLabel::paintEvent(QPaintEvent*)
{
    if (m_caption.isEmpty())
        return;
    QString text = Utf8ToWide(m_caption);
    QPainter painter(this);
    const TStyleFontRef& fontRef = m_disabledIndex == 0 ? m_style->Font : m_style->FontDis;
    QColor textColor = palette().color(QPalette::WindowText);
    QColor offsetColor;
    // Worked out afresh for each paint, since it depends on the style and on the enabled state.
    // kNoColor means the text is drawn once, without an offset copy.
    m_shadowColor = kNoColor;
    const QFont font = TextFont();
    if (fontRef.Style) {
        textColor = SkinColor(fontRef.Style->Font.GetColor());
        if (!textColor.isValid())
            textColor = Qt::black;
        m_shadowColor = fontRef.Style->ShadowColor;
        offsetColor = textColor;
    } else if (m_disabledIndex == 1) {
        // The disabled look: a highlight copy offset under the shadow-coloured text.
        m_shadowColor = SkinColorValue(palette().color(QPalette::Dark));
        offsetColor = palette().color(QPalette::Light);
    }
    painter.setFont(font);
    int flags = int(m_alignment) | Qt::AlignTop;
    // With this flag Qt underlines the character after "&" and hides the "&" itself; without it
    // the caption is shown literally.
    if (ShowAccelChar)
        flags |= Qt::TextShowMnemonic;
    if (WordWrap)
        flags |= Qt::TextWordWrap;
    painter.setLayoutDirection(layoutDirection());
    if (m_shadowColor == kNoColor) {
        painter.setPen(textColor);
        painter.drawText(rect(), flags, text);
        return;
    }
    // Two passes one pixel apart. The shifted copy goes first, so the unshifted one covers it
    // where they overlap.
    painter.setPen(offsetColor);
    painter.drawText(rect().translated(1, 1), flags, text);
    painter.setPen(SkinColor(m_shadowColor));
    painter.drawText(rect(), flags, text);
}

// ---- TECTable ----------------------------------------------------------------------------------

TECTable::TECTable(QWidget* parent) : QWidget(parent)
{
    SetWindowedControl(this, false);
    // The table may lie over the controls it arranges, so mouse events have to pass through it to
    // reach them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ApplyStyle();
}

// Unlike the other controls' setters this one does not compare names. Setting the same name again
// repeats the layout, which picks up siblings added or resized since.
void TECTable::SetStyle(const QByteArray& name)
{
    m_styleName = name;
    ApplyStyle();
}

bool TECTable::event(QEvent* event)
{
    return StyledControlEvent(
        event, "TECTable", [this] { ApplyStyle(); },
        [this, event] { return QWidget::event(event); });
}

// Works in two passes: the first finds, styles and measures the controls, the second places them.
// Column and row sizes must be complete before the first control can be moved.
void TECTable::ApplyStyle()
{
    const auto* style = GetStyleDataAs<TTableStyle>("table", m_styleName);
    m_cellControls.clear();
    if (!style || style->CellCount() == 0)
        return;
    QWidget* parent = parentWidget();
    std::vector<TSpanItem> columns, rows;
    for (int i = 0; i < style->CellCount(); ++i) {
        const TTableCellStyle* cell = style->Cell(i);
        QWidget* control = nullptr;
        if (parent && !cell->Control.isEmpty()) {
            const QString name = Utf8ToWide(cell->Control);
            // An exact name wins over one that differs only in case, hence two separate searches.
            // Only direct children of the parent count, because positions are set in the parent's
            // coordinates.
            for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->objectName() == name) {
                    control = child;
                    break;
                }
            if (!control)
                for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                        control = child;
                        break;
                    }
        }
        // Stored even when nothing was found, so that the index stays that of the cell; the second
        // pass relies on it.
        m_cellControls.emplace_back(control);
        if (!control)
            continue;
        // The style is applied before the control is measured below, because it may change the
        // size, as a new picture does for a gauge. Controls of other types keep their own style
        // and are still placed.
        if (!cell->Style.isEmpty()) {
            if (auto* button = qobject_cast<TECButton*>(control))
                button->SetStyle(cell->Style);
            else if (auto* label = qobject_cast<TECLabel*>(control))
                label->SetStyle(cell->Style);
            else if (auto* panel = qobject_cast<TECPanel*>(control))
                panel->SetStyle(cell->Style);
        }
        columns.push_back({cell->Column, cell->ColumnSpan, control->width()});
        rows.push_back({cell->Row, cell->RowSpan, control->height()});
    }
    m_columnWidths = DistributeSpans(style->ColumnCount, style->MaxColumnSpan, columns);
    m_rowHeights = DistributeSpans(style->RowCount, style->MaxRowSpan, rows);
    for (int i = 0; i < style->CellCount(); ++i) {
        QWidget* control = m_cellControls[size_t(i)];
        if (!control)
            continue;
        const TTableCellStyle* cell = style->Cell(i);
        // Spacing stands before the first column as well as between columns. With a spacing of 5
        // and widths of 50 and 30, column 2 starts at x() + 5 + 55 + 35, that is x() + 95.
        int cx = x() + style->SpacingX;
        for (int c = 0; c < cell->Column && c < int(m_columnWidths.size()); ++c)
            cx += m_columnWidths[size_t(c)] + style->SpacingX;
        int cy = y() + style->SpacingY;
        for (int r = 0; r < cell->Row && r < int(m_rowHeights.size()); ++r)
            cy += m_rowHeights[size_t(r)] + style->SpacingY;
        if (cell->Align != saLeft) {
            int spanned = 0;
            for (int c = cell->Column; c < cell->Column + cell->ColumnSpan && c < int(m_columnWidths.size()); ++c)
                spanned += m_columnWidths[size_t(c)];
            // The free room in the spanned columns, counted without the spacing between them. With
            // 80 spanned and a control 50 wide, right alignment shifts it by 30 and centring by
            // 15. A control wider than its columns is not shifted to the left.
            int d = spanned - control->width();
            if (d < 1)
                d = 0;
            if (cell->Align == saCenter)
                d /= 2;
            cx += d;
        }
        SetBounds(control, QRect(QPoint(cx, cy), control->size()));
    }
    update();
}

// ---- TECGauge ----------------------------------------------------------------------------------

TECGauge::TECGauge(QWidget* parent) : QWidget(parent), m_style(&DefaultStyleData<TECProgressStyle>())
{
    ApplyStyle();
}

TECGauge::~TECGauge()
{
    ReleaseSkinPicture(m_back);
    ReleaseSkinPicture(m_fore);
}

void TECGauge::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

void TECGauge::SetProgress(int value)
{
    m_progress = std::clamp(value, 0, 100);
    update();
}

void TECGauge::ApplyStyle()
{
    m_style = GetStyleDataOrDefault<TECProgressStyle>("progress", m_styleName);
    ReleaseSkinPicture(m_back);
    ReleaseSkinPicture(m_fore);
    m_back = TakeSkinPicture(m_style->BackImageId);
    m_fore = TakeSkinPicture(m_style->ForeImageId);
    // The height follows the background picture while the width stays with the owner. A missing or
    // empty background leaves the size alone.
    if (m_back && !m_back->Picture.IsEmpty())
        resize(width(), m_back->Picture.Height());
    update();
}

bool TECGauge::event(QEvent* event)
{
    return StyledControlEvent(
        event, "TECGauge", [this] { ApplyStyle(); },
        [this, event] { return QWidget::event(event); });
}

void TECGauge::DrawBar(QPainter& painter, TECPictureResource* picture, int width)
{
    // A width of zero, as for the foreground at progress 0, must draw nothing; otherwise the caps
    // would be laid out for a bar that has no room.
    if (!picture || picture->Picture.IsEmpty() || width <= 0)
        return;
    const QImage& bitmap = picture->GetBitmap(kNoColor, false);
    const TGaugeBar bar = GaugeBarPieces(bitmap.size(), m_style->CenterWidth, width, m_style->FillMode);
    painter.save();
    // Keeps the caps within the bar. A foreground 4 wide with caps of 6 would otherwise show 6
    // columns. The surrounding save and restore keep the clip from reaching the next bar.
    painter.setClipRect(QRect(0, 0, width, height()));
    painter.drawImage(bar.LeftTarget.topLeft(), bitmap, bar.LeftSource);
    if (!bar.MiddleTarget.isEmpty())
        painter.drawImage(bar.MiddleTarget, bitmap, bar.MiddleSource);
    painter.drawImage(bar.RightTarget.topLeft(), bitmap, bar.RightSource);
    painter.restore();
}

void TECGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background goes first and spans the whole control; the foreground is laid over its left
    // part. Both use the same CenterWidth and FillMode, so their pictures have to suit the same
    // division.
    DrawBar(painter, m_back, width());
    DrawBar(painter, m_fore, GaugeForeWidth(width(), m_progress));
}

} // namespace woc
