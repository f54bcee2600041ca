#include "imaging/files/bitmap_wrapper.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "foundation/xml/stored_data.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/formats/is_image_files.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/picture_budget.h"
#include "imaging/files/property_item_io.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace woc {

namespace {

// The plain content of a picture shipped with the program: the trailing-marker cipher and the
// stored forms are undone (plain files pass through). None when the file does not exist; a
// damaged file gives no bytes, which the decoder then refuses.
std::optional<QByteArray> ReadProtectedPictureStream(const QString& fileName)
{
    try {
        std::unique_ptr<QBuffer> file = OpenDecryptedFile(fileName, {});
        if (!file)
            return std::nullopt;
        std::unique_ptr<QBuffer> decoded;
        QIODevice* plain = DecodeStoredData(file.get(), {}, decoded);
        plain->seek(0);
        return plain->readAll();
    } catch (const std::exception& e) {
        LogMessage("Reading a protected picture failed: " + QByteArray(e.what()));
        return QByteArray();
    }
}

const QByteArray kCreateTag = "BitmapWrapper.Create";
const int kOpenAttempts = 4;

// The files that wrappers have open; a name stands once however many have it.
std::mutex g_openFilesLock;
std::set<QString> g_openFiles;

void AddOpenFile(const QString& fileName)
{
    std::lock_guard guard(g_openFilesLock);
    g_openFiles.insert(fileName);
}

void RemoveOpenFile(const QString& fileName)
{
    std::lock_guard guard(g_openFilesLock);
    g_openFiles.erase(fileName);
}

[[noreturn]] void Raise(int32_t code, const QByteArray& tag, const QByteArray& detail, const QString& wide = {})
{
    throw EWOCException::CreateCode(code, tag, detail, wide, true);
}

bool IsPlatformType(int32_t type)
{
    return type == lftJPEG || type == lftPNG || type == lftGIF || type == lftBMP || type == lftTIFF
        || type == lftICO;
}

TGPStatus StatusOfReader(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError: return TGPStatus::FileNotFound;
    case QImageReader::DeviceError: return TGPStatus::AccessDenied;
    case QImageReader::UnsupportedFormatError: return TGPStatus::UnknownImageFormat;
    case QImageReader::InvalidDataError: return TGPStatus::OutOfMemory;
    default: return TGPStatus::GenericError;
    }
}

// The pixel format a file reports, from the format Qt's reader will decode it to.
TGPPixelFormat FilePixelFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return GPPixelFormat1bppIndexed;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return GPPixelFormat8bppIndexed;
    case QImage::Format_Grayscale16: return GPPixelFormat16bppGrayScale;
    case QImage::Format_RGB16: return GPPixelFormat16bppRGB565;
    case QImage::Format_RGB555: return GPPixelFormat16bppRGB555;
    case QImage::Format_RGBX64: return GPPixelFormat48bppRGB;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: return GPPixelFormat64bppARGB;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied: return GPPixelFormat32bppARGB;
    default: return GPPixelFormat24bppRGB;   // Qt decodes 24-bit colour into 32-bit words
    }
}

// Decoded pictures in one of the formats the drawing code works on, without the text
// annotations a decoder may attach (they would turn into comments when saved again).
QImage Normalized(QImage image)
{
    if (image.isNull())
        return image;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: break;
    default:
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    if (!image.textKeys().isEmpty()) {
        const QImage bare(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
        QImage copy = bare.copy();
        copy.setDotsPerMeterX(image.dotsPerMeterX());
        copy.setDotsPerMeterY(image.dotsPerMeterY());
        image = copy;
    }
    return image;
}

QImage ScaledTo(const QImage& image, int width, int height, Qt::TransformationMode mode)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    if (image.width() == width && image.height() == height)
        return image;
    return image.scaled(width, height, Qt::IgnoreAspectRatio, mode);
}

// True when a picture of `size` scaled to the box's width has the box's height within one pixel,
// and scaled to its height the box's width within one pixel.
bool SameShapeInBox(QSize size, int width, int height)
{
    if (size.isEmpty())
        return false;
    const double heightAtWidth = double(width) * size.height() / size.width();
    const double widthAtHeight = double(height) * size.width() / size.height();
    return std::abs(heightAtWidth - height) <= 1.0 && std::abs(widthAtHeight - width) <= 1.0;
}

} // namespace

int LevelForSize(int width, int height)
{
    if (width == -1 || height == -1)
        return 5;
    if (width <= 192 && height <= 128)
        return 0;
    if (width <= 384 && height <= 256)
        return 1;
    if (width <= 768 && height <= 512)
        return 2;
    if (width <= 1536 && height <= 1024)
        return 3;
    if (width <= 3072 && height <= 2048)
        return 4;
    return 5;
}

