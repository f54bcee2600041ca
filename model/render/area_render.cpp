// Order pictures of area elements: extraction of the visible part of a photo at the product's
// resolution, and whole areas rendered into bitmaps and JPEG files.

#include "model/render/area_render.h"

#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/fonts/woc_font.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/files/property_item_io.h"
#include "imaging/formats/picture_memory.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/area_def.h"
#include "model/elements/model_helpers.h"
#include "model/elements/photo_def.h"
#include "model/elements/deco_def.h"
#include "model/pages/page_def.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace woc {

namespace {

// Turns the photo in an area into an order picture, or paints a whole area into a bitmap, and
// saves the result. ExtractPictureTo passes ExtractCore to RunExtractAttempts, which allows up to
// three tries; a try loads or measures the photo, finds its visible rectangle, then reduces,
// crops, fits and saves it, the steps working on one shared TExtractPicture. RenderToJpegFile and
// SaveCoverThumbnail go through RenderToBitmap, which paints with a render engine of its own.
// Extraction and RenderToJpegFile read the two process-wide settings declared here at the moment
// they need them, so a change also reaches work already under way.
std::atomic<int> g_jpgQuality{90};
// Selects the value 2 instead of 0 that both JPEG 2000 save paths hand to the encoder call.
std::atomic<bool> g_jp2kHighQuality{false};

// Half to even, saturated to the int range (sizes come from product files).
int Rnd(double value)
{
    return Round(value);
}

// Names the photo in error records: the original file name when there is one, otherwise the
// working file. A null photo gives an empty string, so callers may pass area->Photo.get()
// unchecked.
QString ChosenName(const TPhotoDef* photo)
{
    if (!photo)
        return {};
    return photo->OriginalFileName.isEmpty() ? photo->File : photo->OriginalFileName;
}

QString WithExtension(const QString& fileName, const QString& extension)
{
    // Only the last suffix is replaced, and the folder is kept exactly as it was written:
    // "out/a.b.jp2" with "_tmb.jpg" becomes "out/a.b_tmb.jpg". The extension must bring its own
    // dot.
    const QFileInfo info(fileName);
    const QString folder = fileName.left(fileName.size() - info.fileName().size());
    return folder + info.completeBaseName() + extension;
}

// The text appended to the detail of picture-preparation failures.
QByteArray DiagnosticText(const TAreaDef* area, const TPhotoDef* photo, bool fitToFrame)
{
    // Reads both pointers without a check, so callers must have an area and a photo at hand.
    return QString::asprintf("\r\nDefInfo:\r\nFitPrnt=%s\r\nPicRenderingError\r\nPicDef: HSize=%f VSize=%f HCenter=%f "
                             "VCenter=%f\r\nPhotoDef: HSize=%f VSize=%f HCenter=%f VCenter=%f)",
                             fitToFrame ? "True" : "False", area->HSize, area->VSize, area->HCenter, area->VCenter,
                             photo->HSize, photo->VSize, photo->HCenter, photo->VCenter)
        .toLatin1();
}

// Scaling and cropping report through a TWOCError instead of throwing. This turns such a record
// into the exception the retry loop understands, keeping the step's own source tag and detail.
[[noreturn]] void RaiseStepFailure(const TWOCError& stepError, const TAreaDef* area, const TPhotoDef* photo,
                                   bool fitToFrame)
{
    throw EWOCException::CreateCode(kErrorPicturePreparation, stepError.SourceTag,
                                    stepError.Detail + DiagnosticText(area, photo, fitToFrame),
                                    photo->File + QStringLiteral(" [") + ChosenName(photo) + QStringLiteral("]"));
}

// Copy mode: the photo file as it is (copied to the target when a file is written).
void CopyPhotoFile(const TPhotoDef* photo, QString& fileName, const TExtractParams& params, float& workCounter,
                   TExtractResult& result)
{
    workCounter += 1;
    if (params.WriteFile) {
        // The bytes are copied without re-encoding, so the target takes the photo's suffix. The
        // caller sees the changed name through the reference: "out.jpg" becomes "out.png" for a
        // PNG photo.
        fileName = WithExtension(fileName, QLatin1Char('.') + QFileInfo(photo->File).suffix());
        // A target that is the photo file itself already holds the picture; removing it
        // first would destroy the photo.
        const QFileInfo source(photo->File), target(fileName);
        // Both files must exist before the paths are compared, because canonicalFilePath() is
        // empty for a missing file and two empty paths would count as the same file.
        const bool sameFile = target.exists() && source.exists()
                              && source.canonicalFilePath() == target.canonicalFilePath();
        // QFile::copy never overwrites, so an older target has to go first or the copy would fail.
        if (!sameFile)
            QFile::remove(fileName);
        if (!sameFile && !QFile::copy(photo->File, fileName))
            throw EWOCException::CreateCode(kErrorSaveImage, "AreaDef.ExtractPictureTo", "Error copying file",
                                            fileName);
    }
    // The size comes from the photo's stored pixel dimensions; the file is not opened to measure
    // it.
    result.PixelSize = QSize(photo->PixelWidth, photo->PixelHeight);
    result.PixelAreaRatio = 1;
}

// The picture being extracted and its current size in pixels.
struct TExtractPicture {
    // Stays null in measuring mode, so later steps take the size from Width and Height and touch
    // the pixels only under WriteFile.
    QImage Image; // decoded only when a file is written
    int Width = 0;
    int Height = 0;
};

// The photo decoded (when a file is written) or only measured.
TExtractPicture LoadSourcePicture(const TPhotoDef* photo, bool writeFile, TImageUtilsGDIPlus& utils)
{
    // Checked outside the try block below, so a missing file keeps its own error code and is not
    // reported as a load failure.
    if (EnsureFileAvailable(photo->File) != 0)
        throw EWOCException::CreateCode(kErrorMissingPicture, "AreaDef.ExtractPictureTo", photo->File.toUtf8(),
                                        photo->File);
    TExtractPicture picture;
    try {
        if (writeFile) {
            TGPBitmap loaded;
            try {
                loaded = utils.VerySimpleLoadGdiPlusBitmapFromFile(photo->File);
            } catch (const EWOCException& e) {
                throw EWOCException::CreateCode(kErrorLoadImage, "ExtractPictureTo", "error loading bitmap",
                                                photo->File);
            }
            if (loaded.Width() <= 0 || loaded.Height() <= 0)
                throw EWOCException::CreateCode(kErrorBitmapDimensions, "ExtractPictureTo", "bitmap has no dimensions");
            picture.Image = loaded.Image;
            picture.Width = picture.Image.width();
            picture.Height = picture.Image.height();
        } else {
            // Measuring avoids decoding the whole picture. A failed measurement leaves 0 x 0,
            // which the check after the try block turns into an error.
            int bits = 0;
            if (!utils.GetImageFileSize(photo->File, picture.Width, picture.Height, bits))
                picture.Width = picture.Height = 0;
        }
    } catch (const EWOCException& e) {
        // Load failures leave here under one code, kErrorLoadImage, including the "no dimensions"
        // error raised above. The inner message is kept as the detail, and the name becomes the
        // one ChosenName gives.
        throw EWOCException::CreateCode(kErrorLoadImage, "AreaDef.ExtractPictureTo", e.Message(), ChosenName(photo));
    }
    if (picture.Width <= 0 || picture.Height <= 0)
        throw EWOCException::CreateCode(kErrorLoadImage, "AreaDef.ExtractPictureTo", "picture dimensions = 0",
                                        ChosenName(photo));
    return picture;
}

// Scale step: a picture finer than the resolution asks is reduced to it, and the copy rectangle
// computed again for the new size. True when the picture was reduced.
bool ScaleToResolution(TAreaDef* area, const TPhotoDef* photo, const TExtractParams& params, TExtractPicture& picture,
                       QRect& copy, TExtractResult& result)
{
    // Resolution is in pixels per millimetre. Without a limit 1000 is used, so a 200 mm wide
    // picture would be reduced only above 200000 pixels.
    const double resolution = params.Resolution <= 0 ? 1000 : params.Resolution;
    const TPosAlign placement = photo->DeterminePosAlign();
    // When the picture will stand on a canvas of the frame's shape, the canvas and not the crop
    // spans the product width. The resolution is therefore measured on the canvas: a 3000 x 3000
    // crop in a 300 x 200 area counts as 4500 pixels wide.
    const bool fitCanvas = params.FitToFrame || ((placement == paInsideDefault || placement == paSinglePictureFitIn)
                                                 && !area->GetClientArea());
    const QSize canvas = fitCanvas ? FitAspect(area, copy.width(), copy.height()) : copy.size();
    const double widthMM = GetHSizeInProductMM(area, params.DimensionMode, params.DefaultDimensionMode,
                                               params.SizeValue);
    // How many times finer the picture is than asked: 6000 pixels over 200 mm at 12 pixels per
    // millimetre give 6000 / 200 / 12 = 2.5. An unknown width gives 0, which leaves the picture as
    // it is.
    const double ratio = widthMM > 0 ? canvas.width() / widthMM / resolution : 0;
    // A picture that must be written goes at the lab's quality, scaled or not: quality 100 made
    // the files about three times the size of the photos they came from.
    result.Quality = GetOrderFilesJpgQuality();
    // Pictures are only ever reduced here; one that is too coarse keeps its pixels. Quality is
    // already set above, so it is valid on this path too.
    if (ratio <= 1)
        return false;
    // The whole picture is scaled, not just the visible part: at ratio 2.5 a photo of 8000 x 6000
    // becomes 3200 x 2400. Very flat pictures keep at least one pixel per side.
    const int newW = std::max(1, Rnd(picture.Width / ratio));
    const int newH = std::max(1, Rnd(picture.Height / ratio));
    if (params.WriteFile) {
        TWOCError stepError;
        TImageUtilsGDIPlus::ReplaceBitmapByResizedVersion(picture.Image, newW, newH, true, true, stepError);
        if (HasWOCError(stepError))
            RaiseStepFailure(stepError, area, photo, params.FitToFrame);
    }
    picture.Width = newW;
    picture.Height = newH;
    // The old rectangle counts pixels of the unscaled picture and would reach outside the reduced
    // one. No placement is asked for, since the caller already has it in product units, which
    // scaling does not change.
    copy = CalculatePhotoCopyRect(area, picture.Width, picture.Height, params.RoundingDigits, nullptr);
    return true;
}

// Fit step: with FitToFrame the cropped picture is centred on a canvas of the frame's shape in
// the background colour. The size of the result; `resultIsochrome` tells whether the picture
// (not the canvas) came out of one colour.
QSize FitIntoFrame(TAreaDef* area, const TExtractParams& params, QImage& image, QSize size, bool& resultIsochrome)
{
    // Stays false when nothing is written, because there are no pixels to examine.
    resultIsochrome = false;
    if (!params.FitToFrame) {
        if (params.WriteFile)
            resultIsochrome = TImageUtilsGDIPlus::IsBitmapIsochrome(image);
        return size;
    }
    // One side of the canvas equals the picture's and the other is at least as long, so the bars
    // appear either left and right or above and below. A 1000 x 1000 picture in a 300 x 200 area
    // gets a 1500 x 1000 canvas and an x offset of 250.
    const QSize canvas = FitAspect(area, size.width(), size.height());
    const int offsetX = (canvas.width() - size.width()) / 2;
    const int offsetY = (canvas.height() - size.height()) / 2;
    if (offsetX < 0 || offsetY < 0)
        throw EWOCException::CreateCode(kErrorPicturePreparation, "ExtractPictureTo:CalculatePhotoCopyRect", {},
                                        QStringLiteral("Offs < 0"));
    if (params.WriteFile) {
        QImage fitted(canvas, QImage::Format_RGB32);
        if (fitted.isNull())
            throw EWOCException::CreateCode(kErrorCreateBitmap, "ExtractPictureTo",
                                            "out of resources when creating GPBitmap");
        fitted.fill(ColorToQColor(params.Background & 0xFFFFFF));
        QPainter painter(&fitted);
        if (!painter.isActive())
            throw EWOCException::CreateCode(kErrorCreateBitmap, "ExtractPictureTo",
                                            "out of resources when creating GPGraphics");
        painter.drawImage(QPoint(offsetX, offsetY), image);
        // The painter must be finished before the canvas replaces the picture, so that no painter
        // is still active on the image when it is shared.
        painter.end();
        image = fitted;
        // Looks only at the rectangle the picture covers, since bars in another colour would hide
        // that the picture itself came out in one colour.
        resultIsochrome = TImageUtilsGDIPlus::IsGPBitmapIsochrome(image, offsetX, offsetY, size.width(), size.height());
    }
    return canvas;
}

// The photo's EXIF data on the output, marked "fitted" unless it was "edited"; with
// `checkExif` a transfer that changed the picture raises.
void TransferExifData(const TAreaDef* area, const TPhotoDef* photo, const TExtractParams& params, TGPBitmap& output,
                      bool checkExif, bool resultIsochrome)
{
    QByteArray mark = GetEXIFManipulatorDataOfFile(photo->File);
    if (mark != "edited")
        mark = "fitted";
    TImageUtilsGDIPlus::CopyPropertyItemsFromFile(photo->File, output);
    // Set after the photo's items have been copied, so that the mark chosen here is the last one
    // written to the output.
    SetEXIFManipulatorData(&output, mark);
    // The error code matters: RunExtractAttempts answers kErrorExifTransfer by leaving EXIF
    // transfer out of the following attempts.
    if (checkExif && TImageUtilsGDIPlus::IsBitmapIsochrome(output.Image) != resultIsochrome)
        throw EWOCException::CreateCode(kErrorExifTransfer, "ExtractPictureTo.BeforeFileSave",
                                        DiagnosticText(area, photo, params.FitToFrame), ChosenName(photo));
}

// JPEG 2000 (JPEG when that fails, `fileName` then names the JPEG) and a JPEG thumbnail whose
// shorter side is 200 pixels.
void SaveAsJpeg2000WithThumbnail(const TGPBitmap& output, QString& fileName)
{
    const QString jpgName = WithExtension(fileName, QStringLiteral(".jpg"));
    bool savedAsJpeg2000 = false;
    try {
        TImageUtilsGDIPlus::SaveAsJPG2000WithJPGFallback(output, fileName, jpgName,
                                                         GetJp2kCompressionHighQuality() ? 2 : 0, savedAsJpeg2000,
                                                         true);
    } catch (const std::exception&) {
        throw EWOCException::CreateCode(kErrorSaveImage, "ExtractPictureTo", "Error saving JP2 file", fileName);
    }
    // The caller's file name must point at the file that really exists, so it changes when the
    // fallback wrote a JPEG. The thumbnail name is the same either way, as both names share one
    // base.
    if (!savedAsJpeg2000)
        fileName = jpgName;
    const QString thumbName = WithExtension(fileName, QStringLiteral("_tmb.jpg"));
    const int shorter = std::min(output.Width(), output.Height());
    // The shorter side sets the scale: 3000 x 2000 gives 0.1 and a thumbnail of 300 x 200. Smaller
    // pictures are enlarged, so 100 x 150 gives 200 x 300.
    const double factor = shorter > 0 ? 200.0 / shorter : 1;
    bool thumbSaved = false;
    try {
        thumbSaved = TImageUtilsGDIPlus::SaveAsJPG(TGPBitmap(output.Image), thumbName, 90, true,
                                                   std::max(1, Rnd(output.Width() * factor)),
                                                   std::max(1, Rnd(output.Height() * factor)));
    } catch (const std::exception&) {
        // An exception and a false return lead to the same error below.
        thumbSaved = false;
    }
    if (!thumbSaved)
        throw EWOCException::CreateCode(kErrorSaveImage, "ExtractPictureTo", "Error saving file", jpgName);
}

// JPEG at the quality; with `checkExif` the saved file is read back and must have kept the
// picture's colours.
void SaveAsJpeg(TImageUtilsGDIPlus& utils, const TAreaDef* area, const TPhotoDef* photo, const TExtractParams& params,
                const TGPBitmap& output, const QString& fileName, int quality, bool checkExif, bool resultIsochrome)
{
    bool saved = false;
    try {
        saved = TImageUtilsGDIPlus::SaveAsJPG(output, fileName, quality, true, 0, 0);
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved)
        throw EWOCException::CreateCode(kErrorSaveImage, "ExtractPictureTo", "Error saving file", fileName);
    if (!checkExif)
        return;
    // Reading the file back costs a full decode, which is why it happens only when the EXIF check
    // is on.
    bool reloadedIsochrome = true;
    try {
        reloadedIsochrome = TImageUtilsGDIPlus::IsBitmapIsochrome(utils.VerySimpleLoadGdiPlusBitmapFromFile(fileName).Image);
    } catch (const EWOCException&) {
        // A file that cannot be read back is given the opposite answer on purpose, so the
        // comparison below fails and the error is raised.
        reloadedIsochrome = !resultIsochrome;
    }
    if (reloadedIsochrome != resultIsochrome)
        throw EWOCException::CreateCode(kErrorExifTransfer, "ExtractPictureTo.AfterFileSave",
                                        DiagnosticText(area, photo, params.FitToFrame), ChosenName(photo));
}

// The frame shows the whole photo at the size of its file, with nothing around it: the file itself
// is that picture. Only a JPEG file whose EXIF data turn nothing goes as it is: the designer shows
// photos as they are stored, and a lab that follows the orientation tag would turn it.
bool IsUnchangedOriginal(const TAreaDef* area, const TPhotoDef* photo, const TExtractParams& params,
                         const TExtractPicture& picture, const QRect& copy, bool scaled)
{
    // Any scaling, cropping or change of format needs a newly encoded picture. The cheap tests
    // come first; the file is opened only when they pass.
    if (scaled || params.Jpeg2000 || copy != QRect(0, 0, picture.Width, picture.Height))
        return false;
    // FitAspect returning the same size means the canvas would add no bars, so fitting would
    // change nothing.
    if (params.FitToFrame && FitAspect(area, copy.width(), copy.height()) != copy.size())
        return false;
    QImageReader reader(photo->File);
    // The format is taken from the image reader and not from the file's suffix.
    if (reader.format() != "jpeg")
        return false;
    return GetOrientationInfo(photo->File) == nullptr;
}

// The photo file's picture as it is stored, under the target's ".jpg" name, with the metadata a
// written picture carries: none, or with EXIF transfer the photo's EXIF data marked "fitted"
// (unless it is marked "edited").
void CopyOriginal(const TPhotoDef* photo, const QString& fileName, bool transferExif)
{
    QFile source(photo->File);
    if (!source.open(QIODevice::ReadOnly))
        throw EWOCException::CreateCode(kErrorLoadImage, "ExtractPictureTo", "error loading bitmap", photo->File);
    QByteArray bytes;
    try {
        // Works on the stored bytes, so the picture is not decoded and compressed again and loses
        // no quality.
        bytes = JpegWithoutMetadata(source.readAll());
        if (transferExif) {
            // The items travel on a carrier: a bitmap without pixels takes none.
            TGPBitmap carrier(QImage(1, 1, QImage::Format_RGB32));
            TImageUtilsGDIPlus::CopyPropertyItemsFromFile(photo->File, carrier);
            QByteArray mark = GetEXIFManipulatorDataOfFile(photo->File);
            SetEXIFManipulatorData(&carrier, mark == "edited" ? mark : QByteArray("fitted"));
            bytes = EmbedPropertyItemsInJpeg(bytes, carrier.PropertyItems);
        }
    } catch (const std::runtime_error& e) {
        throw EWOCException::CreateCode(kErrorSaveImage, "ExtractPictureTo", e.what(), fileName);
    }
    QFile target(fileName);
    // A short write counts as a failure as well, for instance when the disk fills up.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(bytes) != bytes.size())
        throw EWOCException::CreateCode(kErrorSaveImage, "ExtractPictureTo", "Error saving file", fileName);
}

// One attempt of the extraction.
void ExtractCore(TAreaDef* area, QString& fileName, const TExtractParams& params, bool transferExif,
                 float& workCounter, TExtractResult& result)
{
    TPhotoDef* photo = area ? area->Photo.get() : nullptr;
    // Cleared at the start of each attempt, so values from a failed attempt cannot survive into a
    // later one.
    result = TExtractResult{};
    // An area with nothing to extract is not an error: the result stays empty, and
    // ExtractPictureTo takes the empty size to mean that no file was written. The check also
    // protects CalculatePhotoCopyRect, which divides by the photo's size and dereferences the
    // photo.
    if (!area || !photo || area->HSize <= 0 || area->VSize <= 0 || photo->HSize <= 0 || photo->VSize <= 0)
        return;
    if (!photo->Valid)
        throw EWOCException::CreateCode(kErrorGeneral, "PD.EPTI-PHDNV");
    if (!params.Extract) {
        CopyPhotoFile(photo, fileName, params, workCounter, result);
        return;
    }

    TImageUtilsGDIPlus utils;
    TExtractPicture picture = LoadSourcePicture(photo, params.WriteFile, utils);
    // Kept because scaling overwrites the picture's size, while PixelAreaRatio below relates the
    // output to the photo as it was loaded.
    const int sourceW = picture.Width, sourceH = picture.Height;
    // Work grows with the pixel count: 4000 x 3000 adds 24 + 0.1. It is added in every attempt
    // that gets this far, so retries count again.
    workCounter += float(2e-6 * double(picture.Width) * picture.Height + 0.1);

    QRect copy = CalculatePhotoCopyRect(area, picture.Width, picture.Height, params.RoundingDigits, &result.Placement);
    bool sourceIsochrome = false;
    // Must be taken before scaling and cropping, which replace the image in place. It covers only
    // the visible part, the same region the finished picture is judged on.
    if (params.WriteFile)
        sourceIsochrome = TImageUtilsGDIPlus::IsGPBitmapIsochrome(picture.Image, copy.x(), copy.y(), copy.width(),
                                                                   copy.height());
    const bool scaled = ScaleToResolution(area, photo, params, picture, copy, result);
    // Comes after the scale step because it needs to know whether the picture was reduced, and
    // before the crop, which would be wasted work for a photo that goes out as stored.
    if (params.WriteFile && IsUnchangedOriginal(area, photo, params, picture, copy, scaled)) {
        CopyOriginal(photo, fileName, transferExif);
        result.PixelSize = copy.size();
        result.PixelAreaRatio = 1;
        return;
    }

    // Crop step.
    if (params.WriteFile) {
        TWOCError stepError;
        TImageUtilsGDIPlus::ReplaceBitmapByCroppedVersion(picture.Image, copy.x(), copy.y(), copy.width(),
                                                          copy.height(), stepError);
        if (HasWOCError(stepError))
            RaiseStepFailure(stepError, area, photo, params.FitToFrame);
    }
    bool resultIsochrome = false;
    const QSize size = FitIntoFrame(area, params, picture.Image, copy.size(), resultIsochrome);
    result.PixelSize = size;
    // Output pixels per source pixel: a 2000 x 1500 result from a 4000 x 3000 photo gives 0.25.
    // Bars added by FitIntoFrame count as output.
    result.PixelAreaRatio = double(size.width()) * size.height() / (double(sourceW) * sourceH);
    if (!params.WriteFile)
        return;

    // A visible part with several colours that ends up in a single colour means the picture was
    // lost on the way. The test works in one direction only: a photo part that is one colour to
    // begin with, such as plain sky, passes.
    if (resultIsochrome && !sourceIsochrome)
        throw EWOCException::CreateCode(kErrorPicturePreparation, "ExtractPictureTo",
                                        DiagnosticText(area, photo, params.FitToFrame), ChosenName(photo));
    // RGB32 has no alpha channel, so from here on the output is opaque.
    TGPBitmap output(picture.Image.convertToFormat(QImage::Format_RGB32));
    const bool checkExif = transferExif && GetAbortOrderOnExifCorruption();
    if (transferExif)
        TransferExifData(area, photo, params, output, checkExif, resultIsochrome);
    if (params.Jpeg2000)
        SaveAsJpeg2000WithThumbnail(output, fileName);
    else
        SaveAsJpeg(utils, area, photo, params, output, fileName, result.Quality, checkExif, resultIsochrome);
}

} // namespace

