/*
 * Converts, scales, crops, rotates, masks and stretches QImage pictures, and reports trouble in
 * the terms of GDI+ status codes. An operation typically makes a zero-filled target, opens a
 * painter on it, draws, and turns a bad status into an EWOCException carrying an error code and a
 * tag. The two Replace methods catch that exception and hand it back as a TWOCError, while the
 * mask operations let the caller choose between raising and giving up quietly. Rotation and the
 * cropping of tilted selections first bring the picture to opaque 32-bit RGB and at the end
 * convert the result back over white. The only mutable state shared between calls is a debug
 * canvas pointer, guarded by a mutex.
 */
#include "imaging/files/image_utils_gdiplus.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"

#include "foundation/log/log.h"
#include "imaging/files/vector2d.h"
#include "foundation/text/small_helpers.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace woc {

namespace {

// --- Local helpers ---

QByteArray StatusName(TGPStatus status)
{
    return GPStatusToText(static_cast<int>(status));
}

// Never returns, so callers go on to use what they have just checked without an else branch.
[[noreturn]] void Raise(int32_t code, const QByteArray& tag, const QByteArray& detail, const QString& wide = {})
{
    throw EWOCException::CreateCode(code, tag, detail, wide, true);
}

// A new zero-filled bitmap (transparent, or black without alpha) and the status of making it.
QImage NewBitmap(int width, int height, QImage::Format format, TGPStatus& status)
{
    // The status is set on each path, so callers may pass it uninitialised. Zero or negative sizes
    // count as a parameter error; a null QImage for a valid size counts as lack of memory.
    if (width <= 0 || height <= 0) {
        status = TGPStatus::InvalidParameter;
        return {};
    }
    QImage bitmap(width, height, format);
    if (bitmap.isNull()) {
        status = TGPStatus::OutOfMemory;
        return {};
    }
    // QImage leaves its pixels uninitialised, so without this fill the undrawn parts would show
    // random memory.
    bitmap.fill(0);
    status = TGPStatus::Ok;
    return bitmap;
}

// The painter keeps a pointer to the bitmap, which therefore has to outlive the painting. Callers
// declare the bitmap before the painter, so that the painter is destroyed first, also when an
// exception unwinds the stack.
TGPStatus BeginGraphics(QPainter& graphics, QImage& bitmap)
{
    if (bitmap.isNull())
        return TGPStatus::InvalidParameter;
    return graphics.begin(&bitmap) ? TGPStatus::Ok : TGPStatus::GenericError;
}

// Tells only whether the painter is still active on a device. QPainter's draw calls return
// nothing, so this is the one check made after drawing, and it has to come before end(), which
// makes the painter inactive.
TGPStatus PainterStatus(const QPainter& graphics)
{
    return graphics.isActive() ? TGPStatus::Ok : TGPStatus::WrongState;
}

// The colour bytes of a bitmap as an opaque 32-bit RGB bitmap.
// True when the picture carries only what a new bitmap has: no text, no colour space, the
// default resolution. Such a picture can stand for a new bitmap without being copied.
bool HasNewBitmapMetadata(const QImage& image)
{
    // The defaults are read once from a real image instead of being written as constants, because
    // the default resolution is Qt's own choice.
    static const QImage fresh(1, 1, QImage::Format_RGB32);
    return image.textKeys().isEmpty() && !image.colorSpace().isValid()
        && image.dotsPerMeterX() == fresh.dotsPerMeterX() && image.dotsPerMeterY() == fresh.dotsPerMeterY()
        && image.devicePixelRatio() == 1.0 && image.offset() == fresh.offset();
}

// Drops the alpha channel without blending: a fully transparent red pixel 0x00FF0000 becomes solid
// red 0xFFFF0000. A null image comes back when the conversion fails, and callers have to check for
// it.
QImage OpaqueRgb32(const QImage& bitmap)
{
    // 32-bit RGB is opaque already: shared, not copied (a writer detaches its own copy).
    if (bitmap.format() == QImage::Format_RGB32)
        return bitmap;
    // One copy, made opaque in place and taken as 32-bit RGB as it stands.
    QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return argb;
    const int width = argb.width();
    const int height = argb.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xFF000000u;
    }
    // Allowed without touching the pixels because both formats use 32 bits per pixel; the loop
    // above has already set the top byte to 0xFF, as 32-bit RGB expects.
    argb.reinterpretAsFormat(QImage::Format_RGB32);
    return argb;
}

