/*
 * Estimates how many bytes decoding a picture would hold and compares that with an allowance that
 * grows with the file's size. ReadPictureWithinBudget takes the declared size from the reader. For
 * a JPEG it has the markers walked twice, once for the frame and once for the first scan, with the
 * device put back after each walk. Other formats, and a JPEG that cannot be judged, are weighed by
 * pixels times depth. In the estimates -1 means "not judged", and sums stop at the largest qint64,
 * so a huge claim cannot wrap round to a small one.
 */
#include "imaging/formats/picture_budget.h"

#include "imaging/formats/jpeg_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <limits>

namespace woc {

namespace {

constexpr qint64 kMost = std::numeric_limits<qint64>::max();

// The division tests for overflow before multiplying; returning early for zero or less also keeps
// b from being a zero divisor.
qint64 Multiply(qint64 a, qint64 b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > kMost / b ? kMost : a * b;
}

// Both terms must be zero or more, since kMost - b would itself overflow for a negative b.
qint64 Add(qint64 a, qint64 b)
{
    return a > kMost - b ? kMost : a + b;
}

// The segments up to the first scan header: whether the decoder keeps every coefficient of the
// picture (progressive coding, or a first scan that leaves out a component) and the frame.
struct TJpegLayout {
    bool Frame = false;
    bool KeepsCoefficients = true; // until the first scan says otherwise
    int Components = 0;
};

// A return before the first scan header leaves KeepsCoefficients true, so a cut-off stream is
// weighed at the dearer estimate.
TJpegLayout ReadJpegLayout(QIODevice& device)
{
    TJpegLayout layout;
    const auto byte = [&device](uchar& value) {
        char c;
        if (!device.getChar(&c))
            return false;
        value = uchar(c);
        return true;
    };
    uchar first = 0;
    uchar second = 0;
    if (!byte(first) || !byte(second) || first != 0xFF || second != 0xD8)
        return layout;
    bool progressive = false;
    for (;;) {
        uchar marker = 0;
        if (!byte(marker))
            return layout;
        if (marker != 0xFF)
            continue;
        do {
            if (!byte(marker))
                return layout;
        } while (marker == 0xFF);
        // These codes stand alone with no length field; reading one would take the data that
        // follows for a length.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xD9)
            return layout;
        uchar high = 0;
        uchar low = 0;
        if (!byte(high) || !byte(low))
            return layout;
        const int length = (int(high) << 8) | low;
        // The length counts its own two bytes, hence also the length - 2 below.
        if (length < 2)
            return layout;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const QByteArray header = device.read(length - 2);
            if (header.size() < 6)
                return layout;
            layout.Frame = true;
            // Precision takes one byte, height and width two each, so the component count is at
            // index 5.
            layout.Components = uchar(header[5]);
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            continue;
        }
        if (marker == 0xDA) {
            uchar count = 0;
            // A scan header opens with its component count: 1 in a frame of 3 means that more
            // scans must follow.
            if (layout.Frame && byte(count))
                layout.KeepsCoefficients = progressive || count < layout.Components;
            return layout;
        }
        if (!device.skip(length - 2))
            return layout;
    }
}

qint64 JpegBytes(QIODevice& device, QSize output, int bytesPerPixel)
{
    const qint64 start = device.pos();
    TJpegInfo info;
    const bool framed = ReadJpegInfo(device, info);
    device.seek(start);
    if (!framed)
        return -1;
    const TJpegLayout layout = ReadJpegLayout(device);
    device.seek(start);
    qint64 bytes = Multiply(Multiply(output.width(), output.height()), bytesPerPixel);
    // For 17000 x 17000 with three components and no block count: 867,000,000 / 64 + 1 =
    // 13,546,876 blocks, about 1.73 GB.
    if (layout.KeepsCoefficients) {
        // 64 coefficients of two bytes a block; without the sampling factors, a block for every
        // 64 pixels of every component.
        const qint64 blocks = info.Blocks > 0 ? info.Blocks
                                              : Multiply(Multiply(info.Width, info.Height), std::max(info.Components, 1)) / 64 + 1;
        bytes = Add(bytes, Multiply(blocks, 128));
    }
    return bytes;
}

int BytesPerPixel(QImage::Format format)
{
    // An unknown format counts as 32 bits; depths below a byte round up to one.
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return std::max(1, (bits + 7) / 8);
}

} // namespace

qint64 PictureDecodeBudget(qint64 fileBytes)
{
    // The two limits meet at a file of 64 KiB; a file of 1 MiB may claim 1 GiB.
    return std::max(kFreeDecodeBytes, Multiply(fileBytes, kDecodeBytesPerFileByte));
}

bool FitsDecodeBudget(qint64 decodeBytes, qint64 fileBytes)
{
    return decodeBytes <= PictureDecodeBudget(fileBytes);
}

qint64 JpegDecodeBytes(const QByteArray& data, QSize output, int bytesPerPixel)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return -1;
    return JpegBytes(buffer, output, bytesPerPixel);
}

qint64 JpegDecodeBytes(QIODevice& device, QSize output, int bytesPerPixel)
{
    return device.isSequential() ? -1 : JpegBytes(device, output, bytesPerPixel);
}

QImage ReadPictureWithinBudget(QImageReader& reader)
{
    QIODevice* device = reader.device();
    const QSize declared = reader.size();
    if (device && !device->isSequential() && declared.isValid()) {
        const QSize scaled = reader.scaledSize().isValid() ? reader.scaledSize() : declared;
        const qint64 work = Multiply(Multiply(scaled.width(), scaled.height()), 4);
        qint64 bytes = -1;
        if (reader.format() == "jpeg" || reader.format() == "jpg") {
            // The decoder scales by whole eighths and keeps the coefficients of the whole frame.
            const qint64 decoded = JpegDecodeBytes(*device, declared, 4);
            if (decoded >= 0)
                bytes = Add(decoded, work);
        }
        if (bytes < 0) {
            const qint64 pixels = Multiply(declared.width(), declared.height());
            // 5000 x 4000 at 24 bits, unscaled, gives 60 MB plus 80 MB of work, which needs a file
            // of at least 136,719 bytes.
            bytes = Add(Multiply(pixels, BytesPerPixel(reader.imageFormat())), work);
        }
        if (!FitsDecodeBudget(bytes, device->size()))
            return {};
    }
    return reader.read();
}

} // namespace woc
