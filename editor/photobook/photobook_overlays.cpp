// The editor's overlay painting in the designer (the cut-area marking or the overlay pictures),
// the designer's footer and the page strip's warning overlay.
#include "editor/photobook/photobook_editor.h"

#include "app/cart/product_mask_painter.h"
#include "app/catalogue/active_product.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/woc_app.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/page_area_decorator.h"
#include "editor/photobook/page_thumbs.h"
#include "foundation/log/log.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/calendar/calendar_document.h"
#include "model/pages/page_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/print_def.h"

#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace woc {

// Paints over the designer's page and areas, and keeps the page strip's thumbnails in step with
// them. DesignerPaint is the entry: the designer itself gets the decoration around the page, while
// the areas get overlay, binding and then the product mask. DesignerAreaPaint records the page in
// FPaintedPage before any overlay is painted, because the cut areas are worked out from that
// member. Painted print areas are queued and copied to the strip in a later pass of the event
// loop, with m_copyingThumb keeping that copying from queueing itself again. The footer and the
// warning picture are separate from this path.
void TPhotoBookBase::PaintCutAreas(QPainter& painter, const TCutOverlayStyle& style, bool isCover, bool isLeft,
                                   const QRectF& rect)
{
    if (!FDocument || FPaintedPage == nullptr || FPaintedPage->PrintDefs.Count() == 0)
        return;
    // The first print area stands for the whole page here, whichever area is being painted.
    TPrintDef* area = FPaintedPage->PrintDefs.GetItem(0);
    // A cover's left half is the back and its right half the front. If the document has no cut
    // rectangle for the type found, nothing is painted.
    const uint8_t type = isCover ? (isLeft ? ctCoverBack : ctCoverFront) : (isLeft ? ctInnerLeft : ctInnerRight);
    if (!FDocument->GetCutRect(type))
        return;
    // Millimetres at the designer's scale, as the areas themselves are placed.
    const double scale = m_controls.ProductDesigner ? m_controls.ProductDesigner->GetScale() : 1.0;
    PaintCutOverlay(painter, rect, KeptCutRectangles(*FDocument, *area, isCover, isLeft), scale, style);
}

// Paints either the drawn cut areas or an overlay picture into the given rectangle, in the
// coordinates of the widget being painted. Mind the order of the arguments: height comes before
// width, and y comes last.
void TPhotoBookBase::PaintOverlay(QPainter& painter, double x, bool leftPage, bool cover, double height, double width,
                                  double y)
{
    const QRectF rect(x, y, width, height);
    const IEditorApplication* app = Application();
    // Must be a named local, because the reference below binds to it when there is no application.
    const TSettingsList empty;
    const TSettingsList& settings = app ? app->Settings() : empty;
    const TOverlaySettings overlay = ReadOverlaySettings(settings);
    // The drawn marking wins over the pictures. The return is unconditional, so the pictures do
    // not step in when no cut area could be painted.
    if (overlay.DrawOwn) {
        TCutOverlayStyle style;
        style.OverlayColor = overlay.Colour;
        style.OverlayAlpha = overlay.Alpha;
        style.SeparatorColor = overlay.SeparatorColour;
        style.SeparatorAlpha = overlay.SeparatorAlpha;
        style.SeparatorWidth = overlay.SeparatorWidth;
        style.HatchStyle = CutAreaHatchStyle(app ? app->GetSettingDef("pb_cutarea_style", QByteArray()) : QByteArray());
        PaintCutAreas(painter, style, cover, leftPage, rect);
        return;
    }
    TOverlayPictures available;
    // The choice is made from the side, the cover flag and which pictures are loaded. If none
    // fits, the pointer stays null and nothing is drawn.
    available.Cover = !FCoverOverlayImage.isNull();
    available.Page = !FPageOverlayImage.isNull();
    available.PageLeft = !FPageOverlayLeftImage.isNull();
    available.PageRight = !FPageOverlayRightImage.isNull();
    const QImage* picture = nullptr;
    switch (ChooseOverlayPicture(cover, leftPage, available)) {
    case TOverlayPicture::Cover:
        picture = &FCoverOverlayImage;
        break;
    case TOverlayPicture::Page:
        picture = &FPageOverlayImage;
        break;
    case TOverlayPicture::PageLeft:
        picture = &FPageOverlayLeftImage;
        break;
    case TOverlayPicture::PageRight:
        picture = &FPageOverlayRightImage;
        break;
    case TOverlayPicture::None:
        break;
    }
    if (picture != nullptr) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the rectangle without keeping its proportions. Saving and
        // restoring the painter keeps the smoothing from affecting later drawing.
        painter.drawImage(rect, *picture);
        painter.restore();
    }
}