// Draws a source rectangle into a target rectangle; the high-quality way pre-filters a scaled
// drawing (plain bilinear sampling aliases when it shrinks a picture much).
void DrawImageScaled(QPainter& graphics, const QRect& target, const QImage& image, const QRect& source,
                     bool highQuality)
{
    // Equal sizes need no filtering, so they skip the extra copy and scaling. Copying the source
    // rectangle first keeps the filter from mixing in pixels that lie outside it.
    if (highQuality && target.size() != source.size()) {
        const QImage scaled = image.copy(source).scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        graphics.drawImage(target.topLeft(), scaled);
        return;
    }
    graphics.drawImage(QRectF(target), image, QRectF(source));
}

// Guards both the pointer and the drawing on the canvas behind it. The canvas belongs to whoever
// set it.
std::mutex g_debugCanvasLock;
QImage* g_debugCanvas = nullptr;

// The reporting of the mask and tile operations: logged in debug mode, raised when asked.
class TStepReporter {
public:
    TStepReporter(QByteArray tag, bool raise) : m_tag(std::move(tag)), m_raise(raise) {}

    // False when the step failed and was not raised.
    bool Check(TGPStatus status, const char* message, int32_t code = 611) const
    {
        if (status == TGPStatus::Ok)
            return true;
        if (IsDebugMode())
            LogMessage("GDIPERROR: " + StatusName(status) + " - " + message);
        if (m_raise)
            Raise(code, m_tag, QByteArray(message) + " (GDI-Status=" + StatusName(status) + ")");
        return false;
    }

private:
    QByteArray m_tag;
    bool m_raise;
};

} // namespace

// Prefers the registered utilities when they are of this class. If they are of another type, or
// fetching them throws a standard exception, a single local instance is used instead; it is
// created on first need and lives until the program ends.
TImageUtilsGDIPlus& PlatformImageUtils()
{
    try {
        if (auto* utils = dynamic_cast<TImageUtilsGDIPlus*>(&GetImageUtils()))
            return *utils;
    } catch (const std::exception&) {
    }
    static TImageUtilsGDIPlus fallback;
    return fallback;
}

// ---------------------------------------------------------------------------------------------

QImage TImageUtilsGDIPlus::BitmapToGDIPlus(const QImage& bitmap, QImage::Format format, bool raiseOnCreationFailure)
{
    const QByteArray tag = "BitmapToGDIPlus";
    DebugCall(6, kErrorBitmapConversion, tag);
    if (bitmap.isNull())
        return {};
    const QImage first = OpaqueRgb32(bitmap);
    if (first.isNull()) {
        if (!raiseOnCreationFailure)
            return {};
        Raise(kErrorBitmapConversion, tag, "Error creating GPBitmap (GDI-Status=" + StatusName(TGPStatus::OutOfMemory) + ")");
    }
    // An opaque picture drawn into 32-bit RGB is the picture itself: no second bitmap.
    if (format == QImage::Format_RGB32 && HasNewBitmapMetadata(first))
        return first;
    // Reached for other formats, or when the picture carries text, a colour space or an unusual
    // resolution. Drawing into a new bitmap leaves that metadata behind.
    TGPStatus status;
    QImage second = NewBitmap(first.width(), first.height(), format, status);
    if (status != TGPStatus::Ok)
        Raise(kErrorBitmapConversion, tag, "Error creating second GPBitmap (GDI-Status=" + StatusName(status) + ")");
    QPainter graphics;
    status = BeginGraphics(graphics, second);
    if (status != TGPStatus::Ok)
        Raise(kErrorBitmapConversion, tag, "Draw error in BitmapToGDIPlus (GDI-Status=" + StatusName(status) + ")");
    graphics.drawImage(QPoint(0, 0), first);
    // Painting has to be finished before the bitmap is handed out.
    graphics.end();
    return second;
}

