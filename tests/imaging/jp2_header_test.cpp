/*
 * Builds small JP2 files byte by byte and checks what the header reader finds in them. The helpers
 * nest: integers become big-endian bytes, Box puts a length and a type before a payload, and
 * larger helpers join boxes into the parts of a file. ReadBytes writes the result to disk for
 * ReadJP2Header, while the last test parses a memory buffer with ReadJp2Boxes to look at the box
 * tree itself.
 */
#include "imaging/formats/jp2_header.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace woc {
namespace {

QByteArray U32(uint32_t v)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(v, bytes.data());
    return bytes;
}

QByteArray U64(uint64_t v)
{
    QByteArray bytes(8, '\0');
    qToBigEndian<quint64>(v, bytes.data());
    return bytes;
}

// The length counts the 8 header bytes too: the 14-byte ihdr payload gives a length of 22. Exactly
// four characters of the type are copied, hence the trailing blanks in "jp2 " and "xml ".
QByteArray Box(const char* type, const QByteArray& payload)
{
    return U32(uint32_t(8 + payload.size())) + QByteArray(type, 4) + payload;
}

QByteArray SignatureAndFileType()
{
    return Box("jP  ", QByteArray("\x0D\x0A\x87\x0A", 4))
        + Box("ftyp", QByteArray("jp2 ") + U32(0) + QByteArray("jp2 "));
}

QByteArray ImageHeader(uint32_t height, uint32_t width, uint8_t bpc)
{
    QByteArray payload = U32(height) + U32(width);
    // The explicit size keeps the leading zero byte, which would otherwise end the string.
    payload += QByteArray("\x00\x03", 2);
    payload += char(bpc);
    payload += QByteArray("\x07\x00\x00", 3);
    return Box("ihdr", payload);
}

QByteArray Colour()
{
    return Box("colr", QByteArray("\x01\x00\x00", 3) + U32(16));
}

QByteArray Header()
{
    return Box("jp2h", ImageHeader(1200, 1600, 7) + Colour());
}

// Length 0 makes the box run to the end of the file, so nothing may be appended after it.
QByteArray CodeStream()
{
    return U32(0) + QByteArray("jp2c") + QByteArray(40, '\x55');
}

struct TReadResult {
    bool Found = false;
    int Width = 0, Height = 0, Bpp = 0;
};

// The file is closed before the read so that its bytes have left the write buffer. Exceptions of
// the reader pass through to the test.
TReadResult ReadBytes(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.jp2"));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TReadResult result;
    result.Found = ReadJP2Header(file, result.Width, result.Height, result.Bpp);
    return result;
}

TEST(Jp2Header, HeaderBoxInsideJp2h)
{
    const TReadResult r = ReadBytes(SignatureAndFileType() + Header() + CodeStream());
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Width, 1600);
    EXPECT_EQ(r.Height, 1200);
    EXPECT_EQ(r.Bpp, 8);
}

TEST(Jp2Header, ExtendedLengthBoxIsSkippedByItsFullLength)
{
    // LBox 1: the 64-bit XLBox holds the length, header of 16 bytes included. Its payload looks
    // like a header box, which must not be found.
    const QByteArray payload = ImageHeader(1, 1, 0);
    // Here the length is 16 + 22 = 38. A reader that took the header for 8 bytes would land in the
    // wrong place.
    const QByteArray xl = U32(1) + QByteArray("uuid") + U64(uint64_t(16 + payload.size())) + payload;
    const TReadResult r = ReadBytes(SignatureAndFileType() + xl + Header() + CodeStream());
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Width, 1600);
    EXPECT_EQ(r.Height, 1200);
}

