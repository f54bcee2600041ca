#pragma once
// One opened picture file, as the image utilities open it for a single operation: the platform
// decoder (JPEG, PNG, GIF, BMP, TIFF, ICO) first, the extended-format reader for the other
// formats when they are allowed, and the protected-file reader for the pictures shipped in the
// program folder. The picture is measured when the file is opened and decoded only when pixels
// are asked for; thumbnails and scaled pictures of JPEG files are decoded at reduced size.
//
// The process keeps a list of the files that wrappers have open; a wrapper that fails to open a
// file that another wrapper has open waits before it tries again.

#include "foundation/errors/woc_error.h"
#include "imaging/files/gp_bitmap.h"
#include "imaging/files/gp_status.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace woc {

// The decoding level of the extended reader's Photo CD pictures for a requested size: 0 up to
// 192 x 128, 1 up to 384 x 256 ... 4 up to 3072 x 2048, else 5 (also when a side is -1).
int LevelForSize(int width, int height);

// True when the file's folder contains the program folder (compared in upper case): a picture
// shipped with the program, which may be stored protected.
bool IsInsideProgramFolder(const QString& fileName);

// The bytes of a JPEG file up to and with its first scan header (every segment before the pixels
// but the makers' own application segments APP2 to APP12 and APP15), in one read of the file where
// they fit its first 16 kB; empty when the file cannot be read, is no JPEG, or its segments do not
// lead to a scan within 16 MB.
QByteArray ReadJpegHead(const QString& fileName);

class TBitmapWrapper {
public:
    // Opens the file (up to four attempts). Raises EWOCException 603 with the tag
    // "BitmapWrapper.Create": "Error opening image file" (file name as wide detail) or, for an
    // extended format that cannot be measured, "Error opening extended file format".
    TBitmapWrapper(const QString& fileName, bool extendedAllowed);
    // The JPEG file measured from its head read already (ReadJpegHead); its pixels are read
    // from the file when they are asked for. Raises as the other when the head is no JPEG.
    TBitmapWrapper(const QString& fileName, const QByteArray& head);
    // A wrapper around a bitmap in memory (requested size -1).
    explicit TBitmapWrapper(QImage image);
    ~TBitmapWrapper();
    TBitmapWrapper(const TBitmapWrapper&) = delete;
    TBitmapWrapper& operator=(const TBitmapWrapper&) = delete;

    // The size and depth the extended reader reported (used while the picture is held only by it).
    int32_t LibWidth = 0;
    int32_t LibHeight = 0;
    int32_t LibBitsPerPixel = 0;
    QString FileName;
    bool ExtendedAllowed = false;
    // The size the caller will draw at; it chooses the extended reader's decoding level.
    int32_t RequestedWidth = -1;
    int32_t RequestedHeight = -1;

    int Width() const;
    int Height() const;
    // The file's pixel format, or the extended reader's depth shifted into the depth byte.
    // Code 607 "Error calling GetPixelFormat" (tag "GetPixelFormat") when there is none.
    TGPPixelFormat PixelFormat() const;
    // False while the picture is held only by the extended reader.
    bool HasPlatformImage() const { return !m_libraryOnly || !m_image.isNull(); }

    // The whole picture, decoded on first use (the extended reader decodes at the level for the
    // requested size). Code 603 "bitmap error in TBitmapWrapper" (tag "AsGPB") when it fails.
    const QImage& AsGPBitmap();
    // The whole picture decoded straight into `format` when the file is a JPEG not yet decoded:
    // the pixels of AsGPBitmap drawn into a new bitmap of that format, without the intermediate
    // picture. Null for any other file (the caller then draws AsGPBitmap). Raises as AsGPBitmap.
    QImage DecodeJpegAs(QImage::Format format);
    // The whole picture of a JPEG not yet decoded, decoded once into both 24-bit RGB and 32-bit
    // RGB (the pixels DecodeJpegAs gives in each). False, with both null, for any other file and
    // when this decode fails (the caller then takes the general path, which reports it).
    bool DecodeJpegPair(QImage& rgb24, QImage& rgb32);
    // AsGPBitmap, after which the wrapper forgets the picture (the caller owns it).
    QImage Detach();
    // The picture at width x height made from the file's embedded EXIF thumbnail when it has one
    // of the box's shape (within one pixel),
    // else from the picture (JPEG decoded at reduced size); null when there is none.
    QImage GetThumbnail(int width, int height);
    // The whole picture scaled to width x height; JPEG files are decoded at the smallest reduced
    // size that covers it. Raises as AsGPBitmap.
    QImage GetScaledPicture(int width, int height, Qt::TransformationMode mode);
    // The EXIF property items of the file (none for a bitmap in memory).
    TPropertyItemList ReadPropertyItems() const;

    // The outcome of the last platform open (Ok once opened).
    TGPStatus LastStatus() const { return m_status; }

    // Whether a wrapper has the file open.
    static bool IsFileOpen(const QString& fileName);

private:
    TGPStatus OpenPlatform();
    void ResetSource();
    QByteArray FileData() const;
    QImage DecodePlatform();

    TGPStatus m_status = TGPStatus::Ok;
    bool m_libraryOnly = false;
    bool m_fromData = false;   // read through the protected-file reader into m_data
    QByteArray m_data;
    int32_t m_type = 0;        // the content's file type (TLibraryFileType)
    QSize m_size;
    TGPPixelFormat m_pixelFormat = GPPixelFormatUndefined;
    QImage m_image;
    mutable std::optional<TPropertyItemList> m_propertyItems;
    // A JPEG's EXIF thumbnail, read with its header (empty when the walk found none).
    QByteArray m_exifThumbnail;
};

} // namespace woc