// Flattens a picture onto white, as 32-bit RGB without extra metadata. A black pixel with alpha
// 128, for example, ends up as mid grey, about 127 in each channel. Null stays null.
QImage TImageUtilsGDIPlus::GPBitmapToBitmap(const QImage& image)
{
    if (image.isNull())
        return {};
    // A picture without alpha drawn over white is the picture itself in 32-bit RGB: converted
    // once (or shared when it is 32-bit RGB already), with no cleared canvas in between.
    if (!image.hasAlphaChannel()) {
        // A converted picture that still carries its own metadata is not returned here but drawn
        // on the white canvas below, which drops it.
        QImage bitmap = image.convertToFormat(QImage::Format_RGB32);
        if (HasNewBitmapMetadata(bitmap))
            return bitmap;
    }
    QImage bitmap(image.size(), QImage::Format_RGB32);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::white);
    QPainter canvas(&bitmap);
    canvas.drawImage(QRect(0, 0, image.width(), image.height()), image);
    return bitmap;
}

void TImageUtilsGDIPlus::SetDrawQuality(QPainter& graphics, bool highQuality)
{
    // Both qualities interpolate bilinearly; the high one also pre-filters in DrawImageScaled.
    const auto check = [&graphics](const char* setter) {
        const TGPStatus status = PainterStatus(graphics);
        if (status != TGPStatus::Ok)
            Raise(kErrorGraphics, setter, StatusName(status));
    };
    check("SetInterpolationMode");
    graphics.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (highQuality) {
        check("SetCompositingQuality");
        check("SetPixelOffsetMode");
    }
}

// Always returns an ARGB32 bitmap of exactly the requested size and does not keep the aspect
// ratio. The target is made before the picture is looked at, so with a bad size and a null image
// together the size error is the one raised.
QImage TImageUtilsGDIPlus::GetResizedBitmap(const QImage& image, int width, int height, bool highQuality)
{
    const QByteArray tag = "GetResizedBitmap";
    DebugCall(1, kErrorResizeFailed, tag);
    TGPStatus bitmapStatus;
    QImage result = NewBitmap(width, height, QImage::Format_ARGB32, bitmapStatus);
    QPainter graphics;
    // With no bitmap there is nothing to paint on, so the painter step is marked as failed too and
    // the message below can name both statuses.
    const TGPStatus graphicsStatus =
        bitmapStatus == TGPStatus::Ok ? BeginGraphics(graphics, result) : TGPStatus::InvalidParameter;
    if (bitmapStatus != TGPStatus::Ok || graphicsStatus != TGPStatus::Ok)
        Raise(kErrorResizeFailed, tag, "Error at creating GPBitmap (Bitmap) while resizing (" + StatusName(bitmapStatus)
                            + ") or Graphics (" + StatusName(graphicsStatus) + ")");
    SetDrawQuality(graphics, highQuality);
    if (image.isNull())
        Raise(kErrorResizeFailed, tag,
              "Error at drawing image while resizing (Result=" + StatusName(TGPStatus::InvalidParameter) + ")");
    DrawImageScaled(graphics, QRect(0, 0, width, height), image, image.rect(), highQuality);
    // Taken before end(), since an ended painter would report WrongState. The finished pixels are
    // compared with the source only after painting has stopped.
    const TGPStatus status = PainterStatus(graphics);
    graphics.end();
    const bool turnedIso = DrawingTurnedIsochrome(image, result, 0, 0, image.width(), image.height());
    if (status != TGPStatus::Ok || turnedIso)
        Raise(kErrorResizeFailed, tag, "Irregular error at drawing image while resizing (GDI-Status=" + StatusName(status)
                            + (turnedIso ? ", bitmap turned Iso " : "") + ")");
    return result;
}

// The image is assigned only after resizing has succeeded, so on failure the caller keeps the old
// picture and finds the reason in error. Only EWOCException is caught; other exceptions pass
// through.
void TImageUtilsGDIPlus::ReplaceBitmapByResizedVersion(QImage& image, int width, int height, bool highQuality,
                                                       bool raiseOnSizeFailure, TWOCError& error)
{
    error = TWOCError{};
    try {
        DebugCall(5, kErrorResolutionChange, "ReplaceBitmapByResizedVersion");
        if (image.isNull() && raiseOnSizeFailure)
            Raise(kErrorResolutionChange, "Width", "#1");
        // A null image measures 0 x 0. If it gets past the check above, a request for 0 x 0
        // returns here without error, and other sizes make GetResizedBitmap raise, which fills
        // error.
        if (image.width() == width && image.height() == height)
            return;
        image = GetResizedBitmap(image, width, height, highQuality);
    } catch (const EWOCException& e) {
        error = e.Error();
    }
}