// For books x is the middle of the binding and height its length down the page. For calendars x is
// the left edge and height is the width of the spiral.
void TPhotoBookBase::PaintBinding(QPainter& painter, double x, bool cover, double height, double y)
{
    const QImage& picture = cover ? FCoverBindingImage : FBookBindingImage;
    if (picture.isNull() || m_controls.ProductDesigner == nullptr)
        return;
    // The picture's pixels are screen millimetres; the page is drawn at the designer's scale.
    const double toPixels = m_controls.ProductDesigner->GetScale() / m_controls.ProductDesigner->GetPixelPerMM();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (dynamic_cast<const TCalendarDocument*>(FDocument.get()) != nullptr) {
        // The calendar's spiral runs across the page: the height given is its width.
        const double width = height;
        // Keeps the picture's proportions: a 600 by 60 picture across a page 300 wide becomes 30
        // tall.
        const double tall = width * picture.height() / std::max(1, picture.width());
        painter.drawImage(QRectF(x, y, width, tall), picture);
    } else {
        const double width = picture.width() * toPixels;
        // Half the width is taken off so that the binding is centred on x: 20 wide at 150 covers
        // 140 to 160. The length is stretched to the given height.
        painter.drawImage(QRectF(x - width / 2, y, width, height), picture);
    }
    painter.restore();
}

// The sender decides what is painted: the designer itself gets the surroundings of the page, any
// other widget is treated as an area on it.
void TPhotoBookBase::DesignerPaint(QWidget* sender, QPainter& painter)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    if (designer == nullptr || sender == nullptr)
        return;
    if (sender != designer) {
        // The mask is painted second so that it lies on top of the overlay and the binding.
        DesignerAreaPaint(sender, painter);
        PaintProductMask(sender, painter);
        return;
    }
    // The decoration around the page (covers, page edges, the calendar's hanger).
    const bool calendar = dynamic_cast<const TCalendarDocument*>(FDocument.get()) != nullptr;
    TPageArea* pageArea = designer->GetPageArea();
    if ((IsPhotoBook() || calendar) && FDecorator && pageArea != nullptr && pageArea->GetPageDef() != nullptr) {
        const QRect page = pageArea->geometry();
        FDecorator->Paint(designer, painter, page.left(), page.top(), page.width(), page.height());
    }
}

