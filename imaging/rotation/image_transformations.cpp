/*
 * Turns and mirrors pictures by small integer codes, which come from an EXIF orientation, from a
 * rule text or straight from the caller. The pixel work ends up in RotateFlipImage; the bitmap
 * overload of RotateFlip adds the upkeep of the size items. For a file, the bitmap returned by
 * LoadBitmapForTransformation carries pixels and property items through TransformBitmap to
 * SaveTransformedBitmap. TransformBitmap looks at the target file as it is on disk, so it has to
 * run before the save replaces that file.
 */
#include "imaging/rotation/image_transformations.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTransform>

namespace woc {

namespace {

const QByteArray kRuleErrorTag = "IUGP.TIT.AT";

QImage Turned(const QImage& image, int degrees)
{
    // With y pointing down a positive angle turns clockwise; quarter turns are exact.
    return image.transformed(QTransform().rotate(degrees));
}

// Reports a malformed rule: raises in debug mode, is skipped otherwise.
void RuleError(const QByteArray& ruleText)
{
    if (IsDebugMode())
        throw EWOCException::CreateCode(kErrorGeneral, kRuleErrorTag, "Transformation rule error: " + ruleText);
}

// The bytes are compared exactly: "090" or " 90" gives the code that turns nothing, without a
// RuleError.
int32_t RotateCode(const QByteArray& argument)
{
    if (argument == "90")
        return Rotate90FlipNone;
    if (argument == "180")
        return Rotate180FlipNone;
    if (argument == "270")
        return Rotate270FlipNone;
    return RotateNoneFlipNone;
}

int32_t MirrorCode(const QByteArray& argument)
{
    if (argument.compare("V", Qt::CaseInsensitive) == 0)
        return RotateNoneFlipY;
    if (argument.compare("H", Qt::CaseInsensitive) == 0)
        return RotateNoneFlipX;
    return RotateNoneFlipNone;
}

// The registered image utility's format switch; the platform formats only without one.
bool ExtendedFormatsAllowed()
{
    try {
        return GetImageUtils().ExtendedFormats;
    } catch (const std::exception&) {
        // A failed lookup turns the extended formats off instead of stopping the load.
        return false;
    }
}

// Reads the size from the bitmap itself, so it must run after the turn.
void SetDimensionItems(TGPBitmap& bitmap)
{
    SetPropertyInt(bitmap, PropertyTagPixelXDimension, bitmap.Width());
    SetPropertyInt(bitmap, PropertyTagPixelYDimension, bitmap.Height());
}

// Callers rely on this not returning: after the GIF test, for instance, control would otherwise
// run on into the JPEG saver.
[[noreturn]] void RaiseSaveError(const QString& fileName)
{
    throw EWOCException::CreateCode(kErrorSaveImage, "ImageTransformations.SaveTransformedBitmap",
                                    "Error saving the transformed image", fileName);
}

} // namespace

int32_t OrientationToRotateFlip(int32_t orientation)
{
    switch (orientation) {
    case 2:
        return RotateNoneFlipX;
    case 3:
        return Rotate180FlipNone;
    case 4:
        return RotateNoneFlipY;
    // Orientations 5 to 8 give the four codes for which RotateFlipSwapsSides is true; 2 to 4 keep
    // the sides.
    case 5:
        return Rotate90FlipX;
    case 6:
        return Rotate90FlipNone;
    case 7:
        return Rotate270FlipX;
    case 8:
        return Rotate270FlipNone;
    default:
        return RotateNoneFlipNone;
    }
}

bool RotateFlipSwapsSides(int32_t code)
{
    return code == Rotate90FlipNone || code == Rotate270FlipNone || code == Rotate90FlipX
        || code == Rotate270FlipX;
}

// The turn comes before the mirror, and the order matters. With the rows AB and CD, Rotate90FlipX
// first gives CA and DB, then AC and BD; mirroring first would end in DB and CA.
QImage RotateFlipImage(const QImage& image, int32_t code)
{
    if (image.isNull())
        return image;
    switch (code) {
    case Rotate90FlipNone:
        return Turned(image, 90);
    case Rotate180FlipNone:
        return Turned(image, 180);
    case Rotate270FlipNone:
        return Turned(image, 270);
    case RotateNoneFlipX:
        return image.mirrored(true, false);
    case Rotate90FlipX:
        return Turned(image, 90).mirrored(true, false);
    case RotateNoneFlipY:
        return image.mirrored(false, true);
    case Rotate270FlipX:
        return Turned(image, 270).mirrored(true, false);
    default:
        return image;
    }
}

void RotateFlip(QImage& image, int32_t code)
{
    image = RotateFlipImage(image, code);
}

void RotateFlip(TGPBitmap& bitmap, int32_t code)
{
    const bool swaps = RotateFlipSwapsSides(code);
    RotateFlip(bitmap.Image, code);
    // Half turns and plain mirrors keep the size, so their items need no rewrite.
    if (swaps)
        SetDimensionItems(bitmap);
}

// ---------------------------------------------------------------------------------------------
// Rule interpreter

std::vector<int32_t> TImageTransformations::ParseTransformationRule(const QByteArray& rule)
{
    // The codes keep the order of the text, since they are applied one after another:
    // "Rotate(90);Mirror(H);" gives 1, then 4.
    std::vector<int32_t> codes;
    for (const QByteArray& one : rule.split(';')) {
        if (one.isEmpty())
            continue;
        const qsizetype open = one.indexOf('(');
        if (open < 0) {
            // In debug mode this throws and the codes found so far are dropped; otherwise the loop
            // goes on with the next rule.
            RuleError(rule);
            continue;
        }
        const QByteArray name = one.left(open);
        // The arguments run up to the rule's last character, which closes the bracket.
        const qsizetype argumentLength = one.size() - open - 2;
        // For "Rotate(90)" the length is 10 - 6 - 2 = 2 and the text is "90". "Rotate(" gives -1,
        // which must not reach mid, because mid takes a negative length as "up to the end".
        const QByteArray argumentText = argumentLength > 0 ? one.mid(open + 1, argumentLength) : QByteArray();
        // Splitting an empty text would give one empty argument. The separate case gives none, so
        // "Rotate()" fails the count test below.
        const QList<QByteArray> arguments = argumentText.isEmpty() ? QList<QByteArray>() : argumentText.split(',');

        const bool isRotate = name.compare("Rotate", Qt::CaseInsensitive) == 0;
        const bool isMirror = name.compare("Mirror", Qt::CaseInsensitive) == 0;
        // Unknown names leave before the argument count is checked, so they raise no error even in
        // debug mode.
        if (!isRotate && !isMirror)
            continue;
        if (arguments.size() != 1) {
            RuleError(rule);
            continue;
        }
        // An unknown argument still adds a code: "Rotate(45)" adds 0, which RotateFlipImage passes
        // through.
        codes.push_back(isRotate ? RotateCode(arguments.front()) : MirrorCode(arguments.front()));
    }
    return codes;
}

void TImageTransformations::ApplyTransformationRule(QImage& image, const QByteArray& rule) const
{
    // The whole text is parsed before the first turn, so an error raised in debug mode leaves the
    // picture unchanged.
    for (const int32_t code : ParseTransformationRule(rule))
        RotateFlip(image, code);
}

void TImageTransformations::ApplyTransformationRule(TGPBitmap& image, const QByteArray& rule) const
{
    // The size items are renewed at each quarter turn, so after two of them they hold the starting
    // size again.
    for (const int32_t code : ParseTransformationRule(rule))
        RotateFlip(image, code);
}

// ---------------------------------------------------------------------------------------------
// The file step

TGPBitmap LoadBitmapForTransformation(const QString& fileName)
{
    // An object of this call's own: the loader keeps no state between calls.
    TImageUtilsGDIPlus utils;
    // The local object does not share the registered utility's settings, so the switch is carried
    // over before the load.
    utils.ExtendedFormats = ExtendedFormatsAllowed();
    return utils.VerySimpleLoadGdiPlusBitmapFromFile(fileName);
}

void TransformBitmap(TGPBitmap& bitmap, int32_t code, const QString& targetFileName, bool fixOrientation,
                     int32_t orientation)
{
    // The turn has to come first, so that the thumbnail is made from the turned picture.
    RotateFlip(bitmap, code);
    TImageUtilsGDIPlus::WriteEXIFThumbnail(bitmap);

    // The marker is read from the target, not from the bitmap, so a file once marked as edited
    // keeps that mark when it is written again.
    const bool wasEdited = QFileInfo::exists(targetFileName)
        && GetEXIFManipulatorDataOfFile(targetFileName) == QByteArray(kManipulatorEdited);
    SetEXIFManipulatorData(&bitmap, wasEdited ? QByteArray(kManipulatorEdited) : QByteArray(kManipulatorFitted));

    if (fixOrientation && orientation > 0) {
        // With orientation 6, code 1 sets the picture upright and the item becomes 1. With code 3
        // the old value no longer fits and 1 would be wrong too, so the item goes.
        if (code == OrientationToRotateFlip(orientation))
            SetPropertyInt(bitmap, PropertyTagOrientation, 1);
        else
            RemoveProperty(bitmap, PropertyTagOrientation);
    }
}

void SaveTransformedBitmap(const TGPBitmap& bitmap, const QString& fileName)
{
    // Lower case lets "PNG" and "png" take the same branch below.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == u"bmp") {
        if (!TImageUtilsGDIPlus::SaveAsBMP(bitmap, fileName, true, 0, 0))
            RaiseSaveError(fileName);
        return;
    }
    if (extension == u"jp2") {
        TImageUtilsGDIPlus::SaveAsJPG2000(bitmap, fileName, 0, true);
        return;
    }
    if (extension == u"png" || extension == u"tif" || extension == u"tiff") {
        // These keep their own format (and a PNG its transparency); EXIF items do not travel.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            RaiseSaveError(fileName);
        QImageWriter writer(&file, extension == u"png" ? QByteArray("png") : QByteArray("tiff"));
        // QSaveFile writes to a temporary file until commit. If the write fails, commit is not
        // called, and the exception destroys the object with the old file still in place.
        if (!writer.write(bitmap.Image) || !file.commit())
            RaiseSaveError(fileName);
        return;
    }
    if (extension == u"gif")
        RaiseSaveError(fileName); // no encoder: better unturned than a JPEG under a GIF name
    if (!TImageUtilsGDIPlus::SaveAsJPG(bitmap, fileName, 100, true, 0, 0))
        RaiseSaveError(fileName);
}

} // namespace woc
