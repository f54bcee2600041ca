// Opening, measuring and loading picture files: the opened-picture wrapper, the extended-format
// reader, reduced-size JPEG decoding, fitted and scaled loads, and the single-colour tests.

#include "imaging/files/bitmap_wrapper.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/formats/is_image_files.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/pcx_reader.h"

#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <vector>

namespace woc {
namespace {

using namespace woc::test;

// Returns a copy of the exception, so a test can look at its code, source tag and detail after the
// failed call. If nothing is thrown, the test is marked as failed but goes on with an exception of
// code 0. Exceptions of other types pass through uncaught.
EWOCException CatchWoc(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EWOCException& e) {
        return e;
    }
    ADD_FAILURE() << "no EWOCException";
    return EWOCException(MakeWOCError(0, {}));
}

// An uncompressed 24-bit Targa picture (version 2, with the footer Qt's reader asks for).
QByteArray Targa(const QImage& picture)
{
    // The header is 18 bytes long. Starting from zeros leaves the identification field and the
    // colour map empty; type 2 means uncompressed true colour. Width and height are little-endian
    // 16-bit numbers at offsets 12 and 14, so a side is limited to 65535.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    qToLittleEndian<quint16>(quint16(picture.width()), reinterpret_cast<uchar*>(tga.data()) + 12);
    qToLittleEndian<quint16>(quint16(picture.height()), reinterpret_cast<uchar*>(tga.data()) + 14);
    tga[16] = 24;
    tga[17] = 0x20;   // first row at the top
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Targa keeps the channels of a pixel in the order blue, green, red. The rows are
            // written without padding.
            tga.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
    // The footer has 26 bytes: two 4-byte offsets, left at zero because there are no extra areas,
    // then 17 characters of signature and a closing zero byte. Appending a C string stops before
    // its terminator, so that byte is added separately.
    tga.append(QByteArray(8, '\0'));
    tga.append("TRUEVISION-XFILE.");
    tga.append('\0');
    return tga;
}

// A file that claims to be a Photo CD picture.
QByteArray FakePhotoCD()
{
    // The signature sits at offset 0x800 = 2048, so the data must be longer than 2055 bytes to
    // hold it. Everything else is zero: there is enough to recognise the type, but no picture data
    // to decode.
    QByteArray pcd(4096, '\0');
    pcd.replace(0x800, 7, "PCD_IPI");
    return pcd;
}

// Every test gets a temporary folder of its own, which is deleted together with the fixture, and a
// loader with the extended formats switched off. A test that needs them has to switch them on
// itself.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes to a folder
        // that does not exist.
        ASSERT_TRUE(m_dir.isValid());
        m_utils.ExtendedFormats = false;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    TImageUtilsGDIPlus m_utils;
};

// ---------------------------------------------------------------------------------------------
// The opened-picture wrapper

TEST(BitmapWrapperLevels, LevelForSizeTable)
{
    // The limits start at 192 x 128 for level 0 and double with each level, up to 3072 x 2048 for
    // level 4. Both sides have to fit: 385 x 10 is low enough for level 0 but one column too wide
    // for level 1 (384), so it gets 2. Anything larger than the level 4 limit, and any negative
    // side, gives 5.
    const struct {
        int W, H, Level;
    } cases[] = {
        {192, 128, 0},  {0, 0, 0},       {193, 128, 1},   {192, 129, 1},     {384, 256, 1},  {385, 10, 2},
        {768, 512, 2},  {1536, 1024, 3}, {3072, 2048, 4}, {3073, 10, 5},     {-1, 100, 5},   {100, -1, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelForSize(c.W, c.H), c.Level) << c.W << "x" << c.H;
}

TEST_F(ImageFiles, WrapperMeasuresOnOpenAndDecodesOnDemand)
{
    const QString jpeg = SaveImage(Photo(400, 300), Path("photo.jpg"), "JPEG");
    TBitmapWrapper wrapper(jpeg, false);
    EXPECT_EQ(wrapper.Width(), 400);
    EXPECT_EQ(wrapper.Height(), 300);
    EXPECT_EQ(wrapper.PixelFormat(), GPPixelFormat24bppRGB);
    EXPECT_TRUE(wrapper.HasPlatformImage());
    EXPECT_TRUE(TBitmapWrapper::IsFileOpen(jpeg));
    const QImage& picture = wrapper.AsGPBitmap();
    ASSERT_EQ(picture.size(), QSize(400, 300));
    // JPEG is lossy, so the corner pixel is compared within a tolerance instead of exactly.
    EXPECT_TRUE(Near(picture.pixel(399, 0), Photo(400, 300).pixel(399, 0), 30));

    // A one-channel JPEG is reported in the 8-bit indexed format, and a PNG with alpha in the
    // 32-bit ARGB format. The reported format thus follows the file, where the colour JPEG above
    // gave 24 bits.
    QImage grey(64, 48, QImage::Format_Grayscale8);
    grey.fill(128);
    EXPECT_EQ(TBitmapWrapper(SaveImage(grey, Path("grey.jpg"), "JPEG"), false).PixelFormat(),
              GPPixelFormat8bppIndexed);
    EXPECT_EQ(TBitmapWrapper(SaveImage(Filled(8, 8, qRgba(1, 2, 3, 4), QImage::Format_ARGB32), Path("alpha.png"),
                                       "PNG"),
                             false)
                  .PixelFormat(),
              GPPixelFormat32bppARGB);

    // The content decides, not the name.
    const QString disguised = SaveImage(Filled(20, 10, qRgb(9, 9, 9)), Path("really_a_png.jpg"), "PNG");
    TBitmapWrapper png(disguised, false);
    EXPECT_EQ(png.AsGPBitmap().size(), QSize(20, 10));

    // Detach hands the picture over.
    TBitmapWrapper detaching(jpeg, false);
    // The file is still open in the first wrapper at this point, so a second wrapper on the same
    // name must work as well. The detached picture is a value of its own and is checked at full
    // size.
    const QImage detached = detaching.Detach();
    EXPECT_EQ(detached.size(), QSize(400, 300));
}

TEST_F(ImageFiles, WrapperOfABitmapInMemory)
{
    // A wrapper around a picture in memory has no file behind it, hence no property items, and its
    // requested width stays at -1. The thumbnail of 15 x 10 is exactly half of 30 x 20, so the
    // proportions do not come into play.
    TBitmapWrapper wrapper(Filled(30, 20, qRgb(1, 2, 3), QImage::Format_RGB888));
    EXPECT_EQ(wrapper.Width(), 30);
    EXPECT_EQ(wrapper.PixelFormat(), GPPixelFormat24bppRGB);
    EXPECT_EQ(wrapper.RequestedWidth, -1);
    EXPECT_TRUE(wrapper.ReadPropertyItems().empty());
    EXPECT_EQ(wrapper.GetThumbnail(15, 10).size(), QSize(15, 10));
}

TEST_F(ImageFiles, OpenFailuresRaise603)
{
    const QString missing = Path("missing.jpg");
    // The constructor itself raises, so no wrapper exists afterwards. The error carries the path
    // in its wide detail, apart from the message text in the plain detail.
    EWOCException e = CatchWoc([&] { TBitmapWrapper wrapper(missing, false); });
    EXPECT_EQ(e.Code(), 603);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("BitmapWrapper.Create"));
    EXPECT_TRUE(e.Error().Detail.contains("Error opening image file"));
    EXPECT_EQ(e.Error().WideDetail, missing);

    WriteBytes(Path("notes.jpg"), "just text, no picture");
    // Allowing the extended formats does not help a file whose content matches no picture type:
    // the code is 603 here too.
    EXPECT_EQ(CatchWoc([&] { TBitmapWrapper wrapper(Path("notes.jpg"), true); }).Code(), 603);

    // An extended format that cannot even be measured.
    WriteBytes(Path("broken.webp"), QByteArray("RIFF\0\0\0\0WEBPjunk", 16));
    // The signatures at the start are enough for recognition as WebP, and the junk behind them
    // makes measuring fail. That is why the message speaks of the extended format, whereas the
    // same file below, with those formats disallowed, gives the general message. The data above
    // needs its explicit length of 4 + 4 + 4 + 4 = 16, since the literal contains zero bytes.
    e = CatchWoc([&] { TBitmapWrapper wrapper(Path("broken.webp"), true); });
    EXPECT_EQ(e.Code(), 603);
    EXPECT_TRUE(e.Error().Detail.contains("Error opening extended file format"));
    // Without the extended formats it is just not a picture.
    e = CatchWoc([&] { TBitmapWrapper wrapper(Path("broken.webp"), false); });
    EXPECT_TRUE(e.Error().Detail.contains("Error opening image file"));
}

