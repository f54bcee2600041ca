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
#include "imaging/formats/picture_memory.h"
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

// Guards what the engines share while they build cached bitmaps: the masks' pictures and the
// overlay cache, the image server's caches, and the question about a missing photo file (one at
// a time). Output mode lets it go once those steps are done: reading the photo whole from its
// file and composing it use only this engine's state and pictures of its own, so engines that
// render order pictures side by side decode and compose at the same time.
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
    QImage image = NewPicture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        if (strict)
            throw EWOCException::CreateCode(kErrorRenderMemory, tag, "Error creating bitmap");
        return image;
    }
    image.fill(Qt::transparent);
    return image;
}

// Where the photo of one frame goes in the composed bitmap, in device pixels.
struct TCompositionPlan {
    int PhotoWidth = 0;  // the whole photo
    int PhotoHeight = 0;
    int Width = 0;       // the composed bitmap: the frame, or the mask's overlay
    int Height = 0;
    QRectF Target;       // where the photo's part is drawn (in the cut bitmap under a mask)
    double OffsetX = 0;  // the photo's part, before scaling to picture pixels
    double OffsetY = 0;
    double SourceWidth = 0;
    double SourceHeight = 0;
    QPoint CutCorner;    // the cut mask's corner inside the overlay
    const TPositionData* OverlayArea = nullptr;
    const TPositionData* CutArea = nullptr;
    const QImage* OverlayImage = nullptr;
    const QImage* CutMaskImage = nullptr;
    const QImage* ShadowImage = nullptr;
    double TileFactor = 1;
};

TCompositionPlan PlanComposition(TPictureDef* frame, const TPhotoDef& photo, TPictureMask* mask, double s,
                                 bool strict)
{
    TCompositionPlan plan;
    plan.PhotoWidth = Round(photo.HSize * s);
    plan.PhotoHeight = Round(photo.VSize * s);
    plan.Width = frame ? Round(frame->HSize * s) : plan.PhotoWidth;
    plan.Height = frame ? Round(frame->VSize * s) : plan.PhotoHeight;
    plan.Target = QRectF(0, 0, plan.Width, plan.Height);
    plan.OffsetX = -(photo.HCenter - photo.HSize / 2) * s;
    plan.OffsetY = -(photo.VCenter - photo.VSize / 2) * s;
    plan.SourceWidth = plan.Width;
    plan.SourceHeight = plan.Height;
    if (!mask)
        return plan;
    frame->UpdateMaskAreas();
    const TPositionData* overlayArea = mask->ShapeArea.get();
    const TPositionData* cutArea = mask->ClientArea.get();
    plan.OverlayArea = overlayArea;
    plan.CutArea = cutArea;
    plan.Width = Round(overlayArea->HSize * s);
    plan.Height = Round(overlayArea->VSize * s);
    plan.Target = QRectF(0, 0, cutArea->HSize * s, cutArea->VSize * s);
    // Where the cut mask starts inside the overlay; the photo's part begins at the cut mask's
    // corner (inside the shadow allowance around the overlay).
    plan.CutCorner = QPoint(Round((AreaLeft(*cutArea) - AreaLeft(*overlayArea)) * s),
                            Round((AreaTop(*cutArea) - AreaTop(*overlayArea)) * s));
    plan.OffsetX += AreaLeft(*cutArea) * s;
    plan.OffsetY += AreaTop(*cutArea) * s;
    plan.SourceWidth = plan.Target.width();
    plan.SourceHeight = plan.Target.height();
    plan.OverlayImage = mask->GetOverlayBitmap(strict);
    plan.CutMaskImage = mask->GetCutMaskBitmap(strict);
    plan.ShadowImage = mask->Shadow ? mask->GetShadowBitmap(strict) : nullptr;
    plan.TileFactor = TileFactorOf(frame);
    return plan;
}