bool IsInsideProgramFolder(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath() + u'/';
    return folder.toUpper().contains(GetExeFolder().toUpper());
}

QByteArray ReadJpegHead(const QString& fileName)
{
    // Most heads (the EXIF data with their thumbnail) fit the first read; a larger one takes a
    // second read of what its segments name.
    constexpr qsizetype kFirstRead = 16 * 1024;
    constexpr qsizetype kMostBytes = 16 * 1024 * 1024;
    // Each thread reads its heads into the memory of the one before: a folder's heads, read one
    // after another by the same threads, take no fresh memory (which the allocator would hand
    // back and fault in again for every file) once the largest is read. A caller that keeps a
    // head keeps its own copy then.
    thread_local QByteArray buffer;
    QByteArray& head = buffer;
    head.resize(0);
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Reads until the head holds `size` bytes or the file ends; false when it cannot.
    const auto fill = [&](qsizetype size) {
        while (head.size() < size) {
            const qsizetype at = head.size();
            const qsizetype want = std::max(size, at + kFirstRead) - at;
            head.resize(at + want);
            const ssize_t got = ::read(fd, head.data() + at, size_t(want));
            head.resize(at + std::max<ssize_t>(got, 0));
            if (got <= 0)
                return false;
        }
        return true;
    };
    const auto byte = [&head](qsizetype at) { return uchar(head[at]); };
    bool found = false;
    qsizetype at = 2;
    if (fill(4) && byte(0) == 0xFF && byte(1) == 0xD8) {
        // The segments, each with its length, up to the scan header; markers without a segment
        // (and fill bytes) are stepped over. Anything else ends the walk: the caller then opens
        // the file the ordinary way, which copes with it.
        while (at < kMostBytes && fill(at + 4) && byte(at) == 0xFF) {
            const uchar marker = byte(at + 1);
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
                at += 2;
                continue;
            }
            if (marker == 0x00 || marker == 0xD9)
                break;
            const qsizetype length = (qsizetype(byte(at + 2)) << 8) | byte(at + 3);
            if (length < 2)
                break;
            // The makers' own application segments (flash, preview and colour data, tens of
            // kilobytes in many cameras) tell the readers of a head nothing: they are left out
            // of it, and what of them lies beyond the bytes read is not read at all.
            if (marker >= 0xE2 && marker <= 0xEF && marker != 0xED && marker != 0xEE) {
                if (at + 2 + length <= head.size()) {
                    head.remove(at, 2 + length);
                } else {
                    const qsizetype unread = at + 2 + length - head.size();
                    head.truncate(at);
                    if (::lseek(fd, off_t(unread), SEEK_CUR) < 0)
                        break;
                }
                continue;
            }
            at += 2 + length;
            if (marker == 0xDA) {
                found = fill(at);
                break;
            }
        }
    }
    ::close(fd);
    if (!found)
        return {};
    head.truncate(at);
    return head;
}

// ---------------------------------------------------------------------------------------------

TBitmapWrapper::TBitmapWrapper(const QString& fileName, bool extendedAllowed)
    : FileName(fileName), ExtendedAllowed(extendedAllowed)
{
    bool opened = false;
    for (int attempt = 1; attempt <= kOpenAttempts && !opened; ++attempt) {
        if (attempt > 1 && IsFileOpen(FileName)) {
            ResetSource();
            QThread::msleep(100);
        }
        m_status = OpenPlatform();
        if (m_status == TGPStatus::Ok) {
            opened = true;
        } else if (ExtendedAllowed && IsExtendedFormat(FileName)) {
            ResetSource();
            if (!MeasureWithLibrary(FileName, LibWidth, LibHeight, 5, LibBitsPerPixel))
                Raise(kErrorLoadImage, kCreateTag, "Error opening extended file format", FileName);
            m_libraryOnly = true;
            opened = true;
        }
    }
    if (!opened)
        Raise(kErrorLoadImage, kCreateTag, "Error opening image file", FileName);
    AddOpenFile(FileName);
}

TBitmapWrapper::TBitmapWrapper(const QString& fileName, const QByteArray& head) : FileName(fileName)
{
    QBuffer buffer;
    buffer.setData(head);
    TJpegInfo info;
    if (!buffer.open(QIODevice::ReadOnly) || GuessLibraryFileType(buffer) != lftJPEG
        || !ReadJpegInfo(buffer, info, &m_exifThumbnail))
        Raise(kErrorLoadImage, kCreateTag, "Error opening image file", FileName);
    m_type = lftJPEG;
    m_size = QSize(info.Width, info.Height);
    m_pixelFormat = info.Components == 1 ? GPPixelFormat8bppIndexed
        : info.Components == 4           ? GPPixelFormat32bppCMYK
                                         : GPPixelFormat24bppRGB;
    m_status = TGPStatus::Ok;
    AddOpenFile(FileName);
}

