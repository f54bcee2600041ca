// Saving pictures (JPEG with its EXIF data, BMP, JPEG 2000 with the JPEG fallback) and the
// property items that travel with them.

#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/files/property_item_io.h"

#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace woc {
namespace {

using namespace woc::test;
using Ops = TImageUtilsGDIPlus;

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

// A key that is absent gives "(missing)" instead of dereferencing end(), so a comparison fails
// with a readable value in the report.
std::string ExifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("(missing)") : it->toString();
}

// Looks the key up with findKey because operator[] of Exiv2 would add the missing key, and is not
// available on const data anyway.
bool HasExif(const Exiv2::ExifData& exif, const char* key)
{
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

// Gives each test its own directory, with a "tmp" folder inside it that serves as the program's
// temporary folder. Output files and temporary files therefore stay apart, and whatever
// TempFiles() lists was left there by the running test.
class Saving : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The folder has to exist before the override points to it. A failed ASSERT in SetUp makes
        // gtest skip the test body, so m_temp is set whenever a test runs.
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("tmp")));
        m_temp = std::make_unique<TTempFolderOverride>(m_dir.filePath("tmp"));
    }
    void TearDown() override
    {
        // The converter name is static and outlives the fixture; without this reset a test would
        // hand its converter, whose file is deleted with m_dir, to the next one.
        TImageUtils::SetJP2ConverterFileName(QString());
        m_temp.reset();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Names only, without the path; an empty list means that the save under test removed its
    // temporary files.
    QStringList TempFiles() const
    {
        return QDir(GetTempFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // A camera photo: EXIF fields, a maker note, an old thumbnail and pixel dimensions.
    QString CameraJpeg(const QString& name, int width, int height)
    {
        const QString file = SaveImage(Photo(width, height), Path(name), "JPEG", 90);
        // The old thumbnail is plain red so that a test can tell by colour whether it was replaced
        // or merely carried along.
        const QByteArray oldThumbnail = JpegBytes(Filled(160, 120, qRgb(220, 20, 20)));
        EditExif(file, [&](Exiv2::ExifData& exif) {
            exif["Exif.Image.Make"] = "Canon";
            exif["Exif.Image.Model"] = "EOS 5D";
            exif["Exif.Image.Software"] = "Camera firmware 1.0";
            // The cast selects Exiv2's assignment for an unsigned short. The same goes for the
            // pixel dimensions below, so width and height must not exceed 65535 here.
            exif["Exif.Image.Orientation"] = uint16_t(6);
            exif["Exif.Photo.DateTimeOriginal"] = "2004:07:15 13:45:10";
            exif["Exif.Photo.PixelXDimension"] = uint16_t(width);
            exif["Exif.Photo.PixelYDimension"] = uint16_t(height);
            Exiv2::DataValue note(Exiv2::undefined);
            // Reads exactly the 16 characters of the text, without the terminating zero, as data
            // of undefined type.
            note.read(reinterpret_cast<const Exiv2::byte*>("VENDOR-NOTE-0123"), 16);
            exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &note);
            Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(oldThumbnail.constData()),
                                                    long(oldThumbnail.size()));
        });
        return file;
    }

    // Declared before m_temp and therefore destroyed after it: the directory outlives the override
    // that points into it.
    QTemporaryDir m_dir;
    std::unique_ptr<TTempFolderOverride> m_temp;
    TImageUtilsGDIPlus m_utils;
};

// ---------------------------------------------------------------------------------------------
// JPEG