// The result always has the requested size, even where the rectangle reaches beyond the picture;
// those parts stay transparent. With x = -10 and width = 100, the first ten columns are empty and
// the picture's left edge lands in column 10.
QImage TImageUtilsGDIPlus::GetCroppedBitmap(const QImage& image, int x, int y, int width, int height)
{
    const QByteArray tag = "GetCroppedBitmap";
    DebugCall(2, kErrorCropFailed, tag);
    TGPStatus bitmapStatus;
    QImage result = NewBitmap(width, height, QImage::Format_ARGB32, bitmapStatus);
    QPainter graphics;
    const TGPStatus graphicsStatus =
        bitmapStatus == TGPStatus::Ok ? BeginGraphics(graphics, result) : TGPStatus::InvalidParameter;
    if (bitmapStatus != TGPStatus::Ok || graphicsStatus != TGPStatus::Ok)
        Raise(kErrorCropFailed, tag, "Error at creating GPBitmap (GDI-Status=" + StatusName(bitmapStatus)
                            + ") or Graphics (GDI-Status=" + StatusName(graphicsStatus) + ")");
    SetDrawQuality(graphics, true);
    if (image.isNull())
        Raise(kErrorCropFailed, tag,
              "Error at drawing the image while cropping (Result=" + StatusName(TGPStatus::InvalidParameter) + ")",
              QStringLiteral("no file name"));
    graphics.drawImage(QPoint(0, 0), image, QRect(x, y, width, height));
    const TGPStatus status = PainterStatus(graphics);
    graphics.end();
    const bool turnedIso = DrawingTurnedIsochrome(image, result, x, y, width, height);
    if (status != TGPStatus::Ok || turnedIso)
        Raise(kErrorCropFailed, tag, "Irregular error at drawing the image while cropping (GDI-Status=" + StatusName(status)
                            + (turnedIso ? ", bitmap turned Iso " : "") + ")");
    return result;
}

// As with resizing, the image is replaced only after the crop has succeeded, and an EWOCException
// ends up in error.
void TImageUtilsGDIPlus::ReplaceBitmapByCroppedVersion(QImage& image, int x, int y, int width, int height,
                                                       TWOCError& error)
{
    error = TWOCError{};
    try {
        image = GetCroppedBitmap(image, x, y, width, height);
    } catch (const EWOCException& e) {
        error = e.Error();
    }
}

// Turns the picture about its centre by an angle in degrees, clockwise when positive, on a canvas
// enlarged to hold all of it. Areas the turned picture does not cover, and its transparent pixels,
// show the background colour.
QImage TImageUtilsGDIPlus::RotateGPImage(const QImage& image, uint32_t background, double angle)
{
    if (image.isNull())
        return {};
    const double radians = angle * std::numbers::pi / 180.0;
    // Absolute values give the bounding box for all four quadrants. A 100 x 50 picture turned by
    // 90 degrees has c = 0 and s = 1 and needs 50 x 100; at 45 degrees both sides come to about
    // 106.
    const double c = std::fabs(std::cos(radians));
    const double s = std::fabs(std::sin(radians));
    const int width = RoundToInt(image.width() * c + image.height() * s);
    const int height = RoundToInt(image.width() * s + image.height() * c);
    TGPStatus status;
    QImage result =
        NewBitmap(width, height, image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32, status);
    if (status != TGPStatus::Ok)
        Raise(kErrorGraphics, "RotateGPImage", "Error creating bitmap (GDI-Status=" + StatusName(status) + ")");
    // The background's low three bytes are red, green and blue as they stand.
    result.fill(QColor::fromRgb(0xFF000000u | (background & 0x00FFFFFFu)));
    QPainter graphics(&result);
    graphics.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The origin moves to the middle of the canvas before the rotation, and the picture is then
    // drawn from minus half its size. In another order it would turn about a corner and leave the
    // canvas.
    graphics.translate(RoundToInt(width / 2.0), RoundToInt(height / 2.0));
    // Adding a full turn leaves the rotation the same: -90 becomes 270.
    graphics.rotate(angle < 0 ? angle + 360 : angle);
    graphics.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    graphics.end();
    return result;
}

