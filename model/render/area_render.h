#pragma once
// Order pictures of area elements: the photo of a picture frame or print area cut to what the
// area shows and scaled to the product's resolution (ExtractPictureTo), and whole areas rendered
// with all their elements into a bitmap or a JPEG file (RenderToBitmap, RenderToJpegFile).
// The same extraction, run without writing files, measures how large the result would be.
//
// These are operations of the area elements; they live here, above the elements, because they
// draw through the render engine. InstallPictureExtractor hands ExtractPictureTo to the photos'
// transfer (SavePictureFileIn).

#include "foundation/errors/woc_error.h"
#include "imaging/files/image_utils.h"
#include "model/render/render_engine.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace woc {

class TAreaDef;
class TPhotoBookDef;

// Process-wide settings of order pictures (the application sets them from its settings):
// "order_files_jpg_quality" (default 90) and "jp2k_compression_highquality" (default false).
void SetOrderFilesJpgQuality(int quality);
int GetOrderFilesJpgQuality();
void SetJp2kCompressionHighQuality(bool value);
bool GetJp2kCompressionHighQuality();

// The width in product millimetres the resolution is measured against. Mode 0 takes the
// default mode; 1 the client area's (else the area's) width, 2 the value, 3 the area's share of
// its reference area times the value. An area with a client area allows mode 1 only (604
// "GHSIPMM.MCCHS").
double GetHSizeInProductMM(TAreaDef* area, uint8_t mode, uint8_t defaultMode, double value);

// The part of the photo's image inside the fit area, in source pixels (clamped to the image,
// at least one pixel). With a placement, also the visible part in millimetres of the area's
// outer box, its sizes rounded to a multiple of 10^digits (-2: hundredths).
QRect CalculatePhotoCopyRect(TAreaDef* area, int imageWidth, int imageHeight, int digits, QRectF* placement = nullptr);

// The canvas of the area's aspect around a width x height picture (the binding side stays).
QSize FitAspect(const TAreaDef* area, int width, int height);

struct TExtractParams {
    bool Jpeg2000 = false;
    // Off: the photo file is copied as it is.
    bool Extract = true;
    uint8_t DimensionMode = 1;
    uint8_t DefaultDimensionMode = 1;
    double SizeValue = 0;
    double SecondSizeValue = 0;
    TColor Background = clWhite;
    bool FitToFrame = false;
    int RoundingDigits = -2;
    bool WriteFile = true;
    // Pixels per millimetre at most; 0 or less means 1000.
    double Resolution = 0;
};

struct TExtractResult {
    // (result pixels) / (source pixels).
    double PixelAreaRatio = 0;
    // The visible part of the photo in millimetres of the area's outer box.
    QRectF Placement;
    // The result's pixel size (measured when no file is written).
    QSize PixelSize;
    // The JPEG quality written (100 when the picture was not scaled down).
    int Quality = 100;
};

// The order picture of the area's photo into fileName (whose extension may change: the copy
// takes the photo's own, a JPEG 2000 output that fell back to JPEG ".jpg"). Up to three
// attempts; an EXIF failure (616) turns the EXIF transfer off for the next. `error` holds the
// last failure; the exception of the last attempt is raised.
void ExtractPictureTo(TAreaDef* area, QString& fileName, const TExtractParams& params, TWOCError& error,
                      float& workCounter, TExtractResult& result);

// The retry rule of ExtractPictureTo around one attempt (called with whether EXIF data are
// transferred; it answers whether it wrote a file); for callers that bring their own attempt.
// `fileName` names the written file in the error of the debug test switch.
void RunExtractAttempts(const std::function<bool(bool transferExif)>& attempt, TWOCError& error,
                        const QString& fileName = {});

// The area rendered at width x height pixels onto a new 24-bit bitmap (null for an area or size
// of zero, or when create is off: measuring only). `strictErrors` is the engine's strict mode;
// `layer` as in TRenderEngine::Render. While it renders, `info.Engine` holds its engine (so the
// record's holder can stop it: code 112 passes through, as do 99997 and 615; other failures
// become 651).
QImage RenderToBitmap(TAreaDef* area, int width, int height, bool strictErrors, int layer, bool create,
                      const TRenderInfo& info, float& workCounter);

// The pixel size RenderToJpegFile renders at: resolution x the width in product millimetres,
// the height from the two size values' ratio (first / second; the area's own without them),
// cut in 5 % steps until width + height is at most 12000, turned to the area's orientation.
QSize RenderJpegPixelSize(TAreaDef* area, double resolution, uint8_t mode, uint8_t defaultMode, double firstValue,
                          double secondValue);

struct TRenderJpegParams {
    bool Jpeg2000 = false;
    bool StrictErrors = false;
    int Layer = 0;
    uint8_t DimensionMode = 1;
    uint8_t DefaultDimensionMode = 1;
    double FirstValue = 0;
    double SecondValue = 0;
    bool Create = true;
    // Pixels per millimetre; 0 is refused.
    double Resolution = 0;
};

// The area rendered into a JPEG (or JPEG 2000 with a 200 x 200 "_tmb.jpg" thumbnail) file;
// true when a bitmap was made. `placement` gets the rendered size in millimetres.
bool RenderToJpegFile(TAreaDef* area, QString& fileName, const TRenderJpegParams& params, const TRenderInfo& info,
                      float& workCounter, QRectF* placement = nullptr);

// The photo book's first cover page rendered with its longer side `size` pixels, saved as a
// JPEG of quality 95 and made read-only. False when nothing was saved.
bool SaveCoverThumbnail(TPhotoBookDef* book, int size, const QString& fileName);

// Hands ExtractPictureTo to the photos' transfer (the program's start-up calls it once).
void InstallPictureExtractor();

} // namespace woc
