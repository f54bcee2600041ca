#pragma once
// JPEG reading through libjpeg-turbo: the header facts without decoding, and decoding at a
// reduced size by DCT scaling, so that a thumbnail of a large photo never decodes the whole
// picture; and the plain encode of a 32-bit picture.

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include <functional>

class QIODevice;

namespace woc {

// The largest picture any decoder of the program decodes, in pixels (a 300-megapixel frame is
// 1.2 GB at 32 bits per pixel). Frame headers claiming more are damaged or hostile: a few
// hundred bytes can claim gigapixels.
inline constexpr qint64 kMaxDecodePixels = 300'000'000;

// True when a picture of width x height stays within kMaxDecodePixels.
inline bool IsDecodablePictureSize(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height <= kMaxDecodePixels;
}

struct TJpegInfo {
    int Width = 0;
    int Height = 0;
    int Components = 0;   // 1 grey, 3 colour, 4 CMYK/YCCK
    // Filled when the frame header holds every component's sampling factors (1..4 each).
    bool Arithmetic = false;   // arithmetic instead of Huffman entropy coding
    qint64 Blocks = 0;         // 8x8 blocks of all components together
};

// Walks the markers up to the frame header. False when the data is not a JPEG stream or ends
// before the frame header. The device's position is left behind the header. With
// `exifThumbnail`, the JPEG thumbnail of the first EXIF segment on the way is read into it as
// well (ExifJpegThumbnail; empty when there is none).
bool ReadJpegInfo(QIODevice& device, TJpegInfo& info, QByteArray* exifThumbnail = nullptr);

// The JPEG thumbnail of an EXIF block (the TIFF structure behind "Exif\0\0"): the bytes that the
// second directory's JPEGInterchangeFormat and JPEGInterchangeFormatLength point at. Empty when
// there is no second directory, no such pair, or the bytes lie outside the block.
QByteArray ExifJpegThumbnail(QByteArrayView tiff);

// The bytes of the entropy-coded scan data before the end marker (marker segments between the
// scans are not counted).
qint64 JpegScanDataBytes(const QByteArray& data);
// False when the scan data is too short to hold the picture the frame header declares: every
// block of every component is coded with at least one bit in Huffman-coded pictures (its DC
// value), so a few hundred bytes cannot be a 17000x17000 picture, while the decoder would spend
// seconds and, for a progressive picture, gigabytes of coefficients on it. Arithmetic-coded
// pictures can code a flat block below one bit and are not judged here: the decode budget of
// picture_budget.h weighs them, as every picture.
bool JpegDataCanFill(const QByteArray& data, const TJpegInfo& info);

// True when the data starts like a JPEG stream (FF D8 FF).
bool LooksLikeJpeg(const QByteArray& start);

// The picture as a 32-bit RGB image at the smallest DCT scale (1/8, 2/8 ... 8/8) whose size is
// at least minWidth x minHeight; 0 asks for the full size. Null when the data cannot be decoded.
// A stream with recoverable damage decodes as far as it goes. CMYK pictures, which the fast
// decoder cannot turn into RGB, are decoded by Qt's JPEG reader. A frame above kMaxDecodePixels
// gives null before anything is allocated, whatever size is asked for, and so does a stream whose
// scan data ends long before the declared size (JpegDataCanFill) or whose decode (the picture
// asked for, and the coefficients of the whole frame the decoder keeps for a progressive picture)
// exceeds the file's decode budget (FitsDecodeBudget); a reduced decode allocates the reduced
// picture only.
QImage DecodeJpeg(const QByteArray& data, int minWidth = 0, int minHeight = 0);
// As DecodeJpeg, decoded straight into `format` (32-bit RGB, 32-bit ARGB or 24-bit RGB; other
// formats are converted from 32-bit RGB): the same pixels as converting DecodeJpeg's result,
// without the intermediate picture.
QImage DecodeJpeg(const QByteArray& data, int minWidth, int minHeight, QImage::Format format);
// The full-size picture decoded once into both a 24-bit RGB and a 32-bit RGB image (what the
// photo editor keeps side by side): the same pixels as DecodeJpeg in each format. The decoder
// writes the 32-bit rows as the full decode does; for big pictures one helper thread faults in
// the 32-bit image's memory ahead of it (a fresh page costs more than the decode of its pixels)
// and another makes the 24-bit rows from the rows it has finished. False, with both images null,
// when the data is no JPEG this decoder turns into RGB (CMYK among them) or cannot be decoded;
// the caller then takes the general path, which reports the failure.
bool DecodeJpegPair(const QByteArray& data, QImage& rgb24, QImage& rgb32);

// The picture as a baseline JPEG file (4:2:0, accurate DCT, standard tables at `quality`
// 1..100), encoded by libjpeg-turbo straight from the picture's rows, with the JFIF header Qt's
// JPEG writer gives it (density in dots per inch from the picture's resolution): byte for byte
// the file Qt writes, without its row-by-row conversion. Only for an opaque 32-bit RGB picture
// without text or colour space; empty otherwise or on failure (the caller then uses Qt's writer).
QByteArray EncodeJpeg(const QImage& image, int quality);

// Receives an encoded file a piece at a time, in order; false stops the encode.
using TJpegSink = std::function<bool(const char* data, qsizetype size)>;
// As EncodeJpeg, the file's bytes handed to `sink` as the encoder makes them (the whole file is
// never held). False when the picture is not one EncodeJpeg takes, on failure, or when the sink
// refused a piece.
bool EncodeJpegTo(const QImage& image, int quality, const TJpegSink& sink);

// The size DecodeJpeg gives for a picture of width x height and the asked minimum size.
QSize JpegScaledSize(int width, int height, int minWidth, int minHeight);

} // namespace woc
