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
    Paint(canvas, -offset.x(), page, area.PageClientHeight(), area.PageClientWidth(), -offset.y());
    const auto* productPage = dynamic_cast<TProductPageDef*>(page);
    if (!productPage || !productPage->IsCalendarPage || !area.IsPageControl() || !monthNames)
        return;
    const QLocale locale;
    for (const IMaskPageArea::TPrintAreaControl& control : area.PrintAreaControls()) {
        const int month = control.Usage % 100;
        if (month > 0 && month <= 12)
            canvas.drawText(QPoint(control.Left, control.Top - 16 + canvas.fontMetrics().ascent()),
                            locale.monthName(month, QLocale::LongFormat));
    }
}

} // namespace woc