TEST_F(ImageFiles, ExtendedFormatsOpenOnlyWhenAllowed)
{
    const QImage picture = Photo(60, 40);
    const QString webp = SaveImage(picture, Path("picture.webp"), "WEBP", 100);
    EXPECT_EQ(CatchWoc([&] { TBitmapWrapper wrapper(webp, false); }).Code(), 603);

    TBitmapWrapper wrapper(webp, true);
    // An extended format is only measured when it is opened. The platform image appears with the
    // first AsGPBitmap call, so this check has to come before the decoding and its counterpart
    // after it.
    EXPECT_FALSE(wrapper.HasPlatformImage());
    EXPECT_EQ(wrapper.Width(), 60);
    EXPECT_EQ(wrapper.Height(), 40);
    // GDI+ keeps the bits per pixel in bits 8 to 15 of a format value. 24 << 8 = 0x1800 therefore
    // states the depth alone, without the flags and index of a named format.
    EXPECT_EQ(wrapper.PixelFormat(), TGPPixelFormat(24 << 8));
    const QImage decoded = wrapper.AsGPBitmap();
    EXPECT_EQ(decoded.size(), QSize(60, 40));
    EXPECT_TRUE(wrapper.HasPlatformImage());
    EXPECT_EQ(wrapper.GetThumbnail(30, 20).size(), QSize(30, 20));

    // Photo CD: measured by its level, never decoded.
    WriteBytes(Path("scan.pcd"), FakePhotoCD());
    TBitmapWrapper photoCD(Path("scan.pcd"), true);
    // The size comes from level 5 of the Photo CD table, 3072 x 2048, not from the file, which
    // holds nothing but zeros around its signature.
    EXPECT_EQ(photoCD.Width(), 3072);
    EXPECT_EQ(photoCD.Height(), 2048);
    const EWOCException e = CatchWoc([&] { photoCD.AsGPBitmap(); });
    EXPECT_EQ(e.Code(), 603);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("AsGPB"));
    EXPECT_TRUE(e.Error().Detail.contains("bitmap error in TBitmapWrapper"));
    // The two ways to get pixels fail differently: AsGPBitmap raises 603, while GetThumbnail
    // returns a null image that the caller has to check for.
    EXPECT_TRUE(photoCD.GetThumbnail(40, 30).isNull());
}

TEST_F(ImageFiles, OpenFileListHoldsANameOnceUntilTheFirstWrapperGoes)
{
    const QString file = SaveImage(Photo(16, 16), Path("shared.png"), "PNG");
    EXPECT_FALSE(TBitmapWrapper::IsFileOpen(file));
    // Unique pointers let the test end each wrapper at a chosen moment. The second wrapper adds no
    // second entry for the name, so the end of the first removes the only one, and the end of the
    // second then finds nothing to remove.
    auto first = std::make_unique<TBitmapWrapper>(file, false);
    auto second = std::make_unique<TBitmapWrapper>(file, false);
    EXPECT_TRUE(TBitmapWrapper::IsFileOpen(file));
    first.reset();
    EXPECT_FALSE(TBitmapWrapper::IsFileOpen(file));   // although the second still has it
    second.reset();
    EXPECT_FALSE(TBitmapWrapper::IsFileOpen(file));
}

TEST_F(ImageFiles, PicturesInTheProgramFolderAreReadThroughTheProtectedReader)
{
    EXPECT_TRUE(IsInsideProgramFolder(GetExeFolder() + QStringLiteral("Data/Images/x.png")));
    EXPECT_FALSE(IsInsideProgramFolder(Path("x.png")));

    // The folder is created next to the executable, because only paths in there count as inside
    // the program folder. The test therefore needs write access to that place; the folder
    // disappears again at the end of the test.
    QTemporaryDir shipped(GetExeFolder() + QStringLiteral("shipped_XXXXXX"));
    ASSERT_TRUE(shipped.isValid());
    const QString file = SaveImage(Filled(12, 8, qRgb(10, 200, 30)), shipped.filePath("plain.png"), "PNG");
    // Without this precondition the load would take the ordinary way and the checks below would
    // prove nothing about the program folder.
    ASSERT_TRUE(IsInsideProgramFolder(file));
    int w = 0, h = 0, bpp = 0;
    EXPECT_TRUE(m_utils.GetImageFileSize(file, w, h, bpp));
    EXPECT_EQ(QSize(w, h), QSize(12, 8));
    // A plain PNG without any protection has to load from the program folder too, with its pixels
    // unchanged.
    const QImage loaded = m_utils.LoadFileAsBitmap(file);
    ASSERT_EQ(loaded.size(), QSize(12, 8));
    EXPECT_EQ(loaded.pixel(3, 3), qRgb(10, 200, 30));
}