void SetOrderFilesJpgQuality(int quality)
{
    // Values outside the range are pulled to its ends: 0 becomes 1 and 150 becomes 100.
    g_jpgQuality = std::clamp(quality, 1, 100);
}

int GetOrderFilesJpgQuality()
{
    return g_jpgQuality.load();
}

void SetJp2kCompressionHighQuality(bool value)
{
    g_jp2kHighQuality = value;
}

bool GetJp2kCompressionHighQuality()
{
    return g_jp2kHighQuality.load();
}

double GetHSizeInProductMM(TAreaDef* area, uint8_t mode, uint8_t defaultMode, double value)
{
    // Resolved before the client-area check, so mode 0 with default mode 1 is accepted for an area
    // that has a client area.
    if (mode == 0)
        mode = defaultMode;
    // For an area with a client area only mode 1 is defined, and it measures the client area, not
    // the outer frame. Other modes raise an error instead of returning a width for the wrong
    // rectangle.
    const TPositionData* client = area->GetClientArea();
    if (client && mode != 1)
        throw EWOCException::CreateCode(kErrorPicturePreparation, "GHSIPMM.MCCHS");
    switch (mode) {
    case 1:
        return client ? client->HSize : area->HSize;
    case 2:
        return value;
    case 3: {
        const TSizeDef* reference = area->GetReferenceArea();
        if (!reference || reference->HSize <= 0)
            return area->HSize;
        // Scales the area by its share of the reference: 50 mm wide in a 200 mm reference whose
        // real width is 300 mm gives 50 / 200 * 300 = 75 mm.
        return area->HSize / reference->HSize * value;
    }
    default:
        // An unknown mode stops a debug run but falls back to the area's own width otherwise. Mode
        // 0 ends up here too when the default mode is also 0.
        if (IsDebugMode())
            throw EWOCException::CreateCode(kErrorGeneral, "GetHSizeInProductMM", "Unknown DimensionCalculationMode");
        return area->HSize;
    }
}

