/*
 * Finds the image header of a JPEG 2000 file by walking its boxes in file order. ReadJp2Boxes
 * makes an object for each box header and calls its Read, and a TSuperBox calls ReadJp2Boxes again
 * for its contents. The first image header found is passed back up through these calls and ends
 * the walk. Each Read relies on the stream standing just behind the box's own header.
 */
#include "imaging/formats/jp2_header.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace woc {

namespace {

const char* const kReadError = "Stream read error";
const char* const kNestingError = "JPEG 2000 header boxes nested too deeply";

// Counts the box itself, so a top-level box has depth 1 and the 33rd nested level is the first one
// refused.
int NestingDepth(const TSuperBox* box)
{
    int depth = 0;
    for (const TJp2Box* b = box; b; b = b->Parent)
        ++depth;
    return depth;
}

// A short read raises here, so no number is ever built from missing bytes.
QByteArray ReadExactly(QIODevice& stream, int64_t count)
{
    const QByteArray bytes = stream.read(count);
    if (bytes.size() != count)
        throw EFormatException(kReadError);
    return bytes;
}

uint32_t ReadUInt32(QIODevice& stream)
{
    return qFromBigEndian<quint32>(ReadExactly(stream, 4).constData());
}

uint64_t ReadUInt64(QIODevice& stream)
{
    return qFromBigEndian<quint64>(ReadExactly(stream, 8).constData());
}

uint16_t ReadUInt16(QIODevice& stream)
{
    return qFromBigEndian<quint16>(ReadExactly(stream, 2).constData());
}

uint8_t ReadByte(QIODevice& stream)
{
    return static_cast<uint8_t>(ReadExactly(stream, 1).at(0));
}

} // namespace

TJp2Box::TJp2Box(TSuperBox* parent, uint32_t lBox, const QByteArray& tBox, uint64_t xlBox, int64_t position)
    : Parent(parent), LBox(lBox), TBox(tBox), XLBox(xlBox), Position(position)
{
}

// Compares by subtraction because the length may be INT64_MAX, and adding the position to that
// would overflow. With Position 100 and an enclosing end of 500, length 50 gives 150 and length
// 400 or more gives 500.
int64_t TJp2Box::BoxEnd(int64_t length, int64_t enclosingEnd) const
{
    // A box that claims to run past its enclosing box (or the file) ends the search there.
    return length >= enclosingEnd - Position ? enclosingEnd : Position + length;
}

int64_t TJp2Box::BoxLength(int64_t enclosingEnd) const
{
    // Capped so that a huge value does not turn negative in the cast; BoxEnd then cuts it to the
    // enclosing end.
    if (LBox == 1)
        return XLBox > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(XLBox);
    if (LBox == 0)
        return enclosingEnd - Position;
    return LBox;
}

TImageHeaderBox* TJp2Box::Read(QIODevice& stream, int64_t enclosingEnd)
{
    const int64_t length = BoxLength(enclosingEnd);
    const int64_t payload = length - HeaderLength();
    // The length includes the header, so an LBox of 5 gives 5 - 8 = -3 and is refused. This also
    // keeps the walk moving forward, since no box can end inside its own header.
    if (payload < 0)
        throw EFormatException("ReadLen < 0");
    // Only the start is kept, so that a large payload such as the picture data is skipped, not
    // loaded.
    const int64_t keep = std::min<int64_t>(payload, 100);
    Data = stream.read(keep);
    stream.seek(BoxEnd(length, enclosingEnd));
    return nullptr;
}

TImageHeaderBox* TSuperBox::Read(QIODevice& stream, int64_t enclosingEnd)
{
    // Checked before going down a level, so a file cannot drive the recursion deeper than the
    // limit.
    if (NestingDepth(this) > kMaxJp2BoxNesting)
        throw EFormatException(kNestingError);
    const int64_t length = BoxLength(enclosingEnd);
    if (length - HeaderLength() < 0)
        throw EFormatException("ReadLen < 0");
    const int64_t end = BoxEnd(length, enclosingEnd);
    TImageHeaderBox* found = ReadJp2Boxes(stream, end, this, Children);
    if (!found)
        stream.seek(end);
    return found;
}

TImageHeaderBox* TImageHeaderBox::Read(QIODevice& stream, int64_t /*enclosingEnd*/)
{
    // The reads must follow the stored order, in which height comes before width; together they
    // take 14 bytes.
    Height = ReadUInt32(stream);
    Width = ReadUInt32(stream);
    Components = ReadUInt16(stream);
    BitsPerComponent = ReadByte(stream);
    Compression = ReadByte(stream);
    ColourspaceFlag = ReadByte(stream);
    IntellectualProperty = ReadByte(stream);
    return this;
}

TImageHeaderBox* ReadJp2Boxes(QIODevice& stream, int64_t end, TSuperBox* parent,
                              std::vector<std::unique_ptr<TJp2Box>>& boxes)
{
    while (stream.pos() < end) {
        const int64_t position = stream.pos();
        const uint32_t lBox = ReadUInt32(stream);
        const QByteArray tBox = ReadExactly(stream, 4);
        const uint64_t xlBox = lBox == 1 ? ReadUInt64(stream) : 0;
        std::unique_ptr<TJp2Box> box;
        if (tBox == "jp2h")
            box = std::make_unique<TSuperBox>(parent, lBox, tBox, xlBox, position);
        else if (tBox == "ihdr")
            box = std::make_unique<TImageHeaderBox>(parent, lBox, tBox, xlBox, position);
        else
            box = std::make_unique<TJp2Box>(parent, lBox, tBox, xlBox, position);
        // The plain pointer is taken before the move empties the unique_ptr. The list owns the box
        // before Read runs, so the box is freed if Read throws and stays alive when it is
        // returned.
        TJp2Box* current = box.get();
        boxes.push_back(std::move(box));
        if (TImageHeaderBox* found = current->Read(stream, end))
            return found;
    }
    return nullptr;
}

bool ReadJP2Header(const QString& fileName, int& width, int& height, int& bitsPerPixel)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file " + fileName.toStdString());
    // Owns all the boxes, directly or through Children, so it must outlive the header pointer used
    // below.
    std::vector<std::unique_ptr<TJp2Box>> boxes;
    const TImageHeaderBox* header = ReadJp2Boxes(file, file.size(), nullptr, boxes);
    if (!header)
        return false;
    width = int(header->Width);
    height = int(header->Height);
    // The file stores the depth less one: a stored 7 means 8 bits.
    bitsPerPixel = header->BitsPerComponent + 1;
    return true;
}

} // namespace woc