TEST_F(Saving, JpegKeepsTheExifDataOfItsSource)
{
    const QString source = CameraJpeg("camera.jpg", 640, 480);
    const TPropertyItemList sourceItems = ReadPropertyItemsFromFile(source);
    const auto hasItem = [](const TPropertyItemList& items, uint32_t id) {
        return std::any_of(items.begin(), items.end(), [id](const TPropertyItem& i) { return i.Id == id; });
    };
    // Both items must be present in the source, otherwise their absence or replacement in the
    // target would prove nothing.
    ASSERT_TRUE(hasItem(sourceItems, PropertyTagMakerNote));
    ASSERT_TRUE(hasItem(sourceItems, PropertyTagThumbnailData));

    // The way a picture for an order is made: loaded, reduced, items copied, stamped, saved.
    const TGPBitmap loaded = m_utils.LoadGPBitmapFromFile(source, GPPixelFormatUndefined);
    TGPBitmap reduced(Ops::GetResizedBitmap(loaded.Image, 320, 240, true));
    // Comes after the reduction, because copying compares the sizes of both bitmaps and adjusts
    // the pixel dimensions to the target: 640 x 480 becomes 320 x 240. It also leaves out the
    // maker note.
    Ops::CopyPropertyItems(loaded, reduced);
    // Follows the copying, so that the thumbnail made from the reduced picture takes the place of
    // the camera's red one.
    Ops::WriteEXIFThumbnail(reduced);
    // This stamp is where the Software text expected below comes from; it displaces the camera's
    // firmware entry that was copied with the other items.
    SetEXIFManipulatorData(&reduced, kManipulatorFitted);
    const QString target = Path("order.jpg");
    // The two zeros keep the bitmap's own size. That matters here: a save that resizes works on a
    // new bitmap and would lose the items just prepared.
    ASSERT_TRUE(Ops::SaveAsJPG(reduced, target, 90, true, 0, 0));

    EXPECT_EQ(QImage(target).size(), QSize(320, 240));
    const Exiv2::ExifData exif = ReadExif(target);
    EXPECT_EQ(ExifText(exif, "Exif.Image.Make"), "Canon");
    EXPECT_EQ(ExifText(exif, "Exif.Image.Model"), "EOS 5D");
    // The pixels were not turned, so the orientation has to arrive unchanged.
    EXPECT_EQ(ExifText(exif, "Exif.Image.Orientation"), "6");
    EXPECT_EQ(ExifText(exif, "Exif.Photo.DateTimeOriginal"), "2004:07:15 13:45:10");
    EXPECT_EQ(ExifText(exif, "Exif.Image.Software"), "Vantilo 2.x - fitted");
    EXPECT_FALSE(HasExif(exif, "Exif.Photo.MakerNote"));
    EXPECT_EQ(ExifText(exif, "Exif.Photo.PixelXDimension"), "320");
    EXPECT_EQ(ExifText(exif, "Exif.Photo.PixelYDimension"), "240");

    // A new thumbnail of 100 pixels replaces the camera's.
    const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(exif).copy();
    // Stops the test here when there is no thumbnail, since the following lines decode its bytes.
    ASSERT_GT(thumbnail.size_, 0);
    const QImage thumb = QImage::fromData(thumbnail.pData_, int(thumbnail.size_), "JPEG");
    // The longer side becomes 100 and the other follows: 240 * 100 / 320 = 75.
    EXPECT_EQ(thumb.size(), QSize(100, 75));
    // The middle pixel must not be close to the red of the old thumbnail; the size alone would not
    // show that the content is new.
    EXPECT_FALSE(Near(thumb.pixel(50, 37), qRgb(220, 20, 20), 60));
    // In EXIF, compression 6 marks a JPEG thumbnail and resolution unit 2 means inches, so the
    // entries together say 72 dpi.
    EXPECT_EQ(ExifText(exif, "Exif.Thumbnail.Compression"), "6");
    EXPECT_EQ(ExifText(exif, "Exif.Thumbnail.ResolutionUnit"), "2");
    EXPECT_EQ(ExifText(exif, "Exif.Thumbnail.XResolution"), "72/1");
    EXPECT_EQ(ExifText(exif, "Exif.Thumbnail.YResolution"), "72/1");
    EXPECT_EQ(ExifText(exif, "Exif.Thumbnail.Software"), "Vantilo 2.x");
}