QRect CalculatePhotoCopyRect(TAreaDef* area, int imageWidth, int imageHeight, int digits, QRectF* placement)
{
    // Needs a photo with positive size; neither the pointer nor the divisions by w and h below are
    // guarded here.
    const TPhotoDef& photo = *area->Photo;
    const double aw = area->HSize;
    const double ah = area->VSize;
    // Margins between the area's edges and its client area, left, top, right and bottom. They stay
    // 0 without a client area, so the whole frame is then the window.
    double cl = 0, ct = 0, cr = 0, cb = 0;
    if (const TPositionData* client = area->GetClientArea()) {
        cl = client->HCenter - client->HSize / 2;
        ct = client->VCenter - client->VSize / 2;
        cr = aw - (cl + client->HSize);
        cb = ah - (ct + client->VSize);
    }
    const double hc = photo.HCenter, vc = photo.VCenter, w = photo.HSize, h = photo.VSize;
    // The visible window as fractions of the photo, 0 being its left or top edge and 1 the
    // opposite one. With a 100 wide area and a 200 wide photo centred at 80, fl = (0 - 80 + 100) /
    // 200 = 0.1 and fr = (100 - 80 + 100) / 200 = 0.6. The limits 0 and 1 apply where the photo
    // ends inside the window.
    const double fl = std::max(0.0, (cl - hc + w / 2) / w);
    const double ft = std::max(0.0, (ct - vc + h / 2) / h);
    const double fr = std::min(1.0, (aw - cr - hc + w / 2) / w);
    const double fb = std::min(1.0, (ah - vc + h / 2 - cb) / h);
    if (placement) {
        const double pw = RoundTo((fr - fl) * w, digits);
        const double ph = RoundTo((fb - ft) * h, digits);
        // The middle of the visible part, converted by ClientToOuter. In the example above it is
        // (0.1 + 0.6 - 1) / 2 * 200 + 80 = 50, the middle of the 100 wide area. Only the size is
        // rounded to `digits`; the centre is not.
        const QPointF centre = area->ClientToOuter(QPointF((fl + fr - 1) / 2 * w + hc, (ft + fb - 1) / 2 * h + vc));
        *placement = QRectF(centre.x() - pw / 2, centre.y() - ph / 2, pw, ph);
    }
    const int W = std::max(imageWidth, 1);
    const int H = std::max(imageHeight, 1);
    // The size is settled first and the position then limited by it, so that rounding cannot push
    // the rectangle past the image. A 4000 pixel wide image with fractions 0.1 and 0.6 gives width
    // 2000 and left 400. A photo wholly outside the window has fr below fl, and the negative width
    // becomes one pixel.
    const int width = std::clamp(Rnd((fr - fl) * W), 1, W);
    const int height = std::clamp(Rnd((fb - ft) * H), 1, H);
    const int left = std::clamp(Rnd(W * fl), 0, W - width);
    const int top = std::clamp(Rnd(H * ft), 0, H - height);
    return QRect(left, top, width, height);
}