TEST_F(ImageFiles, QVXzProtectedPngInTheProgramFolderLoads)
{
    // A stored (uncompressed) zip archive of one PNG, its first four bytes replaced by "QVXz".
    const QByteArray png = [] {
        // The PNG is encoded in memory, since its bytes and their length are needed for the
        // archive built by hand below.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        Filled(9, 7, qRgb(200, 10, 10)).save(&buffer, "PNG");
        return bytes;
    }();
    // The standard CRC-32 of zip files, computed bit by bit: it starts with all ones and is
    // inverted at the end. The term 0u - (crc & 1u) is all ones if the lowest bit is set and 0
    // otherwise, so the polynomial is applied without a branch.
    const auto crc32 = [](const QByteArray& data) {
        uint32_t crc = 0xFFFFFFFFu;
        for (const char c : data) {
            crc ^= uchar(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const QByteArray name = "picture.png";
    QByteArray zip;
    // Zip numbers are little-endian whatever machine the test runs on, so they are put together
    // byte by byte: 0x1234 is appended as 34 12.
    const auto u16 = [&zip](quint16 v) { zip.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&zip](quint32 v) {
        for (int i = 0; i < 4; ++i)
            zip.append(char((v >> (8 * i)) & 0xFF));
    };
    const uint32_t crc = crc32(png);
    // The local header of the only entry. Method 0 means stored, so the compressed and the
    // uncompressed size are the same number, and the PNG follows the name as it is. The checksum
    // has to be that of the PNG, or a reader would reject the entry.
    u32(0x04034B50); u16(20); u16(0); u16(0); u16(0); u16(0); u32(crc); u32(quint32(png.size()));
    u32(quint32(png.size())); u16(quint16(name.size())); u16(0);
    zip.append(name).append(png);
    // The offset is taken before the central directory is appended, because the end record has to
    // point at its first byte.
    const auto central = quint32(zip.size());
    // The central entry repeats the checksum, sizes and name length of the local header. Its last
    // number, the offset of the local header, is 0 because the entry starts the archive.
    u32(0x02014B50); u16(20); u16(20); u16(0); u16(0); u16(0); u16(0); u32(crc); u32(quint32(png.size()));
    u32(quint32(png.size())); u16(quint16(name.size())); u16(0); u16(0); u16(0); u16(0); u32(0); u32(0);
    zip.append(name);
    const auto centralSize = quint32(zip.size()) - central;
    // The end record names one entry in total and on this disk, then the size and the offset of
    // the central directory. A zip reader starts from here, so both numbers must match what was
    // written above.
    u32(0x06054B50); u16(0); u16(0); u16(1); u16(1); u32(centralSize); u32(central); u16(0);
    // Four bytes replace four bytes, so the offsets in the directory stay valid. The change comes
    // last because the rest of the archive is ordinary zip data.
    zip.replace(0, 4, "QVXz");

    QTemporaryDir shipped(GetExeFolder() + QStringLiteral("shipped_XXXXXX"));
    ASSERT_TRUE(shipped.isValid());
    WriteBytes(shipped.filePath("protected.png"), zip);
    const QImage loaded = m_utils.LoadFileAsBitmap(shipped.filePath("protected.png"));
    ASSERT_EQ(loaded.size(), QSize(9, 7));
    EXPECT_EQ(loaded.pixel(4, 4), qRgb(200, 10, 10));
}

// ---------------------------------------------------------------------------------------------
// The extended-format reader

TEST_F(ImageFiles, ReaderGuessesTheTypeByContent)
{
    const QImage picture = Photo(24, 16);
    // Encodes the same small picture in the given format in memory, so that the cases differ in
    // their encoding and not in their content.
    const auto bytesOf = [&picture](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return bytes;
    };
    // The extended flag is true for the types the reader has to handle itself, WebP, PCX, Targa
    // and Photo CD. It is false for the ordinary picture types and for content that is not
    // recognised, the empty array included.
    const struct {
        QByteArray Data;
        int32_t Type;
        bool Extended;
    } cases[] = {
        {bytesOf("JPEG"), lftJPEG, false},         {bytesOf("PNG"), lftPNG, false},
        {bytesOf("BMP"), lftBMP, false},           {bytesOf("TIFF"), lftTIFF, false},
        {bytesOf("ICO"), lftICO, false},           {OneColourGif(4, 4, qRgb(1, 2, 3)), lftGIF, false},
        {bytesOf("WEBP"), lftWebP, true},          {Pcx(picture, false), lftPCX, true},
        {Targa(picture), lftTarga, true},          {FakePhotoCD(), lftPhotoCD, true},
        {"plain text, not a picture", lftUnknown, false},
        {QByteArray(), lftUnknown, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(GuessLibraryFileType(c.Data), c.Type) << "case " << i;
        // The neutral ending .bin gives no hint, so the answer can come only from the content. The
        // running number keeps the files of the cases apart.
        const QString file = Path(QStringLiteral("guess_%1.bin").arg(i));
        WriteBytes(file, c.Data);
        EXPECT_EQ(IsExtendedFormat(file), c.Extended) << "case " << i;
        ++i;
    }
    // A missing file is answered with false and not with an exception.
    EXPECT_FALSE(IsExtendedFormat(Path("missing.pcx")));
}

TEST_F(ImageFiles, ReaderDecodesPcxTargaAndWebP)
{
    const QImage picture = Photo(23, 11);   // odd width: PCX lines are padded
    WriteBytes(Path("rgb.pcx"), Pcx(picture, false));
    const QImage rgb = LoadWithLibrary(Path("rgb.pcx"), 5, true);
    ASSERT_EQ(rgb.size(), picture.size());
    // Nothing is lost in a PCX file, so the pixels must match exactly. The assertion stops at the
    // first difference instead of reporting up to 23 x 11 = 253 of them.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(rgb.pixel(x, y), picture.pixel(x, y)) << x << "," << y;

    // The 8-bit form takes its colours from the palette at the end (index = red here).
    WriteBytes(Path("palette.pcx"), Pcx(picture, true));
    const QImage indexed = LoadWithLibrary(Path("palette.pcx"), 5, true);
    ASSERT_EQ(indexed.size(), picture.size());
    // Palette entry i has the colour (i, 255 - i, i / 2), so index 100 must come out as (100, 155,
    // 50). The colour differs from that of the source picture, which shows that the palette was
    // used.
    const int index = qRed(picture.pixel(10, 5));
    EXPECT_EQ(indexed.pixel(10, 5), qRgb(index, 255 - index, index / 2));

    int w = 0, h = 0, bpp = 0;
    // Measuring reports the depth of the file: 24 bits for three colour planes, 8 bits for the
    // version with a palette.
    EXPECT_TRUE(MeasureWithLibrary(Path("rgb.pcx"), w, h, 5, bpp));
    EXPECT_EQ(QSize(w, h), QSize(23, 11));
    EXPECT_EQ(bpp, 24);
    EXPECT_TRUE(MeasureWithLibrary(Path("palette.pcx"), w, h, 5, bpp));
    EXPECT_EQ(bpp, 8);

    WriteBytes(Path("picture.tga"), Targa(picture));
    const QImage targa = LoadWithLibrary(Path("picture.tga"), 5, true);
    ASSERT_EQ(targa.size(), picture.size());
    EXPECT_EQ(targa.pixel(7, 3), picture.pixel(7, 3));

    // A damaged PCX gives nothing.
    WriteBytes(Path("cut.pcx"), Pcx(picture, false).left(140));
    // The PCX header takes 128 bytes, so a file cut at 140 has a complete header but only 12 bytes
    // of line data. The result is a null image, not a partly filled one.
    EXPECT_TRUE(LoadWithLibrary(Path("cut.pcx"), 5, true).isNull());
    EXPECT_TRUE(LoadWithLibrary(Path("missing.pcx"), 5, true).isNull());
}

TEST_F(ImageFiles, ReaderMeasuresPhotoCDByLevelButCannotDecodeIt)
{
    // Level 1 is 192 x 128 and each further level doubles both sides, up to 6144 x 4096 at level
    // 6. Levels outside 1 to 6 give zeros for the size and for the depth.
    const struct {
        int Level, W, H, Bits;
    } levels[] = {{0, 0, 0, 0},        {1, 192, 128, 24},   {2, 384, 256, 24},   {3, 768, 512, 24},
                  {4, 1536, 1024, 24}, {5, 3072, 2048, 24}, {6, 6144, 4096, 24}, {7, 0, 0, 0}};
    for (const auto& l : levels) {
        // The start value of -1 matters for levels 0 and 7: the zeros expected there must have
        // been written by the call.
        int w = -1, h = -1, bits = -1;
        PCDLevelSize(l.Level, w, h, bits);
        EXPECT_EQ(QSize(w, h), QSize(l.W, l.H)) << l.Level;
        EXPECT_EQ(bits, l.Bits) << l.Level;
    }
    WriteBytes(Path("scan.pcd"), FakePhotoCD());
    int w = 0, h = 0, bpp = 0;
    // The level passed in picks the size, so level 3 reports 768 x 512 for the same file that
    // level 5 reports as 3072 x 2048. Level 0 has no size, and measuring with it fails.
    EXPECT_TRUE(MeasureWithLibrary(Path("scan.pcd"), w, h, 3, bpp));
    EXPECT_EQ(QSize(w, h), QSize(768, 512));
    EXPECT_FALSE(MeasureWithLibrary(Path("scan.pcd"), w, h, 0, bpp));
    for (int level = 0; level <= 5; ++level)
        EXPECT_TRUE(LoadWithLibrary(Path("scan.pcd"), level, true).isNull());
}

TEST_F(ImageFiles, ReaderOpensWriteProtectedFilesForDecoding)
{
    const QString file = SaveImage(Photo(20, 10), Path("protected.jpg"), "JPEG");
    // The file may be read but not written from here on, until the permissions are restored at the
    // end of the test.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser);
    EXPECT_NE(OpenFileHandle(file, true), nullptr);
    // The late decoding asks for reading and writing; a read-only file decodes all the same.
    EXPECT_EQ(LoadWithLibrary(file, 5, false).size(), QSize(20, 10));
    // Both ways of opening answer a missing file with a null handle.
    EXPECT_EQ(OpenFileHandle(Path("missing.jpg"), true), nullptr);
    EXPECT_EQ(OpenFileHandle(Path("missing.jpg"), false), nullptr);
    // Write permission comes back before the fixture deletes its folder, because some platforms
    // refuse to delete a read-only file.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// ---------------------------------------------------------------------------------------------
// Reduced-size JPEG decoding

TEST(JpegDecoding, ScaledSizeIsTheSmallestEighthThatCoversTheAskedSize)
{
    // The JPEG decoder scales in eighths, and the smallest one that covers both asked sides is
    // taken. For 4000 x 3000, one eighth is 500 x 375: enough for 160 x 120, but short of 501,
    // which takes two eighths, 1000 x 750. A width of 3600 exceeds seven eighths (3500) and gets
    // the full size, as does 0 x 0. Fractions round up: 4001 / 8 = 500.1 gives 501, and 10 / 8 =
    // 1.25 gives 2.
    const struct {
        int W, H, MinW, MinH, OutW, OutH;
    } cases[] = {
        {4000, 3000, 160, 120, 500, 375},   {4000, 3000, 160, 160, 500, 375},   {4000, 3000, 501, 10, 1000, 750},
        {4000, 3000, 1200, 900, 1500, 1125}, {4000, 3000, 3600, 10, 4000, 3000}, {4000, 3000, 0, 0, 4000, 3000},
        {4001, 3001, 160, 120, 501, 376},   {10, 10, 1, 1, 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegScaledSize(c.W, c.H, c.MinW, c.MinH), QSize(c.OutW, c.OutH)) << c.W << " " << c.MinW;
}

TEST(JpegDecoding, DecodesAtReducedSizeAndReadsTheHeader)
{
    const QImage picture = Photo(800, 600);
    const QByteArray jpeg = JpegBytes(picture, 95);
    // The asked 100 x 75 is exactly one eighth of 800 x 600, so the reduced picture has just that
    // size. Its last pixel is compared with the last one of the full picture, which would show a
    // shift or a wrong row length.
    const QImage reduced = DecodeJpeg(jpeg, 100, 75);
    ASSERT_EQ(reduced.size(), QSize(100, 75));
    EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
    EXPECT_TRUE(Near(reduced.pixel(99, 74), picture.pixel(799, 599), 30));
    EXPECT_EQ(DecodeJpeg(jpeg).size(), QSize(800, 600));
    EXPECT_TRUE(DecodeJpeg("not a jpeg").isNull());
    // A cut stream still gives what it has.
    EXPECT_EQ(DecodeJpeg(jpeg.left(jpeg.size() / 2)).size(), QSize(800, 600));

    QBuffer buffer;
    // The data has to be set before the buffer is opened, since QBuffer ignores setData while it
    // is open.
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    TJpegInfo info;
    ASSERT_TRUE(ReadJpegInfo(buffer, info));
    EXPECT_EQ(info.Width, 800);
    EXPECT_EQ(info.Height, 600);
    EXPECT_EQ(info.Components, 3);
    QBuffer text;
    text.setData("GIF89a....");
    text.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ReadJpegInfo(text, info));
}

// The whole-file encode and the piece-by-piece one write the same file, also when it outgrows
// the whole-file encode's first estimate (noise at top quality packs to more than a byte a pixel).
TEST(JpegEncoding, TheWholeFileEqualsTheFileHandedOverInPieces)
{
    QImage noise(700, 500, QImage::Format_RGB32);
    // A fixed start value gives the same noise in every run, so a failure can be repeated.
    quint32 state = 17;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // A linear congruential generator that relies on unsigned overflow, which wraps modulo
            // 2^32. Its low bits are the least random ones; the shift by 8 drops them and leaves
            // 24 bits for red, green and blue.
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, state >> 8);
        }
    const struct {
        const char* What;
        QImage Picture;
        int Quality;
    } cases[] = {
        {"thumbnail", Photo(96, 72).convertToFormat(QImage::Format_RGB32), 90},
        {"one pixel", Photo(1, 1).convertToFormat(QImage::Format_RGB32), 75},
        {"noise", noise, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray pieces;
        // The callback appends the pieces in the order they arrive, so the array ends up as the
        // file a streaming writer would produce.
        ASSERT_TRUE(EncodeJpegTo(c.Picture, c.Quality, [&pieces](const char* data, qsizetype size) {
            pieces.append(data, size);
            return true;
        }));
        const QByteArray whole = EncodeJpeg(c.Picture, c.Quality);
        EXPECT_EQ(whole.size(), pieces.size());
        // The comparison is made inside EXPECT_TRUE so that a failure does not print the whole
        // binary content. The size check before it already tells whether the lengths differ.
        EXPECT_TRUE(whole == pieces);
        EXPECT_EQ(DecodeJpeg(whole).size(), c.Picture.size());
    }
    // Makes sure that the noise case really is a large one: it must exceed 700 * 500 / 2 = 175000
    // bytes. A smoother picture would pack far smaller and would not test the growth of the
    // buffer.
    EXPECT_GT(EncodeJpeg(noise, 100).size(), qsizetype(noise.width()) * noise.height() / 2);
    // Input that cannot be encoded gives an empty array: a null image, and also a 24-bit picture,
    // as the encoder takes the 32-bit format used in the cases above.
    EXPECT_TRUE(EncodeJpeg(QImage(), 90).isEmpty());
    EXPECT_TRUE(EncodeJpeg(noise.convertToFormat(QImage::Format_RGB888), 90).isEmpty());
}

// An EXIF block (TIFF structure) with an empty first directory and a second one of the given
// entries (tag, type, value), followed by the payload.
QByteArray ExifBlock(bool little, const std::vector<std::array<quint32, 3>>& entries, const QByteArray& payload,
                     quint32 secondAt = 14)
{
    QByteArray block;
    // Shifts bind tighter than the bitwise and, so v >> 8 & 0xFF is the high byte. The number 42
    // becomes 2A 00 in little-endian order and 00 2A in big-endian order.
    const auto put16 = [&](quint32 v) {
        block.append(char(little ? v & 0xFF : v >> 8 & 0xFF)).append(char(little ? v >> 8 & 0xFF : v & 0xFF));
    };
    // The order of the halves follows the byte order as well: the low half comes first in a
    // little-endian block, the high half in a big-endian one.
    const auto put32 = [&](quint32 v) {
        if (little) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        } else {
            put16(v >> 16);
            put16(v & 0xFFFF);
        }
    };
    block.append(little ? "II" : "MM");
    put16(42);
    // The first directory starts right behind the 8-byte header. It consists of a 2-byte count and
    // the 4-byte offset of the next one, so the second directory begins at 8 + 2 + 4 = 14, the
    // default of secondAt. Another value changes only this pointer, not the place where the
    // entries are written.
    put32(8);
    put16(0);        // the first directory: no entries
    put32(secondAt); // then the second
    put16(quint32(entries.size()));
    for (const auto& [tag, type, value] : entries) {
        put16(tag);
        put16(type);
        put32(1);
        // Type 3 is a 16-bit number. It fills the first two bytes of the 4-byte value field in
        // either byte order, and two zero bytes complete the entry to its fixed 12 bytes.
        if (type == 3) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    }
    put32(0);
    return block + payload;
}

TEST(JpegDecoding, ExifThumbnailIsTheRangeTheSecondDirectoryNames)
{
    const QByteArray payload = "THUMBNAIL";
    // This is 44, so the 9-byte payload ends at 53, the length of a block with two entries.
    const quint32 at = 14 + 2 + 2 * 12 + 4; // behind the second directory
    // Tag 0x0201 holds the offset of the thumbnail and 0x0202 its length, in either order; a
    // length of 5 gives "THUMB". The remaining cases must give nothing. A length of 10 ends at 44
    // + 10 = 54, one byte past the block. 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits and would
    // look valid if the sum were checked that way. A cut at 30 falls into the second entry, which
    // starts at 16 + 12 = 28.
    const struct {
        const char* what;
        QByteArray block;
        QByteArray expected;
    } cases[] = {
        {"big-endian", ExifBlock(false, {{0x0201, 4, at}, {0x0202, 4, 9}}, payload), payload},
        {"little-endian, length as a short", ExifBlock(true, {{0x0202, 3, 5}, {0x0201, 4, at}}, payload),
         payload.left(5)},
        {"no second directory", ExifBlock(true, {{0x0201, 4, at}, {0x0202, 4, 9}}, payload, 0), {}},
        {"second directory is the first", ExifBlock(true, {{0x0201, 4, at}, {0x0202, 4, 9}}, payload, 8), {}},
        {"second directory outside", ExifBlock(true, {{0x0201, 4, at}, {0x0202, 4, 9}}, payload, 5000), {}},
        {"no length", ExifBlock(true, {{0x0201, 4, at}}, payload), {}},
        {"runs past the block", ExifBlock(true, {{0x0201, 4, at}, {0x0202, 4, 10}}, payload), {}},
        {"offset wraps", ExifBlock(true, {{0x0201, 4, 0xFFFFFFF0u}, {0x0202, 4, 0x20}}, payload), {}},
        {"cut inside the directory", ExifBlock(true, {{0x0201, 4, at}, {0x0202, 4, 9}}, payload).left(30), {}},
        {"not TIFF", QByteArray("IM*\0\0\0\0\x08", 8) + payload, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExifJpegThumbnail(c.block), c.expected);
    }

    // In a JPEG stream: the first EXIF segment's thumbnail, the header read as without it.
    const QByteArray jpeg = JpegBytes(Photo(64, 48), 90);
    // An EXIF segment starts with a 6-byte mark, and the offsets inside count from the TIFF block
    // behind it, so the block can be used unchanged.
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + ExifBlock(false, {{0x0201, 4, at}, {0x0202, 4, 9}}, payload);
    // The segment is inserted behind the 2-byte start mark of the JPEG. The rest of the stream,
    // from its third byte on, follows it unchanged.
    QByteArray withExif = jpeg.left(2);
    withExif.append(char(0xFF)).append(char(0xE1));
    // The length of a segment is big-endian and includes its own two bytes: 6 + 53 + 2 = 61 is
    // written as 00 3D.
    withExif.append(char((app1.size() + 2) >> 8)).append(char((app1.size() + 2) & 0xFF));
    withExif += app1 + jpeg.mid(2);
    // The cast gives both list elements the type pointer to const; without it they would differ
    // and the type of the list could not be deduced.
    for (const QByteArray* data : {static_cast<const QByteArray*>(&withExif), &jpeg}) {
        QBuffer buffer;
        buffer.setData(*data);
        buffer.open(QIODevice::ReadOnly);
        TJpegInfo info;
        // The old content must be gone after the call. For the stream without EXIF data the
        // expected result is an empty array, not the value set here.
        QByteArray thumbnail = "left over";
        ASSERT_TRUE(ReadJpegInfo(buffer, info, &thumbnail));
        EXPECT_EQ(info.Width, 64);
        EXPECT_EQ(thumbnail, data == &withExif ? payload : QByteArray());
    }
    QBuffer cut;
    // After the start mark, the marker and the length, 30 bytes leave just 24 for the segment. The
    // stream ends inside it, before a frame header could give the size, so reading fails.
    cut.setData(withExif.left(30));
    cut.open(QIODevice::ReadOnly);
    TJpegInfo info;
    QByteArray thumbnail;
    EXPECT_FALSE(ReadJpegInfo(cut, info, &thumbnail));
}

TEST_F(ImageFiles, CmykJpegsAreDecodedThroughQt)
{
    // A CMYK JPEG as prepress software writes them, inks inverted (the fast decoder cannot make
    // RGB of it).
    const int w = 24, h = 16;
    // With inverted inks 255 means no ink and 0 means full ink. Each pixel has four bytes in the
    // order C, M, Y, K, so clearing the second one gives pure magenta.
    std::vector<unsigned char> cmyk(size_t(w * h * 4), 255);
    for (size_t i = 0; i < cmyk.size(); i += 4)
        cmyk[i + 1] = 0;   // full magenta, no other ink
    tjhandle compressor = tjInitCompress();
    ASSERT_NE(compressor, nullptr);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The null pointer and the zero size make the library allocate the output buffer itself. A row
    // pitch of 0 stands for rows without padding.
    ASSERT_EQ(tjCompress2(compressor, cmyk.data(), w, 0, h, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 95, 0), 0);
    // The byte array makes its own copy, so the library's buffer can be released right after it.
    // That buffer has to go back through tjFree.
    const QByteArray bytes(reinterpret_cast<const char*>(jpeg), qsizetype(size));
    tjFree(jpeg);
    tjDestroy(compressor);
    WriteBytes(Path("cmyk.jpg"), bytes);

    TBitmapWrapper wrapper(Path("cmyk.jpg"), false);
    EXPECT_EQ(wrapper.PixelFormat(), GPPixelFormat32bppCMYK);
    const QImage decoded = wrapper.AsGPBitmap();
    ASSERT_EQ(decoded.size(), QSize(w, h));
    // The reduced decoding has to work on this way too: 6 x 4 is two eighths of 24 x 16.
    EXPECT_EQ(DecodeJpeg(bytes, 6, 4).size(), QSize(6, 4));
    // Magenta ink takes away green, which leaves red and blue at full strength. Had the inversion
    // been missed, the colour would be a different one.
    EXPECT_TRUE(Near(decoded.pixel(5, 5), qRgb(255, 0, 255), 30));
}

// ---------------------------------------------------------------------------------------------
// Fitted loads

TEST_F(ImageFiles, FittedLoadOfALargePhoto)
{
    const QImage photo = Photo(4000, 3000);
    const QString file = SaveImage(photo, Path("large.jpg"), "JPEG", 85);
    int w = 0, h = 0;
    // The two output numbers report the size of the original picture, while the image has the
    // fitted size: 4000 x 3000 scaled to a width of 160 is 160 x 120.
    const QImage fitted = m_utils.LoadFittedBitmap(file, 160, 160, w, h);
    EXPECT_EQ(QSize(w, h), QSize(4000, 3000));
    ASSERT_EQ(fitted.size(), QSize(160, 120));
    EXPECT_EQ(fitted.format(), QImage::Format_RGB888);
    EXPECT_TRUE(Near(fitted.pixel(0, 0), photo.pixel(0, 0), 30));
    EXPECT_TRUE(Near(fitted.pixel(159, 119), photo.pixel(3999, 2999), 30));
}

TEST_F(ImageFiles, FittedLoadLimits)
{
    const QString landscape = SaveImage(Photo(400, 300), Path("landscape.png"), "PNG");
    const QString portrait = SaveImage(Photo(300, 400), Path("portrait.png"), "PNG");
    const QString wide = SaveImage(Photo(200, 100), Path("wide.png"), "PNG");
    // The picture is fitted into the box with its proportions kept and is never enlarged, so 1000
    // x 1000 leaves 400 x 300 as it is. A negative width lifts the limit altogether, even when a
    // height of 50 is given. For 100 x 10 the height decides: 10 * 4 / 3 = 13.3 gives 13 columns.
    const struct {
        QString File;
        int MaxW, MaxH;
        QSize Result;
    } cases[] = {
        {landscape, 160, 160, {160, 120}}, {landscape, -1, -1, {400, 300}},   {landscape, -1, 50, {400, 300}},
        {landscape, 1000, 1000, {400, 300}}, {portrait, 160, 160, {120, 160}}, {landscape, 100, 10, {13, 10}},
        {landscape, 90, 90, {90, 67}},     // 90 / (4/3 in single precision) is just below 67.5
        {wide, 5, 5, {5, 2}},              // 2.5 rounds to even
        {wide, 7, 7, {7, 4}},              // 3.5 rounds to even
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(m_utils.LoadFittedBitmap(c.File, c.MaxW, c.MaxH, w, h).size(), c.Result)
            << c.MaxW << "x" << c.MaxH;
    }
    // The numbers start at 7 to prove that a failed load sets both to 0. It returns a null image
    // and raises nothing.
    int w = 7, h = 7;
    EXPECT_TRUE(m_utils.LoadFittedBitmap(Path("missing.jpg"), 100, 100, w, h).isNull());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(ImageFiles, SmallFittedLoadsComeFromTheEmbeddedThumbnail)
{
    // The main picture is green, its EXIF thumbnail red: the source of a load shows.
    const QString file = SaveImage(Filled(640, 480, qRgb(20, 200, 20)), Path("camera.jpg"), "JPEG");
    const QByteArray thumbnail = JpegBytes(Filled(160, 120, qRgb(220, 20, 20)));
    EditExif(file, [&](Exiv2::ExifData& exif) {
        exif["Exif.Image.Make"] = "Test";
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                                long(thumbnail.size()));
    });
    int w = 0, h = 0;
    // A box of 100 is served by the 160 x 120 thumbnail, scaled down to 100 x 75, and therefore
    // shows red.
    const QImage small = m_utils.LoadFittedBitmap(file, 100, 100, w, h);
    ASSERT_EQ(small.size(), QSize(100, 75));
    EXPECT_TRUE(Near(small.pixel(50, 37), qRgb(220, 20, 20), 40));
    // A result of 160 x 120 would match the thumbnail's size exactly, yet it has to be made from
    // the green main picture. Boxes this large no longer use the thumbnail.
    const QImage larger = m_utils.LoadFittedBitmap(file, 160, 160, w, h);
    ASSERT_EQ(larger.size(), QSize(160, 120));
    EXPECT_TRUE(Near(larger.pixel(80, 60), qRgb(20, 200, 20), 40));
}

TEST_F(ImageFiles, EmbeddedThumbnailOfAnotherShapeIsNotStretched)
{
    // Cameras keep a 160 x 120 thumbnail (letterboxed) whatever the photo's shape. The photo is
    // green, its thumbnail red: a 3:2 or 16:9 photo must come from the photo itself.
    struct Case {
        const char* name;
        QSize photo;
        bool fromThumbnail;
    };
    // The thumbnail's shape is 160 / 120 = 1.33. That agrees with 640 / 480, but not with 600 /
    // 400 = 1.5 or 640 / 360 = 1.78, so those two photos have to be decoded themselves.
    const Case cases[] = {
        {"4:3 matches", {640, 480}, true},
        {"3:2 differs", {600, 400}, false},
        {"16:9 differs", {640, 360}, false},
    };
    const QByteArray thumbnail = JpegBytes(Filled(160, 120, qRgb(220, 20, 20)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is built from the width alone, so the 640 x 360 case writes over the file of
        // the 640 x 480 case, which is finished by then.
        const QString file = SaveImage(Filled(c.photo.width(), c.photo.height(), qRgb(20, 200, 20)),
                                       Path(QStringLiteral("camera-%1.jpg").arg(c.photo.width())), "JPEG");
        EditExif(file, [&](Exiv2::ExifData& exif) {
            exif["Exif.Image.Make"] = "Test";
            Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                                    long(thumbnail.size()));
        });
        const QRgb expected = c.fromThumbnail ? qRgb(220, 20, 20) : qRgb(20, 200, 20);
        int w = 0, h = 0;
        const QImage fitted = m_utils.LoadFittedBitmap(file, 100, 100, w, h);
        ASSERT_FALSE(fitted.isNull());
        EXPECT_EQ(fitted.width(), 100);
        // The middle of the picture is tested, because a letterboxed source would show its bars at
        // the edges.
        EXPECT_TRUE(Near(fitted.pixel(50, fitted.height() / 2), expected, 40));
        // The scaled load of a thumbnail box takes the same way.
        const QImage scaled = m_utils.LoadScaledBitmap(file, 100, 100, clNone, nullptr, nullptr, clWhite, 0, 0,
                                                       false, 0, clNone, true, true, 0);
        // This load returns the whole box with white bands around the fitted picture, so only the
        // centre tells which source was used.
        ASSERT_EQ(scaled.size(), QSize(100, 100));
        EXPECT_TRUE(Near(scaled.pixel(50, 50), expected, 40));
    }
}

TEST_F(ImageFiles, JpegCutInsideItsHuffmanTablesGivesNoPicture)
{
    QByteArray bytes = JpegBytes(Photo(640, 480));
    // FF C4 marks the Huffman tables of a JPEG stream and FF C0 the frame header. The assertions
    // make sure that both are there in the expected order, since the cut below relies on it.
    const qsizetype tables = bytes.indexOf(QByteArray("\xFF\xC4", 2));
    ASSERT_GT(tables, 0);
    // The frame header (before the tables) still gives the size.
    ASSERT_GT(tables, bytes.indexOf(QByteArray("\xFF\xC0", 2)));
    // Of the table segment, the marker, the length and 8 bytes of content remain. That is less
    // than the 17 bytes that describe even a single table, so the picture data can never be
    // decoded.
    bytes.truncate(tables + 12);
    const QString file = Path("cut.jpg");
    WriteBytes(file, bytes);
    // The boxes stand for a small load, a larger one and one without a limit. A size that can
    // still be read must not lead to a blank picture in any of them.
    for (const int box : {100, 400, -1}) {
        SCOPED_TRACE(box);
        int w = 0, h = 0;
        EXPECT_TRUE(m_utils.LoadFittedBitmap(file, box, box, w, h).isNull());
        // The scaled load needs a positive box, so -1 turns into a box of 1 x 1 here.
        EXPECT_TRUE(m_utils.LoadScaledBitmap(file, std::abs(box), std::abs(box), clNone, nullptr, nullptr, clWhite,
                                             0, 0, false, 0, clNone, true, true, 0)
                        .isNull());
    }
}

// ---------------------------------------------------------------------------------------------
// Scaled loads

// The columns where the red-blue boundaries of a picture lie in a row of the result.
std::vector<int> Boundaries(const QImage& image, int y)
{
    std::vector<int> columns;
    // A column is listed when it is the first one of a new colour: blue, blue, red gives 2.
    // Comparing the stronger channel instead of exact colours assigns a blended edge pixel to one
    // side, so each edge counts once.
    for (int x = 1; x < image.width(); ++x) {
        const bool wasRed = qRed(image.pixel(x - 1, y)) > qBlue(image.pixel(x - 1, y));
        const bool isRed = qRed(image.pixel(x, y)) > qBlue(image.pixel(x, y));
        if (wasRed != isRed)
            columns.push_back(x);
    }
    return columns;
}

TEST_F(ImageFiles, FillBoxCoversTheBoxAndCutsTheOverhang)
{
    // 400 x 300 with red in the middle half (columns 100..299), blue at the sides.
    QImage picture = Filled(400, 300, qRgb(0, 0, 255));
    // The painter is a temporary that ends with this statement, so the picture is no longer being
    // painted on when it is saved.
    QPainter(&picture).fillRect(100, 0, 200, 300, QColor(255, 0, 0));
    const QString file = SaveImage(picture, Path("bands.png"), "PNG");
    const QImage result = m_utils.LoadScaledBitmap(file, 100, 100, clNone, nullptr, nullptr, clNone, 0, 0, false, 0,
                                                   clNone, true, false, 0);
    ASSERT_EQ(result.size(), QSize(100, 100));
    // Drawn 133 wide at x = -16: the boundaries at 100 and 300 land at 33 - 16 and 100 - 16.
    const std::vector<int> columns = Boundaries(result, 50);
    // The count is asserted first because the next lines index the vector. A tolerance of one
    // column allows for the smoothing at the edges.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_NEAR(columns[0], 17, 1);
    EXPECT_NEAR(columns[1], 84, 1);
    EXPECT_EQ(qBlue(result.pixel(5, 0)), 255);   // no band: the picture covers every row
    EXPECT_EQ(qBlue(result.pixel(5, 99)), 255);
}

TEST_F(ImageFiles, FillBoxFitInsideLeavesBandsAboveAndBelow)
{
    const QString file = SaveImage(Filled(400, 300, qRgb(255, 0, 0)), Path("red.png"), "PNG");
    // A TColor holds its channels as blue, green, red from the high byte down. 0x0000FF00 is green
    // in either order, but 0x00FF0000, used for the frame below, is blue and 0x000000FF is red.
    const TColor green = 0x0000FF00;
    const QImage result = m_utils.LoadScaledBitmap(file, 100, 100, clNone, nullptr, nullptr, green, 0, 0, false, 0,
                                                   clNone, true, true, 0);
    ASSERT_EQ(result.size(), QSize(100, 100));
    // 100 x 75 at y = 12: rows 0..11 and 87..99 show the background.
    EXPECT_EQ(result.pixel(50, 11), qRgb(0, 255, 0));
    // The rows on both sides of each edge are tested, so a shift by a single row would show: 12 +
    // 75 = 87 is the first row below the picture.
    EXPECT_EQ(result.pixel(50, 12), qRgb(255, 0, 0));
    EXPECT_EQ(result.pixel(50, 86), qRgb(255, 0, 0));
    EXPECT_EQ(result.pixel(50, 87), qRgb(0, 255, 0));
    EXPECT_EQ(result.pixel(0, 50), qRgb(255, 0, 0));

    // A border colour draws a frame line along the edge; a margin narrows the picture.
    const QImage framed = m_utils.LoadScaledBitmap(file, 100, 100, clNone, nullptr, nullptr, green, 0, 0, false, 0,
                                                   0x00FF0000, true, true, 10);
    // The frame line lies on the outermost pixels of the box. The margin of 10 counts on both
    // sides, which leaves 100 - 20 = 80 columns for the picture, and the space between them keeps
    // the green background.
    EXPECT_EQ(framed.pixel(0, 50), qRgb(0, 0, 255));
    EXPECT_EQ(framed.pixel(99, 0), qRgb(0, 0, 255));
    EXPECT_EQ(framed.pixel(9, 50), qRgb(0, 255, 0));   // 80 wide at x = 10
    EXPECT_EQ(framed.pixel(10, 50), qRgb(255, 0, 0));
}

TEST_F(ImageFiles, SmallPictureStaysUnscaledAndCentredOnWhite)
{
    const QString file = SaveImage(Filled(50, 40, qRgb(255, 0, 0)), Path("small.png"), "PNG");
    int original = 0, bpp = 0;
    const QImage result = m_utils.LoadScaledBitmap(file, 200, 200, clNone, &original, &bpp, 0x00808080, 0, 0, false,
                                                   0, clNone, false, false, 0);
    // The optional outputs give the width of the file's picture, not that of the result, and its
    // colour depth.
    EXPECT_EQ(original, 50);
    EXPECT_EQ(bpp, 24);
    ASSERT_EQ(result.size(), QSize(200, 200));
    // The picture is not enlarged and starts at (200 - 50) / 2 = 75 and (200 - 40) / 2 = 80, so it
    // covers columns 75 to 124 and rows 80 to 119. The surroundings are white although a grey
    // colour is passed in.
    EXPECT_EQ(result.pixel(74, 100), qRgb(255, 255, 255));
    EXPECT_EQ(result.pixel(75, 80), qRgb(255, 0, 0));
    EXPECT_EQ(result.pixel(124, 119), qRgb(255, 0, 0));
    EXPECT_EQ(result.pixel(125, 119), qRgb(255, 255, 255));
    EXPECT_EQ(result.pixel(100, 120), qRgb(255, 255, 255));
}

TEST_F(ImageFiles, OnePixelPictureIsStretchedToTheBox)
{
    const QString file = SaveImage(Filled(1, 1, qRgb(30, 60, 90)), Path("dot.png"), "PNG");
    const QImage filled = m_utils.LoadScaledBitmap(file, 40, 30, clNone, nullptr, nullptr, clNone, 0, 0, false, 0,
                                                   clNone, true, false, 0);
    ASSERT_EQ(filled.size(), QSize(40, 30));
    // With one source pixel there is nothing to interpolate with, so the whole box must have one
    // colour, without fading towards the edges.
    EXPECT_TRUE(TImageUtilsGDIPlus::IsBitmapIsochrome(filled));
    EXPECT_EQ(filled.pixel(20, 15), qRgb(30, 60, 90));
    // Without FillBox a picture smaller than the box is not resized: one pixel, centred on white.
    const QImage centred = m_utils.LoadScaledBitmap(file, 200, 150, clNone, nullptr, nullptr, clNone, 0, 0, false, 0,
                                                    clNone, false, false, 0);
    ASSERT_EQ(centred.size(), QSize(200, 150));
    // The free space of 199 columns and 149 rows is halved and rounded down, which puts the pixel
    // at 99, 74.
    EXPECT_EQ(centred.pixel(99, 74), qRgb(30, 60, 90));
    EXPECT_EQ(centred.pixel(100, 75), qRgb(255, 255, 255));
    // A box of thumbnail size is served from the thumbnail, which is made at the box's scale.
    const QImage thumbnail = m_utils.LoadScaledBitmap(file, 40, 30, clNone, nullptr, nullptr, clNone, 0, 0, false, 0,
                                                      clNone, false, false, 0);
    // The smaller side of the box sets the scale, 30, so the pixel becomes 30 x 30. Without a
    // background colour the result shrinks to the picture instead of keeping 40 columns.
    ASSERT_EQ(thumbnail.size(), QSize(30, 30));
    EXPECT_TRUE(TImageUtilsGDIPlus::IsBitmapIsochrome(thumbnail));
}

TEST_F(ImageFiles, ScaledLoadWithoutBackgroundShrinksToThePicture)
{
    const QString file = SaveImage(Photo(200, 100), Path("wide.png"), "PNG");
    // 200 x 100 fitted into the box is 100 x 50. As no background is given, the empty rows are
    // dropped from the result.
    EXPECT_EQ(m_utils.LoadScaledBitmap(file, 100, 100, clNone, nullptr, nullptr, clNone, 0, 0, false, 0, clNone,
                                       false, false, 0)
                  .size(),
              QSize(100, 50));
    // With a background the box keeps its size; the frame line goes along its edge.
    const QImage boxed = m_utils.LoadScaledBitmap(file, 100, 100, 0x000000FF, nullptr, nullptr, 0x00FFFFFF, 0, 0,
                                                  false, 0, clNone, false, false, 0);
    ASSERT_EQ(boxed.size(), QSize(100, 100));
    // Corner and band are tested apart: the red frame covers the edge, and row 10 lies above the
    // picture, which is 50 rows high and starts at row 25.
    EXPECT_EQ(boxed.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(boxed.pixel(50, 10), qRgb(255, 255, 255));
    // A crop ratio of 1:1 fills the whole box with the middle of the picture.
    const QImage square = m_utils.LoadScaledBitmap(file, 100, 100, clNone, nullptr, nullptr, 0x00FFFFFF, 1, 1, false,
                                                   0, clNone, false, false, 0);
    ASSERT_EQ(square.size(), QSize(100, 100));
    // The square piece of a 200 x 100 picture is its middle 100 x 100, which needs no bands. Rows
    // 2 and 97 would be white if the ratio were ignored.
    EXPECT_NE(square.pixel(50, 2), qRgb(255, 255, 255));
    EXPECT_NE(square.pixel(50, 97), qRgb(255, 255, 255));
}

TEST_F(ImageFiles, ScaledLoadWithABorderBand)
{
    const QString file = SaveImage(Filled(300, 200, qRgb(0, 0, 255)), Path("blue.png"), "PNG");
    const QImage result = m_utils.LoadScaledBitmap(file, 150, 100, clNone, nullptr, nullptr, 0x00FFFFFF, 0, 0, false,
                                                   10, 0x000000FF, false, false, 0);
    ASSERT_EQ(result.size(), QSize(150, 100));
    // The bordered picture starts at (150 - 140) / 2 = 5. Column 7 and row 2 are therefore inside
    // the red band of 10, while column 2 is still outside it and shows the white background.
    EXPECT_TRUE(Near(result.pixel(75, 2), qRgb(255, 0, 0), 10));     // the band
    EXPECT_TRUE(Near(result.pixel(7, 50), qRgb(255, 0, 0), 10));
    EXPECT_EQ(result.pixel(2, 50), qRgb(255, 255, 255));   // the bordered picture is 140 wide
    EXPECT_TRUE(Near(result.pixel(75, 50), qRgb(0, 0, 255), 10));    // the picture inside it
}

TEST_F(ImageFiles, ScaledLoadFailuresGiveNothing)
{
    const QString file = SaveImage(Photo(40, 30), Path("p.png"), "PNG");
    // A box without width, a missing file and a file that is no picture all end in a null image.
    // Callers of this load have to test the result; it does not raise as LoadFileAsBitmap does.
    EXPECT_TRUE(m_utils.LoadScaledBitmap(file, 0, 100, clNone, nullptr, nullptr, clNone, 0, 0, false, 0, clNone,
                                         false, false, 0)
                    .isNull());
    EXPECT_TRUE(m_utils.LoadScaledBitmap(Path("missing.png"), 100, 100, clNone, nullptr, nullptr, clNone, 0, 0,
                                         false, 0, clNone, false, false, 0)
                    .isNull());
    WriteBytes(Path("text.png"), "no picture");
    EXPECT_TRUE(m_utils.LoadScaledBitmap(Path("text.png"), 100, 100, clNone, nullptr, nullptr, clNone, 0, 0, false,
                                         0, clNone, true, false, 0)
                    .isNull());
    // A thumbnail-sized box goes through the thumbnail.
    EXPECT_EQ(m_utils.LoadScaledBitmap(file, 80, 80, clNone, nullptr, nullptr, 0xFFFFFF, 0, 0, false, 0, clNone,
                                       false, false, 0)
                  .size(),
              QSize(80, 80));
}

TEST(CropToRatio, LargestCentredPieceTable)
{
    // Unless the orientation is kept, the ratio is turned to match the picture. The full height is
    // used if the width allows it: 900 * 1.5 = 1350 of 1600 columns, at (1600 - 1350) / 2 = 125.
    // Otherwise the full width is used: 100 x 400 would need 400 * 0.5 = 200 columns, so it takes
    // 100 / 0.5 = 200 rows at offset 100. A ratio of 0 gives the whole picture.
    const struct {
        int W, H;
        double Ratio;
        bool Keep;
        QRect Crop;
    } cases[] = {
        {400, 300, 0, false, {0, 0, 400, 300}},
        {400, 300, 1.5, false, {0, 17, 400, 267}},     // 266.67 rounds to 267, offset 16.5 away from zero
        {300, 400, 1.5, false, {17, 0, 267, 400}},     // turned to portrait
        {300, 400, 1.5, true, {0, 100, 300, 200}},     // orientation kept: landscape piece
        {1600, 900, 1.5, false, {125, 0, 1350, 900}},  // a 16:9 picture keeps its full height
        {900, 1600, 1.5, false, {0, 125, 900, 1350}},
        {400, 300, 0.75, false, {0, 0, 400, 300}},     // 3:4 turned to 4:3 fits exactly
        {300, 400, 0.75, false, {0, 0, 300, 400}},
        {400, 300, 0.5, true, {125, 0, 150, 300}},
        {300, 400, 0.5, false, {50, 0, 200, 400}},
        {100, 400, 0.5, false, {0, 100, 100, 200}},    // too narrow for the full height
    };
    for (const auto& c : cases)
        EXPECT_EQ(TImageUtilsGDIPlus::CropRectForRatio(c.W, c.H, c.Ratio, c.Keep), c.Crop)
            << c.W << "x" << c.H << " r=" << c.Ratio << " keep=" << c.Keep;
}

TEST(CropToRatio, StretchesTheCropIntoTheDestination)
{
    // 160 x 90: a yellow top band, red left columns, green elsewhere. A 3:2 crop keeps the full
    // height (the yellow band shows) and cuts 12 columns at each side (the red goes).
    QImage source = Filled(160, 90, qRgb(0, 200, 0));
    QPainter painter(&source);
    painter.fillRect(0, 0, 160, 10, QColor(255, 255, 0));
    painter.fillRect(0, 10, 10, 80, QColor(255, 0, 0));
    // The painter has to finish before the source picture is read below.
    painter.end();
    QImage destination = Filled(150, 100, qRgb(255, 255, 255));
    TImageUtilsGDIPlus::CropToRatioAndStretch(source, destination, 0, 3, 2, false, false, clNone, 0);
    ASSERT_EQ(destination.size(), QSize(150, 100));
    // The yellow band is 10 of 90 rows and grows to about 11 of 100, so row 2 lies well inside it.
    // Column 1 corresponds to about column 13 of the source, beyond the red columns 0 to 9.
    EXPECT_TRUE(Near(destination.pixel(75, 2), qRgb(255, 255, 0), 30));
    EXPECT_TRUE(Near(destination.pixel(1, 60), qRgb(0, 200, 0), 30));

    // A fill colour reshapes the destination to the piece and fills it first.
    QImage filled = Filled(100, 100, qRgb(0, 0, 0));
    TImageUtilsGDIPlus::CropToRatioAndStretch(Filled(200, 100, qRgb(0, 0, 255)), filled, 5, 0, 0, false, false,
                                              0x000000FF, 0);
    // The destination does not keep its 100 x 100. Column 1 still shows the red fill beside the
    // blue picture, which proves that the filling came first and was not covered completely.
    EXPECT_EQ(filled.size(), QSize(95, 50));
    EXPECT_EQ(filled.pixel(1, 25), qRgb(255, 0, 0));
    EXPECT_EQ(filled.pixel(47, 25), qRgb(0, 0, 255));
}

// ---------------------------------------------------------------------------------------------
// Other file operations

TEST_F(ImageFiles, ImageFileSizeOfPicturesAndFailures)
{
    int w = 0, h = 0, bpp = 0;
    EXPECT_TRUE(m_utils.GetImageFileSize(SaveImage(Photo(33, 22), Path("a.jpg"), "JPEG"), w, h, bpp));
    EXPECT_EQ(QSize(w, h), QSize(33, 22));
    EXPECT_EQ(bpp, 24);
    EXPECT_FALSE(m_utils.GetImageFileSize(Path("missing.jpg"), w, h, bpp));
    // The value was 33 after the first call, so the failed call must have reset it.
    EXPECT_EQ(w, 0);
    WriteBytes(Path("fake.jp2"), "not a jp2 file");
    // The ending .jp2 is not enough either: the content has to be measurable.
    EXPECT_FALSE(m_utils.GetImageFileSize(Path("fake.jp2"), w, h, bpp));
    // The extended formats count only when they are allowed.
    WriteBytes(Path("p.pcx"), Pcx(Photo(9, 5), false));
    EXPECT_FALSE(m_utils.GetImageFileSize(Path("p.pcx"), w, h, bpp));
    // The same file is measured before and after the switch, so the setting alone makes the
    // difference.
    m_utils.ExtendedFormats = true;
    EXPECT_TRUE(m_utils.GetImageFileSize(Path("p.pcx"), w, h, bpp));
    EXPECT_EQ(QSize(w, h), QSize(9, 5));
    EXPECT_EQ(bpp, 24);
}

TEST_F(ImageFiles, ExifDateTimePrefersTheOriginal)
{
    const QString file = SaveImage(Photo(20, 20), Path("dated.jpg"), "JPEG");
    EditExif(file, [](Exiv2::ExifData& exif) {
        exif["Exif.Image.DateTime"] = "2010:01:02 03:04:05";
        exif["Exif.Photo.DateTimeOriginal"] = "2004:07:15 13:45:10";
    });
    // The expected values go through the same parser as the loaded ones. The test therefore shows
    // which tag was taken, not whether the parsing is right.
    const double original = TImageUtils::ParseEXIFDateTime(QStringLiteral("2004:07:15 13:45:10"));
    const double changed = TImageUtils::ParseEXIFDateTime(QStringLiteral("2010:01:02 03:04:05"));
    // With true the time of the original wins over the time of the last change; with false the
    // latter is taken. GetPictureDate behaves like the first form.
    EXPECT_DOUBLE_EQ(m_utils.GetEXIFDateTime(file, true), original);
    EXPECT_DOUBLE_EQ(m_utils.GetEXIFDateTime(file, false), changed);
    EXPECT_DOUBLE_EQ(m_utils.GetPictureDate(file), original);

    const QString onlyChanged = SaveImage(Photo(20, 20), Path("changed.jpg"), "JPEG");
    EditExif(onlyChanged, [](Exiv2::ExifData& exif) { exif["Exif.Image.DateTime"] = "2010:01:02 03:04:05"; });
    // When the time of the original is missing, the time of the change takes its place. A readable
    // file with neither gives -1, while a file that cannot be opened raises 603.
    EXPECT_DOUBLE_EQ(m_utils.GetEXIFDateTime(onlyChanged, true), changed);
    EXPECT_EQ(m_utils.GetEXIFDateTime(SaveImage(Photo(20, 20), Path("plain.jpg"), "JPEG"), true), -1);
    EXPECT_EQ(CatchWoc([&] { m_utils.GetEXIFDateTime(Path("missing.jpg"), true); }).Code(), 603);
}

TEST_F(ImageFiles, LoadFileAsBitmapDrawsOverWhite)
{
    // The transparent pixels are black underneath. Dropping the alpha channel would turn them
    // black, so the white expected at (5, 5) shows that the picture was really drawn over a white
    // ground.
    QImage picture = Filled(10, 10, qRgba(0, 0, 0, 0), QImage::Format_ARGB32);
    picture.setPixel(2, 2, qRgba(255, 0, 0, 255));
    const QImage loaded = m_utils.LoadFileAsBitmap(SaveImage(picture, Path("alpha.png"), "PNG"));
    ASSERT_EQ(loaded.format(), QImage::Format_RGB32);
    EXPECT_EQ(loaded.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(loaded.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_THROW(m_utils.LoadFileAsBitmap(Path("missing.png")), EWOCException);
}

// ---------------------------------------------------------------------------------------------
// Single-colour tests

TEST(Isochrome, RectanglesReferencesAndErrors)
{
    QImage image = Filled(20, 10, qRgb(5, 5, 5));
    // A width and height of 0 stand for the whole bitmap. One pixel that differs by a single step
    // of red, in the last corner, is enough to change the answer.
    EXPECT_TRUE(TImageUtilsGDIPlus::IsGPBitmapIsochrome(image, 0, 0, 0, 0));
    image.setPixel(19, 9, qRgb(6, 5, 5));
    EXPECT_FALSE(TImageUtilsGDIPlus::IsGPBitmapIsochrome(image, 0, 0, 0, 0));
    // A width of 19 leaves out column 19, the only one with the differing pixel.
    EXPECT_TRUE(TImageUtilsGDIPlus::IsGPBitmapIsochrome(image, 0, 0, 19, 10));
    // The reference is the pixel at (x, y), even when the rectangle is the whole bitmap.
    EXPECT_FALSE(TImageUtilsGDIPlus::IsGPBitmapIsochrome(image, 19, 9, 0, 0));
    EXPECT_TRUE(TImageUtilsGDIPlus::IsBitmapIsochrome(Filled(7, 3, qRgb(1, 1, 1))));
    EXPECT_FALSE(TImageUtilsGDIPlus::IsBitmapIsochrome(image));
    // A null image is not single-coloured for this function, whereas the next one raises 612 for
    // it.
    EXPECT_FALSE(TImageUtilsGDIPlus::IsBitmapIsochrome(QImage()));

    const auto failure = [](const std::function<void()>& call) { return CatchWoc(call); };
    EWOCException e = failure([] { TImageUtilsGDIPlus::IsGPBitmapIsochrome(QImage(), 0, 0, 0, 0); });
    EXPECT_EQ(e.Code(), 612);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("IsGPBitmapIsochrome"));
    EXPECT_TRUE(e.Error().Detail.contains("#1"));
    // The rectangle would reach to 15 + 10 = 25 columns and 5 + 10 = 15 rows, beyond the 20 x 10
    // bitmap. The number in the detail tells the points of failure apart.
    e = failure([&] { TImageUtilsGDIPlus::IsGPBitmapIsochrome(image, 15, 5, 10, 10); });
    EXPECT_TRUE(e.Error().Detail.contains("#3"));

    // A drawing that came out blank from a picture that was not.
    const QImage blank = Filled(5, 5, qRgb(0, 0, 0));
    // The source has its one differing pixel, so a drawing of it that shows a single colour has
    // lost something. If only the upper left 10 x 5 part was drawn, that part is single-coloured
    // itself and the result is right. A null source counts as lost, and a drawing with two colours
    // never does.
    EXPECT_TRUE(TImageUtilsGDIPlus::DrawingTurnedIsochrome(image, blank, 0, 0, 0, 0));
    EXPECT_FALSE(TImageUtilsGDIPlus::DrawingTurnedIsochrome(image, blank, 0, 0, 10, 5));   // a blank part
    EXPECT_TRUE(TImageUtilsGDIPlus::DrawingTurnedIsochrome(QImage(), blank, 0, 0, 0, 0));
    EXPECT_FALSE(TImageUtilsGDIPlus::DrawingTurnedIsochrome(image, image, 0, 0, 0, 0));
    // A rectangle partly outside the source is compared where it lies on it.
    EXPECT_TRUE(TImageUtilsGDIPlus::DrawingTurnedIsochrome(image, blank, 15, 5, 10, 10));
}

TEST_F(ImageFiles, OneColourGifPassesTheCrossCheck)
{
    WriteBytes(Path("blank.gif"), OneColourGif(13, 7, qRgb(40, 90, 160)));
    // A loaded picture of one colour looks like a failed drawing. Here the file itself has just
    // one colour, so the load has to return it and must not raise.
    const TGPBitmap loaded = m_utils.VerySimpleLoadGdiPlusBitmapFromFile(Path("blank.gif"));
    ASSERT_EQ(loaded.Image.size(), QSize(13, 7));
    EXPECT_TRUE(TImageUtilsGDIPlus::IsBitmapIsochrome(loaded.Image));
    EXPECT_EQ(loaded.Image.pixel(6, 3), qRgb(40, 90, 160));
    EXPECT_TRUE(TImageUtilsGDIPlus::FileIsIsochrome(Path("blank.gif")));

    const QString photo = SaveImage(Photo(30, 20), Path("photo.jpg"), "JPEG");
    EXPECT_EQ(m_utils.VerySimpleLoadGdiPlusBitmapFromFile(photo).Image.size(), QSize(30, 20));
    // The counterpart: a photo is not taken for a single-coloured file.
    EXPECT_FALSE(TImageUtilsGDIPlus::FileIsIsochrome(photo));
    EXPECT_EQ(CatchWoc([&] { m_utils.VerySimpleLoadGdiPlusBitmapFromFile(Path("missing.gif")); }).Code(), 603);

    // Photo CD opens (measured) but yields no bitmap.
    m_utils.ExtendedFormats = true;
    WriteBytes(Path("scan.pcd"), FakePhotoCD());
    // Opening succeeds now that the extended formats are allowed, and the error comes only when
    // the bitmap is fetched. Its text differs from that of a file that cannot be opened.
    const EWOCException e = CatchWoc([&] { m_utils.VerySimpleLoadGdiPlusBitmapFromFile(Path("scan.pcd")); });
    EXPECT_EQ(e.Code(), 603);
    EXPECT_TRUE(e.Error().Detail.contains("cannot load file from wrapper"));
}

TEST_F(ImageFiles, LoadGPBitmapFromFileTakesTheFormatAndTheItems)
{
    const QString file = SaveImage(Photo(40, 30), Path("camera.jpg"), "JPEG");
    EditExif(file, [](Exiv2::ExifData& exif) {
        exif["Exif.Image.Make"] = "Maker";
        // The cast picks the 32-bit integer type for the tag's value; without it the assignment
        // would have to choose among the overloads for an int.
        exif["Exif.Photo.PixelXDimension"] = uint32_t(40);
        // The maker note is raw data of undefined type, given here as 9 bytes. It is written into
        // the file so that its absence after loading means it was left out by the load.
        Exiv2::DataValue note(Exiv2::undefined);
        note.read(reinterpret_cast<const Exiv2::byte*>("MAKERNOTE"), 9);
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &note);
    });
    // An undefined format does not mean the file's own format: the load gives 32 bits with alpha,
    // even for a JPEG.
    const TGPBitmap argb = m_utils.LoadGPBitmapFromFile(file, GPPixelFormatUndefined);
    EXPECT_EQ(argb.Image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(argb.Image.size(), QSize(40, 30));
    // Tag 271 is the camera maker. The pointer is asserted before the next line dereferences it.
    ASSERT_NE(argb.FindPropertyItem(271), nullptr);
    EXPECT_EQ(PropertyItemText(*argb.FindPropertyItem(271)), QByteArray("Maker"));
    EXPECT_NE(argb.FindPropertyItem(PropertyTagPixelXDimension), nullptr);
    EXPECT_EQ(argb.FindPropertyItem(PropertyTagMakerNote), nullptr);
    EXPECT_EQ(m_utils.LoadGPBitmapFromFile(file, GPPixelFormat24bppRGB).Image.format(), QImage::Format_RGB888);
}

TEST_F(ImageFiles, FullSizeLoadsGiveThePixelsOfTheDecodedPictureDrawnIntoTheFormat)
{
    // The reference is the decoded picture drawn into a new bitmap of the format (as the load
    // was first built); the loads decode straight into the format and must match bit for bit.
    const QString file = SaveImage(Photo(333, 217), Path("odd.jpg"), "JPEG", 87);
    // The width of 333 is chosen odd: a 24-bit row takes 333 * 3 = 999 bytes and is padded to 1000
    // by QImage, so a decoder that ignores the row length would shift the picture. The image is
    // declared outside the block to outlive the wrapper, which closes before the loads begin.
    QImage decoded;
    {
        TBitmapWrapper wrapper(file, false);
        decoded = wrapper.AsGPBitmap();
    }
    const struct {
        TGPPixelFormat Format;
        QImage::Format Expected;
    } cases[] = {
        {GPPixelFormat24bppRGB, QImage::Format_RGB888},
        {GPPixelFormat32bppRGB, QImage::Format_RGB32},
        {GPPixelFormat32bppARGB, QImage::Format_ARGB32},
        {GPPixelFormat32bppPARGB, QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        QImage reference(decoded.size(), c.Expected);
        reference.fill(0);
        {
            QPainter painter(&reference);
            // Source mode replaces the pixels instead of blending them with the zeros filled in
            // before. The block ends the painter before the reference is compared.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(0, 0), decoded);
        }
        const QImage loaded = m_utils.LoadGPBitmapFromFile(file, c.Format).Image;
        ASSERT_EQ(loaded.format(), c.Expected);
        EXPECT_EQ(loaded, reference);
        // Comparing two QImages does not cover their resolution, so it needs a check of its own.
        EXPECT_EQ(loaded.dotsPerMeterX(), reference.dotsPerMeterX());
    }
    // The editor's bitmap of the 24-bit load is the whole decoded picture.
    const QImage bitmap = TImageUtilsGDIPlus::GPBitmapToBitmap(m_utils.LoadGPBitmapFromFile(file, GPPixelFormat24bppRGB).Image);
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    // Equality of QImages includes the format, so this also says that the wrapper decodes into the
    // 32-bit format.
    EXPECT_EQ(bitmap, decoded);
    EXPECT_EQ(m_utils.LoadFileAsBitmap(file), decoded);
}

TEST_F(ImageFiles, TheEditorsLoadGivesBothPicturesOfTheSeparateLoadAndConversion)
{
    // One decode gives the 24-bit picture and the 32-bit bitmap; they must be exactly what the
    // 24-bit load and its conversion give, for big pictures (memory faulted in by a helper),
    // grey ones, cut ones (decoded as far as they go) and files that are no JPEG.
    const QString big = SaveImage(Photo(1500, 1000), Path("big.jpg"), "JPEG", 90);
    const QString grey = SaveImage(Photo(97, 61).convertToFormat(QImage::Format_Grayscale8), Path("grey.jpg"), "JPEG");
    QByteArray cutData = [&] {
        QFile file(SaveImage(Photo(200, 150), Path("whole.jpg"), "JPEG"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Two thirds of the file keep the headers and a part of the picture data, so the size is known
    // but the lower rows are missing.
    cutData.truncate(cutData.size() * 2 / 3);
    const QString cut = Path("cut.jpg");
    {
        // The block closes the file, and so writes out its buffer, before the loads open it.
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cutData);
    }
    const QString png = SaveImage(Photo(50, 40), Path("photo.png"), "PNG");
    for (const QString& file : {big, grey, cut, png}) {
        SCOPED_TRACE(file.toStdString());
        // The separate way serves as the reference. For the cut file this also means that both
        // ways must treat the missing rows alike.
        const TGPBitmap separate = m_utils.LoadGPBitmapFromFile(file, GPPixelFormat24bppRGB);
        QImage bitmap;
        const TGPBitmap loaded = m_utils.LoadGPBitmapWithBitmap(file, bitmap);
        ASSERT_FALSE(loaded.IsNull());
        EXPECT_EQ(loaded.Image.format(), QImage::Format_RGB888);
        EXPECT_EQ(loaded.Image, separate.Image);
        EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
        EXPECT_EQ(bitmap, TImageUtilsGDIPlus::GPBitmapToBitmap(separate.Image));
        // The combined load must not lose the property items; only their number is compared here.
        EXPECT_EQ(loaded.PropertyItems.size(), separate.PropertyItems.size());
    }
    QImage rgb24;
    QImage rgb32;
    // A failed decode leaves both pictures null, so a caller cannot end up with one of the two.
    EXPECT_FALSE(DecodeJpegPair(QByteArray("not a picture"), rgb24, rgb32));
    EXPECT_TRUE(rgb24.isNull() && rgb32.isNull());
    // The bitmap starts with a size, so the null image expected after the exception proves that
    // the call cleared it and left no earlier picture behind.
    QImage bitmap(5, 5, QImage::Format_RGB32);
    EXPECT_THROW(m_utils.LoadGPBitmapWithBitmap(Path("missing.jpg"), bitmap), EWOCException);
    EXPECT_TRUE(bitmap.isNull());
}

} // namespace
} // namespace woc