TEST_F(Saving, PixelDimensionsChangeOnlyWithTheSize)
{
    TGPBitmap source(Filled(40, 30, qRgb(1, 2, 3)));
    // The width of 999 is wrong on purpose: it shows whether a copy kept the item or recalculated
    // it from the bitmap. The height of 30 is right and stored as a long.
    source.PropertyItems = {MakeShortItem(PropertyTagPixelXDimension, 999), MakeLongItem(PropertyTagPixelYDimension, 30),
                            MakeBytesItem(PropertyTagMakerNote, PropertyTypeUndefined, "note"),
                            MakeAsciiItem(271, "Maker", true)};
    TGPBitmap sameSize(Filled(40, 30, qRgb(0, 0, 0)));
    Ops::CopyPropertyItems(source, sameSize);
    // Four items less the maker note. With equal sizes the dimensions are copied as they are,
    // hence the 999 in the next check.
    ASSERT_EQ(sameSize.PropertyItems.size(), 3u);
    EXPECT_EQ(PropertyItemInteger(*sameSize.FindPropertyItem(PropertyTagPixelXDimension)), 999);
    EXPECT_EQ(sameSize.FindPropertyItem(PropertyTagMakerNote), nullptr);

    // 70000 is above 65535, the largest value of a short, so the width item has to change its type
    // as well as its value.
    TGPBitmap larger(Filled(70000, 1, qRgb(0, 0, 0)));
    Ops::CopyPropertyItems(source, larger);
    const TPropertyItem* x = larger.FindPropertyItem(PropertyTagPixelXDimension);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Type, PropertyTypeLong);   // a short cannot hold 70000
    EXPECT_EQ(PropertyItemInteger(*x), 70000);
    EXPECT_EQ(PropertyItemInteger(*larger.FindPropertyItem(PropertyTagPixelYDimension)), 1);

    // The whole record at once: the dimensions follow the image, the maker note stays.
    TPropertyItemsData record;
    Ops::GetAllPropertyItems(source, record);
    EXPECT_EQ(record.Count, 4);
    // Each item counts 16 bytes plus its value: 2 for the short, 4 for the long, 4 for "note" and
    // 6 for "Maker" with its terminating zero, 64 + 16 = 80 in all.
    EXPECT_EQ(record.BufferSize, 4 * 16 + 2 + 4 + 4 + 6);
    TGPBitmap target(Filled(12, 8, qRgb(0, 0, 0)));
    // Unlike CopyPropertyItems this carries the maker note over too, so all four items arrive;
    // only the dimensions are rewritten to 12 x 8.
    Ops::SetAllPropertyItems(target, record);
    EXPECT_EQ(PropertyItemInteger(*target.FindPropertyItem(PropertyTagPixelXDimension)), 12);
    EXPECT_EQ(PropertyItemInteger(*target.FindPropertyItem(PropertyTagPixelYDimension)), 8);
    EXPECT_NE(target.FindPropertyItem(PropertyTagMakerNote), nullptr);
    EXPECT_EQ(Ops::LogPropertyItems(target), 4);
}

TEST_F(Saving, ItemsOfFilesAndFromFiles)
{
    const QString source = CameraJpeg("camera.jpg", 64, 48);
    TPropertyItemsData record;
    EXPECT_TRUE(Ops::ReadPropertyItemsOfFile(source, record));
    EXPECT_GT(record.Count, 5);
    // The record still holds the camera's items from the call before. A file without items must
    // return false and also empty it, or the caller would go on with the data of another picture.
    EXPECT_FALSE(Ops::ReadPropertyItemsOfFile(SaveImage(Photo(8, 8), Path("plain.jpg"), "JPEG"), record));
    EXPECT_EQ(record.Count, 0);
    EXPECT_FALSE(Ops::ReadPropertyItemsOfFile(Path("missing.jpg"), record));

    TGPBitmap half(Filled(32, 24, qRgb(0, 0, 0)));
    // Same rules as copying between bitmaps: 64 is replaced by the target's width of 32, and the
    // maker note is dropped.
    Ops::CopyPropertyItemsFromFile(source, half);
    EXPECT_EQ(PropertyItemText(*half.FindPropertyItem(271)), QByteArray("Canon"));
    EXPECT_EQ(PropertyItemInteger(*half.FindPropertyItem(PropertyTagPixelXDimension)), 32);
    EXPECT_EQ(half.FindPropertyItem(PropertyTagMakerNote), nullptr);
    TGPBitmap untouched(Filled(4, 4, qRgb(0, 0, 0)));
    // A missing file raises nothing and leaves the bitmap without items.
    Ops::CopyPropertyItemsFromFile(Path("missing.jpg"), untouched);
    EXPECT_TRUE(untouched.PropertyItems.empty());
}