QSize FitAspect(const TAreaDef* area, int width, int height)
{
    const double aw = area->HSize;
    const double ah = area->VSize;
    if (aw <= 0 || ah <= 0 || width <= 0 || height <= 0)
        return QSize(width, height);
    // Finds the smallest size of the area's shape that holds width x height: one side is kept and
    // the other grows. For 1000 x 1000, a 300 x 200 area gives 1500 x 1000 and a 200 x 300 area
    // gives 1000 x 1500. Sizes that are not positive come back unchanged.
    if (aw / ah > double(width) / height)
        return QSize(Rnd(aw / ah * height), height);
    return QSize(width, Rnd(ah / aw * width));
}

void RunExtractAttempts(const std::function<bool(bool transferExif)>& attempt, TWOCError& error,
                        const QString& fileName)
{
    bool transferExif = GetTransferExifData();
    // Read once before the loop, so all rounds follow the same answer. When set, the first failure
    // is final, and even a successful write ends in the "DebugCall" error below.
    const bool testSwitch = TakeClientInfoLogTest(true);
    bool wroteFile = false;
    for (int round = 1;; ++round) {
        try {
            wroteFile = attempt(transferExif);
            break;
        } catch (const EWOCException& e) {
            error = e.Error();
            // The remaining rounds go without EXIF data: a picture without metadata is preferred
            // to no picture.
            if (e.Code() == kErrorExifTransfer)
                transferExif = false;
            // The third failure is passed on, and in debug mode already the first. Only
            // EWOCException is retried; other exception types leave the loop at once, so an
            // attempt has to convert them itself.
            if (round >= 3 || IsDebugMode() || testSwitch)
                throw;
            LogMessage("ExtractPictureTo: attempt " + QByteArray::number(round) + " failed, retrying");
        }
    }
    if (testSwitch && wroteFile)
        throw EWOCException::CreateCode(kErrorPicturePreparation, "ExtractPictureTo", "DebugCall",
                                        fileName + QStringLiteral(" [DebugCall]"));
}

