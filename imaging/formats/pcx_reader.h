#pragma once
// A small reader of PCX pictures (ZSoft Paintbrush): 1, 2, 4 and 8 bits per plane, one to four
// planes, run-length coded or stored.

#include <QByteArray>
#include <QImage>

namespace woc {

struct TPcxHeader {
    int Width = 0;
    int Height = 0;
    int BitsPerPlane = 0;
    int Planes = 0;
    int BytesPerLine = 0;
    bool RunLength = false;
    int Version = 0;

    int BitsPerPixel() const { return BitsPerPlane * Planes; }
};

// Reads and checks the 128-byte header; false for anything that is not a PCX picture this
// reader can decode.
bool ReadPcxHeader(const QByteArray& data, TPcxHeader& header);

// Whether the data behind the header is long enough for the picture the header describes (at
// the best run-length ratio when packed) and the picture within the decode cap: checked before
// anything is allocated, since a 128-byte header can claim gigabytes.
bool PcxDataCanFill(const QByteArray& data, const TPcxHeader& header);

// The picture as 32-bit RGB (with alpha for four 8-bit planes); null when the data is damaged,
// too short for its header or the picture above kMaxDecodePixels.
QImage DecodePcx(const QByteArray& data);

} // namespace woc
