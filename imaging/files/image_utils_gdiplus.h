#pragma once
// The image-utility implementation: opening, measuring, loading (fitted or composed into a box),
// saving (JPEG, BMP, JPEG 2000 with a JPEG fallback) and the EXIF property items of photo files,
// and its operations on bitmaps in memory: conversions between the program's bitmap kinds,
// resizing and cropping with blank-result detection, rotation, the straightening crop of a
// four-corner selection, masks as alpha channel and the nine-piece resize of frame pictures.
// Failures raise EWOCException with a code of the 600 range.

#include "foundation/errors/woc_error.h"
#include "imaging/files/gp_bitmap.h"
#include "imaging/files/gp_status.h"
#include "imaging/files/image_utils.h"

#include <QImage>
#include <QPolygon>

#include <cstdint>
#include <memory>

class QPainter;

namespace woc {

// Pieces of a frame picture that TiledResize draws.
using TTileUsage = uint8_t;
inline constexpr TTileUsage TileUsageCorners = 1;
inline constexpr TTileUsage TileUsageCentre = 2;
inline constexpr TTileUsage TileUsageEdges = 4;

class TBitmapWrapper;

class TImageUtilsGDIPlus : public TImageUtils {
public:
    TImageUtilsGDIPlus() = default;

    // --- The file operations of the interface. LoadFittedBitmap, GetImageFileSize and
    // LoadScaledBitmap never raise: every failure gives a null bitmap or false. ---

    // The picture fitted into the limits with the fastest drawing; results with a longer side of
    // at most 120 pixels come from the file's thumbnail. Never enlarged.
    QImage LoadFittedBitmap(const QString& fileName, int maxWidth, int maxHeight, int& width,
                            int& height) override;
    // ".jp2" files from their header boxes; others through the wrapper (depth of the pixel format).
    bool GetImageFileSize(const QString& fileName, int& width, int& height, int& bitsPerPixel) override;
    bool ReadPhotoFileHead(const QString& fileName, int fittedEdge, TPhotoFileHead& head) override;
    // FillBox: the picture scaled to cover the box (or, with fitInside, to fit it) less twice the
    // margin, drawn centred on the background with a frame line in borderColor. Otherwise the
    // picture fitted inside the box (never enlarged) is composed by ComposeScaledBitmap.
    QImage LoadScaledBitmap(const QString& fileName, int width, int height, TColor frameColor, int* originalWidth,
                            int* bitsPerPixel, TColor backgroundColor, int ratioX, int ratioY,
                            bool keepRatioOrientation, int borderWidth, TColor borderColor, bool fillBox,
                            bool fitInside, int margin) override;
    void SaveBitmapAsJPG2000(const QImage& bitmap, const QString& fileName, int rate) override;
    // DateTimeOriginal (when preferred) or else DateTime of the file's EXIF data; -1 when missing.
    // Raises code 603 when the file cannot be opened as a picture.
    double GetEXIFDateTime(const QString& fileName, bool preferOriginal) override;
    bool SaveBitmapAsJPG(const QImage& bitmap, const QString& fileName, int quality, int width,
                         int height) override;
    QImage LoadFileAsBitmap(const QString& fileName) override;

    // --- Saving. The property items of the bitmap go into the file's EXIF data when it is saved
    // at its own size (a resized copy is a new bitmap without them). Code 605. ---

    // Width or height 0 or below: the bitmap as it is; otherwise a high-quality resized copy.
    // With checkStatus a bitmap without pixels raises "Error getting Width"; without, it is a
    // failed save (false).
    static bool SaveAsJPG(const TGPBitmap& bitmap, const QString& fileName, int quality, bool checkStatus,
                          int width, int height);
    // As SaveAsJPG, as a 24-bit BMP file.
    static bool SaveAsBMP(const TGPBitmap& bitmap, const QString& fileName, bool checkStatus, int width, int height);
    // Through a temporary JPEG (quality 90) and the converter; rate 0 or below: 2 up to
    // 2,000,000 pixels, else 3. Converter failures raise.
    static void SaveAsJPG2000(const TGPBitmap& bitmap, const QString& fileName, int rate, bool checkStatus);
    // The rate SaveAsJPG2000 passes to the converter for a bitmap of the size.
    static int JPG2000RateFor(int width, int height, int rate);
    // SaveAsJPG2000, or when that fails a JPEG (quality 90) in fallbackFileName; savedAsJPG2000
    // tells which. Code 605 "Error saving JPGFallback file " when the fallback fails too.
    static void SaveAsJPG2000WithJPGFallback(const TGPBitmap& bitmap, const QString& fileName,
                                             const QString& fallbackFileName, int rate, bool& savedAsJPG2000,
                                             bool checkStatus);
    // The same for a class-library bitmap (as 32-bit RGB, status checks off).
    static void SaveBitmapAsJPG2000WithJPGFallback(const QImage& bitmap, const QString& fileName,
                                                   const QString& fallbackFileName, int rate,
                                                   bool& savedAsJPG2000);
    // By the lower-case extension: jpg/jpeg (quality 95), jp2 (rate 0; true when the file is not
    // empty), bmp; false for any other extension.
    static bool SaveGPImageByExtension(const TGPBitmap& bitmap, const QString& fileName);

