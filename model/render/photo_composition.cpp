// Photo composition of the render engine: the photo of a frame, print area or page turned into
// a bitmap in device pixels (cut to what the frame shows, combined with the frame's picture
// mask, colorized), kept in the engine's photo cache and drawn straight or rotated; and the
// overlay of masked frames that have no photo.
//
// The caches are keyed to what they were made for (element, photo file and placement, sizes,
// scale, mask, colour effect): one engine paints every frame of a page in turn, and two frames
// of one size must each show their own photo. Correct output is unchanged by the keys; they only
// prevent a cache made for one frame from being drawn for another.

#include "model/render/render_engine.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/files/pixel_effects.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/area_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine_p.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace woc {

namespace {

// Serialises the composition of cached bitmaps across all engines and threads: the image
// server's caches and the overlay cache are shared, and composing is the memory-heavy step.
std::mutex& CompositionLock()
{
    static std::mutex lock;
    return lock;
}

double Opacity(int transparencyPercent)
{
    return std::clamp(1.0 - transparencyPercent / 100.0, 0.0, 1.0);
}

int CeilPixels(double value)
{
    return Round(std::ceil(value));
}

double AreaLeft(const TPositionData& area)
{
    return area.HCenter - area.HSize / 2;
}

double AreaTop(const TPositionData& area)
{
    return area.VCenter - area.VSize / 2;
}

// The photo book's mask scale factor for a frame on one of its pages, else 1.
double TileFactorOf(const TPictureDef* frame)
{
    const TPrintDef* area = frame ? frame->GetPrintDef() : nullptr;
    const auto* book = area ? dynamic_cast<const TPhotoBookDef*>(area->GetDocument()) : nullptr;
    return book ? book->MaskScaleFactor : 1.0;
}

// The largest composed bitmap: 2^28 pixels (1 GiB of ARGB). A product file can give a frame any
// size; beyond this the bitmap counts as one that could not be made, as an allocation failure
// does, instead of taking the machine's memory.
constexpr int64_t kMaxCachePixels = int64_t(1) << 28;

bool FitsCache(int width, int height)
{
    return width > 0 && height > 0 && int64_t(width) * height <= kMaxCachePixels;
}

// A new bitmap, or a strict failure 615 when it cannot be made.
QImage NewBitmap(int width, int height, bool strict, const char* tag)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!FitsCache(width, height)) {
        if (strict)
            throw EWOCException::CreateCode(kErrorRenderMemory, tag, "Error creating bitmap");
        return QImage();
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        if (strict)
            throw EWOCException::CreateCode(kErrorRenderMemory, tag, "Error creating bitmap");
        return image;
    }
    image.fill(Qt::transparent);
    return image;
}

} // namespace

