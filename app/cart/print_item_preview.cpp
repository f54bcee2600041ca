// The print item's preview: its print area on white paper with a soft drop shadow made of eight
// pieces of one picture, so that a skin can change the shadow. The picture is read again for
// every piece: a changed skin is picked up at once.

#include "app/cart/area_renderer.h"
#include "app/cart/print_cart_item.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QPainter>

#include <array>

namespace woc {

namespace {

constexpr char kShadowPicture[] = "Images/printeditor_shadow.png";
// Shadow margins in pixels: the shadow reaches further to the right and below.
constexpr int kShadowLeft = 5;
constexpr int kShadowTop = 5;
constexpr int kShadowRight = 7;
constexpr int kShadowBottom = 7;
constexpr uint32_t kNoPreviewColor = 0x1FFFFFFF;

QImage LoadShadowPicture()
{
    try {
        TECResourceManager& resources = GetResourceManager();
        if (!resources.ResourceExists(QLatin1String(kShadowPicture)))
            return {};
        QImage picture;
        if (!picture.loadFromData(resources.GetResourceBytes(QLatin1String(kShadowPicture)), "PNG"))
            return {};
        return picture.convertToFormat(QImage::Format_ARGB32);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("shadow picture: ") + e.what());
        return {};
    }
}

// The piece's part of the picture (x, y, width, height).
QRect PieceSource(int piece, int pw, int ph)
{
    switch (piece) {
    case 0:
        return {0, 0, kShadowLeft, kShadowTop};
    case 1:
        return {kShadowLeft, 0, pw - kShadowLeft - kShadowRight, kShadowTop};
    case 2:
        return {pw - kShadowRight, 0, kShadowRight, kShadowTop};
    case 3:
        return {pw - kShadowRight, kShadowTop, kShadowRight, ph - kShadowTop - kShadowBottom};
    case 4:
        return {pw - kShadowRight, ph - kShadowBottom, kShadowRight, kShadowBottom};
    case 5:
        return {kShadowLeft, ph - kShadowBottom, pw - kShadowLeft - kShadowRight, kShadowBottom};
    case 6:
        return {0, ph - kShadowBottom, kShadowLeft, kShadowBottom};
    case 7:
        return {0, kShadowTop, kShadowLeft, ph - kShadowTop - kShadowBottom};
    default:
        return {};
    }
}

// Where the piece goes around the area rectangle.
QRect PieceTarget(int piece, int x, int y, int w, int h)
{
    switch (piece) {
    case 0:
        return {x - kShadowLeft, y - kShadowTop, kShadowLeft, kShadowTop};
    case 1:
        return {x, y - kShadowTop, w, kShadowTop};
    case 2:
        return {x + w, y - kShadowTop, kShadowRight, kShadowTop};
    case 3:
        return {x + w, y, kShadowRight, h};
    case 4:
        return {x + w, y + h, kShadowRight, kShadowBottom};
    case 5:
        return {x, y + h, w, kShadowBottom};
    case 6:
        return {x - kShadowLeft, y + h, kShadowLeft, kShadowBottom};
    case 7:
        return {x - kShadowLeft, y, kShadowLeft, h};
    default:
        return {};
    }
}

} // namespace

QImage TPrintCartItemData::GetShadowPiece(int piece)
{
    const QImage picture = LoadShadowPicture();
    if (picture.isNull())
        return {};
    const QRect source = PieceSource(piece, picture.width(), picture.height());
    if (source.width() <= 0 || source.height() <= 0)
        return {};
    return picture.copy(source);
}

void TPrintCartItemData::DrawShadow(QPainter& painter, int x, int h, int w, int y)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int piece : {0, 7, 6, 5, 4, 3, 2, 1}) {
        const QImage image = GetShadowPiece(piece);
        if (image.isNull())
            continue;
        const QRect target = PieceTarget(piece, x, y, w, h);
        if (target.width() <= 0 || target.height() <= 0)
            continue;
        if (piece == 0 || piece == 6)
            painter.drawImage(target.topLeft(), image);
        else
            painter.drawImage(target, image);
    }
    painter.restore();
}

bool TPrintCartItemData::DrawPreview(const QRect& rect, uint32_t backgroundColor, bool paper, bool shadow)
{
    TPageDef* page = Document ? Document->Pages.GetItem(0) : nullptr;
    if (!page)
        return false;
    TAreaDef* area = page->PrintDefs.GetItem(0);
    if (!area)
        area = page;

    const QImage::Format format = PreviewBitmap.isNull() ? QImage::Format_ARGB32 : PreviewBitmap.format();
    PreviewBitmap = QImage(std::max(1, rect.width()), std::max(1, rect.height()), format);
    if (!PreviewBitmap.hasAlphaChannel())
        PreviewBitmap = PreviewBitmap.convertToFormat(QImage::Format_ARGB32);
    PreviewBitmap.fill(backgroundColor == kNoPreviewColor ? QColor(Qt::transparent)
                                                   : ColorToQColor(TColor(backgroundColor)));

    QRect target(0, 0, PreviewBitmap.width(), PreviewBitmap.height());
    if (shadow)
        target.adjust(kShadowLeft, kShadowTop, -kShadowRight, -kShadowBottom);
    const QRect fitted = FitAreaInRect(*area, target);

    if (shadow && !fitted.isEmpty()) {
        QPainter painter(&PreviewBitmap);
        DrawShadow(painter, fitted.x(), fitted.height(), fitted.width(), fitted.y());
    }
    // Without paper, the corner's colour (shadow included) becomes transparent when the area's
    // drawing leaves the corner free. Whether it does is learnt from the same drawing on a
    // one-pixel surface, not from a marker in the picture: an edge drawn smoothly would blend a
    // marker into the corner instead of covering it.
    const QRgb corner = PreviewBitmap.pixel(0, 0);
    bool cornerFree = false;
    if (!paper) {
        QImage probe(1, 1, QImage::Format_ARGB32);
        probe.fill(Qt::transparent);
        {
            QPainter painter(&probe);
            RenderAreaFitted(painter, *area, target, false);
        }
        cornerFree = qAlpha(probe.pixel(0, 0)) == 0;
    }
    {
        QPainter painter(&PreviewBitmap);
        RenderAreaFitted(painter, *area, target, paper);
    }
    if (cornerFree) {
        // What has the corner's colour becomes transparent.
        for (int y = 0; y < PreviewBitmap.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(PreviewBitmap.scanLine(y));
            for (int x = 0; x < PreviewBitmap.width(); ++x) {
                if (line[x] == corner)
                    line[x] = 0;
            }
        }
    }
    return true;
}

} // namespace woc
