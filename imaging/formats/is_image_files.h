#pragma once
// The file-level side of the extended-format reader: it recognises a picture file by its
// content, measures and decodes the formats that the platform decoder of the image utilities
// does not open (Targa, PCX, WebP, MNG), and serves as the independent second decoder that
// cross-checks pictures that came out of one colour. Photo CD files are recognised and measured
// by their resolution level, but cannot be decoded.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

namespace woc {

// File types of the reader's guess. 2, 5, 10, 14 and 16 are the extended formats.
enum TLibraryFileType : int32_t {
    lftUnknown = 0,
    lftBMP = 1,
    lftTarga = 2,
    lftGIF = 3,
    lftJPEG = 4,
    lftPCX = 5,
    lftPNG = 6,
    lftTIFF = 7,
    lftICO = 8,
    lftWebP = 10,
    lftMNG = 14,
    lftPhotoCD = 16,
};

// The type of a picture from its first bytes (2055 are enough for every type).
int32_t GuessLibraryFileType(const QByteArray& start);
// The same from a device; its position is left where it was.
int32_t GuessLibraryFileType(QIODevice& device);
// Qt's reader format for a type ("jpeg", "png" ...), empty for PCX, Photo CD and unknown types.
QByteArray LibraryFileTypeFormat(int32_t type);

// The file opened for reading, or for reading and writing when readOnly is false; null when it
// cannot be opened.
std::unique_ptr<QFile> OpenFileHandle(const QString& fileName, bool readOnly);

// True when the file is of one of the extended formats; false for anything else and on any
// failure.
bool IsExtendedFormat(const QString& fileName);

// The picture decoded by the reader as a 32-bit RGB bitmap (alpha dropped, as the reader works
// on 24-bit RGB); null when the file cannot be opened or decoded. Photo CD pictures give null
// at every level. A file that cannot be opened for writing is read all the same.
QImage LoadWithLibrary(const QString& fileName, int pcdLevel, bool readOnly);

// Size and colour depth of the picture without decoding it where the format allows: Photo CD
// by the level's size, PCX from its header, the others as the reader's 24-bit picture.
bool MeasureWithLibrary(const QString& fileName, int& width, int& height, int pcdLevel, int& bitsPerPixel);

// The picture size of a Photo CD resolution level 1..6 (24 bits per pixel); 0 x 0 and 0 bits
// for any other level.
void PCDLevelSize(int level, int& width, int& height, int& bitsPerPixel);

} // namespace woc
