#pragma once
// The image-utility implementation and its operations on bitmaps in memory: conversions between
// the program's bitmap kinds, resizing and cropping with blank-result detection, rotation, the
// straightening crop of a four-corner selection, masks as alpha channel and the nine-piece resize
// of frame pictures. Failures raise EWOCException with a code of the 600 range.

#include "foundation/errors/woc_error.h"
#include "imaging/files/gp_status.h"
#include "imaging/files/image_utils.h"

#include <QImage>
#include <QPolygon>

#include <cstdint>

class QPainter;

namespace woc {

// Pieces of a frame picture that TiledResize draws.
using TTileUsage = uint8_t;
inline constexpr TTileUsage TileUsageCorners = 1;
inline constexpr TTileUsage TileUsageCentre = 2;
inline constexpr TTileUsage TileUsageEdges = 4;

class TImageUtilsGDIPlus : public TImageUtils {
public:
    TImageUtilsGDIPlus() = default;

    QImage CropRotatedSelection(const QImage& bitmap, const QPolygon& corners, int referenceWidth,
                                int referenceHeight) override;
    QImage RotateBitmap(const QImage& bitmap, uint32_t background, double angle) override;

    // A copy of the bitmap in the given format (callers ask for 32-bit RGB), its alpha ignored as
    // the program's bitmaps carry none; null for a null bitmap. Code 606.
    static QImage BitmapToGDIPlus(const QImage& bitmap, QImage::Format format, bool raiseOnCreationFailure);
    // A 32-bit RGB bitmap of the image drawn over white.
    static QImage GPBitmapToBitmap(const QImage& image);
    // Bilinear drawing in both qualities. An inactive painter raises code 611.
    static void SetDrawQuality(QPainter& graphics, bool highQuality);
    // A width x height ARGB copy of the whole image; high quality pre-filters when it shrinks.
    // Code 600.
    static QImage GetResizedBitmap(const QImage& image, int width, int height, bool highQuality);
    // Replaces the image by its resized version unless it has the size; failures go to the record.
    static void ReplaceBitmapByResizedVersion(QImage& image, int width, int height, bool highQuality,
                                              bool raiseOnSizeFailure, TWOCError& error);
    // The rectangle (x, y, width, height) of the image 1:1 in a new ARGB bitmap. Code 601.
    static QImage GetCroppedBitmap(const QImage& image, int x, int y, int width, int height);
    static void ReplaceBitmapByCroppedVersion(QImage& image, int x, int y, int width, int height,
                                              TWOCError& error);
    // The image turned by angle degrees (clockwise on screen for positive angles) on a canvas
    // enlarged to hold it, filled with the opaque background 0xRRGGBB.
    static QImage RotateGPImage(const QImage& image, uint32_t background, double angle);
    // The selection given by four points in a referenceWidth x referenceHeight space, turned
    // upright (tilt within +-45 degrees) and, with snapToFormat, cut to whole 3x2 or 4x3 units.
    // A 24-bit RGB bitmap, or null when there are not exactly four points or nothing is left.
    static QImage CropQuadrilateral(const QImage& image, const QPolygon& points, bool snapToFormat,
                                    int referenceWidth, int referenceHeight);
    // Replaces the base's alpha channel by the mask's blue values; pixels outside the mask
    // become transparent. The base becomes 32-bit ARGB. Code 611.
    static void CombineMaskWithBitmap(QImage& base, const QImage& mask, bool raiseOnFailure);
    // An ARGB bitmap of the base with the mask applied; the mask alone, or the base alone, when
    // only one is given; null when neither is.
    static QImage CreateMaskedBitmap(const QImage& base, const QImage& mask, bool raiseOnFailure);
    // Nine-piece resize of a frame picture to targetWidth x targetHeight (codes 610, 611).
    static QImage TiledResize(const QImage& picture, int targetWidth, int targetHeight, int left, int top,
                              int rightStart, int bottomStart, double factor, double scale, double widthMM,
                              TTileUsage usage, int measuredWidth, int measuredHeight, bool ignored,
                              bool fillWhite);

    // A canvas that RotateBitmap also draws its results on (for debugging; none by default).
    static void SetDebugCanvas(QImage* canvas);
};

} // namespace woc