TEST_F(Saving, ExifThumbnailFollowsTheOrientation)
{
    TGPBitmap wide(Photo(300, 100));
    Ops::WriteEXIFThumbnail(wide);
    const TPropertyItem* data = wide.FindPropertyItem(PropertyTagThumbnailData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Type, PropertyTypeByte);
    // The longer side is limited to 100 whichever way the picture lies: 300 x 100 gives 100 x 33,
    // and the tall picture below gives 33 x 100.
    EXPECT_EQ(QImage::fromData(data->Value, "JPEG").size(), QSize(100, 33));
    const TPropertyItem* software = wide.FindPropertyItem(PropertyTagThumbnailSoftwareUsed);
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->Value, QByteArray("Vantilo 2.x"));   // no terminating zero
    EXPECT_EQ(PropertyItemInteger(*wide.FindPropertyItem(PropertyTagThumbnailCompression)), 6);
    EXPECT_EQ(PropertyItemInteger(*wide.FindPropertyItem(PropertyTagThumbnailResolutionUnit)), 2);
    // A rational is a pair of 32-bit numbers, numerator and denominator, which makes 8 bytes.
    EXPECT_EQ(wide.FindPropertyItem(PropertyTagThumbnailResolutionX)->Value.size(), 8);

    TGPBitmap tall(Photo(100, 300));
    Ops::WriteEXIFThumbnail(tall);
    EXPECT_EQ(QImage::fromData(tall.FindPropertyItem(PropertyTagThumbnailData)->Value, "JPEG").size(), QSize(33, 100));
}

TEST_F(Saving, PlainJpegThroughTheInterface)
{
    const QImage picture = Photo(120, 80);
    ASSERT_TRUE(m_utils.SaveBitmapAsJPG(picture, Path("plain.jpg"), 80, 0, 0));
    EXPECT_EQ(QImage(Path("plain.jpg")).size(), QSize(120, 80));
    EXPECT_TRUE(ReadPropertyItemsFromFile(Path("plain.jpg")).empty());
    // A width and height other than zero resize the picture before it is encoded.
    ASSERT_TRUE(m_utils.SaveBitmapAsJPG(picture, Path("small.jpg"), 80, 60, 40));
    EXPECT_EQ(QImage(Path("small.jpg")).size(), QSize(60, 40));
    // Quality counts.
    ASSERT_TRUE(m_utils.SaveBitmapAsJPG(picture, Path("poor.jpg"), 10, 0, 0));
    EXPECT_LT(QFileInfo(Path("poor.jpg")).size(), QFileInfo(Path("plain.jpg")).size());

    // Status checks: off, an empty bitmap is a failed save; on, it raises.
    EXPECT_FALSE(m_utils.SaveBitmapAsJPG(QImage(), Path("none.jpg"), 80, 0, 0));
    EXPECT_FALSE(QFileInfo::exists(Path("none.jpg")));
    // The same empty bitmap with status checks on. The call goes through SaveAsJPG directly
    // because the flag is a parameter there, while SaveBitmapAsJPG has none and reports failure by
    // its result.
    const EWOCException e = CatchWoc([&] { Ops::SaveAsJPG(TGPBitmap(), Path("none.jpg"), 80, true, 0, 0); });
    EXPECT_EQ(e.Code(), 605);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("SaveAsJPG"));
    EXPECT_TRUE(e.Error().Detail.contains("Error getting Width"));
    // A target that cannot be created is a plain false here, not an exception.
    EXPECT_FALSE(m_utils.SaveBitmapAsJPG(picture, Path("no_such_folder/x.jpg"), 80, 0, 0));

    // A resized copy is a new bitmap: the items stay behind.
    TGPBitmap withItems(picture);
    withItems.SetPropertyItem(MakeAsciiItem(271, "Maker", true));
    ASSERT_TRUE(Ops::SaveAsJPG(withItems, Path("resized.jpg"), 80, true, 30, 20));
    EXPECT_TRUE(ReadPropertyItemsFromFile(Path("resized.jpg")).empty());
    // The counterpart to the resized save: at full size the bitmap itself is written, and its one
    // item reaches the file.
    ASSERT_TRUE(Ops::SaveAsJPG(withItems, Path("full.jpg"), 80, true, 0, 0));
    EXPECT_EQ(ReadPropertyItemsFromFile(Path("full.jpg")).size(), 1u);
}

