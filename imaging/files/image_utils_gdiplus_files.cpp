// Opening, measuring and loading picture files (fitted, composed into a box, whole), and the
// single-colour tests of the image utilities.

#include "imaging/files/image_utils_gdiplus.h"

#include "foundation/errors/woc_error.h"

#include "foundation/text/utf8_text.h"
#include "imaging/files/bitmap_wrapper.h"
#include "imaging/formats/is_image_files.h"
#include "imaging/formats/jp2_header.h"
#include "imaging/files/property_item_io.h"
#include "foundation/text/small_helpers.h"

#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// Largest side served from the file's thumbnail.
const int kThumbnailLimit = 120;
// Random pixels compared before the full scan of the single-colour tests.
const int kIsochromeProbes = 31;

// Halves away from zero, as the crop arithmetic rounds.
int RoundAway(double value)
{
    return static_cast<int>(std::round(value));
}

// Does not return, so callers test a condition, call this and go on without an else branch.
[[noreturn]] void Raise(int32_t code, const QByteArray& tag, const QByteArray& detail, const QString& wide = {})
{
    throw EWOCException::CreateCode(code, tag, detail, wide, true);
}

// A class-library bitmap: 32-bit RGB, white.
QImage NewCanvas(int width, int height)
{
    QImage bitmap;
    TImageUtils::InitBitmap(bitmap, width, height, pfDevice);
    return bitmap;
}

// Copies the picture 1:1 onto the bitmap at (x, y), replacing what is there.
void DrawAt(QImage& bitmap, const QImage& picture, int x, int y)
{
    if (bitmap.isNull() || picture.isNull())
        return;
    // The painter keeps its default source-over mode, so opaque pixels replace what is there and
    // translucent ones blend with it. Parts of the picture beyond the bitmap are clipped, which
    // lets callers pass a negative x or y for a picture larger than the box.
    QPainter painter(&bitmap);
    painter.drawImage(QPoint(x, y), picture);
}

// The pixels of a bitmap as 32-bit ARGB words (colours compared as the platform reads them).
QImage ArgbPixels(const QImage& bitmap)
{
    // Both formats already hold one QRgb word per pixel, so the scan lines can be read directly
    // and the shared image is returned without a copy. Other formats, premultiplied ones included,
    // must be converted before a comparison of words means anything.
    if (bitmap.format() == QImage::Format_ARGB32 || bitmap.format() == QImage::Format_RGB32)
        return bitmap;
    return bitmap.convertToFormat(QImage::Format_ARGB32);
}

// Whether every pixel of the rectangle (inside the bitmap) equals the reference: a few random
// probes first, as most pictures differ somewhere obvious, then every pixel.
bool RectHasColour(const QImage& pixels, const QRect& rect, QRgb reference)
{
    // The rectangle must not be empty, as bounded() needs a positive limit. The probes only speed
    // up a "no": with half the pixels differing, all 31 miss with a chance of 1 in 2^31. Passing
    // them proves nothing, so the scan below decides and the result never depends on the random
    // numbers.
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < kIsochromeProbes; ++i) {
        const int x = rect.left() + int(random->bounded(rect.width()));
        const int y = rect.top() + int(random->bounded(rect.height()));
        if (reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x] != reference)
            return false;
    }
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (line[x] != reference)
                return false;
    }
    return true;
}

bool IsJp2FileName(const QString& fileName)
{
    // Goes by the text after the last dot, so "a.b.JP2" counts as JPEG 2000; the content of the
    // file is not looked at.
    return QFileInfo(fileName).suffix().compare(QLatin1String("jp2"), Qt::CaseInsensitive) == 0;
}

// Replaces the bitmap by one of the new size that keeps its top-left content (white elsewhere).
void SetBitmapSize(QImage& bitmap, int width, int height)
{
    if (bitmap.width() == width && bitmap.height() == height)
        return;
    // When no canvas of the new size can be created, the bitmap ends up null, which callers see as
    // a width and height of 0.
    QImage resized = NewCanvas(width, height);
    if (!resized.isNull() && !bitmap.isNull()) {
        QPainter painter(&resized);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), bitmap);
    }
    bitmap = resized;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Measuring and loading