TEST(Jp2Header, LengthsBelowTheHeaderFail)
{
    // 0 and 1 are left out because they have meanings of their own; 2 to 7 cannot even cover the
    // 8-byte header.
    for (uint32_t lBox = 2; lBox <= 7; ++lBox) {
        const QByteArray bad = U32(lBox) + QByteArray("free") + QByteArray(8, '\0');
        try {
            ReadBytes(SignatureAndFileType() + bad + Header());
            ADD_FAILURE() << "no failure for LBox " << lBox;
        } catch (const EFormatException& e) {
            EXPECT_STREQ(e.what(), "ReadLen < 0") << lBox;
        }
    }
    // An XLBox shorter than the 16-byte header fails the same way.
    const QByteArray shortXl = U32(1) + QByteArray("free") + U64(12);
    EXPECT_THROW(ReadBytes(SignatureAndFileType() + shortXl + Header()), EFormatException);
}

TEST(Jp2Header, NoImageHeaderAndTruncatedFiles)
{
    EXPECT_FALSE(ReadBytes(SignatureAndFileType() + CodeStream()).Found);
    EXPECT_FALSE(ReadBytes(QByteArray()).Found);
    // A header box cut short.
    const QByteArray whole = SignatureAndFileType() + Box("jp2h", ImageHeader(1200, 1600, 7));
    // The whole is 32 + 30 = 62 bytes, so the cut takes the last two bytes of the ihdr payload.
    const QByteArray cut = whole.left(60);
    EXPECT_THROW(ReadBytes(cut), EFormatException);
    // Two stray bytes are too few for a box header and raise, whereas an empty file just finds
    // nothing.
    EXPECT_THROW(ReadBytes(SignatureAndFileType() + QByteArray("\x00\x00", 2)), EFormatException);
    // A box that claims more than the file holds ends the search.
    EXPECT_FALSE(ReadBytes(SignatureAndFileType() + U32(100000) + QByteArray("free") + QByteArray(10, 'x')).Found);
    int w = 0, h = 0, bpp = 0;
    EXPECT_THROW(ReadJP2Header(QStringLiteral("/nonexistent/x.jp2"), w, h, bpp), std::runtime_error);
}

TEST(Jp2Header, SuperBoxRunningToTheEndOfTheFile)
{
    // LBox 0: the header box runs to the end of the file.
    const QByteArray header = U32(0) + QByteArray("jp2h") + Colour() + ImageHeader(300, 400, 15);
    const TReadResult r = ReadBytes(SignatureAndFileType() + header);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Width, 400);
    EXPECT_EQ(r.Height, 300);
    EXPECT_EQ(r.Bpp, 16);
}

TEST(Jp2Header, BoxTreeKeepsParentsPositionsAndTheFirstHundredPayloadBytes)
{
    QByteArray bytes = Box("xml ", QByteArray(150, 'a')) + Header();
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    std::vector<std::unique_ptr<TJp2Box>> boxes;
    // The returned pointer refers to a box owned by the tree, so it is valid only as long as boxes
    // is.
    TImageHeaderBox* header = ReadJp2Boxes(buffer, buffer.size(), nullptr, boxes);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->TBox, QByteArray("xml "));
    EXPECT_EQ(boxes[0]->Data, QByteArray(100, 'a'));
    EXPECT_EQ(boxes[0]->Position, 0);
    auto* super = dynamic_cast<TSuperBox*>(boxes[1].get());
    ASSERT_NE(super, nullptr);
    // The xml box takes 8 + 150 = 158 bytes; the header box follows 8 bytes later, at 166, as
    // positions count from the start of the stream even for nested boxes.
    EXPECT_EQ(super->Position, 158);
    ASSERT_EQ(super->Children.size(), 1u);   // the search ends at the header box
    EXPECT_EQ(super->Children[0].get(), header);
    EXPECT_EQ(header->Parent, super);
    EXPECT_EQ(header->Position, 166);
    EXPECT_EQ(header->Components, 3);
    EXPECT_EQ(header->BitsPerComponent, 7);
    EXPECT_EQ(header->Compression, 7);
}

} // namespace
} // namespace woc
