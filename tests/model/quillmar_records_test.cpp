// The request and layout records: every field lands at its offset, little-endian, and the
// readers stay inside the record whatever it holds.

#include "model/layout/quillmar_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace woc {
namespace {

namespace L = quillmar_layout;

// Checks the byte layout of the request and of the layout record inside it. Values go in through
// the setters and are compared with the raw bytes at literal offsets, then read back through the
// getters, so a mistake shared by a setter and its getter still shows. RawI32 puts a number
// together byte by byte, whatever the host's byte order, and RawF32 builds on it. The layout
// record is also copied into a request at byte 5860, which ties the offsets of both records
// together.
int32_t RawI32(const uint8_t* base, int offset)
{
    return int32_t(uint32_t(base[offset]) | uint32_t(base[offset + 1]) << 8 | uint32_t(base[offset + 2]) << 16
                   | uint32_t(base[offset + 3]) << 24);
}

float RawF32(const uint8_t* base, int offset)
{
    // The bits pass through an integer and memcpy, so neither alignment nor aliasing rules matter
    // for the address read.
    uint32_t bits = uint32_t(RawI32(base, offset));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

TEST(QuillmarRequestTest, NewRequestIsZeroWithTrailingMinusOne)
{
    TQuillmarRequest request;
    // The -1 fills bytes 9184 to 9187. The loop below skips just these four, so bytes 9188 to 9191
    // must be zero again.
    EXPECT_EQ(RawI32(request.Data(), 9184), -1);
    for (int i = 0; i < TQuillmarRequest::Size; ++i) {
        if (i < 9184 || i >= 9188) {
            ASSERT_EQ(request.Data()[i], 0) << "byte " << i;
        }
    }
    // Fixed at compile time, because the raw offsets and the memcpy of a whole record below depend
    // on these sizes.
    static_assert(TQuillmarRequest::Size == 9192 && TQuillmarLayoutRecord::Size == 3268);
}

TEST(QuillmarRequestTest, FieldsLandAtTheirOffsets)
{
    TQuillmarRequest request;
    ASSERT_TRUE(request.SetDatabaseName(QStringLiteral("/data/Products/Book")));
    request.SetAreaSize(420.5f, 210.25f);
    request.SetPageFlags(4);
    std::array<uint8_t, 32> block{};
    // The blocks are filled with 0x11, 0x22 and 0x33, so the bytes on both sides of a border show
    // that they follow each other every 32 bytes from 536 on.
    for (int b = 0; b < 3; ++b) {
        block.fill(uint8_t(0x11 * (b + 1)));
        request.SetParamBlock(b, block);
    }
    request.SetCalculateOnly(true);
    request.SetPictureCount(2);
    TQuillmarPicture picture;
    picture.Id = 0x01020304;
    picture.Aspect = 1.5f;
    picture.HasPosition = true;
    picture.HCenter = 100;
    picture.VCenter = 50;
    picture.HasSize = true;
    picture.Width = 80;
    picture.Height = 60;
    picture.Date = 45000.25;
    // Slot 1 instead of 0, so that the distance between pictures is tested too.
    request.SetPicture(1, picture);

    const uint8_t* d = request.Data();
    EXPECT_EQ(std::memcmp(d, "/data/Products/Book", 20), 0);  // with the terminator
    EXPECT_EQ(RawF32(d, 516), 420.5f);
    EXPECT_EQ(RawF32(d, 520), 210.25f);
    EXPECT_EQ(RawI32(d, 532), 4);
    EXPECT_EQ(d[536], 0x11);
    EXPECT_EQ(d[567], 0x11);
    EXPECT_EQ(d[568], 0x22);
    EXPECT_EQ(d[600], 0x33);
    EXPECT_EQ(d[631], 0x33);
    // The first byte behind the third block: 536 + 3 * 32 = 632.
    EXPECT_EQ(d[632], 0);
    EXPECT_EQ(d[644], 1);
    EXPECT_EQ(RawI32(d, 648), 2);
    // Pictures start at 656 and take 64 bytes each, so picture 1 starts at 720.
    const int e = 656 + 64;
    EXPECT_EQ(RawI32(d, e + 0), 0);
    EXPECT_EQ(d[e + 4], 0x04);  // little-endian
    EXPECT_EQ(RawI32(d, e + 4), 0x01020304);
    EXPECT_EQ(RawF32(d, e + 8), 1.5f);
    EXPECT_EQ(d[e + 12], 1);
    EXPECT_EQ(RawF32(d, e + 16), 100.0f);
    EXPECT_EQ(RawF32(d, e + 20), 50.0f);
    EXPECT_EQ(d[e + 24], 1);
    EXPECT_EQ(RawF32(d, e + 28), 80.0f);
    EXPECT_EQ(RawF32(d, e + 32), 60.0f);
    double date;
    std::memcpy(&date, d + e + 40, 8);
    EXPECT_EQ(date, 45000.25);
    // Nothing above sets this value; 1.0 is what SetPicture stores for a picture whose other
    // members keep their defaults.
    EXPECT_EQ(RawF32(d, e + 52), 1.0f);
    EXPECT_EQ(d[e + 56], 0);

    // Reading back gives what was written.
    EXPECT_EQ(request.DatabaseName(), QStringLiteral("/data/Products/Book"));
    EXPECT_EQ(request.AreaWidth(), 420.5f);
    EXPECT_EQ(request.PageFlags(), 4);
    EXPECT_EQ(request.ParamBlock(2)[31], 0x33);
    EXPECT_TRUE(request.CalculateOnly());
    const TQuillmarPicture back = request.Picture(1);
    EXPECT_EQ(back.Id, picture.Id);
    EXPECT_EQ(back.Aspect, 1.5f);
    EXPECT_TRUE(back.HasPosition);
    EXPECT_EQ(back.VCenter, 50.0f);
    EXPECT_EQ(back.Height, 60.0f);
    EXPECT_EQ(back.Date, 45000.25);
}

TEST(QuillmarRequestTest, DatabaseNameTakesAtMost512Bytes)
{
    TQuillmarRequest request;
    EXPECT_TRUE(request.SetDatabaseName(QString(512, QLatin1Char('a'))));
    EXPECT_EQ(request.DatabaseName().size(), 512);
    // The name may fill bytes 0 to 511, and byte 512 must stay zero to end it.
    EXPECT_EQ(request.Data()[512], 0);
    EXPECT_FALSE(request.SetDatabaseName(QString(513, QLatin1Char('b'))));
    EXPECT_TRUE(request.DatabaseName().isEmpty());  // the field was cleared, not half written
    // A shorter name after a longer one leaves no tail of the old one.
    ASSERT_TRUE(request.SetDatabaseName(QStringLiteral("long name here")));
    ASSERT_TRUE(request.SetDatabaseName(QStringLiteral("x")));
    // Byte 1 ends the name "x"; byte 5 held a letter of the longer name and shows that the rest is
    // cleared too.
    EXPECT_EQ(request.Data()[1], 0);
    EXPECT_EQ(request.Data()[5], 0);
    // Non-ASCII names travel as UTF-8.
    ASSERT_TRUE(request.SetDatabaseName(QStringLiteral("/data/Fotobücher")));
    EXPECT_EQ(request.DatabaseName(), QStringLiteral("/data/Fotobücher"));
}

TEST(QuillmarLayoutRecordTest, FieldsLandAtTheirOffsetsInsideTheRequest)
{
    TQuillmarRequest request;
    TQuillmarLayoutRecord record;
    record.SetEntryCount(2);
    TQuillmarLayoutEntry entry;
    entry.Kind = 1;
    entry.PhotoRef = 77;
    entry.VCenter = 10;
    entry.HCenter = 20;
    entry.VSize = 30;
    entry.HSize = 40;
    entry.Angle = 0.5f;
    record.SetEntry(1, entry);
    record.SetSize(297, 210);
    record.SetLayoutIndex(0x01020304);
    record.SetPageSide(2);
    // The record lies in the request byte for byte, from 5860 up to 9127 (5860 + 3268 = 9128).
    std::memcpy(request.Data() + 5860, record.Data(), TQuillmarLayoutRecord::Size);

    const uint8_t* d = request.Data() + 5860;
    EXPECT_EQ(RawI32(d, 8), 2);
    // Entries start at 12 and take 32 bytes each, so entry 1 starts at 44.
    const int e = 12 + 32;
    EXPECT_EQ(d[e], 1);
    EXPECT_EQ(RawI32(d, e + 8), 77);
    // Here the vertical value comes before the horizontal one, for centre and size alike; a
    // picture in the request has them the other way round.
    EXPECT_EQ(RawF32(d, e + 12), 10.0f);
    EXPECT_EQ(RawF32(d, e + 16), 20.0f);
    EXPECT_EQ(RawF32(d, e + 20), 30.0f);
    EXPECT_EQ(RawF32(d, e + 24), 40.0f);
    EXPECT_EQ(RawF32(d, e + 28), 0.5f);
    EXPECT_EQ(RawF32(d, 3252), 297.0f);
    EXPECT_EQ(RawF32(d, 3256), 210.0f);
    EXPECT_EQ(RawI32(d, 3260), 0x01020304);
    EXPECT_EQ(RawI32(d, 3264), 2);

    EXPECT_TRUE(request.HasLayout());
    const TQuillmarLayoutRecord back = request.LayoutRecord();
    EXPECT_EQ(back.EntryCount(), 2);
    EXPECT_EQ(back.Entry(1).PhotoRef, 77);
    EXPECT_EQ(back.Entry(1).HSize, 40.0f);
    EXPECT_EQ(back.LayoutIndex(), 0x01020304);
    EXPECT_EQ(back.PageSide(), 2);

    // The result and the calculation id sit behind the entries, at request offsets 9108, 9132.
    request.SetResultValue(1234);
    request.SetCalculationId(99);
    EXPECT_EQ(RawI32(request.Data(), 9108), 1234);
    EXPECT_EQ(RawI32(request.Data(), 9132), 99);
    // Entry 100 ends at 5860 + 12 + 101 * 32 = 9104, four bytes before the result at 9108.
    EXPECT_EQ(request.LayoutRecord().Entry(100).PhotoRef, 0);  // the last entry is untouched
}

TEST(QuillmarLayoutRecordTest, CountOutsideTheRecordIsLimited)
{
    // The raw count keeps what was stored, while EntryCount stays within 0 to 101, so a loop up to
    // it never leaves the entries. Negative counts give 0.
    const struct {
        int32_t stored;
        int32_t usable;
    } cases[] = {{0, 0}, {1, 1}, {101, 101}, {102, 101}, {0x7FFFFFFF, 101}, {-1, 0}, {int32_t(0x80000000), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TQuillmarLayoutRecord record;
        record.SetEntryCount(c.stored);
        EXPECT_EQ(record.RawEntryCount(), c.stored);
        EXPECT_EQ(record.EntryCount(), c.usable);
    }
    TQuillmarLayoutRecord record;
    EXPECT_EQ(record.Entry(101).PhotoRef, 0);  // past the entries: an empty entry, no read beyond
    EXPECT_EQ(record.Entry(-1).PhotoRef, 0);

    // Bytes from outside are padded or cut to the record's size.
    const TQuillmarLayoutRecord shortRecord = TQuillmarLayoutRecord::FromBytes(QByteArray("\0\0\0\0\0\0\0\0\x05", 9));
    // Byte 8 is the lowest byte of the count, and the padding supplies its other three as zero.
    // The length 9 is passed explicitly because the text holds zero bytes.
    EXPECT_EQ(shortRecord.RawEntryCount(), 5);
    EXPECT_EQ(shortRecord.Width(), 0.0f);
    const TQuillmarLayoutRecord longRecord = TQuillmarLayoutRecord::FromBytes(QByteArray(5000, '\x01'));
    // The page side is the record's last field, at 3264, so it shows that the bytes are filled up
    // to the end and the surplus of 5000 - 3268 is dropped.
    EXPECT_EQ(longRecord.PageSide(), 0x01010101);
}

} // namespace
} // namespace woc