void ExtractPictureTo(TAreaDef* area, QString& fileName, const TExtractParams& params, TWOCError& error,
                      float& workCounter, TExtractResult& result)
{
    error = TWOCError{};
    TPhotoDef* photo = area ? area->Photo.get() : nullptr;
    RunExtractAttempts(
        [&](bool transferExif) {
            // Cleared for each attempt, because the loop stores the record of a failed round and a
            // later success would otherwise still return with an error set.
            error = TWOCError{};
            try {
                ExtractCore(area, fileName, params, transferExif, workCounter, result);
                return params.WriteFile && !result.PixelSize.isEmpty();
            } catch (const EWOCException& e) {
                TWOCError record = e.Error();
                // The error code stays untouched while the tag and name are replaced, since
                // RunExtractAttempts decides by the code whether to drop EXIF transfer.
                if (photo)
                    record.WideDetail = ChosenName(photo);
                record.SourceTag = "ProductDef.TAreaDef.ExtractPictureTo";
                error = record;
                throw EWOCException::CreateFromError(record);
            } catch (const std::exception& e) {
                // Wrapping foreign exceptions, such as a failed allocation, makes them eligible
                // for a retry like the others.
                TWOCError record = MakeWOCError(kErrorPicturePreparation, "ExtractPictureTo:NonWOCException",
                                                QByteArray(e.what()) + (photo && area ? DiagnosticText(area, photo, params.FitToFrame) : QByteArray()));
                error = record;
                throw EWOCException::CreateFromError(record);
            }
        },
        error, fileName);
}

