// Saving pictures (JPEG, BMP, JPEG 2000 with a JPEG fallback) and the EXIF property items that
// travel with them.

#include "imaging/files/image_utils_gdiplus.h"

#include "foundation/errors/woc_error.h"

#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "imaging/files/bitmap_wrapper.h"
#include "imaging/files/property_item_io.h"
#include "imaging/formats/jpeg_decoder.h"
#include "foundation/text/small_helpers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <cmath>

#include <fcntl.h>

namespace woc {

namespace {

const QByteArray kThumbnailSoftware = "Vantilo 2.x";
// Longer side of the EXIF thumbnail.
const int kExifThumbnailSide = 100;

[[noreturn]] void Raise(int32_t code, const QByteArray& tag, const QByteArray& detail, const QString& wide = {})
{
    throw EWOCException::CreateCode(code, tag, detail, wide, true);
}

QByteArray EncodeImage(const QImage& image, const QByteArray& format, int quality)
{
    // An opaque 32-bit picture is encoded straight from its rows: the same file Qt writes.
    if (format == "jpeg") {
        QByteArray direct = EncodeJpeg(image, quality);
        if (!direct.isEmpty())
            return direct;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

// Writes the whole file or nothing: a failed save leaves no half-written picture behind.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// Bytes written between two starts of the disk's write-back while a picture is encoded.
constexpr qint64 kWriteBackStep = qint64(1) << 20;

// The opaque 32-bit picture encoded straight into the file (EncodeJpegTo), the whole file or
// nothing as above. A `durable` file is on the disk when this returns (its one sync): the
// disk's write-back of each finished megabyte starts while the rest is encoded, so that the
// sync waits only for the last piece. Other files (temporary ones the program reads back at
// once) are written without a sync. False, with nothing written, when the encoder does not take
// the picture or the write fails.
bool EncodeJpegIntoFile(const QImage& image, int quality, const QString& fileName, bool durable)
{
    if (!durable) {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const bool written = EncodeJpegTo(image, quality, [&file](const char* data, qsizetype size) {
            return file.write(data, size) == size;
        });
        if (!written || !file.flush()) {
            file.close();
            file.remove();
            return false;
        }
        return true;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    qint64 written = 0;
    qint64 handedToDisk = 0;
    const bool encoded = EncodeJpegTo(image, quality, [&](const char* data, qsizetype size) {
        if (file.write(data, size) != size)
            return false;
        written += size;
#ifdef SYNC_FILE_RANGE_WRITE
        if (written - handedToDisk >= kWriteBackStep && file.flush()) {
            ::sync_file_range(file.handle(), handedToDisk, written - handedToDisk, SYNC_FILE_RANGE_WRITE);
            handedToDisk = written;
        }
#endif
        return true;
    });
    return encoded && file.commit(); // the temporary file goes unless committed
}

// The copy that is written: the bitmap itself (with its items) at its own size, else a resized
// copy. Null when the bitmap has no size and status checks are off.
TGPBitmap CopyForSaving(const TGPBitmap& bitmap, const QByteArray& tag, bool checkStatus, int width, int height,
                        const char* cloneError, bool cloneErrorNeedsChecks)
{
    if (width <= 0 || height <= 0) {
        if (bitmap.Image.width() <= 0) {
            if (checkStatus)
                Raise(kErrorSaveImage, tag, "Error getting Width");
            return {};
        }
        if (bitmap.Image.height() <= 0) {
            if (checkStatus)
                Raise(kErrorSaveImage, tag, "Error getting Height");
            return {};
        }
        TGPBitmap copy = bitmap;
        if (copy.IsNull() && (checkStatus || !cloneErrorNeedsChecks))
            Raise(kErrorSaveImage, tag, cloneError);
        return copy;
    }
    return TGPBitmap(TImageUtilsGDIPlus::GetResizedBitmap(bitmap.Image, width, height, true));
}

// The pixel dimension item set to a value, kept in its type where the value fits.
TPropertyItem DimensionItem(const TPropertyItem& item, int value)
{
    if (item.Type == PropertyTypeShort && value >= 0 && value <= 0xFFFF)
        return MakeShortItem(item.Id, uint16_t(value));
    return MakeLongItem(item.Id, uint32_t(value));
}

// Every item but the maker note; the pixel dimensions follow the target where its size differs
// from the source's.
void CopyItems(const TPropertyItemList& items, int sourceWidth, int sourceHeight, TGPBitmap& target)
{
    for (const TPropertyItem& item : items) {
        if (item.Id == PropertyTagMakerNote)
            continue;
        if (item.Id == PropertyTagPixelXDimension && target.Width() != sourceWidth)
            target.SetPropertyItem(DimensionItem(item, target.Width()));
        else if (item.Id == PropertyTagPixelYDimension && target.Height() != sourceHeight)
            target.SetPropertyItem(DimensionItem(item, target.Height()));
        else
            target.SetPropertyItem(item);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Saving

namespace {

// SaveAsJPG; a file that is not `durable` (a temporary one the program reads back at once) is
// written without a sync.
bool SaveJpeg(const TGPBitmap& bitmap, const QString& fileName, int quality, bool checkStatus, int width, int height,
              bool durable)
{
    const QByteArray tag = "SaveAsJPG";
    DebugCall(4, kErrorSaveImage, tag);
    const TGPBitmap copy =
        CopyForSaving(bitmap, tag, checkStatus, width, height, "Clone error when saving the image", false);
    if (copy.IsNull())
        return false;
    if (!QImageWriter::supportedImageFormats().contains("jpeg"))
        Raise(kErrorSaveImage, tag, "Encoder not found error", QStringLiteral("no file name"));
    // Without items to embed, an opaque 32-bit picture goes straight from the encoder into the file.
    if (copy.PropertyItems.empty() && EncodeJpegIntoFile(copy.Image, quality, fileName, durable))
        return true;
    QByteArray bytes = EncodeImage(copy.Image, "jpeg", quality);
    if (bytes.isEmpty())
        return false;
    if (!copy.PropertyItems.empty()) {
        try {
            bytes = EmbedPropertyItemsInJpeg(bytes, copy.PropertyItems);
        } catch (const std::exception& error) {
            // The picture matters more than its EXIF data.
            LogWide(QStringLiteral("SaveAsJPG: EXIF data not written (") + QString::fromLocal8Bit(error.what())
                        + QStringLiteral("): ") + fileName);
        }
    }
    if (durable)
        return WriteFileAtomically(fileName, bytes);
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

} // namespace

bool TImageUtilsGDIPlus::SaveAsJPG(const TGPBitmap& bitmap, const QString& fileName, int quality, bool checkStatus,
                                   int width, int height)
{
    return SaveJpeg(bitmap, fileName, quality, checkStatus, width, height, true);
}

bool TImageUtilsGDIPlus::SaveAsBMP(const TGPBitmap& bitmap, const QString& fileName, bool checkStatus, int width,
                                   int height)
{
    const QByteArray tag = "SaveAsBMP";
    DebugCall(7, kErrorSaveImage, tag);
    const TGPBitmap copy = CopyForSaving(bitmap, tag, checkStatus, width, height, "Error cloning the Bitmap", true);
    if (copy.IsNull())
        return false;
    const QImage rgb = copy.Image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        if (checkStatus)
            Raise(kErrorSaveImage, tag, "Error cloning the Bitmap");
        return false;
    }
    if (!QImageWriter::supportedImageFormats().contains("bmp"))
        Raise(kErrorSaveImage, tag, "Encoder not found error", QStringLiteral("no file name"));
    const QByteArray bytes = EncodeImage(rgb, "bmp", -1);
    return !bytes.isEmpty() && WriteFileAtomically(fileName, bytes);
}

int TImageUtilsGDIPlus::JPG2000RateFor(int width, int height, int rate)
{
    if (rate > 0)
        return rate;
    return qint64(width) * height < 2000001 ? 2 : 3;
}

void TImageUtilsGDIPlus::SaveAsJPG2000(const TGPBitmap& bitmap, const QString& fileName, int rate, bool checkStatus)
{
    DebugCall(3, kErrorSaveImage, "SaveAsJPG2000");
    // A unique name in the program's private temporary folder; removed with the object.
    QTemporaryFile temporary(GetTempFolder() + QStringLiteral("~PJ2CnvXXXXXX.jpg"));
    if (!temporary.open())
        Raise(kErrorSaveImage, "SaveAsJPG2000", "Error creating the temporary file", temporary.fileTemplate());
    const QString jpeg = temporary.fileName();
    temporary.close();
    // Read back by the converter at once: no sync.
    SaveJpeg(bitmap, jpeg, 90, checkStatus, 0, 0, false);
    ConvertToJPG2000(jpeg, fileName, JPG2000RateFor(bitmap.Width(), bitmap.Height(), rate));
}

void TImageUtilsGDIPlus::SaveAsJPG2000WithJPGFallback(const TGPBitmap& bitmap, const QString& fileName,
                                                      const QString& fallbackFileName, int rate,
                                                      bool& savedAsJPG2000, bool checkStatus)
{
    savedAsJPG2000 = true;
    try {
        SaveAsJPG2000(bitmap, fileName, rate, checkStatus);
        return;
    } catch (const std::exception&) {
        savedAsJPG2000 = false;
    }
    bool saved = false;
    try {
        saved = SaveAsJPG(bitmap, fallbackFileName, 90, checkStatus, 0, 0);
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved)
        Raise(kErrorSaveImage, "SaveAsJPG2000WithJPGFallback", "Error saving JPGFallback file ", fallbackFileName);
}

void TImageUtilsGDIPlus::SaveBitmapAsJPG2000WithJPGFallback(const QImage& bitmap, const QString& fileName,
                                                            const QString& fallbackFileName, int rate,
                                                            bool& savedAsJPG2000)
{
    SaveAsJPG2000WithJPGFallback(TGPBitmap(BitmapToGDIPlus(bitmap, QImage::Format_RGB32, true)), fileName,
                                 fallbackFileName, rate, savedAsJPG2000, false);
}

bool TImageUtilsGDIPlus::SaveGPImageByExtension(const TGPBitmap& bitmap, const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return SaveAsJPG(bitmap, fileName, 95, false, 0, 0);
    if (extension == QLatin1String("jp2")) {
        SaveAsJPG2000(bitmap, fileName, 0, false);
        return QFileInfo(fileName).size() > 0;
    }
    if (extension == QLatin1String("bmp"))
        return SaveAsBMP(bitmap, fileName, false, 0, 0);
    return false;
}

bool TImageUtilsGDIPlus::SaveBitmapAsJPG(const QImage& bitmap, const QString& fileName, int quality, int width,
                                         int height)
{
    return SaveAsJPG(TGPBitmap(BitmapToGDIPlus(bitmap, QImage::Format_RGB32, false)), fileName, quality, false,
                     width, height);
}

void TImageUtilsGDIPlus::SaveBitmapAsJPG2000(const QImage& bitmap, const QString& fileName, int rate)
{
    SaveAsJPG2000(TGPBitmap(BitmapToGDIPlus(bitmap, QImage::Format_RGB32, true)), fileName, rate, false);
}

// ---------------------------------------------------------------------------------------------
// Property items

void TImageUtilsGDIPlus::CopyPropertyItems(const TGPBitmap& source, TGPBitmap& target)
{
    CopyItems(source.PropertyItems, source.Width(), source.Height(), target);
}

void TImageUtilsGDIPlus::GetAllPropertyItems(const TGPBitmap& image, TPropertyItemsData& data)
{
    data = MakePropertyItemsData(image.PropertyItems);
}

void TImageUtilsGDIPlus::SetAllPropertyItems(TGPBitmap& image, const TPropertyItemsData& data)
{
    for (const TPropertyItem& item : data.Items) {
        if (item.Id == PropertyTagPixelXDimension)
            image.SetPropertyItem(DimensionItem(item, image.Width()));
        else if (item.Id == PropertyTagPixelYDimension)
            image.SetPropertyItem(DimensionItem(item, image.Height()));
        else
            image.SetPropertyItem(item);
    }
}

bool TImageUtilsGDIPlus::ReadPropertyItemsOfFile(const QString& fileName, TPropertyItemsData& data)
{
    data = MakePropertyItemsData(ReadPropertyItemsFromFile(fileName));
    return data.Count > 0;
}

void TImageUtilsGDIPlus::CopyPropertyItemsFromFile(const QString& fileName, TGPBitmap& target)
{
    try {
        const TBitmapWrapper wrapper(fileName, false);
        CopyItems(wrapper.ReadPropertyItems(), wrapper.Width(), wrapper.Height(), target);
    } catch (const EWOCException&) {
    }
}

int TImageUtilsGDIPlus::LogPropertyItems(const TGPBitmap& image)
{
    for (const TPropertyItem& item : image.PropertyItems) {
        const QByteArray name = PropertyTagName(item.Id);
        if (item.Type == PropertyTypeASCII) {
            LogMessage("Property Name: " + name + " / Value: " + PropertyItemText(item));
        } else if (item.Type == PropertyTypeLong && item.Value.size() >= 4) {
            const auto value = qFromLittleEndian<int32_t>(item.Value.constData());
            LogMessage("Property Name: " + name + " / Value: " + QByteArray::number(value));
        } else {
            LogMessage("Property Name: " + name + " / Type: " + PropertyTypeName(item.Type));
        }
    }
    return int(image.PropertyItems.size());
}

void TImageUtilsGDIPlus::WriteEXIFThumbnail(TGPBitmap& image)
{
    if (image.IsNull())
        return;
    image.RemovePropertyItem(PropertyTagThumbnailData);
    const float aspect = float(image.Width()) / float(image.Height());
    int width = kExifThumbnailSide;
    int height = kExifThumbnailSide;
    if (aspect >= 1)
        height = std::max(1, RoundToInt(kExifThumbnailSide / double(aspect)));
    else
        width = std::max(1, RoundToInt(double(aspect) * kExifThumbnailSide));
    const QImage thumbnail = image.Image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
    const QByteArray jpeg = EncodeImage(thumbnail, "jpeg", -1);
    if (jpeg.isEmpty())
        return;
    image.SetPropertyItem(MakeBytesItem(PropertyTagThumbnailData, PropertyTypeByte, jpeg));
    image.SetPropertyItem(MakeShortItem(PropertyTagThumbnailResolutionUnit, 2));
    image.SetPropertyItem(MakeShortItem(PropertyTagThumbnailCompression, 6));
    image.SetPropertyItem(MakeRationalItem(PropertyTagThumbnailResolutionX, 72, 1));
    image.SetPropertyItem(MakeRationalItem(PropertyTagThumbnailResolutionY, 72, 1));
    image.SetPropertyItem(MakeAsciiItem(PropertyTagThumbnailSoftwareUsed, kThumbnailSoftware, false));
}

} // namespace woc