TPhotoCacheKey PhotoCacheKeyOf(const TSizeDef& element, const TPhotoDef& photo, const TPictureDef* frame,
                               const TPictureMask* mask, const TCompositionPlan& plan, double s, bool colorized)
{
    TPhotoCacheKey key;
    key.Element = &element;
    key.Serial = element.Serial;
    key.File = photo.File;
    key.PhotoHCenter = photo.HCenter;
    key.PhotoVCenter = photo.VCenter;
    key.PhotoHSize = photo.HSize;
    key.PhotoVSize = photo.VSize;
    key.FrameHSize = frame ? frame->HSize : 0;
    key.FrameVSize = frame ? frame->VSize : 0;
    key.Scale = s;
    if (mask) {
        key.MaskId = mask->Id;
        key.MaskOverlayHSize = plan.OverlayArea->HSize;
        key.MaskOverlayVSize = plan.OverlayArea->VSize;
    }
    key.Colorized = colorized;
    key.ColorOverride = frame ? frame->ColorOverride : 0x1000000;
    key.PixelWidth = photo.PixelWidth;
    key.PixelHeight = photo.PixelHeight;
    return key;
}

// The mask's overlay and cut mask, tiled to the plan's sizes; null where there is none or it
// would be too big.
void TileMaskLayers(const TPictureMask& mask, const TCompositionPlan& plan, double s, QImage& overlay,
                    QImage& cutMask)
{
    const int overlayWidth = CeilPixels(plan.OverlayArea->HSize * s);
    const int overlayHeight = CeilPixels(plan.OverlayArea->VSize * s);
    if (plan.OverlayImage && mask.OverlayTile && FitsCache(overlayWidth, overlayHeight))
        overlay = mask.OverlayTile->DrawTiled(*plan.OverlayImage, overlayWidth, overlayHeight, plan.TileFactor, s,
                                              false);
    const int cutWidth = CeilPixels(plan.CutArea->HSize * s);
    const int cutHeight = CeilPixels(plan.CutArea->VSize * s);
    if (plan.CutMaskImage && mask.CutMaskTile && FitsCache(cutWidth, cutHeight))
        cutMask = mask.CutMaskTile->DrawTiled(*plan.CutMaskImage, cutWidth, cutHeight, plan.TileFactor, s, true);
}

// The photo's part drawn into `cache`: straight, or through the cut mask at its corner.
void DrawPhotoPart(QPainter& painter, const QImage& picture, const TCompositionPlan& plan, const QImage& cutMask,
                   double s, bool strict, const char* tag)
{
    // The source rectangle in picture pixels.
    const double g = std::min(double(picture.width()) / std::max(plan.PhotoWidth, 1),
                              double(picture.height()) / std::max(plan.PhotoHeight, 1));
    const QRectF source(Round(plan.OffsetX * g), Round(plan.OffsetY * g), Round(plan.SourceWidth * g),
                        Round(plan.SourceHeight * g));
    if (!plan.CutArea) {
        painter.drawImage(plan.Target, picture, source);
        return;
    }
    QImage cut = NewBitmap(CeilPixels(plan.CutArea->HSize * s), CeilPixels(plan.CutArea->VSize * s), strict, tag);
    if (cut.isNull())
        return;
    {
        QPainter cutPainter(&cut);
        cutPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        cutPainter.drawImage(plan.Target, picture, source);
    }
    if (!cutMask.isNull())
        TImageUtilsGDIPlus::CombineMaskWithBitmap(cut, cutMask, strict);
    painter.drawImage(plan.CutCorner, cut);
}

} // namespace

bool TRenderEngine::Private::PhotoCacheUpToDate(int width, int height, const TPhotoCacheKey& key)
{
    if (!q->CacheEnabled)
        q->PhotoCacheValid = false;
    else if (q->PhotoCacheFilled
             && (q->PhotoCache.width() != width || q->PhotoCache.height() != height || !(key == PhotoKey)))
        q->PhotoCacheValid = false;
    if (!q->PhotoCacheValid)
        q->ShadowCacheValid = false;
    return q->PhotoCacheFilled && q->PhotoCacheValid && !q->OutputMode;
}

void TRenderEngine::Private::UpdateShadowCache(const TPictureMask& mask, const QImage* shadowImage, double tileFactor,
                                               double s)
{
    const int shadowWidth = mask.ShadowArea ? Round(mask.ShadowArea->HSize * s) : 0;
    const int shadowHeight = mask.ShadowArea ? Round(mask.ShadowArea->VSize * s) : 0;
    if (!shadowImage || !mask.ShadowTile || !FitsCache(shadowWidth, shadowHeight)) {
        q->ShadowCacheValid = false;
        return;
    }
    TShadowKey shadowKey{mask.ShadowTile->FileName, mask.Transformation, shadowWidth, shadowHeight};
    if (q->ShadowCacheFilled && q->ShadowCacheValid && shadowKey == ShadowKey)
        return;
    q->ShadowCache = mask.ShadowTile->DrawTiled(*shadowImage, shadowKey.Width, shadowKey.Height, tileFactor, s, false);
    q->ShadowCacheFilled = q->ShadowCacheValid = !q->ShadowCache.isNull();
    ShadowKey = shadowKey;
}