QImage RenderToBitmap(TAreaDef* area, int width, int height, bool strictErrors, int layer, bool create,
                      const TRenderInfo& info, float& workCounter)
{
    if (!area || area->GetHSize() <= 0 || area->GetVSize() <= 0 || width <= 0 || height <= 0)
        return {};
    QImage bitmap;
    const QString chosen = ChosenName(area->Photo.get());
    // Without `create` nothing is painted and a null image is returned, but the work counter still
    // advances by the same amount, so the method can be used to estimate the work.
    if (create) {
        bitmap = NewPicture(width, height, QImage::Format_RGB32);
        if (bitmap.isNull())
            throw EWOCException::CreateCode(kErrorRenderBitmap, "TAreaDef.RenderToBitmap", "out of memory", chosen);
        bitmap.fill(Qt::white);
        try {
            const auto engine = std::make_shared<TRenderEngine>();
            engine->SetOutputMode(true);
            engine->StrictErrors = strictErrors;
            // The render info's holder reaches this engine (to stop it) while it renders.
            struct TInstalled {
                const TRenderEngineSlot& Slot;
                const std::shared_ptr<TRenderEngine>& Engine;
                std::weak_ptr<TRenderEngine> Previous;
                // Puts the previous engine back on every way out, exceptions included. The object
                // is declared after the engine and before the painter, so the painter is gone
                // first and the engine is still alive during the restore.
                ~TInstalled() { Slot.Restore(Engine, std::move(Previous)); }
            } installed{info.Engine, engine, info.Engine.Install(engine)};
            QPainter painter(&bitmap);
            painter.setClipRect(QRect(0, 0, width, height));
            // The scale comes from the width alone: 1000 pixels for a 200 mm area gives 5 pixels
            // per millimetre. The height only limits what is painted, so it should match the
            // area's proportions.
            engine->Render(painter, area, layer, info, double(width) / area->GetHSize());
        } catch (const EWOCException& e) {
            // These three codes pass unchanged so that callers can still tell a missing picture, a
            // lack of memory or a cancellation from an ordinary rendering failure.
            if (e.Code() == kErrorMissingPicture || e.Code() == kErrorRenderMemory || e.Code() == kErrorCancelledByUser)
                throw;
            throw EWOCException::CreateCode(kErrorRenderArea, "TAreaDef.RenderToBitmap", e.Message(), chosen);
        } catch (const std::exception& e) {
            throw EWOCException::CreateCode(kErrorRenderArea, "TAreaDef.RenderToBitmap", QByteArray(e.what()), chosen);
        }
    }
    workCounter += float(2e-6 * double(width) * height + 0.1);
    return bitmap;
}