bool TImageUtilsGDIPlus::GetImageFileSize(const QString& fileName, int& width, int& height, int& bitsPerPixel)
{
    // Cleared first, so that a file the wrapper cannot open leaves zeros rather than the caller's
    // old values.
    width = 0;
    height = 0;
    bitsPerPixel = 0;
    try {
        if (IsJp2FileName(fileName))
            return ReadJP2Header(fileName, width, height, bitsPerPixel) && width > 0 && height > 0;
        TBitmapWrapper wrapper(fileName, ExtendedFormats);
        width = wrapper.Width();
        height = wrapper.Height();
        bitsPerPixel = PixelFormatDepth(wrapper.PixelFormat());
        return width > 0 && height > 0;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// LoadFittedBitmap's picture out of the opened file; raises as the wrapper does.
QImage FittedPicture(TBitmapWrapper& wrapper, int maxWidth, int maxHeight, int& width, int& height)
{
    // The outputs report the file's own size, not the fitted one, and they stay set when the
    // decoding below gives no picture.
    width = wrapper.Width();
    height = wrapper.Height();
    if (width == 0 || height == 0)
        return {};

    int targetWidth = width;
    int targetHeight = height;
    // A limit of -1 on either side switches the fitting off altogether and the picture keeps its
    // full size.
    if (maxWidth != -1 && maxHeight != -1) {
        const float aspect = float(width) / float(height);
        // When the box is relatively wider than the picture the height decides, otherwise the
        // width. For 4000 x 3000 in 800 x 800 the box ratio 1 is below 1.333, so the width becomes
        // 800 and the height 800 / 1.333 = 600. The min() keeps a small picture from growing: 400
        // x 300 in the same box stays 400 x 300.
        if (double(maxWidth) / double(maxHeight) >= double(aspect)) {
            targetHeight = std::min(height, maxHeight);
            targetWidth = RoundToInt(double(aspect) * targetHeight);
        } else {
            targetWidth = std::min(width, maxWidth);
            targetHeight = RoundToInt(targetWidth / double(aspect));
        }
        // A very slim picture keeps at least one pixel across.
        targetWidth = std::max(targetWidth, 1);
        targetHeight = std::max(targetHeight, 1);
    }

    wrapper.RequestedWidth = targetWidth;
    wrapper.RequestedHeight = targetHeight;
    const QImage picture = std::max(targetWidth, targetHeight) <= kThumbnailLimit
        ? wrapper.GetThumbnail(targetWidth, targetHeight)
        : wrapper.GetScaledPicture(targetWidth, targetHeight, Qt::FastTransformation);
    // A file that cannot be decoded (cut short, damaged tables) gives no picture rather than
    // a blank one of the header's size.
    if (picture.isNull())
        return {};
    // An opaque picture of the size covers the white canvas: converted, the same pixels, with
    // no painter, which splits a larger picture over Qt's one shared thread pool and waits
    // for it (the preload threads and the window's painting queued there).
    const QImage::Format format = PixelFormatToImageFormat(pf24bit);
    // A picture with an alpha channel, or one that came back in another size than the target, does
    // not take this short way and is drawn onto the canvas below.
    if (picture.width() == targetWidth && picture.height() == targetHeight
        && (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_RGB888))
        return picture.convertToFormat(format);
    QImage result(targetWidth, targetHeight, format);
    if (result.isNull())
        return {};
    result.fill(Qt::white);
    QPainter canvas(&result);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(QRect(0, 0, targetWidth, targetHeight), picture);
    return result;
}

} // namespace

QImage TImageUtilsGDIPlus::LoadFittedBitmap(const QString& fileName, int maxWidth, int maxHeight, int& width,
                                            int& height)
{
    width = 0;
    height = 0;
    try {
        // Declared before the wrapper and so destroyed after it: WorkFileName stays valid for as
        // long as the wrapper is in use. The same order is kept in the other loaders.
        const TFileWrapper file(fileName);
        if (file.WorkFileName.isEmpty())
            return {};
        TBitmapWrapper wrapper(file.WorkFileName, ExtendedFormats);
        return FittedPicture(wrapper, maxWidth, maxHeight, width, height);
    } catch (const std::exception&) {
        return {};
    }
}

bool TImageUtilsGDIPlus::ReadPhotoFileHead(const QString& fileName, int fittedEdge, TPhotoFileHead& head)
{
    // A JPEG 2000 file goes through its converter, a protected picture through its reader.
    if (IsJp2FileName(fileName) || IsInsideProgramFolder(fileName))
        return false;
    const QByteArray bytes = ReadJpegHead(fileName);
    if (bytes.isEmpty())
        return false;
    try {
        TBitmapWrapper wrapper(fileName, bytes);
        head.Width = wrapper.Width();
        head.Height = wrapper.Height();
        head.BitsPerPixel = PixelFormatDepth(wrapper.PixelFormat());
        if (head.Width <= 0 || head.Height <= 0)
            return false;
        head.Metadata = PhotoFileMetadataOfHead(bytes);
        // The call still succeeds when the fitted picture comes out null, so a caller that asked
        // for one must test head.Fitted. The two local sizes merely receive the file size that the
        // head already holds. An exception in here turns the whole result into false, with the
        // head partly filled.
        if (fittedEdge > 0) {
            int width = 0;
            int height = 0;
            head.Fitted = FittedPicture(wrapper, fittedEdge, fittedEdge, width, height);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<TBitmapWrapper> TImageUtilsGDIPlus::ResizeWrapper(TBitmapWrapper& wrapper, int width,
                                                                  bool keepAspect, int height)
{
    const int w = wrapper.Width();
    const int h = wrapper.Height();
    // keepAspect is not consulted for a single pixel: the result has exactly the asked width and
    // height.
    if (w == 1 && h == 1) {
        // One pixel stretched to the asked size, as it stands.
        const QImage pixel = GPBitmapToBitmap(wrapper.AsGPBitmap());
        const QImage stretched = StretchedCopy(pixel, width, height);
        return std::make_unique<TBitmapWrapper>(BitmapToGDIPlus(stretched, QImage::Format_RGB32, true));
    }
    // Cross-multiplying compares the two ratios without rounding, in 64 bits because a product
    // such as 40000 x 60000 exceeds an int. For 4000 x 3000 in 800 x 800, 2,400,000 is below
    // 3,200,000, so the width stays 800 and the height becomes 800 * 3000 / 4000 = 600. Nothing
    // here prevents enlarging; a caller that does not want it must not call.
    if (keepAspect && w > 0 && h > 0) {
        if (qint64(h) * width >= qint64(height) * w)
            width = int(qint64(height) * w / h);
        else
            height = int(qint64(width) * h / w);
    }
    // The integer divisions above round down and can reach 0: 3000 x 2 fitted into 100 x 100 gives
    // a height of 200 / 3000 = 0, which is raised to 1.
    width = std::max(width, 1);
    height = std::max(height, 1);
    return std::make_unique<TBitmapWrapper>(wrapper.GetScaledPicture(width, height, Qt::SmoothTransformation));
}

QImage TImageUtilsGDIPlus::LoadScaledBitmap(const QString& fileName, int width, int height, TColor frameColor,
                                            int* originalWidth, int* bitsPerPixel, TColor backgroundColor,
                                            int ratioX, int ratioY, bool keepRatioOrientation, int borderWidth,
                                            TColor borderColor, bool fillBox, bool fitInside, int margin)
{
    if (width == 0 || height == 0)
        return {};
    try {
        const TFileWrapper file(fileName);
        const QString& workFile = file.WorkFileName;

        // The wrapper for the box: a box of thumbnail size is served from the thumbnail.
        if (!QFileInfo::exists(workFile))
            return {};
        int pictureWidth = 0;
        int pictureHeight = 0;
        int depth = 0;
        if (!GetImageFileSize(workFile, pictureWidth, pictureHeight, depth))
            return {};
        // Taken from the file before the wrapper may be replaced by a thumbnail, so both outputs
        // describe the file and not the reduced picture. Either pointer may be null, and neither
        // target is written when the measuring fails.
        if (originalWidth)
            *originalWidth = pictureWidth;
        if (bitsPerPixel)
            *bitsPerPixel = depth;
        auto wrapper = std::make_unique<TBitmapWrapper>(workFile, ExtendedFormats);
        if (std::max(width, height) <= kThumbnailLimit) {
            // The smaller of the two scales makes both sides fit. For 4000 x 3000 in a 120 x 100
            // box they are 0.03 and 0.0333, so the thumbnail asked for is 120 x 90.
            const double s = std::min(double(width) / wrapper->Width(), double(height) / wrapper->Height());
            const int thumbWidth = std::max(1, RoundToInt(wrapper->Width() * s));
            const int thumbHeight = std::max(1, RoundToInt(wrapper->Height() * s));
            QImage thumbnail = wrapper->GetThumbnail(thumbWidth, thumbHeight);
            if (thumbnail.isNull())
                thumbnail = wrapper->GetScaledPicture(thumbWidth, thumbHeight, Qt::SmoothTransformation);
            // The pixel format is read from the old wrapper before the assignment destroys it, so
            // the reduced picture carries on in the format of the opened file.
            const QImage::Format format = ImageFormatOfPixelFormat(wrapper->PixelFormat());
            wrapper = std::make_unique<TBitmapWrapper>(thumbnail.convertToFormat(format));
        }

        int x = 0;
        int y = 0;
        bool resized = false;
        if (fillBox) {
            const qint64 w = wrapper->Width();
            const qint64 h = wrapper->Height();
            const qint64 m = margin;
            // Compares the proportions of picture and box by cross-multiplication. Take 4000 x
            // 3000 in a 200 x 200 box without margin: 600,000 is not above 800,000, so the picture
            // is not the taller one. To cover the box the height leads, giving 266 x 200 with x =
            // -33; with fitInside the width leads, giving 200 x 150 with y = 25.
            const bool taller = h * width - 2 * m > w * height;
            int targetWidth;
            int targetHeight;
            if (taller != fitInside) {
                targetWidth = int(width - 2 * m);
                targetHeight = int((width - 2 * m) * h / w);
            } else {
                targetWidth = int(w * height / h);
                targetHeight = height;
            }
            // The old wrapper is read during the call and destroyed by the assignment once the new
            // one exists.
            wrapper = ResizeWrapper(*wrapper, targetWidth, false, targetHeight);
            x = (width - wrapper->Width()) / 2;
            // A side equal to the box's already counts as not fitting. A 200 x 150 picture in a
            // 200 x 200 box passes through the resize at its own size and is marked as resized,
            // which sends it to the cropping branches of ComposeScaledBitmap instead of the
            // centred one.
            y = (height - wrapper->Height()) / 2;
        } else if (!(wrapper->Width() < width && wrapper->Height() < height)) {
            wrapper = ResizeWrapper(*wrapper, width, true, height);
            resized = true;
        }

        if (fillBox) {
            // The order matters: the background first, then the picture, whose overhang is clipped
            // when it covers the box, and the frame line last so that the picture cannot hide it.
            QImage result = NewCanvas(width, height);
            FillBitmap(result, backgroundColor);
            DrawAt(result, wrapper->AsGPBitmap(), x, y);
            DrawFrameLine(result, borderColor);
            return result;
        }
        const QImage picture = GPBitmapToBitmap(wrapper->AsGPBitmap());
        return ComposeScaledBitmap(picture, width, height, frameColor, backgroundColor, ratioX, ratioY,
                                   keepRatioOrientation, borderWidth, borderColor, !resized, 0);
    } catch (const std::exception&) {
        return {};
    }
}

QImage TImageUtilsGDIPlus::ComposeScaledBitmap(const QImage& bitmap, int width, int height, TColor frameColor,
                                               TColor backgroundColor, int ratioX, int ratioY,
                                               bool keepRatioOrientation, int borderWidth, TColor borderColor,
                                               bool notResized, double explicitRatio)
{
    if (width == 0 || height == 0 || bitmap.isNull())
        return {};
    QImage result = NewCanvas(width, height);
    FillBitmap(result, backgroundColor);
    // Keeps one pixel free on each side of the stretched piece for the frame line; a frame colour
    // of clNone needs none.
    const int frameBorder = frameColor == clNone ? 0 : 1;
    const bool shrink = backgroundColor == clNone;

    if (notResized && bitmap.width() <= width && bitmap.height() <= height) {
        // White replaces the background filled in above. This branch ignores the crop ratio and
        // the border band, and it keeps the full width x height even for a background of clNone.
        FillBitmap(result, clWhite);
        DrawAt(result, bitmap, (width - bitmap.width()) / 2, (height - bitmap.height()) / 2);
        DrawFrameLine(result, frameColor);
    } else if (borderWidth < 1) {
        CropToRatioAndStretch(bitmap, result, frameBorder, ratioX, ratioY, shrink, keepRatioOrientation, clNone,
                              explicitRatio);
        DrawFrameLine(result, frameColor);
    } else {
        // Two passes. The first cuts to the ratio and puts the band around the piece at the
        // picture's own scale; the second has no ratio and stretches picture and band together
        // into the result, so borderWidth counts in pixels of the incoming picture. A border
        // colour of clNone becomes white because clNone as fill colour would switch off the
        // reshaping that makes the band.
        QImage bordered = NewCanvas(bitmap.width(), bitmap.height());
        CropToRatioAndStretch(bitmap, bordered, borderWidth, ratioX, ratioY, false, keepRatioOrientation,
                              borderColor == clNone ? clWhite : borderColor, explicitRatio);
        CropToRatioAndStretch(bordered, result, frameBorder, 0, 0, shrink, keepRatioOrientation, clNone, 0);
        DrawFrameLine(result, frameColor);
    }
    return result;
}

QRect TImageUtilsGDIPlus::CropRectForRatio(int sourceWidth, int sourceHeight, double ratio, bool keepOrientation)
{
    const int sw = sourceWidth;
    const int sh = sourceHeight;
    const double r = ratio;
    int cw = sw;
    int ch = sh;
    if (r > 0 && sw > 0 && sh > 0) {
        // For 4000 x 3000 and a ratio of 1.5 the height needed is 2667, which the source has, so
        // the piece is 4000 x 2667. A 3000 x 4000 source gets the turned piece 2667 x 4000 from
        // the next branch, or, with keepOrientation, 3000 x 2000 from this one.
        if (r >= 1 && (keepOrientation || sw >= sh)) {
            // Landscape piece: the full width unless the source is too low for it.
            const int t = RoundAway(sw / r);
            // The 1 is a tolerance for rounding: a source one pixel short still keeps its full
            // width. With 1000 x 666 and a ratio of 1.5, t is 667 and 666 is not below 666, so the
            // height comes out as 667 and the clamp below brings it back to 666.
            if (sh < t - 1) {
                ch = sh;
                cw = RoundAway(ch * r);
            } else {
                cw = sw;
                ch = RoundAway(cw / r);
            }
        } else if (r >= 1) {
            // Turned to portrait: the full height unless the source is too narrow for it.
            const int t = RoundAway(sh / r);
            if (sw < t - 1) {
                cw = sw;
                ch = RoundAway(cw * r);
            } else {
                ch = sh;
                cw = RoundAway(ch / r);
            }
        } else if (keepOrientation || sw < sh) {
            // An upright piece that stays upright: the full height is used unless the source is
            // too narrow.
            const int t = RoundAway(sh * r);
            if (sw < t - 1) {
                cw = sw;
                ch = RoundAway(cw / r);
            } else {
                ch = sh;
                cw = RoundAway(r * ch);
            }
        } else {
            // An upright ratio laid on its side for a wide source. A square source lands here too:
            // 1000 x 1000 with a ratio of 0.5 gives 1000 x 500, so without keepOrientation a
            // square is cut to a landscape piece for a ratio on either side of 1.
            const int t = RoundAway(sw * r);
            if (sh < t - 1) {
                ch = sh;
                cw = RoundAway(ch / r);
            } else {
                cw = sw;
                ch = RoundAway(r * cw);
            }
        }
        // Guards both ends: rounding may exceed the source by a pixel, and an extreme ratio may
        // round to nothing, as 10 x 10 with a ratio of 100 does (10 / 100 gives 0, raised to 1).
        cw = std::clamp(cw, 1, sw);
        ch = std::clamp(ch, 1, sh);
    }
    // An odd remainder puts the extra pixel before the piece: 3000 - 2667 = 333 gives an offset of
    // 167. The piece still ends inside the source, since even a remainder of 1 gives an offset of
    // 1.
    return QRect(RoundAway((sw - cw) / 2.0), RoundAway((sh - ch) / 2.0), cw, ch);
}

void TImageUtilsGDIPlus::CropToRatioAndStretch(const QImage& source, QImage& destination, int border, int ratioX,
                                               int ratioY, bool shrink, bool keepOrientation, TColor fillColor,
                                               double explicitRatio)
{
    const int sw = source.width();
    const int sh = source.height();
    if (sw <= 0 || sh <= 0)
        return;
    // Exceptions end in this method without a report; the destination then stays as the steps done
    // so far have left it.
    try {
        double r = 0;
        // An explicit ratio wins over the pair. A ratioY of 0 leaves r at 0, for which
        // CropRectForRatio returns the whole source.
        if (explicitRatio > 0)
            r = explicitRatio;
        else if (ratioY != 0)
            r = double(float(ratioX) / float(ratioY));

        const QRect crop = CropRectForRatio(sw, sh, r, keepOrientation);
        const int cw = crop.width();
        const int ch = crop.height();
        // Height over width, the inverse sense of r: a 3:2 piece has q = 0.667. The crop is at
        // least one pixel wide, so the division is defined.
        const double q = double(ch) / double(cw);

        if (fillColor != clNone) {
            // The destination takes the piece's proportion, keeping its longer side.
            int dw = destination.width();
            int dh = destination.height();
            // The longer side keeps its length but follows the orientation of the piece. With q =
            // 0.667 a 1000 x 800 destination becomes 1000 x 667, and an 800 x 1000 one is laid on
            // its side to the same 1000 x 667.
            if (dh > dw) {
                if (q >= 1) {
                    dw = RoundAway(dh / q);
                } else {
                    dw = dh;
                    dh = RoundAway(q * dw);
                }
            } else if (q > 1) {
                dh = dw;
                dw = RoundAway(dh / q);
            } else {
                dh = RoundAway(q * dw);
            }
            SetBitmapSize(destination, std::max(dw, 1), std::max(dh, 1));
            // Filled before the cut below, which keeps the top-left part and with it the fill
            // colour. The parts that the piece does not cover later form the band.
            FillBitmap(destination, fillColor);
            // The longer side loses the border once, which evens out the band after rounding.
            if (double(destination.height()) / destination.width() >= 1)
                SetBitmapSize(destination, destination.width(), std::max(destination.height() - border, 1));
            else
                SetBitmapSize(destination, std::max(destination.width() - border, 1), destination.height());
        }

        // Read again, as the reshaping may have changed them. With a border of 20 and q = 0.667,
        // 1000 x 667 was cut to 980 x 667; the piece is then 940 x 627 at (20, 20), a band of 20
        // on each side. Uncut, it would be 960 x 640 with 20 at the sides but about 14 above and
        // below.
        const int dw = destination.width();
        const int dh = destination.height();
        if (dw <= 0 || dh <= 0)
            return;
        QRect target;
        // A piece relatively taller than the destination is led by the height, any other by the
        // width. A 3:2 piece in 200 x 200 with a border of 1 gets 198 x 132 at (1, 34).
        if (q > double(dh) / dw) {
            const int th = dh - 2 * border;
            const int tw = RoundAway(th / q);
            target = QRect((dw - tw) / 2, border, tw, th);
        } else {
            const int tw = dw - 2 * border;
            const int th = RoundAway(q * tw);
            target = QRect(border, RoundAway((dh - th) / 2.0), tw, th);
        }
        // Must come before the painter is opened, since SetBitmapSize replaces the destination
        // image. In the 200 x 200 example the destination becomes 200 x 134 and the piece moves to
        // (1, 1).
        if (shrink) {
            SetBitmapSize(destination, target.width() + 2 * border, target.height() + 2 * border);
            target.moveTo(border, border);
        }
        // A border that takes up the whole destination leaves no room: 15 pixels of height with a
        // border of 10 give -5. The destination then keeps its fill and gets no picture.
        if (target.width() <= 0 || target.height() <= 0)
            return;
        // Cut first and scaled afterwards, so that the smoothing cannot mix in pixels from outside
        // the crop at its edges. The target already has the piece's proportion up to rounding,
        // hence no further aspect handling.
        const QImage piece =
            source.copy(crop).scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&destination);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target.topLeft(), piece);
    } catch (const std::exception&) {
    }
}

double TImageUtilsGDIPlus::GetEXIFDateTime(const QString& fileName, bool preferOriginal)
{
    const TBitmapWrapper wrapper(fileName, ExtendedFormats);
    const TPropertyItemList items = wrapper.ReadPropertyItems();
    // The first item with the id settles the lookup; later duplicates are not read. The -1 doubles
    // as the mark for a missing item.
    const auto read = [&items](uint32_t id) -> double {
        for (const TPropertyItem& item : items)
            if (item.Id == id)
                return ParseEXIFDateTime(AnsiToWide(PropertyItemText(item)));
        return -1;
    };
    double result = -1;
    if (preferOriginal)
        result = read(PropertyTagDateTimeOriginal);
    // Tested by value, so DateTime is also consulted when the original date is present but its
    // parsing gave -1.
    if (result == -1)
        result = read(PropertyTagDateTime);
    return result;
}

QImage TImageUtilsGDIPlus::LoadFileAsBitmap(const QString& fileName)
{
    // Nothing is caught here: unlike LoadFittedBitmap and LoadScaledBitmap, a failure to open
    // reaches the caller as an exception.
    const TFileWrapper file(fileName);
    TBitmapWrapper wrapper(file.WorkFileName, ExtendedFormats);
    return GPBitmapToBitmap(wrapper.AsGPBitmap());
}

TGPBitmap TImageUtilsGDIPlus::VerySimpleLoadGdiPlusBitmapFromFile(const QString& fileName)
{
    const QByteArray tag = "VerySimpleLoadGdiPlusBitmapFromFile";
    DebugCall(8, kErrorLoadImage, tag);
    const TFileWrapper file(fileName);
    TBitmapWrapper wrapper(file.WorkFileName, ExtendedFormats);
    TGPBitmap result;
    try {
        // An EWOCException from Detach is dropped on purpose of the test below, so that it and an
        // empty picture both end in the same error, which names the work file.
        result.Image = wrapper.Detach();
    } catch (const EWOCException&) {
    }
    if (result.IsNull())
        Raise(kErrorLoadImage, tag, "cannot load file from wrapper", file.WorkFileName);
    result.PropertyItems = wrapper.ReadPropertyItems();

    // The platform decoder has been seen to give blank pictures: a picture of one colour is
    // believed only when the extended reader sees one colour too.
    if (IsGPBitmapIsochrome(result.Image, 0, 0, 0, 0)) {
        // When the second reader gives no picture, IsBitmapIsochrome returns false for the null
        // image, so a one-colour picture that cannot be confirmed is refused as well.
        const QImage second = LoadWithLibrary(file.WorkFileName, 5, true);
        if (!IsBitmapIsochrome(second))
            Raise(kErrorLoadImage, tag, "GDI-Status=" + GPStatusToText(int(wrapper.LastStatus())) + " Isochrome=True",
                  file.WorkFileName);
    }
    return result;
}

TGPBitmap TImageUtilsGDIPlus::LoadGPBitmapFromFile(const QString& fileName, TGPPixelFormat pixelFormat)
{
    const TFileWrapper file(fileName);
    TBitmapWrapper wrapper(file.WorkFileName, ExtendedFormats);
    const TGPPixelFormat format = pixelFormat == GPPixelFormatUndefined ? GPPixelFormat32bppARGB : pixelFormat;
    const QImage::Format imageFormat = ImageFormatOfPixelFormat(format);

    // A JPEG is decoded straight into the format asked for: the same pixels, with no full-size
    // picture in between.
    if (imageFormat != QImage::Format_ARGB32_Premultiplied) {
        // A null result means that this short way does not apply, and the general way below opens
        // and draws the picture.
        QImage direct = wrapper.DecodeJpegAs(imageFormat);
        if (!direct.isNull()) {
            TGPBitmap result(std::move(direct));
            {
                // The items' source is of the result's size: it shares the pixels, copies none.
                TGPBitmap opened(result.Image);
                opened.PropertyItems = wrapper.ReadPropertyItems();
                CopyPropertyItems(opened, result);
            }
            LogPropertyItems(result);
            return result;
        }
    }

    // The opened picture keeps its items beside its pixels, because drawing into the target
    // transfers neither the items nor the resolution; both are copied over separately below.
    TGPBitmap opened(wrapper.AsGPBitmap());
    opened.PropertyItems = wrapper.ReadPropertyItems();
    QImage target(opened.Image.size(), imageFormat);
    if (target.isNull())
        Raise(kErrorLoadImage, "LoadGPBitmapFromFile", "Error creating bitmap", file.WorkFileName);
    target.fill(0);
    {
        // The block ends the painter before the target's resolution is set and the target is
        // handed to the result. Source mode takes over the alpha values as they are instead of
        // blending them with the cleared target.
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), opened.Image);
    }
    target.setDotsPerMeterX(opened.Image.dotsPerMeterX());
    target.setDotsPerMeterY(opened.Image.dotsPerMeterY());
    TGPBitmap result(target);
    CopyPropertyItems(opened, result);
    LogPropertyItems(result);
    return result;
}

