// Pictures that once made the decoders allocate gigabytes or overflow the stack (tests/fixtures/
// damaged-input): each is refused with the program's own error, and large valid pictures load.
#include "imaging/files/bitmap_wrapper.h"
#include "imaging/formats/is_image_files.h"
#include "imaging/formats/jp2_header.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/pcx_reader.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

namespace woc {
namespace {

// Resolves a name inside the damaged-input directory. Readers that open a file themselves get this
// path; Fixture() below hands the bytes to decoders that work from memory.
QString FixtureFile(const char* name)
{
    return test::FixturePath(QStringLiteral("damaged-input/") + QLatin1String(name));
}

// A file that cannot be opened fails the test by name but does not stop it: readAll() on an
// unopened file gives an empty array, and the caller goes on with that.
QByteArray Fixture(const char* name)
{
    QFile file(FixtureFile(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Turns the wrapper's exception into a number the tests can compare. The constructor is inside the
// try block too, so an error raised while opening counts the same as one raised while decoding.
// Exceptions of other types pass through and fail the test.
int WrapperErrorCode(const QString& fileName, bool extended, bool scaled)
{
    try {
        TBitmapWrapper wrapper(fileName, extended);
        if (scaled)
            wrapper.GetScaledPicture(160, 120, Qt::FastTransformation);
        else
            wrapper.AsGPBitmap();
    } catch (const EWOCException& e) {
        return e.Code();
    }
    // 0 stands for "nothing was thrown", so a test expecting 603 also fails when the picture is
    // accepted.
    return 0;
}

TEST(DamagedPictures, JpegFramesAboveTheCapAreRefusedAtEverySize)
{
    for (const char* name : {"jpeg-huge-dimensions-25b.jpg", "jpeg-600mp-grey-259b.jpg"}) {
        SCOPED_TRACE(name);
        const QByteArray data = Fixture(name);
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        TJpegInfo info;
        // The header itself must be readable; otherwise the null pictures below would only prove
        // that the file was not recognised, not that its size was refused.
        ASSERT_TRUE(ReadJpegInfo(buffer, info));
        // Widened before multiplying: at the JPEG limit of 65535 per side the product is
        // 4,294,836,225, too large for a 32-bit int.
        EXPECT_GT(qint64(info.Width) * info.Height, kMaxDecodePixels);
        EXPECT_TRUE(DecodeJpeg(data).isNull());
        // Asking for a small result does not help: the cap looks at the declared size, not at the
        // 160 x 120 wanted.
        EXPECT_TRUE(DecodeJpeg(data, 160, 120).isNull());
        // The wrapper's full and reduced paths and the extended reader answer with their errors.
        EXPECT_EQ(WrapperErrorCode(FixtureFile(name), false, false), 603);
        EXPECT_EQ(WrapperErrorCode(FixtureFile(name), false, true), 603);
        EXPECT_TRUE(LoadWithLibrary(FixtureFile(name), 0, true).isNull());
    }
}

TEST(DamagedPictures, JpegDataEndingLongBeforeItsDeclaredSizeIsRefusedEarly)
{
    // 17000 x 17000 under the cap, in a few hundred bytes: the progressive one cost 23 s and
    // 1.7 GB of coefficients for a thumbnail, the grey baseline one half a second of grey.
    for (const char* name : {"jpeg-289mp-progressive-263b.jpg", "jpeg-289mp-grey-259b.jpg"}) {
        SCOPED_TRACE(name);
        const QByteArray data = Fixture(name);
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        TJpegInfo info;
        ASSERT_TRUE(ReadJpegInfo(buffer, info));
        EXPECT_EQ(QSize(info.Width, info.Height), QSize(17000, 17000));
        // 289,000,000 pixels pass the size check, so the refusals below must come from the
        // comparison of data with blocks.
        EXPECT_TRUE(IsDecodablePictureSize(info.Width, info.Height));
        // 17000 / 8 = 2125 blocks along each side, for every component. That is 4,515,625 blocks
        // per component, and even one bit for each needs about 564,000 bytes, against a few
        // hundred in the file.
        EXPECT_EQ(info.Blocks, qint64(info.Components) * 2125 * 2125);
        EXPECT_FALSE(JpegDataCanFill(data, info));
        EXPECT_TRUE(DecodeJpeg(data, 160, 120).isNull());
        EXPECT_TRUE(DecodeJpeg(data).isNull());
        QImage rgb24;
        QImage rgb32;
        EXPECT_FALSE(DecodeJpegPair(data, rgb24, rgb32));
        // The thumbnail gives none; the preview and the full picture answer with the picture error.
        TBitmapWrapper wrapper(FixtureFile(name), false);
        EXPECT_TRUE(wrapper.GetThumbnail(160, 120).isNull());
        EXPECT_EQ(WrapperErrorCode(FixtureFile(name), false, true), 603);
        EXPECT_EQ(WrapperErrorCode(FixtureFile(name), false, false), 603);
    }
}

TEST(DamagedPictures, JpegDataRuleKeepsFlatAndCutShortPictures)
{
    // The rule's floor is one bit per block: a flat picture written with optimized tables comes
    // nearest to it and must still decode, in every way Qt's writer can write it.
    QImage flat(3000, 2000, QImage::Format_RGB32);
    // One colour throughout: after the first block there are no differences left to code, and in a
    // progressive file a single end-of-band run can cover many blocks. This brings the bits per
    // block close to the minimum.
    flat.fill(Qt::white);
    // A busy pattern spends many bits on each block, so half of its file still holds far more than
    // the rule asks for.
    QImage noisy(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 7 + y * 13) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF));
    struct Case {
        const char* name;
        // A reference, so the pictures must outlive the table; both are declared before it.
        const QImage& picture;
        bool grey;
        bool progressive;
        bool optimized;
        double kept;   // share of the file kept
    };
    const Case cases[] = {
        {"flat baseline", flat, false, false, false, 1.0},
        {"flat baseline optimized", flat, false, false, true, 1.0},
        {"flat progressive optimized", flat, false, true, true, 1.0},
        {"flat grey progressive optimized", flat, true, true, true, 1.0},
        {"photo cut to half", noisy, false, false, false, 0.5},
        {"progressive photo cut to half", noisy, false, true, false, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data;
        {
            // The inner block ends the writer and the buffer before data is cut and read again,
            // because the buffer writes straight into data.
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(75);
            writer.setProgressiveScanWrite(c.progressive);
            writer.setOptimizedWrite(c.optimized);
            ASSERT_TRUE(writer.write(c.grey ? c.picture.convertToFormat(QImage::Format_Grayscale8) : c.picture));
        }
        // A share of 1.0 keeps the whole file. With 0.5 the end marker and the later part of the
        // scans are gone, as in an interrupted download.
        data.truncate(qsizetype(data.size() * c.kept));
        QBuffer header;
        header.setData(data);
        header.open(QIODevice::ReadOnly);
        TJpegInfo info;
        ASSERT_TRUE(ReadJpegInfo(header, info));
        // With no blocks counted, the rule below would have nothing to demand and its success
        // would prove nothing.
        EXPECT_GT(info.Blocks, 0);
        EXPECT_TRUE(JpegDataCanFill(data, info)) << JpegScanDataBytes(data) << " bytes for " << info.Blocks;
        // The expected size comes from the same helper that callers use, so decoder and helper
        // must agree. A null picture has size 0 x 0 and fails here as well.
        EXPECT_EQ(DecodeJpeg(data, 160, 120).size(), JpegScaledSize(info.Width, info.Height, 160, 120));
    }
}

TEST(DamagedPictures, JpegScanDataCountsOnlyTheCodedBytes)
{
    // Segments before and between the scans, stuffed zeros, restarts, fill bytes and what
    // follows the end marker.
    const QByteArray seg = QByteArray::fromHex("FFFE0005414243");          // a comment
    const QByteArray sos = QByteArray::fromHex("FFDA0008010100003F00");    // a scan header
    // The stuffed pair FF 00 and the restart marker FF D0 neither end the scan nor drop out of the
    // count: 2 + 2 + 1 + 2 + 2 = 9.
    const QByteArray scan1 = QByteArray::fromHex("0102FF0003FFD00405");     // 9 bytes
    const QByteArray scan2 = QByteArray::fromHex("AABB");                   // 2 bytes
    const QByteArray soi = QByteArray::fromHex("FFD8");
    const QByteArray eoi = QByteArray::fromHex("FFD9");
    struct Case {
        const char* name;
        QByteArray data;
        qint64 bytes;
    };
    // The two-scan case adds 9 + 2 = 11 and leaves out the fill bytes and the comment between.
    // After the end marker a further scan counts for nothing. The header cut to 6 bytes promises 8
    // after its marker but has 4, so no coded data begins.
    const Case cases[] = {
        {"one scan", soi + seg + sos + scan1 + eoi, 9},
        {"two scans, a segment and fill bytes between", soi + sos + scan1 + QByteArray::fromHex("FFFF") + seg + sos + scan2 + eoi, 11},
        {"bytes after the end", soi + sos + scan2 + eoi + sos + scan1, 2},
        {"cut inside the scan", soi + sos + scan1.left(4), 4},
        {"cut inside the scan header", soi + sos.left(6), 0},
        {"no scan", soi + seg + eoi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JpegScanDataBytes(c.data), c.bytes);
    }
}

TEST(DamagedPictures, PcxHeaderLargerThanItsDataIsRefusedBeforeAllocating)
{
    const QByteArray data = Fixture("pcx-huge-dimensions.pcx");
    TPcxHeader header;
    // The header alone reads well; it is the comparison with the data behind it that refuses the
    // file, before any picture memory is requested.
    ASSERT_TRUE(ReadPcxHeader(data, header));
    EXPECT_FALSE(PcxDataCanFill(data, header));
    EXPECT_TRUE(DecodePcx(data).isNull());
    EXPECT_TRUE(LoadWithLibrary(FixtureFile("pcx-huge-dimensions.pcx"), 0, true).isNull());
    EXPECT_EQ(WrapperErrorCode(FixtureFile("pcx-huge-dimensions.pcx"), true, false), 603);
}

TEST(DamagedPictures, PcxDataLengthRuleKeepsValidFiles)
{
    // 8 x 2, one 8-bit plane: 16 bytes stored, or 4 bytes as two runs of 8... per line.
    QByteArray head(128, '\0');
    // Only the fields the reader needs are set. The minimum coordinates stay 0, so the width is 7
    // - 0 + 1 = 8 and the height 1 - 0 + 1 = 2. Multi-byte fields are little-endian, and the
    // values here fit their low byte.
    head[0] = 0x0A;
    head[1] = 5;
    head[3] = 8;
    head[8] = 7;   // xMax
    head[10] = 1;  // yMax
    head[65] = 1;
    head[66] = 8;  // bytes per line
    QByteArray stored = head;
    // Byte 2 selects the encoding: 0 for stored lines, 1 for run lengths.
    stored[2] = 0;
    QByteArray packed = head;
    packed[2] = 1;
    struct Case {
        const char* name;
        QByteArray data;
        bool fits;
    };
    // One plane of 8 bytes for 2 lines needs 16 bytes. In packed data a byte with its top two bits
    // set is a run count: C8 repeats the next byte 8 times, FF repeats it 63 times. Two bytes can
    // therefore cover the whole picture, and the rule must not ask packed files for 16.
    const Case cases[] = {
        {"stored, whole", stored + QByteArray(16, '\x11'), true},
        {"stored, one byte short", stored + QByteArray(15, '\x11'), false},
        {"packed, two runs of 8", packed + QByteArray("\xC8\x05\xC8\x06", 4), true},
        {"packed, one run of 63 would do", packed + QByteArray("\xFF\x05", 2), true},
        {"nothing behind the header", packed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPcxHeader header;
        ASSERT_TRUE(ReadPcxHeader(c.data, header));
        EXPECT_EQ(PcxDataCanFill(c.data, header), c.fits);
    }
    const QImage image = DecodePcx(cases[2].data);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(8, 2));
    EXPECT_EQ(image.pixel(7, 1), qRgb(6, 6, 6)); // no palette: grey levels
}

TEST(DamagedPictures, Jp2HeaderBoxesNestedTooDeeplyAreRefused)
{
    int width = 0;
    int height = 0;
    int bits = 0;
    try {
        ReadJP2Header(FixtureFile("jp2-nested-header-boxes-64k.jp2"), width, height, bits);
        // Reached only when nothing was thrown. FAIL() also leaves the test, so the second half is
        // not run after that.
        FAIL() << "the nesting was read";
    } catch (const EFormatException& e) {
        // The text is compared because other header faults may raise the same type, and those
        // would not show that the nesting limit was the reason.
        EXPECT_STREQ(e.what(), "JPEG 2000 header boxes nested too deeply");
    }

    // Nesting up to the limit is read.
    QByteArray ihdr;
    // Lengths are passed explicitly because the literals contain zero bytes. The box is 0x16 = 22
    // bytes, 8 of header and 14 of content; the height comes before the width.
    ihdr.append("\0\0\0\x16ihdr", 8).append("\0\0\0\x20\0\0\0\x30\0\x03\x07\x07\0\0", 14);
    QByteArray boxes = ihdr;
    // Wraps from the inside out, each turn adding an 8-byte box header: 22 bytes become 30, then
    // 38. The length is stored big-endian and includes the header itself.
    for (int level = 0; level < kMaxJp2BoxNesting; ++level) {
        QByteArray outer;
        const quint32 length = quint32(boxes.size() + 8);
        outer.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
        boxes = outer + "jp2h" + boxes;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested.jp2"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(boxes);
    // Closing flushes the buffered bytes; the reader opens the file again by its path.
    file.close();
    ASSERT_TRUE(ReadJP2Header(path, width, height, bits));
    EXPECT_EQ(width, 0x30);
    EXPECT_EQ(height, 0x20);
    // The depth field holds 7, the number of bits less one.
    EXPECT_EQ(bits, 8);
}

TEST(DamagedPictures, DecodeCapTable)
{
    // The limit is met exactly by 15000 x 20000 = 300,000,000, and one more row is refused. 65535
    // x 65535 catches a product taken in 32 bits, which would wrap to a small or negative number.
    // Zero and negative sides are refused as well.
    const struct {
        qint64 W, H;
        bool ok;
    } cases[] = {
        {10000, 10000, true}, {15000, 20000, true}, {15000, 20001, false}, {65535, 65535, false},
        {0, 100, false},      {100, -1, false},     {1, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDecodablePictureSize(c.W, c.H), c.ok) << c.W << "x" << c.H;
}

TEST(LargePictures, HundredMegapixelJpegStillDecodes)
{
    // A generated 10000 x 10000 grey picture with a gradient, so decoding has something to do.
    QImage grey(10000, 10000, QImage::Format_Grayscale8);
    ASSERT_FALSE(grey.isNull());
    // Bands of 40 rows, five blocks high, run from level 0 to 9999 / 40 = 249.
    for (int y = 0; y < grey.height(); ++y)
        std::memset(grey.scanLine(y), (y / 40) & 0xFF, size_t(grey.width()));
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(30);
        ASSERT_TRUE(writer.write(grey));
    }
    // Gives back the 100 MB source before decoding asks for as much again.
    grey = QImage();

    const QImage reduced = DecodeJpeg(data, 1000, 1000);
    // An eighth of 10000, the reduction made while decoding; it still covers the 1000 asked for
    // and is not cut to it exactly.
    EXPECT_EQ(reduced.size(), QSize(1250, 1250));
    const QImage full = DecodeJpeg(data);
    ASSERT_EQ(full.size(), QSize(10000, 10000));
    // Row 4000 begins the band of level 100. The tolerance allows for the loss at quality 30.
    EXPECT_NEAR(qGray(full.pixel(5000, 4000)), (4000 / 40) & 0xFF, 3);
}

} // namespace
} // namespace woc