TBitmapWrapper::TBitmapWrapper(QImage image) : m_image(std::move(image))
{
    m_size = m_image.size();
    m_pixelFormat = PixelFormatOfImage(m_image);
    m_propertyItems = TPropertyItemList();
}

TBitmapWrapper::~TBitmapWrapper()
{
    RemoveOpenFile(FileName);
}

bool TBitmapWrapper::IsFileOpen(const QString& fileName)
{
    std::lock_guard guard(g_openFilesLock);
    return g_openFiles.count(fileName) > 0;
}

void TBitmapWrapper::ResetSource()
{
    m_fromData = false;
    m_data.clear();
    m_type = lftUnknown;
    m_exifThumbnail.clear();
    m_size = QSize();
    m_pixelFormat = GPPixelFormatUndefined;
}

TGPStatus TBitmapWrapper::OpenPlatform()
{
    ResetSource();
    QFile file(FileName);
    QBuffer buffer;
    QIODevice* device = &file;
    if (IsInsideProgramFolder(FileName)) {
        std::optional<QByteArray> data = ReadProtectedPictureStream(FileName);
        if (!data)
            return TGPStatus::FileNotFound;
        m_data = std::move(*data);
        m_fromData = true;
        buffer.setData(m_data);
        device = &buffer;
    } else if (!file.exists()) {
        return TGPStatus::FileNotFound;
    }
    if (!device->open(QIODevice::ReadOnly))
        return TGPStatus::AccessDenied;

    m_type = GuessLibraryFileType(*device);
    if (!IsPlatformType(m_type))
        return TGPStatus::UnknownImageFormat;
    if (m_type == lftJPEG) {
        TJpegInfo info;
        if (!ReadJpegInfo(*device, info, &m_exifThumbnail))
            return TGPStatus::OutOfMemory;
        m_size = QSize(info.Width, info.Height);
        m_pixelFormat = info.Components == 1 ? GPPixelFormat8bppIndexed
            : info.Components == 4           ? GPPixelFormat32bppCMYK
                                             : GPPixelFormat24bppRGB;
        return TGPStatus::Ok;
    }
    QImageReader reader(device, LibraryFileTypeFormat(m_type));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return StatusOfReader(reader);
    m_size = size;
    m_pixelFormat = FilePixelFormat(reader.imageFormat());
    return TGPStatus::Ok;
}

QByteArray TBitmapWrapper::FileData() const
{
    if (m_fromData)
        return m_data;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Photo files are read into the memory the thread read its last one into: the preload
    // threads decode file after file, and fresh memory for each (given back and faulted in
    // again) cost more than the copy of the file. A bigger file than a photo's gets memory of
    // its own, so no thread keeps more than that; a caller that keeps the data keeps a copy.
    constexpr qint64 kKeptBytes = qint64(32) << 20;
    const qint64 size = file.size();
    if (size <= 0 || size > kKeptBytes)
        return file.readAll();
    thread_local QByteArray buffer;
    buffer.resize(size);
    const qint64 read = file.read(buffer.data(), size);
    if (read < 0)
        return {};
    buffer.resize(read);
    return buffer;
}

QImage TBitmapWrapper::DecodePlatform()
{
    const QByteArray data = FileData();
    if (m_type == lftJPEG)
        return Normalized(DecodeJpeg(data));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, LibraryFileTypeFormat(m_type));
    reader.setAutoTransform(false);
    return Normalized(ReadPictureWithinBudget(reader));
}

int TBitmapWrapper::Width() const
{
    if (!m_image.isNull())
        return m_image.width();
    return m_libraryOnly ? LibWidth : m_size.width();
}

int TBitmapWrapper::Height() const
{
    if (!m_image.isNull())
        return m_image.height();
    return m_libraryOnly ? LibHeight : m_size.height();
}

TGPPixelFormat TBitmapWrapper::PixelFormat() const
{
    DebugCall(10, kErrorPixelFormat, "GetPixelFormat");
    if (m_libraryOnly && m_image.isNull())
        return TGPPixelFormat(LibBitsPerPixel << 8);
    const TGPPixelFormat format = m_pixelFormat != GPPixelFormatUndefined ? m_pixelFormat : PixelFormatOfImage(m_image);
    if (format == GPPixelFormatUndefined)
        Raise(kErrorPixelFormat, "GetPixelFormat", "Error calling GetPixelFormat");
    return format;
}