TGPBitmap TImageUtilsGDIPlus::LoadGPBitmapWithBitmap(const QString& fileName, QImage& bitmap)
{
    // Cleared at once, so that a load that raises leaves the caller a null bitmap and not the
    // previous picture.
    bitmap = QImage();
    {
        // The block releases the wrapper and then the file before LoadGPBitmapFromFile opens the
        // same file again.
        const TFileWrapper file(fileName);
        TBitmapWrapper wrapper(file.WorkFileName, ExtendedFormats);
        QImage rgb24;
        QImage rgb32;
        if (wrapper.DecodeJpegPair(rgb24, rgb32)) {
            TGPBitmap result(std::move(rgb24));
            {
                // The items' source is of the result's size: it shares the pixels, copies none.
                TGPBitmap opened(result.Image);
                opened.PropertyItems = wrapper.ReadPropertyItems();
                CopyPropertyItems(opened, result);
            }
            LogPropertyItems(result);
            // Handed over last, after the property items are in place, so an exception in those
            // steps still leaves the caller's bitmap null.
            bitmap = std::move(rgb32);
            return result;
        }
    }
    TGPBitmap result = LoadGPBitmapFromFile(fileName, GPPixelFormat24bppRGB);
    bitmap = GPBitmapToBitmap(result.Image);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Single-colour tests

bool TImageUtilsGDIPlus::IsGPBitmapIsochrome(const QImage& bitmap, int x, int y, int width, int height)
{
    const QByteArray tag = "IsGPBitmapIsochrome";
    DebugCall(11, kErrorIsochromeCheck, tag);
    if (bitmap.width() <= 0)
        Raise(kErrorIsochromeCheck, tag, "#1");
    if (bitmap.height() <= 0)
        Raise(kErrorIsochromeCheck, tag, "#2");
    // With a width or height of 0 the rectangle is the whole bitmap, but the reference is still
    // the pixel at (x, y). That point is therefore checked on its own below, before its scan line
    // is read.
    const QRect rect = (width == 0 || height == 0) ? bitmap.rect() : QRect(x, y, width, height);
    if (!bitmap.rect().contains(rect) || !bitmap.rect().contains(QPoint(x, y)) || rect.isEmpty())
        Raise(kErrorIsochromeCheck, tag, "#3");
    const QImage pixels = ArgbPixels(bitmap);
    const QRgb reference = reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x];
    return RectHasColour(pixels, rect, reference);
}