    // --- Loading ---

    // The whole picture with its property items. A picture that comes out of one colour is
    // accepted only when the extended reader also sees one colour; otherwise code 603.
    TGPBitmap VerySimpleLoadGdiPlusBitmapFromFile(const QString& fileName);
    // The picture drawn into a new bitmap of the pixel format (32-bit ARGB for undefined), with
    // the file's property items copied (maker note dropped) and logged.
    TGPBitmap LoadGPBitmapFromFile(const QString& fileName, TGPPixelFormat pixelFormat);
    // LoadGPBitmapFromFile in 24-bit RGB, and `bitmap` := its GPBitmapToBitmap, for a caller
    // that keeps both: a JPEG is decoded once into the two (no full-size copy in between).
    TGPBitmap LoadGPBitmapWithBitmap(const QString& fileName, QImage& bitmap);

    // --- Property items ---

    // Every item but the maker note; the pixel dimensions follow the target's size where it
    // differs from the source's.
    static void CopyPropertyItems(const TGPBitmap& source, TGPBitmap& target);
    static void GetAllPropertyItems(const TGPBitmap& image, TPropertyItemsData& data);
    // Every item of the record (maker note included), the pixel dimensions set to the image's.
    static void SetAllPropertyItems(TGPBitmap& image, const TPropertyItemsData& data);
    // The items of a picture file; false when it has none or cannot be read.
    static bool ReadPropertyItemsOfFile(const QString& fileName, TPropertyItemsData& data);
    // CopyPropertyItems from a picture file.
    static void CopyPropertyItemsFromFile(const QString& fileName, TGPBitmap& target);
    // One report-log line per item; the number of items.
    static int LogPropertyItems(const TGPBitmap& image);
    // Replaces the EXIF thumbnail by a JPEG of about 100 pixels on the longer side, with its
    // resolution, compression and software items.
    static void WriteEXIFThumbnail(TGPBitmap& image);

    // --- Single-colour tests ---

    // Whether the rectangle (width or height 0: the whole bitmap) has the colour of the pixel at
    // (x, y). Code 612: "#1"/"#2" for a bitmap without size, "#3" for pixels outside it.
    static bool IsGPBitmapIsochrome(const QImage& bitmap, int x, int y, int width, int height);
    // Whether the whole bitmap has the colour of its top-left pixel (false without pixels).
    static bool IsBitmapIsochrome(const QImage& bitmap);
    // True when the target is of one colour while the source rectangle (clipped to the source;
    // width or height 0: the whole source) is not; without a source, whether the target is.
    static bool DrawingTurnedIsochrome(const QImage& source, const QImage& target, int x, int y, int width,
                                       int height);
    // Whether the extended reader decodes the file as a picture of one colour.
    static bool FileIsIsochrome(const QString& fileName);

    // --- The composition steps of LoadScaledBitmap ---

    // A width x height bitmap on backgroundColor: a small picture that was not resized is centred
    // unscaled on white; otherwise the picture is cut to the crop ratio and stretched in (inside a
    // border band of borderWidth in borderColor when borderWidth is 1 or more). A background of
    // clNone shrinks the result to the picture. Null for an empty box.
    static QImage ComposeScaledBitmap(const QImage& bitmap, int width, int height, TColor frameColor,
                                      TColor backgroundColor, int ratioX, int ratioY, bool keepRatioOrientation,
                                      int borderWidth, TColor borderColor, bool notResized, double explicitRatio);
    // Cuts the largest centred piece of the crop ratio (explicitRatio when above 0, else
    // ratioX / ratioY; none: the whole source) and stretches it into the destination, inside a
    // border of `border` pixels. A fill colour reshapes and fills the destination first; shrink
    // fits the destination to the stretched piece.
    static void CropToRatioAndStretch(const QImage& source, QImage& destination, int border, int ratioX, int ratioY,
                                      bool shrink, bool keepOrientation, TColor fillColor, double explicitRatio);
    // The largest centred piece of a source of the ratio (width / height; with keepOrientation
    // as given, else turned to the source's orientation); the whole source for a ratio of 0.
    static QRect CropRectForRatio(int sourceWidth, int sourceHeight, double ratio, bool keepOrientation);
    // A new wrapper of the picture scaled to width x height (with keepAspect: fitted inside).
    static std::unique_ptr<TBitmapWrapper> ResizeWrapper(TBitmapWrapper& wrapper, int width, bool keepAspect,
                                                         int height);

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

// The process-wide image utilities when they are this implementation, else one of its own kept
// for the process (tests run without a registered instance).
TImageUtilsGDIPlus& PlatformImageUtils();

} // namespace woc