void TRenderEngine::CreateCacheBitmaps(TSizeDef* element, double s)
{
    static const char* tag = "CreateCacheBitmaps";
    if (!element || !element->IsRenderable())
        return;
    TPictureDef* frame = dynamic_cast<TPictureDef*>(element);
    TPhotoDef* photo = nullptr;
    TPictureMask* mask = nullptr;
    bool photoGiven = false;
    if (frame) {
        photo = frame->Photo.get();
        mask = frame->PictureMask.get();
    } else if ((photo = dynamic_cast<TPhotoDef*>(element))) {
        photoGiven = true;
        frame = photo->Owner ? dynamic_cast<TPictureDef*>(photo->Owner->AsSizeDef()) : nullptr;
    }
    if (!photo)
        return;

    std::lock_guard lock(CompositionLock());
    if (d->Sink->PictureArrived.exchange(false))
        PhotoCacheValid = false;

    // Sizes in device pixels.
    const int pw = Round(photo->HSize * s);
    const int ph = Round(photo->VSize * s);
    int cw = frame ? Round(frame->HSize * s) : pw;
    int ch = frame ? Round(frame->VSize * s) : ph;
    QRectF target(0, 0, cw, ch);
    double ox = -(photo->HCenter - photo->HSize / 2) * s;
    double oy = -(photo->VCenter - photo->VSize / 2) * s;
    double sourceWidth = cw;
    double sourceHeight = ch;
    int dx = 0, dy = 0;
    const QImage* overlayImage = nullptr;
    const QImage* cutMaskImage = nullptr;
    const QImage* shadowImage = nullptr;
    const TPositionData* overlayArea = nullptr;
    const TPositionData* cutArea = nullptr;
    double tileFactor = 1;
    if (mask) {
        frame->UpdateMaskAreas();
        overlayArea = mask->ShapeArea.get();
        cutArea = mask->ClientArea.get();
        cw = Round(overlayArea->HSize * s);
        ch = Round(overlayArea->VSize * s);
        target = QRectF(0, 0, cutArea->HSize * s, cutArea->VSize * s);
        // Where the cut mask starts inside the overlay; the photo's part begins at the cut
        // mask's corner (inside the shadow allowance around the overlay).
        dx = Round((AreaLeft(*cutArea) - AreaLeft(*overlayArea)) * s);
        dy = Round((AreaTop(*cutArea) - AreaTop(*overlayArea)) * s);
        ox += AreaLeft(*cutArea) * s;
        oy += AreaTop(*cutArea) * s;
        sourceWidth = target.width();
        sourceHeight = target.height();
        overlayImage = mask->GetOverlayBitmap(StrictErrors);
        cutMaskImage = mask->GetCutMaskBitmap(StrictErrors);
        shadowImage = mask->Shadow ? mask->GetShadowBitmap(StrictErrors) : nullptr;
        tileFactor = TileFactorOf(frame);
    }

    TPhotoCacheKey key;
    key.Element = element;
    key.Serial = element->Serial;
    key.File = photo->File;
    key.PhotoHCenter = photo->HCenter;
    key.PhotoVCenter = photo->VCenter;
    key.PhotoHSize = photo->HSize;
    key.PhotoVSize = photo->VSize;
    key.FrameHSize = frame ? frame->HSize : 0;
    key.FrameVSize = frame ? frame->VSize : 0;
    key.Scale = s;
    if (mask) {
        key.MaskId = mask->Id;
        key.MaskOverlayHSize = overlayArea->HSize;
        key.MaskOverlayVSize = overlayArea->VSize;
    }
    key.Colorized = photoGiven;
    key.ColorOverride = frame ? frame->ColorOverride : 0x1000000;
    key.PixelWidth = photo->PixelWidth;
    key.PixelHeight = photo->PixelHeight;

    // Validity.
    if (!CacheEnabled)
        PhotoCacheValid = false;
    else if (PhotoCacheFilled && (PhotoCache.width() != cw || PhotoCache.height() != ch || !(key == d->PhotoKey)))
        PhotoCacheValid = false;
    if (!PhotoCacheValid)
        ShadowCacheValid = false;
    if (PhotoCacheFilled && PhotoCacheValid && !OutputMode)
        return;

    // a. Mask layers.
    QImage overlay;
    QImage cutMask;
    if (mask) {
        const int overlayWidth = CeilPixels(overlayArea->HSize * s);
        const int overlayHeight = CeilPixels(overlayArea->VSize * s);
        if (overlayImage && mask->OverlayTile && FitsCache(overlayWidth, overlayHeight))
            overlay = mask->OverlayTile->DrawTiled(*overlayImage, overlayWidth, overlayHeight, tileFactor, s, false);
        const int cutWidth = CeilPixels(cutArea->HSize * s);
        const int cutHeight = CeilPixels(cutArea->VSize * s);
        if (cutMaskImage && mask->CutMaskTile && FitsCache(cutWidth, cutHeight))
            cutMask = mask->CutMaskTile->DrawTiled(*cutMaskImage, cutWidth, cutHeight, tileFactor, s, true);
        const int shadowWidth = mask->ShadowArea ? Round(mask->ShadowArea->HSize * s) : 0;
        const int shadowHeight = mask->ShadowArea ? Round(mask->ShadowArea->VSize * s) : 0;
        if (shadowImage && mask->ShadowTile && FitsCache(shadowWidth, shadowHeight)) {
            TShadowKey shadowKey{mask->ShadowTile->FileName, mask->Transformation, shadowWidth, shadowHeight};
            if (!(ShadowCacheFilled && ShadowCacheValid && shadowKey == d->ShadowKey)) {
                ShadowCache = mask->ShadowTile->DrawTiled(*shadowImage, shadowKey.Width, shadowKey.Height, tileFactor,
                                                          s, false);
                ShadowCacheFilled = ShadowCacheValid = !ShadowCache.isNull();
                d->ShadowKey = shadowKey;
            }
        } else {
            ShadowCacheValid = false;
        }
    }

    // b. Source picture.
    QImage picture;
    if (OutputMode) {
        if (EnsureFileAvailable(photo->File) != 0)
            throw EWOCException::CreateCode(kErrorMissingPicture, "RenderEngine.CreateCacheBitmaps",
                                            photo->File.toUtf8(), photo->File);
        TImageUtilsGDIPlus utils;
        picture = utils.VerySimpleLoadGdiPlusBitmapFromFile(photo->File).Image;
    } else {
        const int wanted = std::max(pw, ph);
        QImage bitmap;
        const bool background = d->Sink->HasListener.load() || MessageWindow;
        if (background && d->EnsureMessageWindow()) {
            TBitmapRequestData request;
            request.Requester = MessageWindow;
            bitmap = photo->GetPhotoBitmapForRender(wanted, request);
        } else {
            bitmap = photo->GetPhotoBitmap(wanted);
        }
        if (!bitmap.isNull())
            picture = TImageUtilsGDIPlus::BitmapToGDIPlus(bitmap, QImage::Format_RGB32, false);
    }

    // c. No picture: nothing of this photo can be drawn yet. The cache keeps what it holds only
    // when that was made for this very photo (a lower resolution of it); otherwise it is emptied,
    // so the painters draw nothing instead of another frame's photo.
    if (picture.isNull()) {
        if (!(key == d->PhotoKey)) {
            PhotoCache = QImage();
            ShadowCacheValid = false;
        }
        PhotoCacheFilled = false;
        PhotoCacheValid = false;
        return;
    }

    // d. Source rectangle in picture pixels.
    const double g = std::min(double(picture.width()) / std::max(pw, 1), double(picture.height()) / std::max(ph, 1));
    const QRectF source(Round(ox * g), Round(oy * g), Round(sourceWidth * g), Round(sourceHeight * g));

    // e, f. The composition.
    QImage cache = NewBitmap(cw, ch, StrictErrors, tag);
    if (cache.isNull()) {
        PhotoCacheFilled = false;
        return;
    }
    {
        QPainter painter(&cache);
        d->Check(painter.isActive(), kErrorGraphics, "Error creating graphics object", tag);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (mask) {
            QImage cut = NewBitmap(CeilPixels(cutArea->HSize * s), CeilPixels(cutArea->VSize * s), StrictErrors, tag);
            if (!cut.isNull()) {
                {
                    QPainter cutPainter(&cut);
                    cutPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    cutPainter.drawImage(target, picture, source);
                }
                if (!cutMask.isNull())
                    TImageUtilsGDIPlus::CombineMaskWithBitmap(cut, cutMask, StrictErrors);
                painter.drawImage(QPoint(dx, dy), cut);
            }
        } else {
            painter.drawImage(target, picture, source);
        }
    }

    // g. Colour effect: only for a photo handed in whose frame asks for one (so neither masked
    // frames nor the rotating painter's frames are colorized).
    if (photoGiven && frame && frame->ColorOverride != 0x1000000) {
        const uint32_t rgb = frame->ColorOverride & 0xFFFFFF;
        uint8_t hue = 0, saturation = 0, lightness = 0;
        TImageUtils::RGBToHSLBytes(uint8_t((rgb >> 16) & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t(rgb & 0xFF), hue,
                                   saturation, lightness);
        const TGPStatus status = ColorizeGPBitmap(cache, hue, saturation);
        d->Check(status == TGPStatus::Ok, kErrorDrawImage, "Failed to apply colorize effect", tag, status);
    }

    // h. The overlay on top.
    if (!overlay.isNull()) {
        QPainter painter(&cache);
        painter.drawImage(QPoint(0, 0), overlay);
    }

    // i.
    PhotoCache = cache;
    PhotoCacheFilled = !PhotoCache.isNull();
    PhotoCacheValid = true;
    d->PhotoKey = key;
}

void TRenderEngine::PaintPhoto(QPainter& canvas, TSizeDef* element, double s)
{
    if (!element)
        return;
    auto* frame = dynamic_cast<TPictureDef*>(element);
    if (frame && frame->PictureMask) {
        static const char* tag = "PaintPhoto";
        d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
        TPictureMask* mask = frame->PictureMask.get();
        CreateCacheBitmaps(frame, s);
        if (!mask->Shadow)
            ShadowCacheValid = false;
        canvas.save();
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (ShadowCacheFilled && ShadowCacheValid && mask->ShadowArea && !ShadowCache.isNull()) {
            canvas.setOpacity(Opacity(mask->Shadow->TransparencyLevel));
            canvas.drawImage(QPoint(Round(s * AreaLeft(*mask->ShadowArea)), Round(s * AreaTop(*mask->ShadowArea))),
                             ShadowCache);
        }
        if (!PhotoCache.isNull() && mask->ShapeArea) {
            canvas.setOpacity(Opacity(frame->Transparency));
            canvas.drawImage(QPoint(Round(s * AreaLeft(*mask->ShapeArea)), Round(s * AreaTop(*mask->ShapeArea))),
                             PhotoCache);
        }
        canvas.restore();
        return;
    }
    auto* area = dynamic_cast<TAreaDef*>(element);
    TPhotoDef* photo = area ? area->Photo.get() : dynamic_cast<TPhotoDef*>(element);
    if (!photo || !photo->Valid || !photo->IsRenderable())
        return;
    static const char* tag = "UnbufferedPaintPhoto";
    d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
    CreateCacheBitmaps(photo, s);
    if (PhotoCache.isNull())
        return;
    canvas.save();
    const auto* owner = photo->Owner ? dynamic_cast<TPictureDef*>(photo->Owner->AsSizeDef()) : nullptr;
    if (owner)
        canvas.setOpacity(Opacity(owner->Transparency));
    canvas.drawImage(QPoint(0, 0), PhotoCache);
    canvas.restore();
}

namespace {

// Draws the bitmap into the rectangle turned by the angle (degrees, clockwise on screen) about
// the centre.
void RotateGPBmp2(QPainter& canvas, const QImage& bitmap, const QRectF& rect, double angle, const QPointF& centre,
                  double opacity, bool strict)
{
    if (strict)
        DebugCall(12, kErrorRotateBitmap, "RotateGPBmp2");
    canvas.save();
    QTransform transform = canvas.transform();
    transform.translate(centre.x(), centre.y());
    transform.rotate(angle);
    transform.translate(-centre.x(), -centre.y());
    canvas.setTransform(transform);
    canvas.setOpacity(opacity);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.drawImage(rect, bitmap);
    canvas.restore();
}

} // namespace

void TRenderEngine::PaintRotatePhoto(QPainter& canvas, TPictureDef* frame, double s)
{
    if (!frame || !frame->Photo || !frame->Photo->Valid)
        return;
    static const char* tag = "PaintRotatePhoto";
    d->Check(canvas.isActive(), kErrorGraphics, "Error creating graphics object", tag);
    CreateCacheBitmaps(frame, s);
    const double boxWidth = frame->GetHSize() * s;
    const double boxHeight = frame->GetVSize() * s;
    const QPointF centre(boxWidth / 2, boxHeight / 2);
    const double angle = -frame->Angle * 180.0 / M_PI;
    TPictureMask* mask = frame->PictureMask.get();
    if (mask && !mask->Shadow)
        ShadowCacheValid = false;
    if (mask && mask->Shadow && ShadowCacheFilled && ShadowCacheValid && !ShadowCache.isNull() && mask->ShadowArea
        && mask->ShapeArea) {
        const int ex = Round(s * (mask->ShadowArea->HCenter - mask->ShapeArea->HCenter));
        const int ey = Round(s * (mask->ShadowArea->VCenter - mask->ShapeArea->VCenter));
        const QRectF rect((boxWidth - ShadowCache.width()) / 2 + ex, (boxHeight - ShadowCache.height()) / 2 + ey,
                          ShadowCache.width(), ShadowCache.height());
        RotateGPBmp2(canvas, ShadowCache, rect, angle, centre, Opacity(mask->Shadow->TransparencyLevel), StrictErrors);
    }
    if (PhotoCache.isNull())
        return;
    const QRectF rect((boxWidth - PhotoCache.width()) / 2, (boxHeight - PhotoCache.height()) / 2, PhotoCache.width(),
                      PhotoCache.height());
    RotateGPBmp2(canvas, PhotoCache, rect, angle, centre, Opacity(frame->Transparency), StrictErrors);
}

void TRenderEngine::Private::PaintEmptyFrameOverlay(QPainter& canvas, TPictureDef* frame, double scale)
{
    TPictureMask* mask = frame->PictureMask.get();
    if (!mask)
        return;
    const QImage* overlayImage = mask->OverlayTile ? mask->GetOverlayBitmap(q->StrictErrors) : nullptr;
    if (!overlayImage) {
        // A mask without an overlay picture shows none, whatever an earlier frame showed.
        return;
    }
    frame->UpdateMaskAreas();
    const TPositionData& overlayArea = *mask->ShapeArea;
    TTiledFrameKey key{mask->OverlayTile->FileName, mask->Transformation,
                       CeilPixels(overlayArea.HSize * scale) + 1, CeilPixels(overlayArea.VSize * scale) + 1};
    if (!FitsCache(key.Width, key.Height))
        return;
    if (!q->TiledFrameCacheValid || !(key == TiledKey)) {
        std::lock_guard lock(CompositionLock());
        q->TiledFrameCache = mask->OverlayTile->DrawTiled(*overlayImage, key.Width, key.Height, 1, scale, false);
        q->TiledFrameCacheValid = true;
        TiledKey = key;
    }
    if (!q->TiledFrameCache.isNull())
        canvas.drawImage(QPoint(0, 0), q->TiledFrameCache);
}

} // namespace woc