TEST_F(Saving, JpegFilesAreByteForByteWhatQtsWriterMakes)
{
    // The reference is Qt's JPEG writer on the bitmap as it is handed over; the save encodes
    // opaque 32-bit pictures itself and must not change a byte of the file.
    const auto qtWriter = [](const QImage& image, int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        EXPECT_TRUE(writer.write(image));
        return bytes;
    };
    QImage highRes = Photo(333, 217);
    highRes.setDotsPerMeterX(11811); // 300 dpi
    highRes.setDotsPerMeterY(7874);  // 200 dpi
    QImage withAlpha = Photo(64, 48).convertToFormat(QImage::Format_ARGB32);
    // A single translucent pixel is enough to make the picture no longer opaque, which is what the
    // "alpha ignored" case needs.
    withAlpha.setPixel(3, 3, qRgba(10, 20, 30, 40));
    // Covers both ends of the quality range, a single pixel, and sizes such as 17 x 9 that do not
    // fill whole 8 x 8 JPEG blocks.
    const struct {
        const char* Name;
        QImage Picture;
        int Quality;
    } cases[] = {
        {"default resolution q90", Photo(1001, 667), 90},
        {"300 x 200 dpi q95", highRes, 95},
        {"one pixel q1", Photo(1, 1), 1},
        {"q100", Photo(17, 9), 100},
        {"24-bit source", Photo(40, 30).convertToFormat(QImage::Format_RGB888), 80},
        {"alpha ignored", withAlpha, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case writes to the same name, so from the second one on the save also has to
        // replace an existing file completely.
        const QString file = Path("same.jpg");
        ASSERT_TRUE(m_utils.SaveBitmapAsJPG(c.Picture, file, c.Quality, 0, 0));
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // What the save handed to the writer before: the opaque copy in a new 32-bit bitmap.
        QImage opaque = c.Picture.convertToFormat(QImage::Format_ARGB32);
        // Sets alpha to full and leaves the colour alone: 0x280A141E becomes 0xFF0A141E. The
        // translucent pixel is thus expected in its stored colour, not blended with a background.
        for (int y = 0; y < opaque.height(); ++y)
            for (int x = 0; x < opaque.width(); ++x)
                opaque.setPixel(x, y, opaque.pixel(x, y) | 0xFF000000u);
        // A new QImage has the default resolution, so the 300 x 200 dpi of the second case are not
        // expected in a file saved through the interface.
        QImage handed(opaque.size(), QImage::Format_RGB32);
        handed.fill(0);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is encoded.
        QPainter(&handed).drawImage(QPoint(0, 0), opaque.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(saved.readAll(), qtWriter(handed, c.Quality));
    }
    // Straight from a bitmap of its own resolution (SaveAsJPG keeps it, as the writer does).
    ASSERT_TRUE(Ops::SaveAsJPG(TGPBitmap(highRes), Path("dpi.jpg"), 95, true, 0, 0));
    QFile dpi(Path("dpi.jpg"));
    ASSERT_TRUE(dpi.open(QIODevice::ReadOnly));
    EXPECT_EQ(dpi.readAll(), qtWriter(highRes, 95));
}

TEST_F(Saving, AJpegSaveThatFailsHalfWayLeavesTheFileThatWasThere)
{
    // The encoder writes into the file as it goes; a write refused after the first pieces (the
    // file size limit stands in for a full disk) must leave the old picture whole and no
    // temporary file behind.
    QImage noise(1200, 900, QImage::Format_RGB32);
    // A fixed seed gives the same noise on each run. Noise hardly compresses, so at quality 95 the
    // 1200 x 900 picture needs more than the limit set below.
    quint32 state = 99;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // The product wraps modulo 2^32, which is defined for unsigned numbers. The shift by 8
            // takes the upper 24 bits as the colour, as the low bits of such a generator vary
            // least.
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    const QString file = Path("kept.jpg");
    ASSERT_TRUE(m_utils.SaveBitmapAsJPG(Photo(40, 30), file, 90, 0, 0));
    const QByteArray before = [&] {
        QFile old(file);
        return old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    }();
    // Without this check a failed read would compare empty with empty at the end and pass.
    ASSERT_FALSE(before.isEmpty());
    // By default SIGXFSZ ends the process when a write exceeds the limit. Ignored, it lets the
    // write fail with an error that the save has to handle.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit limit = oldLimit;
    // Only the soft limit is lowered, to 614,400 bytes. The hard limit stays, so the process may
    // raise the soft one again afterwards.
    limit.rlim_cur = 600 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved = m_utils.SaveBitmapAsJPG(noise, file, 95, 0, 0);
    // The limit belongs to the whole process, so it is restored before anything is checked, and
    // before the signal handler, while the result waits in a variable.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(saved);
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    // The pattern also finds hidden files and names that extend the target's, so a partly written
    // neighbour such as kept.jpg.x would show up.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"kept.jpg*"}, QDir::Files | QDir::Hidden), QStringList{"kept.jpg"});
}

TEST_F(Saving, BmpIs24Bit)
{
    // The source has 32 bits with alpha, so the 24 bits found in the file come from a conversion
    // in the save.
    QImage picture = Filled(30, 20, qRgba(10, 20, 30, 128), QImage::Format_ARGB32);
    ASSERT_TRUE(Ops::SaveAsBMP(picture, Path("a.bmp"), true, 0, 0));
    QFile file(Path("a.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(30);
    EXPECT_TRUE(header.startsWith("BM"));
    // Offset 28 of a BMP is the bit count: 14 bytes of file header plus 14 into the info header,
    // stored little-endian. The 30 bytes read above just include it.
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 28), 24);
    EXPECT_EQ(QImage(Path("a.bmp")).size(), QSize(30, 20));
    ASSERT_TRUE(Ops::SaveAsBMP(picture, Path("b.bmp"), true, 15, 10));
    EXPECT_EQ(QImage(Path("b.bmp")).size(), QSize(15, 10));
    // With the status flag off an empty bitmap gives false; with it on, the next call raises an
    // error tagged with the method's name.
    EXPECT_FALSE(Ops::SaveAsBMP(TGPBitmap(), Path("c.bmp"), false, 0, 0));
    EXPECT_EQ(CatchWoc([&] { Ops::SaveAsBMP(TGPBitmap(), Path("c.bmp"), true, 0, 0); }).Error().SourceTag,
              QByteArray("SaveAsBMP"));
}

// ---------------------------------------------------------------------------------------------
// JPEG 2000

TEST(Jpeg2000Rate, ChosenByPixelCountWhenNotGiven)
{
    // Exactly two million pixels still get rate 2; the step to 3 comes above that. Zero and
    // negative rates both count as not given, while a positive one is used whatever the size.
    EXPECT_EQ(Ops::JPG2000RateFor(1600, 1250, 0), 2);   // 2,000,000 pixels
    EXPECT_EQ(Ops::JPG2000RateFor(2000, 1001, 0), 3);   // 2,002,000 pixels
    EXPECT_EQ(Ops::JPG2000RateFor(2000, 1001, -4), 3);
    EXPECT_EQ(Ops::JPG2000RateFor(10, 10, 5), 5);
}

TEST_F(Saving, Jpeg2000GoesThroughATemporaryJpegAndTheConverter)
{
    const QString log = Path("converter.log");
    // The recording converter writes its arguments to the log, one line for each call, which is
    // what the checks below take apart.
    TImageUtils::SetJP2ConverterFileName(RecordingConverter(m_dir, log));
    Ops::SaveAsJPG2000(Filled(1600, 1250, qRgb(5, 5, 5)), Path("a.jp2"), 0, false);
    Ops::SaveAsJPG2000(Filled(2000, 1001, qRgb(5, 5, 5)), Path("b.jp2"), 0, false);
    m_utils.SaveBitmapAsJPG2000(Filled(20, 10, qRgb(5, 5, 5)), Path("c.jp2"), 7);

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // Splitting at blanks works only as long as the paths contain none. The six parts are -i, the
    // JPEG, an option, the target, -r and the rate.
    const QStringList first = lines[0].split(u' ');
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(first[0], QStringLiteral("-i"));
    const QFileInfo jpeg(first[1]);
    // GetTempFolder() ends with a slash and absolutePath() does not, hence the one added here.
    EXPECT_EQ(jpeg.absolutePath() + u'/', GetTempFolder());
    EXPECT_TRUE(jpeg.fileName().startsWith(QStringLiteral("~PJ2Cnv"))) << first[1].toStdString();
    EXPECT_EQ(jpeg.suffix(), QStringLiteral("jpg"));
    EXPECT_EQ(first[3], Path("a.jp2"));
    EXPECT_EQ(first.mid(4), QStringList({QStringLiteral("-r"), QStringLiteral("2")}));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("-r 3")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("-r 7")));
    // The temporary JPEGs are gone.
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u',').toStdString();
}

