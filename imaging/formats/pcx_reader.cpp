/*
 * Turns a PCX file held in memory into a 32-bit picture. The header is parsed and checked first,
 * then the file's length is weighed against the size the header claims, and only then is the image
 * allocated. Decoding goes line by line: the bytes of all planes of a line are unpacked into one
 * buffer, from which pixels are made either directly from colour planes or through a palette. A
 * failure at any stage gives a null image.
 */
#include "imaging/formats/pcx_reader.h"

#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/picture_budget.h"

#include <QtEndian>

#include <array>
#include <vector>

namespace woc {

namespace {

const int kHeaderSize = 128;
// One run-length pair (two bytes) gives at most 63 bytes of picture data.
const int kMaxRunLength = 63;

// The 16 colours a PCX file of version 3 (which stores no palette) is shown with.
const std::array<QRgb, 16> kDefaultPalette = {
    qRgb(0, 0, 0),       qRgb(0, 0, 170),     qRgb(0, 170, 0),     qRgb(0, 170, 170),
    qRgb(170, 0, 0),     qRgb(170, 0, 170),   qRgb(170, 85, 0),    qRgb(170, 170, 170),
    qRgb(85, 85, 85),    qRgb(85, 85, 255),   qRgb(85, 255, 85),   qRgb(85, 255, 255),
    qRgb(255, 85, 85),   qRgb(255, 85, 255),  qRgb(255, 255, 85),  qRgb(255, 255, 255),
};

// Reads an unsigned 16-bit value (0..65535) without a bounds check, so the caller must have made
// sure that offset + 1 lies within the data.
int Word(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(data.constData()) + offset);
}

bool IsSupportedLayout(int bits, int planes)
{
    if (bits == 8)
        return planes == 1 || planes == 3 || planes == 4;
    if (bits == 1)
        return planes >= 1 && planes <= 4;
    return (bits == 2 || bits == 4) && planes == 1;
}

// The palette of an indexed picture with 2^(bits x planes) colours.
std::vector<QRgb> Palette(const QByteArray& data, const TPcxHeader& header)
{
    // Callers must keep pictures of three or four 8-bit planes away from here: the table would
    // need 2^24 entries or more.
    const int colours = 1 << header.BitsPerPixel();
    std::vector<QRgb> palette(size_t(colours), qRgb(0, 0, 0));
    if (header.BitsPerPixel() == 8) {
        // 256 colours behind a marker byte 12 at the end; grey levels when it is missing.
        const qsizetype start = data.size() - 769;
        // The marker must lie behind the header. In a file shorter than 769 bytes start is
        // negative, and the first test keeps data[start] from being read.
        const bool present = start >= kHeaderSize && uchar(data[start]) == 12;
        for (int i = 0; i < 256; ++i) {
            if (present) {
                const auto* rgb = reinterpret_cast<const uchar*>(data.constData()) + start + 1 + 3 * i;
                palette[size_t(i)] = qRgb(rgb[0], rgb[1], rgb[2]);
            } else {
                palette[size_t(i)] = qRgb(i, i, i);
            }
        }
        return palette;
    }
    // Two-colour pictures are black and white whatever the version; the palette in the header is
    // not consulted.
    if (colours == 2) {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
        return palette;
    }
    for (int i = 0; i < colours; ++i) {
        if (header.Version == 3) {
            palette[size_t(i)] = kDefaultPalette[size_t(i) % kDefaultPalette.size()];
        } else {
            // At most 16 colours get here, so the last byte read is 16 + 3 * 15 + 2 = 63, inside
            // the 128-byte header.
            const auto* rgb = reinterpret_cast<const uchar*>(data.constData()) + 16 + 3 * i;
            palette[size_t(i)] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return palette;
}

} // namespace

// On false the header may be left partly filled, so its fields count only after true.
bool ReadPcxHeader(const QByteArray& data, TPcxHeader& header)
{
    header = TPcxHeader{};
    if (data.size() < kHeaderSize)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int version = bytes[1];
    if (bytes[0] != 0x0A || (version != 0 && version != 2 && version != 3 && version != 4 && version != 5)
        || bytes[2] > 1)
        return false;
    header.Version = version;
    header.RunLength = bytes[2] == 1;
    header.BitsPerPlane = bytes[3];
    header.Planes = bytes[65];
    header.BytesPerLine = Word(data, 66);
    const int xMin = Word(data, 4);
    const int yMin = Word(data, 6);
    const int xMax = Word(data, 8);
    const int yMax = Word(data, 10);
    // Both corners are inclusive: 0 to 319 is 320 pixels. A maximum below the minimum gives zero
    // or less and is refused below.
    header.Width = xMax - xMin + 1;
    header.Height = yMax - yMin + 1;
    if (header.Width <= 0 || header.Height <= 0 || !IsSupportedLayout(header.BitsPerPlane, header.Planes))
        return false;
    // A plane's line must hold all its pixels, or DecodePcx would read past it. Ten pixels of 1
    // bit need 2 bytes; longer lines are padding and are allowed.
    return qint64(header.BytesPerLine) * 8 >= qint64(header.Width) * header.BitsPerPlane;
}

bool PcxDataCanFill(const QByteArray& data, const TPcxHeader& header)
{
    // The budget is asked for 4 bytes per pixel, the size of the 32-bit result, not of the stored
    // planes.
    if (!IsDecodablePictureSize(header.Width, header.Height)
        || !FitsDecodeBudget(qint64(header.Width) * header.Height * 4, data.size()))
        return false;
    const qint64 needed = qint64(header.BytesPerLine) * header.Planes * header.Height;
    const qint64 available = qint64(data.size()) - kHeaderSize;
    if (available <= 0)
        return false;
    // An upper bound on what the data can unpack to: 1000 bytes give at most (500 + 1) * 63 =
    // 31563. Passing does not promise a complete picture, so the decode loop still checks for the
    // end.
    return header.RunLength ? (available / 2 + 1) * kMaxRunLength >= needed : available >= needed;
}

QImage DecodePcx(const QByteArray& data)
{
    TPcxHeader header;
    if (!ReadPcxHeader(data, header) || !PcxDataCanFill(data, header))
        return {};
    const qsizetype lineBytes = qsizetype(header.BytesPerLine) * header.Planes;
    const bool alpha = header.BitsPerPlane == 8 && header.Planes == 4;
    QImage image(header.Width, header.Height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const std::vector<QRgb> palette = (header.BitsPerPlane == 8 && header.Planes >= 3)
        ? std::vector<QRgb>()
        : Palette(data, header);

    const auto* source = reinterpret_cast<const uchar*>(data.constData());
    qsizetype position = kHeaderSize;
    const qsizetype end = data.size();
    // Holds one line of every plane, one plane after another, padding included.
    std::vector<uchar> line(static_cast<size_t>(lineBytes));
    // A run may go on into the next line; what is left of it is carried over.
    int pendingCount = 0;
    uchar pendingValue = 0;

    for (int y = 0; y < header.Height; ++y) {
        for (qsizetype i = 0; i < lineBytes;) {
            if (pendingCount > 0) {
                line[size_t(i++)] = pendingValue;
                --pendingCount;
                continue;
            }
            if (position >= end)
                return {};
            const uchar byte = source[position++];
            // Two set top bits mark a run, with the count in the low six: C5 2A stands for five
            // bytes of 2A. A count of 0 uses up both bytes and writes nothing.
            if (header.RunLength && (byte & 0xC0) == 0xC0) {
                if (position >= end)
                    return {};
                pendingCount = byte & 0x3F;
                pendingValue = source[position++];
            } else {
                line[size_t(i++)] = byte;
            }
        }

        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (header.BitsPerPlane == 8 && header.Planes >= 3) {
            const uchar* r = line.data();
            const uchar* g = r + header.BytesPerLine;
            const uchar* b = g + header.BytesPerLine;
            const uchar* a = alpha ? b + header.BytesPerLine : nullptr;
            // Without a fourth plane the alpha is set to 255, as Format_RGB32 expects.
            for (int x = 0; x < header.Width; ++x)
                target[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
            continue;
        }
        const int bits = header.BitsPerPlane;
        const int mask = (1 << bits) - 1;
        for (int x = 0; x < header.Width; ++x) {
            int index = 0;
            for (int plane = 0; plane < header.Planes; ++plane) {
                const int bit = x * bits;
                const uchar byte = line[size_t(plane * header.BytesPerLine + bit / 8)];
                // Pixels are packed from the high bits down. With 2 bits, x = 5 starts at bit 10,
                // so it is in byte 1, shifted right by 8 - 2 - 2 = 4.
                const int value = (byte >> (8 - bits - bit % 8)) & mask;
                // The first plane gives the lowest bits: 1, 0, 1, 0 from four 1-bit planes make
                // index 5. The result stays below 2^(bits x planes), the palette's size.
                index |= value << (plane * bits);
            }
            target[x] = palette[size_t(index)];
        }
    }
    return image;
}

} // namespace woc