// Takes a print area or the page area; for other widgets no page is found and nothing is painted.
// The designer must exist, which DesignerPaint has checked before calling.
void TPhotoBookBase::DesignerAreaPaint(QWidget* area, QPainter& painter)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    auto* print = dynamic_cast<TPrintArea*>(area);
    TPageArea* pageArea = print != nullptr ? designer->GetPageArea() : dynamic_cast<TPageArea*>(area);
    TPageDef* page = pageArea != nullptr ? pageArea->GetPageDef() : nullptr;
    if (page == nullptr || !FDocument)
        return;
    const bool calendar = dynamic_cast<const TCalendarDocument*>(FDocument.get()) != nullptr;
    // A calendar's cover is treated like an inner page, for the overlay as well as for the
    // binding.
    const bool cover = page->IsCover && !calendar;
    // Has to be set before the overlay calls below, since PaintCutAreas reads the page from this
    // member.
    FPaintedPage = page;
    const bool photoBook = IsPhotoBook();
    const TPhotoBookDef* book = photoBook ? GetPhotoBookDef() : nullptr;
    if (print != nullptr) {
        TPrintDef* def = print->GetPrintDef();
        if (def == nullptr)
            return;
        const double width = print->width();
        const double height = print->height();
        // The options exist only for photo books, so for other documents the value is 0 and the
        // overlay across the whole page is not chosen.
        const int options = book != nullptr ? (cover ? book->CoverPageOverlayOptions : book->InnerPageOverlayOptions) : 0;
        // The page's origin is expressed in the area's coordinates: for an area at 30, 20 on a
        // page of 400 by 300 the overlay starts at -30, -20 and is 400 by 300, so neighbouring
        // areas show matching parts of one picture.
        if (options == 2) {
            // One overlay across the page, wherever the print area lies on it.
            PaintOverlay(painter, -print->x(), def->IsLeftPage(), cover, pageArea->height(), pageArea->width(), -print->y());
        } else if ((def->Tag & 0x7) != 0) {
            // A double page is painted as two halves with opposite sides. When the definition does
            // not count as a left page, the left half is painted as left and the right half as
            // right.
            if (def->IsDoublePage()) {
                PaintOverlay(painter, 0, !def->IsLeftPage(), cover, height, width / 2, 0);
                PaintOverlay(painter, width / 2, def->IsLeftPage(), cover, height, width / 2, 0);
            } else {
                PaintOverlay(painter, 0, def->IsLeftPage(), cover, height, width, 0);
            }
        }
        // This only queues the area. The later copy paints it afresh, so the binding drawn below
        // is in the thumbnail too.
        CopyAreaToPageThumb(area);
        if (def->IsDoublePage()) {
            // When the area is no taller than the page, y is 0: the binding then starts 2 above
            // the area and, being 2 longer than the page, ends at the page's height.
            const double taller = (print->height() - pageArea->height()) * 2.0;
            const double y = taller > 0 ? std::round(taller) : 0;
            PaintBinding(painter, width / 2, cover, pageArea->height() + 2, y - 2);
        } else if (calendar) {
            // An area whose middle lies in the upper half of the page gets the spiral at half the
            // page's height, any other at the page's top. On a page 400 tall, an area from 0 to
            // 200 has its middle at 100, so the spiral starts at 200. Subtracting the area's
            // position turns this into its own coordinates.
            const double y = pageArea->height() / 2.0 > print->y() + height / 2 ? pageArea->height() / 2.0 : 0;
            PaintBinding(painter, 0, cover, pageArea->width(), y - print->y());
        } else if (def->IsLeftPage()) {
            // The binding belongs to the middle of the page, not of the area: on a page 400 wide
            // an area starting at 30 has it at 170.
            PaintBinding(painter, pageArea->width() / 2.0 - print->x(), cover, pageArea->height(), -print->y());
        } else if (photoBook && (def->Tag & 0x2) != 0) {
            // The binding is centred on the area's left edge, so only its right half falls inside
            // the area.
            PaintBinding(painter, 0, cover, pageArea->height(), -print->y());
        }
        return;
    }
    // From here on the widget is the page area itself, which paints an overlay and a binding only
    // for photo books.
    if (photoBook) {
        // Only the cover gets its overlay here, and only when it runs across the whole page. Print
        // areas lie on the page area as child widgets and paint their own part over it.
        if (book != nullptr && cover && book->CoverPageOverlayOptions == 2)
            PaintOverlay(painter, 0, false, true, pageArea->height(), pageArea->width(), 0);
        PaintBinding(painter, pageArea->width() / 2.0, cover, pageArea->height(), 0);
    }
}