const QImage& TBitmapWrapper::AsGPBitmap()
{
    if (!m_image.isNull())
        return m_image;
    if (m_libraryOnly) {
        if (ExtendedAllowed) {
            const QImage decoded =
                LoadWithLibrary(FileName, LevelForSize(RequestedWidth, RequestedHeight), false);
            if (!decoded.isNull())
                m_image = TImageUtilsGDIPlus::BitmapToGDIPlus(decoded, QImage::Format_RGB32, true);
        }
    } else {
        m_image = DecodePlatform();
    }
    if (m_image.isNull())
        Raise(kErrorLoadImage, "AsGPB", "bitmap error in TBitmapWrapper", FileName);
    return m_image;
}

QImage TBitmapWrapper::DecodeJpegAs(QImage::Format format)
{
    if (!m_image.isNull() || m_libraryOnly || m_type != lftJPEG)
        return {};
    QImage image = DecodeJpeg(FileData(), 0, 0, format);
    if (image.isNull())
        Raise(kErrorLoadImage, "AsGPB", "bitmap error in TBitmapWrapper", FileName);
    if (!image.textKeys().isEmpty()) {
        // As Normalized: the decoder's text annotations do not travel with the picture.
        const QImage bare(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
        QImage copy = bare.copy();
        copy.setDotsPerMeterX(image.dotsPerMeterX());
        copy.setDotsPerMeterY(image.dotsPerMeterY());
        image = copy;
    }
    return image;
}

bool TBitmapWrapper::DecodeJpegPair(QImage& rgb24, QImage& rgb32)
{
    rgb24 = QImage();
    rgb32 = QImage();
    if (!m_image.isNull() || m_libraryOnly || m_type != lftJPEG)
        return false;
    return woc::DecodeJpegPair(FileData(), rgb24, rgb32);
}

QImage TBitmapWrapper::Detach()
{
    AsGPBitmap();
    QImage image = std::move(m_image);
    m_image = QImage();
    return image;
}

QImage TBitmapWrapper::GetThumbnail(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    if (!m_image.isNull())
        return ScaledTo(m_image, width, height, Qt::SmoothTransformation);
    if (m_libraryOnly) {
        if (!ExtendedAllowed || !IsExtendedFormat(FileName))
            return {};
        const QImage decoded = LoadWithLibrary(FileName, LevelForSize(width, height), false);
        if (decoded.isNull())
            return {};
        return ScaledTo(TImageUtilsGDIPlus::BitmapToGDIPlus(decoded, QImage::Format_RGB32, true), width, height,
                        Qt::SmoothTransformation);
    }
    if (m_type == lftJPEG) {
        // Cameras store one thumbnail size for every aspect ratio, letterboxed: a thumbnail of
        // another shape would come out stretched.
        // Decoded at the smallest DCT scale that still covers the box: the shrink after it is
        // then a few per cent instead of most of the thumbnail.
        const auto fitting = [&](const QByteArray& thumbnail) {
            const QImage embedded = DecodeJpeg(thumbnail, width, height);
            return !embedded.isNull() && SameShapeInBox(embedded.size(), width, height)
                ? ScaledTo(embedded, width, height, Qt::SmoothTransformation)
                : QImage();
        };
        // The thumbnail the header walk found; only without one are the file's EXIF data read
        // whole (they may lie where the walk does not look).
        if (!m_exifThumbnail.isEmpty()) {
            if (QImage thumbnail = fitting(m_exifThumbnail); !thumbnail.isNull())
                return thumbnail;
        } else {
            for (const TPropertyItem& item : ReadPropertyItems()) {
                if (item.Id != PropertyTagThumbnailData)
                    continue;
                if (QImage thumbnail = fitting(item.Value); !thumbnail.isNull())
                    return thumbnail;
            }
        }
        const QImage reduced = Normalized(DecodeJpeg(FileData(), width, height));
        return ScaledTo(reduced, width, height, Qt::SmoothTransformation);
    }
    try {
        return ScaledTo(AsGPBitmap(), width, height, Qt::SmoothTransformation);
    } catch (const EWOCException&) {
        return {};
    }
}

QImage TBitmapWrapper::GetScaledPicture(int width, int height, Qt::TransformationMode mode)
{
    if (m_image.isNull() && !m_libraryOnly && m_type == lftJPEG) {
        const QImage reduced = Normalized(DecodeJpeg(FileData(), width, height));
        if (reduced.isNull())
            Raise(kErrorLoadImage, "AsGPB", "bitmap error in TBitmapWrapper", FileName);
        return ScaledTo(reduced, width, height, mode);
    }
    return ScaledTo(AsGPBitmap(), width, height, mode);
}

TPropertyItemList TBitmapWrapper::ReadPropertyItems() const
{
    if (!m_propertyItems) {
        if (m_fromData)
            m_propertyItems = ReadPropertyItemsFromData(m_data);
        else if (!FileName.isEmpty())
            m_propertyItems = ReadPropertyItemsFromFile(FileName);
        else
            m_propertyItems = TPropertyItemList();
    }
    return *m_propertyItems;
}

} // namespace woc