// A null bitmap passes through all three steps and comes back null, without an error.
QImage TImageUtilsGDIPlus::RotateBitmap(const QImage& bitmap, uint32_t background, double angle)
{
    const QImage rotated = RotateGPImage(BitmapToGDIPlus(bitmap, QImage::Format_RGB32, true), background, angle);
    {
        // The lock is held while drawing, so the canvas cannot be exchanged halfway through. The
        // rotated picture is put at the top left and clipped to the canvas.
        std::lock_guard guard(g_debugCanvasLock);
        if (g_debugCanvas && !g_debugCanvas->isNull() && !rotated.isNull()) {
            QPainter canvas(g_debugCanvas);
            canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
            canvas.drawImage(QPoint(0, 0), rotated);
        }
    }
    return GPBitmapToBitmap(rotated);
}

// Null switches the debug drawing off. The call waits for a drawing in progress, so once it
// returns the former canvas is no longer used here and its owner may delete it.
void TImageUtilsGDIPlus::SetDebugCanvas(QImage* canvas)
{
    std::lock_guard guard(g_debugCanvasLock);
    g_debugCanvas = canvas;
}

// The corners are given in a coordinate space of referenceWidth x referenceHeight, not in pixels
// of the bitmap. Snapping to a format is always on here.
QImage TImageUtilsGDIPlus::CropRotatedSelection(const QImage& bitmap, const QPolygon& corners, int referenceWidth,
                                                int referenceHeight)
{
    const QImage source = BitmapToGDIPlus(bitmap, QImage::Format_RGB32, true);
    return GPBitmapToBitmap(CropQuadrilateral(source, corners, true, referenceWidth, referenceHeight));
}

// Cuts a tilted rectangle out of a picture by turning the picture until the selection stands
// upright and copying the upright box. The points have to run around the outline, so that 0 and 2
// are opposite corners. Wrong point counts, null images, non-positive reference sizes and empty
// selections give a null image instead of an error.
QImage TImageUtilsGDIPlus::CropQuadrilateral(const QImage& image, const QPolygon& points, bool snapToFormat,
                                             int referenceWidth, int referenceHeight)
{
    if (points.size() != 4 || image.isNull() || referenceWidth <= 0 || referenceHeight <= 0)
        return {};
    const double pi = std::numbers::pi;

    // The format class of the selection, measured in reference coordinates.
    const QPoint side1 = points[1] - points[0];
    const QPoint side2 = points[3] - points[0];
    const double d1 = std::hypot(double(side1.x()), double(side1.y()));
    const double d2 = std::hypot(double(side2.x()), double(side2.y()));
    // Measured before the corners are scaled, so a picture whose proportions differ from the
    // reference does not influence the class.
    const int formatClass = ClassifyPixelAspect(8, d2, d1);

    // Each axis scales on its own: in a picture 2000 wide with a reference width of 500, x = 100
    // becomes 400.
    QPoint scaled[4];
    for (int i = 0; i < 4; ++i)
        scaled[i] = QPoint(RoundToInt(double(image.width()) * points[i].x() / referenceWidth),
                           RoundToInt(double(image.height()) * points[i].y() / referenceHeight));

    // The tilt of the edge that starts at the leftmost corner, folded into +-45 degrees.
    int first = 0;
    // On equal x the lower index wins. The next corner wraps around from 3 to 0.
    for (int i = 1; i < 4; ++i)
        if (scaled[i].x() < scaled[first].x())
            first = i;
    const int next = (first + 1) % 4;
    double tilt = 0;
    // Coinciding corners have no direction, so the tilt stays 0. The third point shares its x with
    // the next corner and its y with the first, which makes a right triangle with a horizontal
    // leg.
    if (scaled[first] != scaled[next])
        tilt = AngleBetween(scaled[first], scaled[next], QPoint(scaled[next].x(), scaled[first].y()), true);
    const double sign = tilt < 0 ? -1.0 : (tilt > 0 ? 1.0 : 0.0);
    // Replaces a large angle by the shorter turn the other way: 350 degrees becomes -10.
    if (std::fabs(tilt) > pi / 2)
        tilt = (2 * pi - std::fabs(tilt)) * -sign;
    const double sign2 = tilt < 0 ? -1.0 : (tilt > 0 ? 1.0 : 0.0);
    // A rectangle stands upright again after each quarter turn, so the smaller correction will do:
    // 60 degrees becomes -30, and -80 becomes 10.
    if (std::fabs(tilt) > pi / 4)
        tilt = (pi / 2 - std::fabs(tilt)) * -sign2;

    const QPoint centre(RoundToInt(image.width() / 2.0), RoundToInt(image.height() / 2.0));
    // The corners are taken relative to the centre because RotateGPImage turns the picture about
    // its centre. Adding the centre of the enlarged canvas afterwards brings them into the
    // coordinates of the rotated picture.
    QPoint corner0 = RotateVector(scaled[0] - centre, tilt);
    QPoint corner2 = RotateVector(scaled[2] - centre, tilt);

    // White fills the corners of the canvas that the turned picture leaves uncovered, so a
    // selection reaching there shows white.
    const QImage rotated = RotateGPImage(image, 0xFFFFFF, -RoundToInt(tilt * 180.0 / pi));
    const QPoint rotatedCentre(RoundToInt(rotated.width() / 2.0), RoundToInt(rotated.height() / 2.0));
    corner0 += rotatedCentre;
    corner2 += rotatedCentre;

    // Two opposite corners define an upright box; minimum and absolute difference make it
    // independent of which corner comes first.
    int left = std::min(corner0.x(), corner2.x());
    int top = std::min(corner0.y(), corner2.y());
    int width = std::abs(corner2.x() - corner0.x());
    int height = std::abs(corner2.y() - corner0.y());

    // Shrinks the box to the largest whole multiple of 3:2 (class 1) or 4:3 (class 0), upright or
    // lying, and keeps it centred. A 1000 x 700 box of class 0 has min(250, 233) = 233 units,
    // giving 932 x 699 with left moved by 34. Other classes keep the measured box.
    if (snapToFormat && (formatClass == 0 || formatClass == 1)) {
        const bool landscape = width > height;
        const int unitWidth = formatClass == 1 ? (landscape ? 3 : 2) : (landscape ? 4 : 3);
        const int unitHeight = formatClass == 1 ? (landscape ? 2 : 3) : (landscape ? 3 : 4);
        const int units = std::min(width / unitWidth, height / unitHeight);
        const int snappedWidth = units * unitWidth;
        const int snappedHeight = units * unitHeight;
        left += (width - snappedWidth) / 2;
        top += (height - snappedHeight) / 2;
        width = snappedWidth;
        height = snappedHeight;
    }
    // Also catches a box smaller than one unit, where units is 0.
    if (width <= 0 || height <= 0)
        return {};
    // Parts of the rectangle beyond the rotated picture stay black.
    return rotated.copy(QRect(left, top, width, height)).convertToFormat(QImage::Format_RGB888);
}