void TPhotoBookBase::CopyAreaToPageThumb(QWidget* area)
{
    // The area's picture is read after the paint (a widget cannot be read while it paints), and
    // the reading paints it once more: that paint copies nothing.
    if (m_copyingThumb || m_controls.PageThumbView == nullptr || area == nullptr)
        return;
    // A queue that already has entries has its timer running. Three areas painted in one go
    // therefore lead to one timer and one copying pass.
    const bool queued = !m_thumbCopies.empty();
    for (const QPointer<QWidget>& pending : m_thumbCopies)
        if (pending == area)
            return;
    // The queue does not own the widgets: a pointer to an area deleted before the timer fires
    // becomes null and is skipped later.
    m_thumbCopies.emplace_back(area);
    if (!queued)
        QTimer::singleShot(0, this, [this] {
            // Qt does not support exceptions passing through its event loop, so a failed copy is
            // logged and ends here.
            try {
                CopyPaintedAreasToPageThumb();
            } catch (const std::exception& e) {
                LogMessage(QByteArray("The page thumbnail's copy failed: ") + e.what());
            }
        });
}

// Grabs the queued areas and draws them into the current page's picture in the strip. Page, strip
// and designer are all checked again, as they may have changed since the areas were painted.
void TPhotoBookBase::CopyPaintedAreasToPageThumb()
{
    std::vector<QPointer<QWidget>> areas;
    // The queue must be emptied before any return below. Entries left in it would look like a
    // running timer, and no further copying would be started.
    areas.swap(m_thumbCopies);
    TAreaThumbView* strip = m_controls.PageThumbView;
    TProductDesigner* designer = m_controls.ProductDesigner;
    const int row = GetCurrentPageIndex();
    if (strip == nullptr || designer == nullptr || !FDocument || !FDocument->IsValidPageIndex(row) || row >= strip->count())
        return;
    const TPageDef* page = FDocument->Pages.GetItem(row);
    TPageArea* pageArea = designer->GetPageArea();
    // The designer must still show the page of this row, or its areas would end up in another
    // page's thumbnail. A page with an icon of its own is left alone.
    if (pageArea == nullptr || pageArea->GetPageDef() != page || !page->Icon.isEmpty())
        return;
    QImage thumbnail = strip->ItemPicture(row);
    // The areas are drawn onto an existing picture, so a row that has none yet is passed over.
    if (thumbnail.isNull())
        return;
    TPageThumbGeometry geometry;
    geometry.ThumbWidth = FThumbWidth;
    geometry.ThumbHeight = FThumbHeight;
    geometry.OffsetX = FThumbOffsetX;
    geometry.OffsetY = FThumbOffsetY;
    geometry.MarginRight = FThumbMarginRight;
    geometry.MarginBottom = FThumbMarginBottom;
    std::optional<QColor> frame;
    const QByteArray colour = AppSettingDef("pb_pagethumb_selection_color", QByteArray()).trimmed();
    // Without the setting no frame colour is passed on. The text is read as a decimal number, and
    // anything else counts as 0.
    if (!colour.isEmpty())
        frame = ColorToQColor(TColor(colour.toLongLong()));
    // Grabbing an area paints it, which leads back to CopyAreaToPageThumb. The flag stops it from
    // being queued again, and it is reset at the end of the scope even after an exception.
    const QScopedValueRollback copying(m_copyingThumb, true);
    for (const QPointer<QWidget>& area : areas) {
        if (area == nullptr || !area->isVisible())
            continue;
        const bool wholePage = area == pageArea;
        // Keeps out areas that are not on this page area. The mapping below also needs it, as
        // mapTo works only towards a parent widget.
        if (!wholePage && !pageArea->isAncestorOf(area))
            continue;
        const QRect onPage(area->mapTo(pageArea, QPoint()), area->size());
        const QRect target = PageThumbTargetRect(wholePage, onPage, pageArea->size(), geometry);
        CopyAreaToThumbnail(thumbnail, area->grab().toImage(), target, geometry, frame);
    }
    // The drawing went into the local picture, so the strip sees the result only here, once for
    // all areas.
    strip->SetItemPicture(row, thumbnail);
}