TEST_F(Saving, Jpeg2000FallsBackToJpegAndRaises605WhenBothFail)
{
    const QImage picture = Photo(40, 30);
    TImageUtils::SetJP2ConverterFileName(RecordingConverter(m_dir, Path("converter.log")));
    bool asJpeg2000 = false;
    // The flag tells the caller which of the two files was written. When the converter succeeds,
    // the fallback JPEG must not appear beside the JPEG 2000 file.
    Ops::SaveAsJPG2000WithJPGFallback(picture, Path("ok.jp2"), Path("ok.jpg"), 0, asJpeg2000, true);
    EXPECT_TRUE(asJpeg2000);
    EXPECT_TRUE(QFileInfo::exists(Path("ok.jp2")));
    EXPECT_FALSE(QFileInfo::exists(Path("ok.jpg")));

    // A converter that does not exist forces the fallback: the JPEG is written, the flag turns
    // false and no .jp2 remains.
    TImageUtils::SetJP2ConverterFileName(Path("no_converter_here"));
    Ops::SaveBitmapAsJPG2000WithJPGFallback(picture, Path("x.jp2"), Path("fallback.jpg"), 0, asJpeg2000);
    EXPECT_FALSE(asJpeg2000);
    EXPECT_FALSE(QFileInfo::exists(Path("x.jp2")));
    EXPECT_EQ(QImage(Path("fallback.jpg")).size(), QSize(40, 30));

    // With the converter still missing, a fallback path in a folder that does not exist makes both
    // ways fail. This raises although the last argument is false, as there is no result to report
    // it by.
    const QString unwritable = Path("no_such_folder/fallback.jpg");
    const EWOCException e = CatchWoc(
        [&] { Ops::SaveAsJPG2000WithJPGFallback(picture, Path("y.jp2"), unwritable, 0, asJpeg2000, false); });
    EXPECT_EQ(e.Code(), 605);
    EXPECT_EQ(e.Error().SourceTag, QByteArray("SaveAsJPG2000WithJPGFallback"));
    // Image errors carry the system report around their detail.
    EXPECT_TRUE(e.Error().Detail.contains("\r\nError saving JPGFallback file "));
    // The path travels separately as wide text; Detail holds only the message before it.
    EXPECT_EQ(e.Error().WideDetail, unwritable);
    EXPECT_FALSE(asJpeg2000);
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(Saving, SaveByExtension)
{
    const QImage picture = Photo(40, 30);
    TImageUtils::SetJP2ConverterFileName(RecordingConverter(m_dir, Path("converter.log")));
    // The extension is compared without regard to case.
    EXPECT_TRUE(Ops::SaveGPImageByExtension(picture, Path("a.JPG")));
    EXPECT_EQ(QImage(Path("a.JPG"), "JPEG").size(), QSize(40, 30));
    EXPECT_TRUE(Ops::SaveGPImageByExtension(picture, Path("b.jpeg")));
    EXPECT_TRUE(Ops::SaveGPImageByExtension(picture, Path("c.bmp")));
    EXPECT_EQ(QImage(Path("c.bmp"), "BMP").size(), QSize(40, 30));
    EXPECT_TRUE(Ops::SaveGPImageByExtension(picture, Path("d.jp2")));
    // An unknown extension, or none at all, returns false, and no file is created under that name.
    EXPECT_FALSE(Ops::SaveGPImageByExtension(picture, Path("e.png")));
    EXPECT_FALSE(QFileInfo::exists(Path("e.png")));
    EXPECT_FALSE(Ops::SaveGPImageByExtension(picture, Path("noextension")));
}

TEST_F(Saving, Jpeg2000ThroughTheRealConverter)
{
    // The path is taken relative to the test program's folder, so the converter must have been
    // built there; a missing one fails the test rather than skipping it.
    const QString converter = QDir::cleanPath(GetExeFolder() + QStringLiteral("../programs/opd_jp2"));
    ASSERT_TRUE(QFileInfo::exists(converter)) << converter.toStdString();
    TImageUtils::SetJP2ConverterFileName(converter);
    ASSERT_TRUE(Ops::SaveGPImageByExtension(Photo(64, 48), Path("real.jp2")));
    int w = 0, h = 0, bpp = 0;
    EXPECT_TRUE(m_utils.GetImageFileSize(Path("real.jp2"), w, h, bpp));
    EXPECT_EQ(QSize(w, h), QSize(64, 48));
    int fw = 0, fh = 0;
    // The picture fits into the 32 x 32 box with its proportions kept: 64 x 48 is halved to 32 x
    // 24.
    EXPECT_EQ(m_utils.LoadFittedBitmap(Path("real.jp2"), 32, 32, fw, fh).size(), QSize(32, 24));
    // Covers reading as well as saving, since by now the file has been written, measured and
    // loaded.
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u',').toStdString();
}

