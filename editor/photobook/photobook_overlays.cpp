// The editor's overlay painting in the designer (the cut-area marking or the overlay pictures),
// the designer's footer and the page strip's warning overlay.
#include "editor/photobook/photobook_editor.h"

#include "app/core/app_settings.h"
#include "app/core/woc_app.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/page_thumbs.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/print_def.h"

#include <QPainter>

namespace woc {

void TPhotoBookBase::PaintCutAreas(QPainter& painter, const TCutOverlayStyle& style, bool isCover, bool isLeft,
                                   const QRectF& rect)
{
    if (!FDocument || FPaintedPage == nullptr || FPaintedPage->PrintDefs.Count() == 0)
        return;
    TPrintDef* area = FPaintedPage->PrintDefs.GetItem(0);
    const uint8_t type = isCover ? (isLeft ? ctCoverBack : ctCoverFront) : (isLeft ? ctInnerLeft : ctInnerRight);
    if (!FDocument->GetCutRect(type))
        return;
    const double scale = ProductDesigner ? ProductDesigner->GetPixelPerMM() : 1.0;
    PaintCutOverlay(painter, rect, KeptCutRectangles(*FDocument, *area, isCover, isLeft), scale, style);
}

void TPhotoBookBase::PaintOverlay(QPainter& painter, double x, bool leftPage, bool cover, double height, double width,
                                  double y)
{
    const QRectF rect(x, y, width, height);
    const TWOCApp* app = GetWOCApp();
    const TSettingsList empty;
    const TSettingsList& settings = app ? app->Settings : empty;
    const TOverlaySettings overlay = ReadOverlaySettings(settings);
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
        painter.drawImage(rect, *picture);
        painter.restore();
    }
}

void TPhotoBookBase::PaintDesignerFooter(TProductDesigner* designer, QPainter& painter, const QRect& rect)
{
    if (designer == nullptr || designer->GetPageArea() == nullptr)
        return;
    const TPageDef* page = designer->GetPageArea()->GetPageDef();
    if (page == nullptr)
        return;
    const bool rightToLeft = page->PrintDefs.Count() > 0 && page->PrintDefs.GetItem(0)->RightToLeftCover;
    painter.save();
    painter.setFont(designer->font());
    woc::PaintDesignerFooter(painter, rect, designer->GetPageArea()->width(), IsPhotoBook() && page->IsCover, rightToLeft,
                             FCutAreaLegend, IsCoverEditable());
    painter.restore();
}

void TPhotoBookBase::UpdateThumbWarningImage()
{
    if (PageThumbView == nullptr || FPageThumbWarning.isNull())
        return;
    TThumbImageList& images = PageThumbView->GetImages();
    // The list takes only pictures of its own size: the warning sits in the corner of a clear one.
    QImage overlay(images.Width(), images.Height(), QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    {
        QPainter painter(&overlay);
        painter.drawImage(0, 0, FPageThumbWarning);
    }
    if (FWarningImageIndex < 0 || !images.Replace(FWarningImageIndex, overlay))
        FWarningImageIndex = images.Add(overlay);
    if (FWarningImageIndex >= 0)
        images.SetOverlayImage(FWarningImageIndex, 1);
}

} // namespace woc
