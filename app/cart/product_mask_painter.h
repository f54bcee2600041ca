#pragma once
// Paints a product's mask picture (the outline of a mug, a puzzle ...) over a page drawing: over
// the preview of a product cart item, over the page areas of the product designer and over the
// product previews. The picture is loaded once per page and kept while the same page is painted
// again. On calendar pages in the designer it writes the month name above each month area.

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace woc {

class TPageDef;
class TProductItem;

// What the painter asks of the designer's page control (the designer implements it).
class IMaskPageArea {
public:
    virtual ~IMaskPageArea() = default;
    // The painting surface of the area control and its offset inside the page control.
    virtual QPainter& Canvas() = 0;
    virtual QPoint OffsetInPageControl() const = 0;
    // The client size of the page control.
    virtual int PageClientWidth() const = 0;
    virtual int PageClientHeight() const = 0;
    // The area is the page control itself.
    virtual bool IsPageControl() const = 0;
    // The print area controls of the page: usage number of the print area and position.
    struct TPrintAreaControl {
        int32_t Usage = 0;
        int Left = 0;
        int Top = 0;
    };
    virtual std::vector<TPrintAreaControl> PrintAreaControls() const = 0;
};

class TProductMaskPainter {
public:
    // Loads a picture file; tests count the loads through their own.
    using TMaskLoader = std::function<QImage(const QString& fileName)>;
    explicit TProductMaskPainter(TMaskLoader loader = {});

    // Forgets the picture of another page; loads the mask of a product page not held yet.
    void SetPage(TPageDef* page);
    // The mask stretched into (x, y, width, height), kept transparent, without smoothing.
    void Paint(QPainter& canvas, int x, TPageDef* page, int height, int width, int y);
    // The mask over the whole page control at the area's offset; on a calendar page drawn on
    // the page control with month names asked for, the long month name of each month area
    // (usage modulo 100) 16 pixels above it.
    void PaintOnArea(IMaskPageArea& area, bool monthNames, const TProductItem* product, TPageDef* page);

    // The long month name (user's locale) of a month area's usage number (usage modulo 100, 1 to
    // 12); empty for any other.
    static QString MonthCaption(int32_t usage);

    const QImage& Image() const { return m_image; }
    TPageDef* Page() const { return m_page; }

private:
    TMaskLoader m_loader;
    QImage m_image;
    TPageDef* m_page = nullptr;
};

} // namespace woc
