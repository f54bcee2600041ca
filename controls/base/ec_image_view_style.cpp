/*
 * Turns an "imageview" style into the look of the picture grid and paints the grid's group
 * headers. A name that arrives through SetStyle leads to ApplyStyle, which pushes font and look
 * into the grid and keeps the header's borders and picture. PaintGroupHeader later draws from
 * those kept values, so a header picture can appear only after ApplyStyle has run. While the style
 * name is empty the grid's own look stays untouched and the headers follow kHeaderStyleName. The
 * styler holds its header picture between two ApplyStyle calls and gives it back in the
 * destructor.
 */
#include "controls/base/ec_image_view_style.h"

#include "controls/base/ec_control.h"
#include "controls/base/ec_text_controls.h"
#include "controls/styles/style_registry.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

constexpr char kImageViewKind[] = "imageview";
// A grid without a style of its own keeps the common thumbnail look, but its group headers take
// the skin's standard grid style, so every picture view of the program heads its groups alike.
constexpr char kHeaderStyleName[] = "Standard";
// Pixels kept free at both ends of a caption; on the left they add to the style's
// CaptionBorderLeft.
constexpr int kCaptionMargin = 5;
constexpr int kPathGrouping = 1;

} // namespace

// An arrangement outside 0 to 2 becomes the grid's 2, the same result as for the style value 0.
TThumbnailLook ImageViewLookFromStyle(const TECImageViewStyle& style)
{
    TThumbnailLook look;
    // The grid counts its arrangements the other way round.
    look.Arrangement = (style.ImageArrangement >= 0 && style.ImageArrangement <= 2) ? 2 - style.ImageArrangement : 2;
    look.ImageSize = style.ImageSize;
    look.SmoothScrolling = style.SmoothScrolling;
    look.FrameEnabled = style.FrameEnabled;
    look.ShowHint = style.ShowHint;
    look.ShowCaptions = style.ShowCaptions;
    look.ShadowEnabled = style.ShadowEnable;
    look.ShadowBlur = style.ShadowBlur;
    look.SelectionFrameWidth = style.SelectionFrameWidth;
    look.SpacingX = style.ImageSpacingX;
    look.SpacingY = style.ImageSpacingY;
    look.ImageColumns = style.ImageColumnsCount;
    look.FrameWidth = style.FrameWidth;
    look.ShadowOffsetX = style.ShadowOffsetX;
    look.ShadowOffsetY = style.ShadowOffsetY;
    look.FocusFrameWidth = style.FocusFrameWidth;
    look.SelectionFrameColor = style.SelectionFrameColor;
    look.FrameColor = style.FrameColor;
    look.FocusFrameColor = style.FocusFrameColor;
    look.FocusFramePenStyle = int(style.FocusFramePenStyle);
    look.BgColor = style.BgColor;
    look.ShadowColor = style.ShadowColor;
    look.SelectionRectFillColor = style.SelectionRectFillColor;
    look.SelectionRectBorderColor = style.SelectionRectBorderColor;
    return look;
}

// lround takes halves away from zero, so equal turns up and down scroll equally far: a delta of 15
// is 2.5 and gives 3, -15 gives -3. Deltas smaller than 3 either way give 0.
int ImageViewWheelPixels(int wheelDelta)
{
    return int(std::lround(wheelDelta / 6.0));
}

QString ElideGroupCaption(const QFontMetrics& metrics, const QString& caption, int width, int groupingCriterion)
{
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    if (groupingCriterion != kPathGrouping)
        return metrics.elidedText(caption, Qt::ElideRight, width);
    // Keep the file name and as much of the start of the folder as fits around an ellipsis.
    const int slash = int(std::max(caption.lastIndexOf(QLatin1Char('/')), caption.lastIndexOf(QLatin1Char('\\'))));
    // With neither kind of slash both searches return -1, and the caption is shortened like plain
    // text.
    if (slash < 0)
        return metrics.elidedText(caption, Qt::ElideRight, width);
    // The name keeps its leading slash. "D:/photos/summer/a.jpg" splits into "D:/photos/summer"
    // and "/a.jpg", and may come out as "D:/pho.../a.jpg".
    const QString name = caption.mid(slash);
    const QString ellipsis = QStringLiteral("...");
    QString head = caption.left(slash);
    while (!head.isEmpty() && metrics.horizontalAdvance(head + ellipsis + name) > width)
        head.chop(1);
    // An empty head alone is no failure, since ".../a.jpg" may still fit. When even that is too
    // wide, the name itself loses its end.
    if (head.isEmpty() && metrics.horizontalAdvance(ellipsis + name) > width)
        return metrics.elidedText(ellipsis + name, Qt::ElideRight, width);
    return head + ellipsis + name;
}

TECImageViewStyler::TECImageViewStyler(IThumbnailLookView* view, QWidget* widget) : m_view(view), m_widget(widget) {}