namespace {

// A print area or the page area as the mask painter sees it: the painter of its paint event
// and its place on the page control.
class TAreaMaskCanvas final : public IMaskPageArea {
public:
    // Holds only borrowed pointers and a reference to the painter, so it must not outlive the
    // paint event it is made for.
    TAreaMaskCanvas(QWidget* area, TPageArea* page, QPainter& painter) : m_area(area), m_page(page), m_painter(painter)
    {
    }
    QPainter& Canvas() override { return m_painter; }
    // Adds up the positions from the area to the page: a print area at 30, 20 directly on the page
    // gives 30, 20, and the page itself gives 0, 0. The null test ends the walk if the page is not
    // among the parents.
    QPoint OffsetInPageControl() const override
    {
        QPoint offset;
        for (const QWidget* w = m_area; w != nullptr && w != m_page; w = w->parentWidget())
            offset += w->pos();
        return offset;
    }
    int PageClientWidth() const override { return m_page->width(); }
    int PageClientHeight() const override { return m_page->height(); }
    bool IsPageControl() const override { return m_area == m_page; }
    std::vector<TPrintAreaControl> PrintAreaControls() const override { return m_page->PrintAreaControls(); }

private:
    QWidget* m_area;
    TPageArea* m_page;
    QPainter& m_painter;
};

} // namespace

void TPhotoBookBase::PaintProductMask(QWidget* area, QPainter& painter)
{
    if (!FMaskPainter || m_controls.ProductDesigner == nullptr || !IsDesignedProduct())
        return;
    TPageArea* page = m_controls.ProductDesigner->GetPageArea();
    if (page == nullptr || page->GetPageDef() == nullptr)
        return;
    // Only the page area and print areas take the mask; other child widgets that report a paint
    // are left out.
    if (area != page && dynamic_cast<TPrintArea*>(area) == nullptr)
        return;
    TAreaMaskCanvas canvas(area, page, painter);
    // Whatever the mask painter changes on the shared painter is undone afterwards, so the rest of
    // the paint event is not affected.
    painter.save();
    FMaskPainter->PaintOnArea(canvas, AppBoolSetting("ShowCalendarMonthTextInPD", true), ActiveProductInfo().Product,
                              page->GetPageDef());
    painter.restore();
}

void TPhotoBookBase::PaintDesignerFooter(TProductDesigner* designer, QPainter& painter, const QRect& rect)
{
    if (designer == nullptr || designer->GetPageArea() == nullptr)
        return;
    const TPageDef* page = designer->GetPageArea()->GetPageDef();
    if (page == nullptr)
        return;
    // The reading direction is taken from the first print area, and a page without areas counts as
    // left to right.
    const bool rightToLeft = page->PrintDefs.Count() > 0 && page->PrintDefs.GetItem(0)->RightToLeftCover;
    painter.save();
    painter.setFont(designer->font());
    // The namespace is needed because this method hides the free function of the same name. A
    // cover is reported only for photo books, so a calendar's cover gets the footer of an ordinary
    // page.
    woc::PaintDesignerFooter(painter, rect, designer->GetPageArea()->width(), IsPhotoBook() && page->IsCover, rightToLeft,
                             FCutAreaLegend, IsCoverEditable());
    painter.restore();
}

// Can be called again when the warning picture changes: the index is kept in FWarningImageIndex,
// so a later call replaces the entry instead of adding another.
void TPhotoBookBase::UpdateThumbWarningImage()
{
    if (m_controls.PageThumbView == nullptr || FPageThumbWarning.isNull())
        return;
    TThumbImageList& images = m_controls.PageThumbView->GetImages();
    // The list takes only pictures of its own size: the warning sits in the corner of a clear one.
    QImage overlay(images.Width(), images.Height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the warning is drawn. The
    // warning is not scaled, and what exceeds the list's size is cut off.
    overlay.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is handed to the list, as an image
        // should not be passed on while it is still being painted.
        QPainter painter(&overlay);
        painter.drawImage(0, 0, FPageThumbWarning);
    }
    // Adds the picture on the first call, and also when the list refuses to replace the old entry.
    if (FWarningImageIndex < 0 || !images.Replace(FWarningImageIndex, overlay))
        FWarningImageIndex = images.Add(overlay);
    // A negative index means the list did not take the picture, and then no overlay is registered.
    if (FWarningImageIndex >= 0)
        images.SetOverlayImage(FWarningImageIndex, 1);
}

} // namespace woc
