/*
 * Supplies the fixed picture format ids, maps MIME types onto them, and converts class ids and
 * transfer headers between memory and their outside form. The id functions only build constants,
 * and WiaFormatOfMimeType chooses among them. The header encoder and decoder share one byte
 * layout, so an offset changed in one must change in the other. Nothing here keeps state between
 * calls.
 */
#include "browser/devices/acquisition_backend.h"

#include <QtEndian>

namespace woc {

QUuid WiaImgFmtJPEG()
{
    return QUuid(0xB96B3CAE, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
}
QUuid WiaImgFmtBMP()
{
    return QUuid(0xB96B3CAB, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
}
QUuid WiaImgFmtMemoryBMP()
{
    return QUuid(0xB96B3CAA, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
}
QUuid WiaImgFmtPNG()
{
    return QUuid(0xB96B3CAF, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
}
QUuid WiaImgFmtTIFF()
{
    return QUuid(0xB96B3CB1, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
}

QUuid WiaFormatOfMimeType(const QByteArray& mimeType)
{
    // Lower-casing first makes the comparison ignore case, so "Image/JPG" gives the JPEG id.
    const QByteArray m = mimeType.toLower();
    if (m == "image/jpeg" || m == "image/jpg" || m == "image/pjpeg")
        return WiaImgFmtJPEG();
    if (m == "image/bmp" || m == "image/x-ms-bmp" || m == "image/x-bmp")
        return WiaImgFmtBMP();
    if (m == "image/png")
        return WiaImgFmtPNG();
    if (m == "image/tiff")
        return WiaImgFmtTIFF();
    return {};
}

QString GuidToText(const QUuid& id)
{
    // Qt writes lower-case digits with braces already; say so explicitly for the contract.
    return id.toString(QUuid::WithBraces).toLower();
}

bool LooksLikeClassIdText(const QString& text)
{
    // The length is tested first because text[37] is read last. Only the punctuation is looked at;
    // the characters between may be anything.
    return text.size() >= 38 && text[0] == u'{' && text[9] == u'-' && text[14] == u'-' && text[19] == u'-' &&
           text[24] == u'-' && text[37] == u'}';
}

QByteArray EncodeWiaDataHeader(const TWiaDataHeader& header)
{
    // Offsets: size 0, format 4 to 19, buffer size 20, page count 24, which ends at 28.
    QByteArray out(kWiaDataHeaderSize, '\0');
    char* p = out.data();
    qToLittleEndian<int32_t>(header.Size, p);
    qToLittleEndian<uint32_t>(header.Format.data1, p + 4);
    qToLittleEndian<uint16_t>(header.Format.data2, p + 8);
    qToLittleEndian<uint16_t>(header.Format.data3, p + 10);
    // The last eight id bytes are single bytes with no byte order, so they are copied as they
    // stand.
    for (int i = 0; i < 8; ++i)
        p[12 + i] = static_cast<char>(header.Format.data4[i]);
    qToLittleEndian<int32_t>(header.BufferSize, p + 20);
    qToLittleEndian<int32_t>(header.PageCount, p + 24);
    return out;
}

bool DecodeWiaDataHeader(const char* data, int length, TWiaDataHeader& header)
{
    if (data == nullptr || length < kWiaDataHeaderSize)
        return false;
    header.Size = qFromLittleEndian<int32_t>(data);
    QUuid id;
    id.data1 = qFromLittleEndian<uint32_t>(data + 4);
    id.data2 = qFromLittleEndian<uint16_t>(data + 8);
    id.data3 = qFromLittleEndian<uint16_t>(data + 10);
    for (int i = 0; i < 8; ++i)
        id.data4[i] = static_cast<uchar>(data[12 + i]);
    header.Format = id;
    header.BufferSize = qFromLittleEndian<int32_t>(data + 20);
    header.PageCount = qFromLittleEndian<int32_t>(data + 24);
    return true;
}

} // namespace woc