// Writes the mask into the alpha channel of the base, aligned at the top left; the base's former
// alpha is replaced, not multiplied. The work is done on a copy, so after a failed step the base
// is unchanged. On success it is ARGB32.
void TImageUtilsGDIPlus::CombineMaskWithBitmap(QImage& base, const QImage& mask, bool raiseOnFailure)
{
    const QByteArray tag = "CombineMaskWithBitmap";
    const TStepReporter report(tag, raiseOnFailure);
    // The checks stop at the first failure, so only one message is reported.
    if (!report.Check(base.isNull() ? TGPStatus::InvalidParameter : TGPStatus::Ok, "Error getting base width")
        || !report.Check(base.isNull() ? TGPStatus::InvalidParameter : TGPStatus::Ok, "Error getting base height")
        || !report.Check(mask.isNull() ? TGPStatus::InvalidParameter : TGPStatus::Ok, "Error getting mask width")
        || !report.Check(mask.isNull() ? TGPStatus::InvalidParameter : TGPStatus::Ok, "Error getting mask height"))
        return;

    QImage target = base.convertToFormat(QImage::Format_ARGB32);
    if (!report.Check(target.isNull() ? TGPStatus::OutOfMemory : TGPStatus::Ok, "Error locking baseimage bits"))
        return;
    // Gives the mask a fixed layout of three bytes per pixel, red, green, blue, which the index 3
    // * x + 2 below relies on.
    const QImage maskBits = mask.convertToFormat(QImage::Format_RGB888);
    if (!report.Check(maskBits.isNull() ? TGPStatus::OutOfMemory : TGPStatus::Ok, "Error locking maskimage bits"))
        return;

    // Declared outside the loops so that the handler can name the pixel reached. That handler
    // raises even when raiseOnFailure is false.
    int x = 0;
    int y = 0;
    try {
        for (y = 0; y < target.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
            const uchar* maskLine = y < maskBits.height() ? maskBits.constScanLine(y) : nullptr;
            for (x = 0; x < target.width(); ++x) {
                // The blue byte of the mask pixel; nothing of the base shows beyond the mask.
                const int alpha = (maskLine && x < maskBits.width()) ? maskLine[3 * x + 2] : 0;
                // Keeps the colour and swaps the top byte: 0xFF102030 with a mask value of 0x80
                // becomes 0x80102030.
                line[x] = (line[x] & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
            }
        }
    } catch (const std::exception&) {
        Raise(kErrorGraphics, tag, QByteArray("CombineMaskWithBitmap Exception at X=") + QByteArray::number(x) + " Y="
                            + QByteArray::number(y));
    }
    base = target;
}

// Takes the size from the base, or from the mask when there is no base, in which case the result
// is the picture of the mask itself. Two null inputs give a null image without a report.
QImage TImageUtilsGDIPlus::CreateMaskedBitmap(const QImage& base, const QImage& mask, bool raiseOnFailure)
{
    if (base.isNull() && mask.isNull())
        return {};
    const TStepReporter report("CreateMaskedBitmap", raiseOnFailure);
    const QSize size = base.isNull() ? mask.size() : base.size();
    TGPStatus status;
    QImage result = NewBitmap(size.width(), size.height(), QImage::Format_ARGB32, status);
    if (!report.Check(status, "Error creating bitmap"))
        return {};
    {
        // This scope ends the painter before CombineMaskWithBitmap reads and replaces the result.
        QPainter graphics;
        if (!report.Check(BeginGraphics(graphics, result), "Error creating graphics object"))
            return {};
        // Source mode copies pixels together with their alpha instead of blending them onto the
        // empty bitmap.
        graphics.setCompositionMode(QPainter::CompositionMode_Source);
        // A base without a mask comes through unmasked.
        graphics.drawImage(QPoint(0, 0), base.isNull() ? mask : base);
        report.Check(PainterStatus(graphics), "Error drawing image", 610);
    }
    if (!base.isNull() && !mask.isNull())
        CombineMaskWithBitmap(result, mask, raiseOnFailure);
    return result;
}

// Cuts the picture into nine pieces by two vertical and two horizontal lines and rebuilds it at
// the target size: corners get their computed border size, edges stretch along one direction, the
// centre along both. The cut lines are given in the measured size, not in pixels. Pieces not
// selected by usage leave the background visible.
QImage TImageUtilsGDIPlus::TiledResize(const QImage& picture, int targetWidth, int targetHeight, int left, int top,
                                       int rightStart, int bottomStart, double factor, double scale, double widthMM,
                                       TTileUsage usage, int measuredWidth, int measuredHeight, bool /*ignored*/,
                                       bool fillWhite)
{
    if (picture.isNull())
        return {};
    // Raising is on, so the unchecked results of Check below are fine: a failed step does not
    // return.
    const TStepReporter report("TiledResize", true);
    const int w = picture.width();
    const int h = picture.height();

    TGPStatus status;
    QImage result = NewBitmap(targetWidth, targetHeight, QImage::Format_ARGB32, status);
    report.Check(status, "Error creating bitmap");
    QPainter graphics;
    report.Check(BeginGraphics(graphics, result), "Error creating graphics object");
    report.Check(PainterStatus(graphics), "Error setting interpolation mode");
    graphics.setRenderHint(QPainter::SmoothPixmapTransform, false);
    report.Check(PainterStatus(graphics), "Error setting pixel offset mode");

    const QColor brush = fillWhite ? QColor(255, 255, 255, 255) : QColor(255, 255, 255, 0);
    if (fillWhite) {
        graphics.setCompositionMode(QPainter::CompositionMode_Source);
        graphics.fillRect(result.rect(), brush);
        report.Check(PainterStatus(graphics), "Error filling rectangle");
    }
    // A measured height of 0 would divide by zero just the same.
    if (measuredWidth == 0 || measuredHeight == 0)
        throw std::runtime_error("Original bitmap data missing.");

    // Converts the cut lines to pixels of the actual picture: 200 pixels wide with a measured
    // width of 100 turns left = 10 into 20 and rightStart = 90 into 180.
    const int srcLeft = RoundToInt(double(w) / measuredWidth * left);
    const int srcRightStart = RoundToInt(double(w) / measuredWidth * rightStart);
    const int srcTop = RoundToInt(double(h) / measuredHeight * top);
    const int srcBottomStart = RoundToInt(double(h) / measuredHeight * bottomStart);

    // The lower limit of 0.01 keeps a zero or negative scale from dividing by zero or flipping the
    // sign. With w = 200, scale = 2 and factor = 1, k is 100, and a 20 pixel border at widthMM =
    // 50 becomes 20 / 100 * 50 = 10. A factor of zero or less leaves the borders at their pixel
    // size.
    const double k = w / std::max(scale, 0.01) * factor;
    const auto scaled = [k, widthMM](int v) { return k <= 0 ? v : RoundToInt(v / k * widthMM); };
    const int L = scaled(srcLeft);
    const int R = scaled(w - srcRightStart);
    const int T = scaled(srcTop);
    const int B = scaled(h - srcBottomStart);
    // The middle takes what the borders leave: 300 wide with borders of 10 and 10 gives 280. It
    // turns negative when the borders exceed the target, and drawPiece then skips the pieces that
    // depend on it.
    const int M = targetWidth - L - R;
    const int N = targetHeight - T - B;

    // Each piece goes through its own brush-filled bitmap, then is stretched without smoothing.
    graphics.setCompositionMode(QPainter::CompositionMode_Source);
    const auto drawPiece = [&](const QRect& source, const QRect& target) {
        // An empty or inverted target draws nothing (a negative extent would mirror the piece).
        if (target.width() <= 0 || target.height() <= 0)
            return;
        TGPStatus tileStatus;
        // The minimum of 1 keeps the tile valid for an empty source piece. Its target area is then
        // painted with the plain brush colour.
        QImage tile = NewBitmap(std::max(1, source.width()), std::max(1, source.height()), QImage::Format_ARGB32,
                                tileStatus);
        report.Check(tileStatus, "Error creating bitmap");
        tile.fill(brush);
        if (source.width() > 0 && source.height() > 0) {
            QPainter tileGraphics(&tile);
            // Drawn with normal blending, so transparent parts of the picture take on white when
            // fillWhite is set and stay transparent otherwise.
            tileGraphics.drawImage(QPoint(0, 0), picture, source);
            report.Check(PainterStatus(tileGraphics), "Error drawing tile", 610);
        }
        graphics.drawImage(QRectF(target), tile, QRectF(tile.rect()));
        report.Check(PainterStatus(graphics), "Error drawing image", 610);
    };

    // The usage values are bit flags and can be combined. L + M equals targetWidth - R, so the
    // right-hand pieces end exactly at the target's edge, as the lower ones do through
    // targetHeight - B.
    if (usage & TileUsageCorners) {
        drawPiece(QRect(0, 0, srcLeft, srcTop), QRect(0, 0, L, T));
        drawPiece(QRect(srcRightStart, 0, w - srcRightStart, srcTop), QRect(L + M, 0, R, T));
        drawPiece(QRect(0, srcBottomStart, srcLeft, h - srcBottomStart), QRect(0, targetHeight - B, L, B));
        drawPiece(QRect(srcRightStart, srcBottomStart, w - srcRightStart, h - srcBottomStart),
                  QRect(L + M, targetHeight - B, R, B));
    }
    // Top and bottom edges stretch across M, left and right edges along N; the border thickness
    // matches that of the corners, so the pieces meet without gaps.
    if (usage & TileUsageEdges) {
        drawPiece(QRect(srcLeft, 0, srcRightStart - srcLeft, srcTop), QRect(L, 0, M, T));
        drawPiece(QRect(0, srcTop, srcLeft, srcBottomStart - srcTop), QRect(0, T, L, N));
        drawPiece(QRect(srcRightStart, srcTop, w - srcRightStart, srcBottomStart - srcTop), QRect(L + M, T, R, N));
        drawPiece(QRect(srcLeft, srcBottomStart, srcRightStart - srcLeft, h - srcBottomStart),
                  QRect(L, targetHeight - B, M, B));
    }
    if (usage & TileUsageCentre)
        drawPiece(QRect(srcLeft, srcTop, srcRightStart - srcLeft, srcBottomStart - srcTop), QRect(L, T, M, N));
    graphics.end();
    return result;
}

} // namespace woc