bool TImageUtilsGDIPlus::IsBitmapIsochrome(const QImage& bitmap)
{
    if (bitmap.isNull())
        return false;
    const QImage pixels = ArgbPixels(bitmap);
    // The null test above guarantees that row 0 and its first pixel exist.
    return RectHasColour(pixels, pixels.rect(), reinterpret_cast<const QRgb*>(pixels.constScanLine(0))[0]);
}

bool TImageUtilsGDIPlus::DrawingTurnedIsochrome(const QImage& source, const QImage& target, int x, int y,
                                                int width, int height)
{
    // The target must have pixels: a null one does not give false but raises "#1" from
    // IsGPBitmapIsochrome.
    if (!IsGPBitmapIsochrome(target, 0, 0, 0, 0))
        return false;
    if (source.isNull())
        return true;
    // Only the part of the rectangle that lies on the source can be compared.
    const QRect rect =
        (width == 0 || height == 0) ? source.rect() : QRect(x, y, width, height).intersected(source.rect());
    // Without an overlap there is nothing to compare, and a one-colour target is not held against
    // the drawing.
    if (rect.isEmpty())
        return false;
    // A source area of one colour rightly gives a one-colour target; a varied source area does
    // not, and that is the case reported.
    return !IsGPBitmapIsochrome(source, rect.x(), rect.y(), rect.width(), rect.height());
}

bool TImageUtilsGDIPlus::FileIsIsochrome(const QString& fileName)
{
    // A file that the reader cannot decode gives false, so false does not prove that the picture
    // has several colours.
    return IsBitmapIsochrome(LoadWithLibrary(fileName, 5, true));
}

} // namespace woc
