/*
 * Marks the border that trimming may remove and writes the footer below a designer page.
 * KeptCutRectangles lends the document's cut rectangles to the print area just long enough to work
 * out their bounds in millimetres. PaintCutOverlay then scales those bounds to pixels, punches
 * them out of the painted area and fills the rest with the brush CutAreaBrush picks.
 * PaintDesignerFooter stands apart from that path and needs just the painter's font and a
 * rectangle.
 */
#include "editor/photobook/cut_area_painting.h"

#include "app/core/language_texts.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/print_def.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace woc {

namespace {

// One diagonal line across a tile of `size` pixels, rising (up) or falling to the right.
QBrush LightDiagonal(const QColor& color, bool upward)
{
    constexpr int size = 8;
    // The format needs an alpha channel and the tile a transparent fill: a new QImage holds
    // undefined pixels, and the gaps between the lines must let the page through.
    QImage tile(size, size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    for (int i = 0; i < size; ++i)
        tile.setPixelColor(i, upward ? size - 1 - i : i, color);
    return QBrush(tile);
}

QRectF Bounds(const TCutRect& cut, const TPrintDef& area, const TCutRect* spine)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    cut.GetBounds(&area, spine, left, top, right, bottom);
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace

QColor ColorFromBGR(uint32_t bgr, int alpha)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored, and an alpha of 300 is cut to 255.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF), qBound(0, alpha, 255));
}

QColor CutAreaHatchBackground()
{
    return QColor(0xEF, 0xEF, 0xEF, 80);
}

QBrush CutAreaBrush(int style, const QColor& color)
{
    switch (style) {
    case 1:
        return QBrush(color, Qt::FDiagPattern);
    case 2:
        return QBrush(color, Qt::BDiagPattern);
    case 3:
        return LightDiagonal(color, false);
    case 4:
        return LightDiagonal(color, true);
    default:
        return QBrush(color);
    }
}

std::vector<QRectF> KeptCutRectangles(const TMultiPageDef& document, TPrintDef& area, bool isCover, bool isLeft)
{
    const uint8_t type = isCover ? (isLeft ? ctCoverBack : ctCoverFront) : (isLeft ? ctInnerLeft : ctInnerRight);
    // This return comes before the area is given any rectangles, so there is nothing to free on
    // this path.
    if (!document.GetCutRect(type))
        return {};
    std::array<TCutRect*, kCutTypeCount> rects{};
    for (uint8_t t = 0; t < kCutTypeCount; ++t)
        rects[t] = document.GetCutRect(t);
    // FindCutRect below reads what is assigned here, so the assignment has to come first. The
    // array is indexed by cut type, with null where the document has no such rectangle.
    area.AssignCutRects(rects, isCover, isLeft);
    const TCutRect* spine = document.GetCutRect(ctCoverSpine);
    std::vector<QRectF> kept;
    if (const TCutRect* own = area.FindCutRect(type))
        kept.push_back(Bounds(*own, area, spine));
    if (isCover) {
        const TCutRect* front = area.FindCutRect(ctCoverFront);
        const TCutRect* back = area.FindCutRect(ctCoverBack);
        if (front && back) {
            kept.push_back(Bounds(*front, area, spine));
            kept.push_back(Bounds(*back, area, spine));
        }
        // A spine margin of 0 means the spine is not trimmed apart from the covers: it stays marked.
        if (spine && spine->CutLeft != 0 && spine->CutRight != 0 && spine->CutTop != 0 && spine->CutBottom != 0)
            kept.push_back(Bounds(*spine, area, nullptr));
    }
    // The bounds were copied into `kept` as plain values, so the area's rectangles can go now;
    // own, front and back must not be used after this.
    area.FreeCutRects();
    return kept;
}

void PaintCutOverlay(QPainter& painter, const QRectF& rect, const std::vector<QRectF>& kept, double scale,
                     const TCutOverlayStyle& style)
{
    QPainterPath region;
    region.addRect(rect);
    std::vector<QRectF> outlines;
    // Growing by half the pen width puts the line outside the kept area. At scale 2 and width 1, a
    // rectangle starting at 10 mm is outlined at 9.5 mm, pixel 19; the 2 pixel pen covers 18 to
    // 20, where the hole begins.
    const double grow = style.SeparatorWidth / 2;
    for (const QRectF& mm : kept) {
        QPainterPath hole;
        hole.addRect(QRectF(mm.left() * scale, mm.top() * scale, mm.width() * scale, mm.height() * scale));
        region = region.subtracted(hole);
        const QRectF grown = mm.adjusted(-grow, -grow, grow, grow);
        outlines.emplace_back(grown.left() * scale, grown.top() * scale, grown.width() * scale, grown.height() * scale);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor color = ColorFromBGR(style.OverlayColor, style.OverlayAlpha);
    if (style.HatchStyle != 0)
        painter.fillPath(region, CutAreaHatchBackground());
    painter.fillPath(region, CutAreaBrush(style.HatchStyle, color));
    // The test is needed because Qt draws a pen of width 0 as a one pixel line, not as nothing.
    if (style.SeparatorWidth != 0) {
        QPen pen(ColorFromBGR(style.SeparatorColor, style.SeparatorAlpha));
        pen.setWidthF(style.SeparatorWidth * scale);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const QRectF& outline : outlines)
            painter.drawRect(outline);
    }
    painter.restore();
}

QStringList CoverFooterCaptions(bool rightToLeft)
{
    QStringList captions{LanguageTextOrKey("Back side"), LanguageTextOrKey("Front side")};
    if (rightToLeft)
        captions.swapItemsAt(0, 1);
    return captions;
}

void PaintDesignerFooter(QPainter& painter, const QRect& rect, int pageAreaWidth, bool photoBookCover,
                         bool rightToLeft, const QImage& legend, bool coverEditable)
{
    // A designer that keeps no band for the footer gets none: the legend sits above its text's
    // baseline and would show as a stray mark at the bottom of the page view.
    if (rect.height() <= 0)
        return;
    const int centre = rect.left() + (rect.right() - rect.left()) / 2;
    // With a page area 800 pixels wide the captions are centred 200 pixels left and right of the
    // middle, under each cover half.
    const int quarter = pageAreaWidth / 2 / 2;
    const QFontMetrics metrics = painter.fontMetrics();
    int lineOffset = 0;
    if (photoBookCover) {
        const QStringList captions = CoverFooterCaptions(rightToLeft);
        const int positions[] = {centre - quarter, centre + quarter};
        for (int i = 0; i < 2; ++i) {
            const int width = metrics.horizontalAdvance(captions.at(i));
            painter.drawText(QPoint(positions[i] - width / 2, rect.top() + metrics.ascent()), captions.at(i));
        }
        lineOffset = 20;
    }
    if (legend.isNull() || !coverEditable)
        return;
    const QString text = LanguageTextOrKey("The marked border areas can be shortened during production.");
    const int textWidth = metrics.horizontalAdvance(text);
    const int x = centre - (legend.width() + textWidth + 5) / 2;
    // drawText takes a baseline, drawImage a top edge. Subtracting the legend's height makes its
    // lower edge rest on the text's baseline: top 600, ascent 12, offset 20 and height 10 give y
    // 622 and a baseline of 632.
    const int y = metrics.ascent() + rect.top() + lineOffset - legend.height();
    painter.drawImage(QPoint(x, y), legend);
    painter.drawText(QPoint(x + legend.width() + 5, rect.top() + lineOffset + metrics.ascent()), text);
}

} // namespace woc
