#pragma once
// Reads the size and depth of a JPEG 2000 (.jp2) file from its image header box, without decoding
// the picture. Box layout: LBox (4 bytes, big-endian; 0 = to the end of the enclosing box or file,
// 1 = an 8-byte XLBox follows), TBox (4 characters), [XLBox], payload.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace woc {

// A malformed box ("ReadLen < 0"), a file that ends inside a box header, or header boxes nested
// deeper than kMaxJp2BoxNesting.
class EFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSuperBox;
class TImageHeaderBox;

// Header boxes nest one or two levels in real files; deeper nesting is refused with
// EFormatException "JPEG 2000 header boxes nested too deeply" (each level is a stack frame).
inline constexpr int kMaxJp2BoxNesting = 32;

class TJp2Box {
public:
    TJp2Box(TSuperBox* parent, uint32_t lBox, const QByteArray& tBox, uint64_t xlBox, int64_t position);
    virtual ~TJp2Box() = default;
    TJp2Box(const TJp2Box&) = delete;
    TJp2Box& operator=(const TJp2Box&) = delete;

    TSuperBox* Parent;
    uint32_t LBox;
    QByteArray TBox;
    uint64_t XLBox;
    int64_t Position;   // stream position of the box start
    QByteArray Data;    // up to the first 100 payload bytes

    // Reads the payload and leaves the stream after the box. Returns the image header box when
    // this box is one or holds one (the search ends there), else nullptr.
    virtual TImageHeaderBox* Read(QIODevice& stream, int64_t enclosingEnd);

    int HeaderLength() const { return LBox == 1 ? 16 : 8; }
    // The box length; for LBox 0 the rest of the enclosing box or file.
    int64_t BoxLength(int64_t enclosingEnd) const;
    // Where reading continues after the box, at most the enclosing end.
    int64_t BoxEnd(int64_t length, int64_t enclosingEnd) const;
};

// "jp2h": a sequence of boxes.
class TSuperBox : public TJp2Box {
public:
    using TJp2Box::TJp2Box;
    std::vector<std::unique_ptr<TJp2Box>> Children;
    TImageHeaderBox* Read(QIODevice& stream, int64_t enclosingEnd) override;
};

// "ihdr": the image header.
class TImageHeaderBox : public TJp2Box {
public:
    using TJp2Box::TJp2Box;
    uint32_t Height = 0;
    uint32_t Width = 0;
    uint16_t Components = 0;
    uint8_t BitsPerComponent = 0;
    uint8_t Compression = 0;
    uint8_t ColourspaceFlag = 0;
    uint8_t IntellectualProperty = 0;
    TImageHeaderBox* Read(QIODevice& stream, int64_t enclosingEnd) override;
};

// Reads the boxes from the stream's position up to `end`, adding them to `boxes`; returns the
// first image header box found, or nullptr.
TImageHeaderBox* ReadJp2Boxes(QIODevice& stream, int64_t end, TSuperBox* parent,
                              std::vector<std::unique_ptr<TJp2Box>>& boxes);

// True with width, height and bits per pixel (BPC + 1) of the first image header box; false when
// the file has none. Raises EFormatException for malformed boxes and std::runtime_error when the
// file cannot be opened.
bool ReadJP2Header(const QString& fileName, int& width, int& height, int& bitsPerPixel);

} // namespace woc