// ---------------------------------------------------------------------------------------------
// Names in the logs

TEST(PropertyItemNames, TagsAndTypes)
{
    EXPECT_EQ(PropertyTagName(271), QByteArray("Make"));
    EXPECT_EQ(PropertyTagName(PropertyTagDateTimeOriginal), QByteArray("DateTimeOriginal"));
    // Low numbers belong to the GPS tags, so even a tag of 2 has a name.
    EXPECT_EQ(PropertyTagName(2), QByteArray("GPSLatitude"));
    EXPECT_EQ(PropertyTagName(PropertyTagThumbnailData), QByteArray("ThumbnailData"));
    EXPECT_EQ(PropertyTagName(PropertyTagThumbnailResolutionUnit), QByteArray("ThumbnailResolutionUnit"));
    // An unknown tag is shown in lower-case hexadecimal, an unknown type below in decimal, so a
    // log line still identifies the item.
    EXPECT_EQ(PropertyTagName(0xBEEF), QByteArray("Tag 0xbeef"));
    EXPECT_EQ(PropertyTypeName(PropertyTypeASCII), QByteArray("ASCII"));
    EXPECT_EQ(PropertyTypeName(PropertyTypeSRational), QByteArray("SRational"));
    EXPECT_EQ(PropertyTypeName(42), QByteArray("Type 42"));
}

} // namespace
} // namespace woc
