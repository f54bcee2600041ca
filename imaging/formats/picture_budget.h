#pragma once
// The memory a picture's decode may claim, judged before anything is allocated. A header of a
// few hundred bytes can declare a picture of gigapixels, and a progressive or arithmetic-coded
// JPEG makes the decoder keep every coefficient of the whole picture even for a thumbnail: a
// 126-byte file declaring 17000 x 17000 took 1.7 GB and half a minute. Every decode of a photo
// file therefore weighs what the decoder will hold (the picture it makes, and a JPEG's
// coefficients when it keeps them) against the file's size: small claims pass, large ones need a
// file large enough to hold such a picture. A refused file is shown as damaged.
//
// Pure functions; any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

class QIODevice;
class QImageReader;

namespace woc {

// Any file may have this much decoded.
inline constexpr qint64 kFreeDecodeBytes = qint64(64) << 20;
// Beyond that, each byte of the file may bring this many bytes of decoded memory: a real photo
// of 100 megapixels is tens of megabytes; flat pictures that pack better still get ample room.
inline constexpr qint64 kDecodeBytesPerFileByte = 1024;

// The decoded memory a file of `fileBytes` may claim.
qint64 PictureDecodeBudget(qint64 fileBytes);
// True when `decodeBytes` fit the budget of a file of `fileBytes`.
bool FitsDecodeBudget(qint64 decodeBytes, qint64 fileBytes);

// The bytes a JPEG decoder holds for the data when it makes a picture of `output` pixels of
// `bytesPerPixel` each: the picture, and the coefficients of every block of the whole frame
// when the decoder keeps them (progressive coding, or a first scan without every component).
// -1 when the data has no frame header to judge.
qint64 JpegDecodeBytes(const QByteArray& data, QSize output, int bytesPerPixel);
// The same judged from a device holding a JPEG stream (read from its start, position kept).
qint64 JpegDecodeBytes(QIODevice& device, QSize output, int bytesPerPixel);

// The picture of a reader made for the program (its scaled size when one is set), or null
// without reading any pixels when what its decoder would hold exceeds the budget of the
// device's size: JPEG by its frame and scans, other formats by the declared size at the depth
// they decode to, plus the 32-bit copy the program works on.
QImage ReadPictureWithinBudget(QImageReader& reader);

} // namespace woc