QImage TRenderEngine::Private::LoadCompositionPicture(const TPhotoDef& photo, int wanted)
{
    QImage bitmap;
    const bool background = Sink->HasListener.load() || q->MessageWindow;
    if (background && EnsureMessageWindow()) {
        TBitmapRequestData request;
        request.Requester = q->MessageWindow;
        bitmap = photo.GetPhotoBitmapForRender(wanted, request);
    } else {
        bitmap = photo.GetPhotoBitmap(wanted);
    }
    if (bitmap.isNull())
        return QImage();
    return TImageUtilsGDIPlus::BitmapToGDIPlus(bitmap, QImage::Format_RGB32, false);
}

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

    std::unique_lock lock(CompositionLock());
    if (d->Sink->PictureArrived.exchange(false))
        PhotoCacheValid = false;

    const TCompositionPlan plan = PlanComposition(frame, *photo, mask, s, StrictErrors);
    const TPhotoCacheKey key = PhotoCacheKeyOf(*element, *photo, frame, mask, plan, s, photoGiven);
    if (d->PhotoCacheUpToDate(plan.Width, plan.Height, key))
        return;

    QImage overlay;
    QImage cutMask;
    if (mask) {
        TileMaskLayers(*mask, plan, s, overlay, cutMask);
        d->UpdateShadowCache(*mask, plan.ShadowImage, plan.TileFactor, s);
    }

    QImage picture;
    if (OutputMode) {
        if (EnsureFileAvailable(photo->File) != 0)
            throw EWOCException::CreateCode(kErrorMissingPicture, "RenderEngine.CreateCacheBitmaps",
                                            photo->File.toUtf8(), photo->File);
        lock.unlock();
        TImageUtilsGDIPlus utils;
        picture = utils.VerySimpleLoadGdiPlusBitmapFromFile(photo->File).Image;
    } else {
        picture = d->LoadCompositionPicture(*photo, std::max(plan.PhotoWidth, plan.PhotoHeight));
    }
    // No picture: nothing of this photo can be drawn yet. The cache keeps what it holds only when
    // that was made for this very photo (a lower resolution of it); otherwise it is emptied, so
    // the painters draw nothing instead of another frame's photo.
    if (picture.isNull()) {
        if (!(key == d->PhotoKey)) {
            PhotoCache = QImage();
            ShadowCacheValid = false;
        }
        PhotoCacheFilled = false;
        PhotoCacheValid = false;
        return;
    }

    QImage cache = NewBitmap(plan.Width, plan.Height, StrictErrors, tag);
    if (cache.isNull()) {
        PhotoCacheFilled = false;
        return;
    }
    {
        QPainter painter(&cache);
        d->Check(painter.isActive(), kErrorGraphics, "Error creating graphics object", tag);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawPhotoPart(painter, picture, plan, cutMask, s, StrictErrors, tag);
    }

    // Colour effect: only for a photo handed in whose frame asks for one (so neither masked
    // frames nor the rotating painter's frames are colorized).
    if (photoGiven && frame && frame->ColorOverride != 0x1000000) {
        const uint32_t rgb = frame->ColorOverride & 0xFFFFFF;
        uint8_t hue = 0, saturation = 0, lightness = 0;
        TImageUtils::RGBToHSLBytes(uint8_t((rgb >> 16) & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t(rgb & 0xFF), hue,
                                   saturation, lightness);
        const TGPStatus status = ColorizeGPBitmap(cache, hue, saturation);
        d->Check(status == TGPStatus::Ok, kErrorDrawImage, "Failed to apply colorize effect", tag, status);
    }

    // The overlay on top.
    if (!overlay.isNull()) {
        QPainter painter(&cache);
        painter.drawImage(QPoint(0, 0), overlay);
    }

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
