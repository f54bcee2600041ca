#pragma once
// Writes small PNG files of any colour type byte by byte, so the tests can make the forms Qt's
// writer never makes (grey with alpha, tRNS chunks, palettes with alpha).

#include "stored_zip_util.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstdint>
#include <utility>

namespace woc::test {

inline void PutBigEndian32(QByteArray& out, uint32_t value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

inline void AppendPNGChunk(QByteArray& out, const QByteArray& type, const QByteArray& data)
{
    PutBigEndian32(out, uint32_t(data.size()));
    out += type + data;
    PutBigEndian32(out, Crc32(type + data));
}

// `rows` holds height rows of raw samples (8 bits each) without filter bytes.
inline QByteArray MakePNG(int width, int height, uint8_t colorType, const QByteArray& rows,
                          const QList<std::pair<QByteArray, QByteArray>>& extraChunks = {})
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    PutBigEndian32(header, uint32_t(width));
    PutBigEndian32(header, uint32_t(height));
    header.append(char(8)).append(char(colorType)).append(char(0)).append(char(0)).append(char(0));
    AppendPNGChunk(png, "IHDR", header);
    for (const auto& [type, data] : extraChunks)
        AppendPNGChunk(png, type, data);
    const qsizetype rowBytes = rows.size() / height;
    QByteArray filtered;
    for (int y = 0; y < height; ++y)
        filtered += QByteArray(1, '\0') + rows.mid(y * rowBytes, rowBytes);
    // qCompress puts the length in front of the zlib stream.
    AppendPNGChunk(png, "IDAT", qCompress(filtered).mid(4));
    AppendPNGChunk(png, "IEND", {});
    return png;
}

} // namespace woc::test