TECImageViewStyler::~TECImageViewStyler()
{
    ReleaseSkinPicture(m_headerPicture);
}

void TECImageViewStyler::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

// Must run again after the style data or the skin's pictures change, because look, borders and
// header picture are kept from the last run.
void TECImageViewStyler::ApplyStyle()
{
    m_style = GetStyleDataOrDefault<TECImageViewStyle>(kImageViewKind, m_styleName);
    if (!m_styleName.isEmpty()) {
        if (m_widget)
            ApplyStyleFont(m_widget, m_style->Font);
        if (m_view)
            m_view->ApplyLook(ImageViewLookFromStyle(*m_style));
    }
    // Read after m_style is set above, since HeaderStyle returns that very style when the grid has
    // a name.
    const TECImageViewStyle& header = HeaderStyle();
    m_headerBorders = QMargins(header.BorderLeft, header.BorderTop, header.BorderRight, header.BorderBottom);
    // A style without a header picture assigns nothing after this release, and the headers then
    // fall back to the plain fill.
    ReleaseSkinPicture(m_headerPicture);
    if (!header.HeaderImageId.isEmpty())
        m_headerPicture = TakeSkinPicture(header.HeaderImageId);
    if (m_widget)
        m_widget->update();
}

// The lookup in the named case covers calls made before ApplyStyle has set m_style. The result is
// dereferenced unchecked, so the lookup must never yield null.
const TECImageViewStyle& TECImageViewStyler::HeaderStyle() const
{
    if (!m_styleName.isEmpty())
        return m_style ? *m_style : *GetStyleDataOrDefault<TECImageViewStyle>(kImageViewKind, m_styleName);
    return *GetStyleDataOrDefault<TECImageViewStyle>(kImageViewKind, kHeaderStyleName);
}

// Returns true even without a view, so the caller does not pass the event on.
bool TECImageViewStyler::WheelEvent(int wheelDelta)
{
    if (m_view)
        m_view->ScrollVerticallyBy(ImageViewWheelPixels(wheelDelta));
    return true;
}

void TECImageViewStyler::PaintGroupHeader(QPainter& painter, const QRect& rect, const QByteArray& caption,
                                          int groupingCriterion)
{
    const TECImageViewStyle& style = HeaderStyle();
    painter.save();
    const int left = m_headerBorders.left();
    const int right = m_headerBorders.right();
    if (m_headerPicture && !m_headerPicture->Picture.IsEmpty()) {
        const QImage& picture = m_headerPicture->Picture.Image();
        // The part between the fixed edges is stretched to the room left in the header. A picture
        // 60 wide with edges of 10 and 8 has a middle of 42, which fills 182 pixels of a header
        // 200 wide.
        const int middleWidth = picture.width() - left - right;
        if (middleWidth > 0)
            painter.drawImage(QRect(rect.left() + left, rect.top(), rect.width() - right - left, rect.height()), picture,
                              QRect(left, 0, middleWidth, picture.height()));
        // The edges are copied 1:1, as far as the picture reaches.
        const int edgeHeight = std::min(rect.height(), picture.height());
        if (left > 0)
            painter.drawImage(QPoint(rect.left(), rect.top()), picture, QRect(0, 0, left, edgeHeight));
        // QRect::right() is the last column inside the rectangle, hence the +1: for columns 0 to
        // 199 and an edge of 8 the edge starts at 192.
        if (right > 0)
            painter.drawImage(QPoint(rect.right() + 1 - right, rect.top()), picture,
                              QRect(picture.width() - right, 0, right, edgeHeight));
    } else {
        painter.fillRect(rect, SkinColor(style.BgColor));
    }
    // The font has to be set before the caption is shortened below, because painter.fontMetrics()
    // measures with the current font. An invalid colour leaves the painter's pen as it was.
    if (style.HeaderFont.Style) {
        painter.setFont(style.HeaderFont.Style->ToQFont());
        const QColor colour = SkinColor(style.HeaderFont.Style->Font.GetColor());
        if (colour.isValid())
            painter.setPen(colour);
    }
    const QRect textRect = rect.adjusted(style.CaptionBorderLeft + kCaptionMargin, 0, -kCaptionMargin, 0);
    Qt::Alignment align = Qt::AlignVCenter;
    switch (style.HeaderAlign) {
    case saRight: align |= Qt::AlignRight; break;
    case saCenter: align |= Qt::AlignHCenter; break;
    default: align |= Qt::AlignLeft; break;
    }
    const QString text =
        ElideGroupCaption(painter.fontMetrics(), Utf8ToWide(caption), textRect.width(), groupingCriterion);
    painter.drawText(textRect, int(align) | Qt::TextSingleLine, text);
    painter.restore();
}

} // namespace woc