QSize RenderJpegPixelSize(TAreaDef* area, double resolution, uint8_t mode, uint8_t defaultMode, double firstValue,
                          double secondValue)
{
    // Without two positive size values the area's own proportions give the height (the ratio of
    // the values would divide by zero).
    const bool valuesGiven = firstValue > 0 && secondValue > 0;
    const double heightPerWidth = valuesGiven ? firstValue / secondValue
                                              : (area->HSize > 0 ? area->VSize / area->HSize : 1.0);
    int u = Rnd(resolution * GetHSizeInProductMM(area, mode, defaultMode, firstValue));
    int v = Rnd(u * heightPerWidth);
    // Keeps width plus height within 12000 pixels by shrinking in steps of five percent. The
    // height is derived from the width again each time, so the proportions hold apart from
    // rounding: 10000 x 5000 reaches 7738 x 3869 after five steps.
    while (u + v > 12000 && u > 0) {
        u = Rnd(u * 0.95);
        v = Rnd(u * heightPerWidth);
    }
    // Gives the pixel size the same orientation as the area by swapping the sides where they
    // disagree: 3000 x 2000 for an upright area becomes 2000 x 3000. A square area counts as not
    // landscape.
    const bool areaLandscape = area->GetHSize() > area->GetVSize();
    const bool sizeLandscape = u > v;
    if (areaLandscape != sizeLandscape && u != v)
        std::swap(u, v);
    return QSize(u, v);
}

