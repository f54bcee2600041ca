/*
 * Draws a page's mask picture stretched over a canvas and, on calendar pages, captions above the
 * month areas. Both painting methods first go through SetPage, which keeps one page and its image
 * as shared state. A null image skips the mask but not the captions.
 */
#include "app/cart/product_mask_painter.h"

#include "foundation/files/path_macros.h"
#include "model/documents/product_documents.h"

#include <QLocale>
#include <QPainter>

namespace woc {

TProductMaskPainter::TProductMaskPainter(TMaskLoader loader) : m_loader(std::move(loader))
{
    if (!m_loader)
        m_loader = [](const QString& fileName) { return QImage(fileName); };
}

void TProductMaskPainter::SetPage(TPageDef* page)
{
    if (page != m_page) {
        m_image = QImage();
        m_page = nullptr;
    }
    // Still set only if the same page came again, so a mask that failed to load is not retried.
    if (m_page)
        return;
    auto* productPage = dynamic_cast<TProductPageDef*>(page);
    if (!productPage)
        return;
    m_page = page;
    if (!productPage->PageMaskFile.isEmpty())
        m_image = m_loader(ExpandPathMacros(QString::fromUtf8(productPage->PageMaskFile)));
}

void TProductMaskPainter::Paint(QPainter& canvas, int x, TPageDef* page, int height, int width, int y)
{
    SetPage(page);
    if (m_image.isNull() || width <= 0 || height <= 0)
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.drawImage(QRect(x, y, width, height), m_image);
    canvas.restore();
}

void TProductMaskPainter::PaintOnArea(IMaskPageArea& area, bool monthNames, const TProductItem* product,
                                      TPageDef* page)
{
    Q_UNUSED(product);
    SetPage(page);
    QPainter& canvas = area.Canvas();
    const QPoint offset = area.OffsetInPageControl();
    // Negated to reach the area's own coordinates: an area at (30, 20) draws from (-30, -20).
    Paint(canvas, -offset.x(), page, area.PageClientHeight(), area.PageClientWidth(), -offset.y());
    const auto* productPage = dynamic_cast<TProductPageDef*>(page);
    if (!productPage || !productPage->IsCalendarPage || !area.IsPageControl() || !monthNames)
        return;
    for (const IMaskPageArea::TPrintAreaControl& control : area.PrintAreaControls()) {
        const QString caption = MonthCaption(control.Usage);
        // drawText takes the baseline, hence the ascent: Top 100 and ascent 12 give baseline 96,
        // text top 84.
        if (!caption.isEmpty())
            canvas.drawText(QPoint(control.Left, control.Top - 16 + canvas.fontMetrics().ascent()), caption);
    }
}

QString TProductMaskPainter::MonthCaption(int32_t usage)
{
    // 203 gives 3, March; 200 and 213 give 0 and 13, so no caption.
    const int month = usage % 100;
    return month > 0 && month <= 12 ? QLocale().monthName(month, QLocale::LongFormat) : QString();
}

} // namespace woc
