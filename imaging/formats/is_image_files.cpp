/*
 * Recognises a picture file by its first bytes and, going by that guess, decodes it or reports its
 * size. IsExtendedFormat, LoadWithLibrary and MeasureWithLibrary open the file through
 * OpenFileHandle and trust GuessLibraryFileType, so the name's extension plays no part. JPEG and
 * PCX data go to their own readers, Photo CD sizes come from PCDLevelSize, and the other known
 * types go to QImageReader under the name from LibraryFileTypeFormat. No state is kept between
 * calls.
 */
#include "imaging/formats/is_image_files.h"

#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/pcx_reader.h"
#include "imaging/formats/picture_budget.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include <cstring>

namespace woc {

namespace {

// The furthest signature sets this: the Photo CD one starts at 0x800 (2048) and is 7 bytes long,
// and 2048 + 7 = 2055.
const int kGuessBytes = 2055;
const int kPhotoCDSignatureOffset = 0x800;

// The length is passed in because some signatures hold zero bytes ("II*\0"), where a string length
// would stop early. Data too short for the signature gives false before any byte is compared.
bool StartsWith(const QByteArray& data, const char* magic, int length, int offset = 0)
{
    return data.size() >= offset + length && std::memcmp(data.constData() + offset, magic, size_t(length)) == 0;
}

// Targa files carry no signature: the header's fields must make sense together.
bool LooksLikeTarga(const QByteArray& start)
{
    // A Targa header is 18 bytes long; this check covers all the fixed offsets read below, up to
    // h[17].
    if (start.size() < 18)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(start.constData());
    const int colourMapType = h[1];
    const int imageType = h[2];
    const int mapLength = qFromLittleEndian<quint16>(h + 5);
    const int mapEntryBits = h[7];
    const int width = qFromLittleEndian<quint16>(h + 12);
    const int height = qFromLittleEndian<quint16>(h + 14);
    const int depth = h[16];
    const int descriptor = h[17];
    if (colourMapType > 1 || width == 0 || height == 0 || (descriptor & 0xC0) != 0)
        return false;
    if (imageType != 1 && imageType != 2 && imageType != 3 && imageType != 9 && imageType != 10 && imageType != 11)
        return false;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return false;
    // Types 1 and 9 are the colour-mapped pictures, plain and run-length coded. They must have a
    // map and the others must not, so type 2 with a map flag of 1 is refused.
    const bool mapped = imageType == 1 || imageType == 9;
    if (mapped != (colourMapType == 1))
        return false;
    // Without a map its length and entry size must both be 0, which rules out much random data
    // that got this far.
    if (colourMapType == 0)
        return mapLength == 0 && mapEntryBits == 0;
    return mapLength > 0 && (mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32);
}

// Photo CD and unknown data stop here with a null picture. Passing them on would give QImageReader
// an empty format name, and it would then detect a format by itself.
QImage DecodeData(const QByteArray& data, int32_t type)
{
    switch (type) {
    case lftJPEG: return DecodeJpeg(data);
    case lftPCX: return DecodePcx(data);
    case lftPhotoCD:
    case lftUnknown: return {};
    default: break;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, LibraryFileTypeFormat(type));
    // The pixels stay as stored; an orientation noted in the file is not applied.
    reader.setAutoTransform(false);
    return ReadPictureWithinBudget(reader);
}

} // namespace

// The order matters: fixed signatures are tried first, and the PCX and Targa checks, which judge
// header fields, come last so that they cannot claim a file with a clear signature.
int32_t GuessLibraryFileType(const QByteArray& start)
{
    if (StartsWith(start, "\xFF\xD8\xFF", 3))
        return lftJPEG;
    if (StartsWith(start, "\x89PNG\r\n\x1A\n", 8))
        return lftPNG;
    if (StartsWith(start, "GIF87a", 6) || StartsWith(start, "GIF89a", 6))
        return lftGIF;
    if (StartsWith(start, "BM", 2))
        return lftBMP;
    if (StartsWith(start, "II*\0", 4) || StartsWith(start, "MM\0*", 4))
        return lftTIFF;
    // RIFF is a container shared with other kinds of file, so the name at offset 8 decides; bytes
    // 4 to 7 hold a size and are not looked at.
    if (StartsWith(start, "RIFF", 4) && StartsWith(start, "WEBP", 4, 8))
        return lftWebP;
    if (StartsWith(start, "\x8AMNG\r\n\x1A\n", 8))
        return lftMNG;
    if (StartsWith(start, "PCD_IPI", 7, kPhotoCDSignatureOffset))
        return lftPhotoCD;
    // Bytes 4 and 5 count the images in the icon file; a count of 0 is not taken as an icon and
    // falls through to the later checks.
    if (StartsWith(start, "\0\0\1\0", 4) && start.size() >= 6 && (uchar(start[4]) | uchar(start[5])) != 0)
        return lftICO;
    TPcxHeader pcx;
    if (ReadPcxHeader(start, pcx))
        return lftPCX;
    if (LooksLikeTarga(start))
        return lftTarga;
    return lftUnknown;
}

int32_t GuessLibraryFileType(QIODevice& device)
{
    // Peeking keeps the bytes in the device, so MeasureWithLibrary can hand the same file to a
    // header reader that starts at byte 0.
    return GuessLibraryFileType(device.peek(kGuessBytes));
}

QByteArray LibraryFileTypeFormat(int32_t type)
{
    switch (type) {
    case lftBMP: return "bmp";
    case lftTarga: return "tga";
    case lftGIF: return "gif";
    case lftJPEG: return "jpeg";
    case lftPNG: return "png";
    case lftTIFF: return "tiff";
    case lftICO: return "ico";
    case lftWebP: return "webp";
    case lftMNG: return "mng";
    default: return {};
    }
}

std::unique_ptr<QFile> OpenFileHandle(const QString& fileName, bool readOnly)
{
    auto file = std::make_unique<QFile>(fileName);
    // ExistingOnly makes a missing file fail to open; plain ReadWrite would create an empty one.
    if (!file->open(readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return nullptr;
    return file;
}

bool IsExtendedFormat(const QString& fileName)
{
    try {
        const std::unique_ptr<QFile> file = OpenFileHandle(fileName, true);
        if (!file)
            return false;
        const int32_t type = GuessLibraryFileType(*file);
        return type == lftTarga || type == lftPCX || type == lftWebP || type == lftMNG || type == lftPhotoCD;
    } catch (const std::exception&) {
        return false;
    }
}

QImage LoadWithLibrary(const QString& fileName, int pcdLevel, bool readOnly)
{
    Q_UNUSED(pcdLevel);   // Photo CD pictures cannot be decoded here at any level
    std::unique_ptr<QFile> file = OpenFileHandle(fileName, readOnly);
    // Read-only media and write-protected photos are decoded all the same.
    if (!file && !readOnly)
        file = OpenFileHandle(fileName, true);
    if (!file)
        return {};
    const QByteArray data = file->readAll();
    // The whole file is in memory by now, so it is closed before the decoding starts.
    file.reset();
    const QImage image = DecodeData(data, GuessLibraryFileType(data.left(kGuessBytes)));
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

bool MeasureWithLibrary(const QString& fileName, int& width, int& height, int pcdLevel, int& bitsPerPixel)
{
    // Cleared first, so that a file that cannot be opened or recognised leaves all three at 0.
    width = 0;
    height = 0;
    bitsPerPixel = 0;
    const std::unique_ptr<QFile> file = OpenFileHandle(fileName, true);
    if (!file)
        return false;
    const int32_t type = GuessLibraryFileType(*file);
    switch (type) {
    case lftUnknown: return false;
    case lftPhotoCD:
        PCDLevelSize(pcdLevel, width, height, bitsPerPixel);
        return width > 0 && height > 0;
    case lftPCX: {
        TPcxHeader header;
        // A PCX header takes 128 bytes; no pixel data is needed for the size.
        if (!ReadPcxHeader(file->peek(128), header))
            return false;
        width = header.Width;
        height = header.Height;
        bitsPerPixel = header.BitsPerPixel();
        return true;
    }
    case lftJPEG: {
        TJpegInfo info;
        if (!ReadJpegInfo(*file, info))
            return false;
        width = info.Width;
        height = info.Height;
        bitsPerPixel = 24;
        return true;
    }
    default: break;
    }
    QImageReader reader(file.get(), LibraryFileTypeFormat(type));
    QSize size = reader.size();
    // Not every format can tell its size up front; then the picture is decoded once, within the
    // budget, just to measure it.
    if (!size.isValid()) {
        const QImage image = ReadPictureWithinBudget(reader);
        if (image.isNull())
            return false;
        size = image.size();
    }
    width = size.width();
    height = size.height();
    bitsPerPixel = 24;
    return width > 0 && height > 0;
}

void PCDLevelSize(int level, int& width, int& height, int& bitsPerPixel)
{
    // Levels outside the range must not reach the shifts below: level 0 would shift by -1, which
    // is undefined.
    if (level < 1 || level > 6) {
        width = 0;
        height = 0;
        bitsPerPixel = 0;
        return;
    }
    // Base/16 is 192 x 128; every level doubles both sides.
    width = 192 << (level - 1);
    // Level 3 shifts by 2 and gives 768 x 512; level 6 shifts by 5 and gives 6144 x 4096.
    height = 128 << (level - 1);
    bitsPerPixel = 24;
}

} // namespace woc