bool RenderToJpegFile(TAreaDef* area, QString& fileName, const TRenderJpegParams& params, const TRenderInfo& info,
                      float& workCounter, QRectF* placement)
{
    // Ruled out first because the placement at the end divides by the resolution.
    if (params.Resolution == 0)
        throw std::invalid_argument("ProductDef.TAreaDef.RenderToBitmap");
    const QSize size = RenderJpegPixelSize(area, params.Resolution, params.DimensionMode, params.DefaultDimensionMode,
                                           params.FirstValue, params.SecondValue);
    const QString chosen = ChosenName(area->Photo.get());
    // Called outside the try block, so rendering errors keep the codes RenderToBitmap gave them.
    const QImage bitmap = RenderToBitmap(area, size.width(), size.height(), params.StrictErrors, params.Layer,
                                         params.Create, info, workCounter);
    try {
        if (!bitmap.isNull()) {
            if (params.Jpeg2000) {
                const QString jpgName = WithExtension(fileName, QStringLiteral(".jpg"));
                bool savedAsJpeg2000 = false;
                try {
                    TImageUtilsGDIPlus::SaveBitmapAsJPG2000WithJPGFallback(bitmap, fileName, jpgName,
                                                                           GetJp2kCompressionHighQuality() ? 2 : 0,
                                                                           savedAsJpeg2000);
                } catch (const EWOCException& e) {
                    throw EWOCException::CreateCode(kErrorSaveRendered, "TAreaDef.RenderToBitmap", e.Message(), chosen);
                }
                if (!savedAsJpeg2000)
                    fileName = jpgName;
                const QString thumbName = WithExtension(fileName, QStringLiteral("_tmb.jpg"));
                if (!TImageUtilsGDIPlus::SaveAsJPG(TGPBitmap(bitmap), thumbName, 90, false, 200, 200))
                    throw EWOCException::CreateCode(kErrorSaveRendered, "TAreaDef.RenderToBitmap", "error saving jpg",
                                                    chosen);
            } else if (!TImageUtilsGDIPlus::SaveAsJPG(TGPBitmap(bitmap), fileName, GetOrderFilesJpgQuality(), false,
                                                      0, 0)) {
                throw EWOCException::CreateCode(kErrorSaveRendered, "TAreaDef.RenderToBitmap", "error saving jpg",
                                                chosen);
            }
        }
    } catch (const EWOCException&) {
        // Errors that already carry a code go out as they are; without this handler the general
        // one below could replace that code.
        throw;
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorRenderUnexpected, "TAreaDef.RenderToBitmap",
                                        QByteArray("no EWOCException: ") + e.what());
    }
    // Filled even when nothing was painted, so the size can be asked for with Create off. It is
    // computed from the final pixels, after the 12000 limit and any swap: 3000 pixels at 10 per
    // millimetre give 300.
    if (placement) {
        const double w = size.width() / params.Resolution;
        const double h = size.height() / params.Resolution;
        *placement = QRectF(0, 0, w, h);
    }
    // False means that no picture was made, as with Create off or an empty size; failures to save
    // raise instead.
    return !bitmap.isNull();
}

bool SaveCoverThumbnail(TPhotoBookDef* book, int size, const QString& fileName)
{
    if (!book || size <= 0 || book->Pages.Count() == 0)
        return false;
    TPageDef* page = book->Pages.GetItem(0);
    if (!page || page->GetHSize() <= 0 || page->GetVSize() <= 0)
        return false;
    // The longer side of the first page becomes `size` and the other follows: a 300 x 200 page at
    // 150 gives 150 x 100.
    const double longer = std::max(page->GetHSize(), page->GetVSize());
    const int width = std::max(1, Rnd(page->GetHSize() * size / longer));
    const int height = std::max(1, Rnd(page->GetVSize() * size / longer));
    float work = 0;
    // Rendering errors are not caught here, so callers must expect exceptions besides a false
    // return.
    const QImage bitmap = RenderToBitmap(page, width, height, false, 0, true, GetSharedRenderInfo(0), work);
    if (bitmap.isNull())
        return false;
    // The file is made read-only at the end, so one left by an earlier call could not simply be
    // opened for writing.
    QFile::remove(fileName);
    if (!TImageUtilsGDIPlus::SaveAsJPG(TGPBitmap(bitmap.convertToFormat(QImage::Format_RGB32)), fileName, 95, false,
                                       0, 0))
        return false;
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

void InstallPictureExtractor()
{
    SetPictureExtractor([](TAreaDef* area, QString& fileName, const TSaveParams& params, uint32_t background,
                           bool writeFile) {
        TExtractParams extract;
        extract.Jpeg2000 = (params.TransferFlags & 0x8) != 0;
        extract.DimensionMode = params.DimensionCalculationMode;
        // Used when the save parameters carry mode 0; the picture is then measured by the area's
        // own width or that of its client area.
        extract.DefaultDimensionMode = 1;
        extract.SizeValue = params.ExtentH;
        extract.SecondSizeValue = params.ExtentV;
        extract.Background = background;
        extract.WriteFile = writeFile;
        extract.Resolution = params.ResolutionLimit;
        TWOCError error;
        float work = 0;
        TExtractResult result;
        // The local error record and work count are dropped. A failure reaches the user of the
        // callback as the exception ExtractPictureTo throws, while an empty size means there was
        // nothing to extract.
        ExtractPictureTo(area, fileName, extract, error, work, result);
        return result.PixelSize;
    });
}

} // namespace woc
