// Order pictures of areas: the copy rectangle, the scaling to the product resolution, the
// background bands of fit-to-frame output, JPEG and JPEG 2000 files with their thumbnails, the
// retry without EXIF, the dimension-mode guard of masked frames and the size of rendered JPEGs.

#include "common/demo_book.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/deco_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace woc {
namespace {

// Turns small two-coloured pictures into order files and bitmaps and checks size, colour, encoding
// and errors of what comes out. Most tests take the same path: Picture writes a source file into
// the temporary folder, Frame places it in a picture frame, ExtractPictureTo or one of the Render
// functions produces the output, and the result is read back from disk or memory. Colours are
// compared with a tolerance per channel because JPEG does not keep them exactly. Order quality,
// EXIF transfer and the image info source are settings shared by the whole process, so the fixture
// puts them back after each test.
bool Near(QRgb pixel, const QColor& expected, int tolerance = 16)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
           && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// A 40 x 20 mm print area with its origin at the top left.
std::unique_ptr<TPrintDef> MakeArea40x20()
{
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->HSize = 40;
    area->VSize = 20;
    // Positions are centres, so half the size on each axis puts the top left corner at (0, 0).
    area->HCenter = 20;
    area->VCenter = 10;
    return area;
}

// The first value of the JPEG file's luminance quantisation table (0 when there is none). The
// encoder scales the standard table's 16 by the quality: 7 at quality 77, 3 at 90, 1 at 100.
int FirstLuminanceQuantizer(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = file.readAll();
    // Reading past the end gives -1 and not an error, so a file that is cut short ends the walk
    // below instead of reading outside the data.
    const auto byte = [&](qsizetype i) { return i < data.size() ? int(uchar(data[i])) : -1; };
    qsizetype at = 2; // after the start-of-image marker
    while (byte(at) == 0xFF && byte(at + 1) >= 0) {
        const int marker = byte(at + 1);
        // The length is stored high byte first and counts its own two bytes but not the marker.
        const int length = byte(at + 2) * 256 + byte(at + 3);
        // After the start-of-scan marker comes compressed data that cannot be walked as segments.
        // A length below 2 is impossible in a valid segment and also covers the -1 values from
        // beyond the end.
        if (marker == 0xDA || length < 2)
            break;
        // A quantisation table segment: precision and table number, then the values.
        if (marker == 0xDB && (byte(at + 4) & 0x0F) == 0)
            return byte(at + 5);
        // Skips the two marker bytes plus the segment, which lands on the next marker.
        at += 2 + length;
    }
    return 0;
}

// Gives each test its own temporary folder and the builders for pictures and frames. GoogleTest
// makes a new fixture object per test, so files of one test are not seen by another.
class AreaRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Photos learn their pixel size through this source. QImageReader takes it from the file,
        // and an unreadable file gives an invalid size and so a false result.
        SetImageInfoSource([](const QString& file, bool, int32_t& width, int32_t& height) {
            const QSize size = QImageReader(file).size();
            width = size.width();
            height = size.height();
            return size.isValid();
        });
    }
    void TearDown() override
    {
        FreeServers();
        SetImageInfoSource({});
        SetTransferExifData(false);
        // Tests that do not set a quality, such as the fit-to-frame one, count on 90, so a test
        // that changed it must not leave its value behind.
        SetOrderFilesJpgQuality(90);
    }

    QString Picture(const QString& name, int width, int height, const QColor& left, const QColor& right)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(right);
        // The painter is a temporary that ends with the statement, so drawing is finished before
        // the image is saved. The right colour fills everything first and the left half is painted
        // over it.
        QPainter(&image).fillRect(0, 0, width / 2, height, left);
        const QString path = dir.filePath(name);
        // The file type follows from the extension in the name, so the same helper writes both
        // JPEG and PNG sources.
        EXPECT_TRUE(image.save(path, nullptr, 95));
        return path;
    }

    // A frame w x h mm whose photo (pw x ph mm, top-left at (px, py) in the frame) shows the file.
    std::unique_ptr<TPictureDef> Frame(double w, double h, const QString& file, double px, double py, double pw,
                                       double ph)
    {
        auto frame = std::make_unique<TPictureDef>(nullptr);
        frame->HSize = w;
        frame->VSize = h;
        frame->HCenter = w / 2;
        frame->VCenter = h / 2;
        // An empty name leaves the photo without a file, which is enough for tests of pure
        // geometry.
        if (!file.isEmpty())
            frame->Photo->SetPhotoFile(file, file, false, {}, paExact, false);
        // Size and centre are set after the file, so the values given by the test hold whatever
        // placement SetPhotoFile has chosen.
        frame->Photo->HSize = pw;
        frame->Photo->VSize = ph;
        // The photo's centre is measured from the frame's top left corner, so the given corner is
        // moved by half the photo's size.
        frame->Photo->HCenter = px + pw / 2;
        frame->Photo->VCenter = py + ph / 2;
        return frame;
    }

    QTemporaryDir dir;
};

TEST_F(AreaRenderTest, CopyRectangleFollowsThePhotosPlacement)
{
    struct Case {
        const char* name;
        double px, py, pw, ph;
        QRect expected;
        QRectF placement;
    };
    // Frame 100 x 50 mm, image 1000 x 500 pixels.
    const Case cases[] = {
        {"exact", 0, 0, 100, 50, QRect(0, 0, 1000, 500), QRectF(0, 0, 100, 50)},
        {"twice as large, moved left by a quarter", -50, 0, 200, 100, QRect(250, 0, 500, 250),
         QRectF(0, 0, 100, 50)},
        {"photo edge inside the frame clamps to the image", 20, 10, 100, 50, QRect(0, 0, 800, 400),
         QRectF(20, 10, 80, 40)},
        {"photo wholly left of the frame still gives one pixel", -300, 0, 100, 50, QRect(999, 0, 1, 500),
         QRectF(-100, 0, 0, 50)},
    };
    // The scale comes from the image width over the photo width. In the second case 1000 pixels
    // over 200 mm give 5 px/mm, so the hidden 50 mm become an offset of 250 pixels and the 100 x
    // 50 mm frame covers 500 x 250. In the third, 10 px/mm apply and only 80 x 40 mm of the photo
    // lie inside the frame, which gives 800 x 400 pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Frame(100, 50, {}, c.px, c.py, c.pw, c.ph);
        QRectF placement;
        EXPECT_EQ(CalculatePhotoCopyRect(frame.get(), 1000, 500, -2, &placement), c.expected);
        // The photo that lies wholly outside has a placement of zero width; for it only the
        // clamped copy rectangle is compared.
        if (c.placement.width() > 0) {
            EXPECT_NEAR(placement.left(), c.placement.left(), 1e-9);
            EXPECT_NEAR(placement.top(), c.placement.top(), 1e-9);
            EXPECT_NEAR(placement.width(), c.placement.width(), 1e-9);
            EXPECT_NEAR(placement.height(), c.placement.height(), 1e-9);
        }
    }
}

TEST_F(AreaRenderTest, ScalingToTheResolutionResizesTheWholeImageFirst)
{
    // A 100 mm frame over a 4000 pixel crop at 10 px/mm: the image is scaled to a quarter.
    const QString file = Picture("wide.jpg", 4000, 400, Qt::red, Qt::blue);
    auto frame = Frame(100, 10, file, 0, 0, 100, 10);
    ASSERT_TRUE(frame->Photo->Valid);
    // The name is a variable because the call takes it by reference and may change its extension,
    // as the copy mode and JPEG 2000 tests show.
    QString target = dir.filePath("out.jpg");
    TExtractParams params;
    params.Resolution = 10;
    TWOCError error;
    float work = 0;
    TExtractResult result;
    SetOrderFilesJpgQuality(77);
    ExtractPictureTo(frame.get(), target, params, error, work, result);
    EXPECT_FALSE(HasWOCError(error));
    EXPECT_EQ(result.PixelSize, QSize(1000, 100));
    EXPECT_EQ(QImageReader(target).size(), QSize(1000, 100));
    EXPECT_EQ(result.Quality, 77) << "a scaled picture is written at the order quality";
    // The usual JPEG scaling gives the factor 200 - 2 * 77 = 46 for quality 77, and (16 * 46 + 50)
    // / 100 is 7 in whole numbers.
    EXPECT_EQ(FirstLuminanceQuantizer(target), 7) << "the file is encoded at quality 77";
    // Each side shrinks to a quarter, 4000 to 1000 and 400 to 100, so the area ratio is 1/16.
    EXPECT_NEAR(result.PixelAreaRatio, 1.0 / 16, 1e-9);
    // The work is counted by the pixels of the source and not of the output: 2e-6 * 1,600,000 +
    // 0.1 = 3.3.
    EXPECT_NEAR(work, 2e-6 * 4000 * 400 + 0.1, 1e-4);

    // Measuring only writes nothing and gives the same size.
    QString measured = dir.filePath("measured.jpg");
    params.WriteFile = false;
    TExtractResult sizeOnly;
    ExtractPictureTo(frame.get(), measured, params, error, work, sizeOnly);
    EXPECT_EQ(sizeOnly.PixelSize, QSize(1000, 100));
    EXPECT_FALSE(QFileInfo::exists(measured));
}

TEST_F(AreaRenderTest, FitToFrameAddsBackgroundBands)
{
    // A 100 x 50 mm frame, the photo fitted inside (50 x 50 mm, centred).
    const QString file = Picture("square.jpg", 200, 200, Qt::red, Qt::red);
    auto frame = Frame(100, 50, file, 25, 0, 50, 50);
    QString target = dir.filePath("fit.jpg");
    TExtractParams params;
    params.FitToFrame = true;
    // The colour value has blue in its high byte and red in its low byte, the reverse of QRgb.
    params.Background = 0x00FF0000; // blue
    TWOCError error;
    float work = 0;
    TExtractResult result;
    ExtractPictureTo(frame.get(), target, params, error, work, result);
    const QImage written(target);
    // The photo has 200 pixels on 50 mm, or 4 px/mm, and the frame takes over that scale: 400 x
    // 200 pixels. The photo fills columns 100 to 299, so the samples at 20 and 380 lie well inside
    // the bands.
    ASSERT_EQ(written.size(), QSize(400, 200));
    EXPECT_TRUE(Near(written.pixel(200, 100), Qt::red));
    EXPECT_TRUE(Near(written.pixel(20, 100), Qt::blue)) << "left band";
    EXPECT_TRUE(Near(written.pixel(380, 100), Qt::blue)) << "right band";
    EXPECT_EQ(result.Quality, 90) << "an unscaled picture is written at the order quality too";
    EXPECT_EQ(FirstLuminanceQuantizer(target), 3) << "the file is encoded at quality 90";
}

// A JPEG file's compressed picture: from its start-of-scan marker on (empty for no JPEG file).
QByteArray ScanData(const QByteArray& jpeg)
{
    // Comparing from here on leaves out the header segments, which may differ even when the
    // picture was not encoded again. The length is given explicitly because the two bytes are data
    // and not text.
    const qsizetype start = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    return start < 0 ? QByteArray() : jpeg.mid(start);
}

// The JPEG file with an EXIF segment whose orientation item says how to turn the picture.
QByteArray WithOrientation(const QByteArray& jpeg, uint16_t orientation)
{
    // Little-endian TIFF header, one IFD of one SHORT item (tag 274), no next IFD.
    QByteArray tiff("II*\0", 4);
    // Offset of the first IFD, which follows directly after the eight header bytes. The explicit
    // lengths here and below matter: without them QByteArray would stop at the first zero byte.
    tiff += QByteArray("\x08\0\0\0", 4);
    tiff += QByteArray("\x01\0", 2);
    // Tag 0x0112, which is 274, then type 3 for SHORT and a count of one, all with the low byte
    // first.
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);
    tiff += char(orientation & 0xFF);
    tiff += char(orientation >> 8);
    // The value field is four bytes wide and a SHORT uses only the first two, so the rest is
    // padding.
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // The length includes its own two bytes: 6 for the Exif identifier, 26 for the TIFF part and 2
    // make 34. Unlike the TIFF values it is written high byte first.
    const int length = int(body.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    // The new segment goes directly behind the two-byte start-of-image marker, before all other
    // segments.
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// An order picture that shows the whole photo at its own size, nothing around it, is the photo
// file itself; everything else is written at the lab's quality.
TEST_F(AreaRenderTest, AnOrderPictureTheFrameShowsWholeIsThePhotoFileItself)
{
    const QString jpeg = Picture("photo.jpg", 400, 300, Qt::red, Qt::blue);
    QFile source(jpeg);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    source.close();
    const QString turned = dir.filePath("turned.jpg");
    {
        QFile file(turned);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the orientation item is added and the compressed picture stays the same, so a
        // refusal to copy this file can come only from that item.
        file.write(WithOrientation(original, 6));
    }
    const QString png = dir.filePath("photo.png");
    ASSERT_TRUE(QImage(jpeg).save(png));
    struct Case {
        const char* name;
        QString file;
        double px, pw, ph; // the photo's left, width and height in the 40 x 30 mm frame
        bool fit;
        bool copied;
        QSize size;
    };
    // In the third case 400 pixels cover 50 mm, or 8 px/mm, and the 40 x 30 mm frame shows 320 x
    // 240 of them. The cases that are not copied each break one condition: a part only, another
    // file format, or an orientation to apply.
    const Case cases[] = {
        {"the whole photo", jpeg, 0, 40, 30, false, true, {400, 300}},
        {"the whole photo fitted into a frame of its shape", jpeg, 0, 40, 30, true, true, {400, 300}},
        {"a part of the photo", jpeg, -10, 50, 37.5, false, false, {320, 240}},
        {"a PNG file", png, 0, 40, 30, false, false, {400, 300}},
        {"a JPEG file the lab would turn", turned, 0, 40, 30, false, false, {400, 300}},
    };
    // The source was saved at 95, so a quality of 77 makes a newly encoded file easy to tell from
    // a copied one.
    SetOrderFilesJpgQuality(77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Frame(40, 30, c.file, c.px, 0, c.pw, c.ph);
        ASSERT_TRUE(frame->Photo->Valid);
        // The index of the case goes into the name, so that no case can pass on a file left by the
        // one before.
        QString target = dir.filePath(QStringLiteral("order_%1.jpg").arg(int(&c - cases)));
        TExtractParams params;
        params.FitToFrame = c.fit;
        TWOCError error;
        float work = 0;
        TExtractResult result;
        ExtractPictureTo(frame.get(), target, params, error, work, result);
        EXPECT_FALSE(HasWOCError(error));
        EXPECT_EQ(result.PixelSize, c.size);
        EXPECT_EQ(QImageReader(target).size(), c.size);
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        QFile from(c.file);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        // Both directions are checked: a copy must match byte for byte, and any other output must
        // differ.
        EXPECT_EQ(ScanData(written.readAll()) == ScanData(from.readAll()), c.copied) << "the compressed picture";
        if (!c.copied)
            EXPECT_EQ(FirstLuminanceQuantizer(target), 7) << "written at the order quality";
    }
}

TEST_F(AreaRenderTest, Jpeg2000OutputComesWithAThumbnail)
{
    const QString file = Picture("photo.jpg", 400, 300, Qt::red, Qt::blue);
    auto frame = Frame(40, 30, file, 0, 0, 40, 30);
    QString target = dir.filePath("order.jp2");
    TExtractParams params;
    params.Jpeg2000 = true;
    TWOCError error;
    float work = 0;
    TExtractResult result;
    ExtractPictureTo(frame.get(), target, params, error, work, result);
    // The converter may be missing on this machine: then the picture is a JPEG under ".jpg".
    EXPECT_TRUE(target.endsWith(".jp2") || target.endsWith(".jpg")) << target.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    // The thumbnail's name is built from the target as the call left it, so it is found whichever
    // extension was written.
    const QString thumb = dir.filePath(QFileInfo(target).completeBaseName() + "_tmb.jpg");
    ASSERT_TRUE(QFileInfo::exists(thumb)) << thumb.toStdString();
    // The factor is 200 / 300, and 400 * 2 / 3 = 266.7 is rounded to 267.
    EXPECT_EQ(QImageReader(thumb).size(), QSize(267, 200)) << "aspect kept, shorter side 200";
}

TEST_F(AreaRenderTest, ExifTransferKeepsAnEditedMarkAndMarksEverythingElseFitted)
{
    struct Case {
        const char* name;
        bool transfer;
        QByteArray sourceMark;
        QByteArray written;
    };
    const Case cases[] = {
        {"edited stays", true, "edited", "edited"},
        {"another mark becomes fitted", true, "cropped", "fitted"},
        {"no mark becomes fitted", true, {}, "fitted"},
        {"without transfer no mark", false, "edited", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter(&image).fillRect(100, 0, 100, 100, Qt::blue);
        TGPBitmap source(image);
        // Without a mark in the case nothing is written, so the source really has none and not an
        // empty one.
        if (!c.sourceMark.isEmpty())
            SetEXIFManipulatorData(&source, c.sourceMark);
        const QString file = dir.filePath(QStringLiteral("marked_%1.jpg").arg(int(&c - cases)));
        ASSERT_TRUE(TImageUtilsGDIPlus::SaveAsJPG(source, file, 95, true, 0, 0));
        // The frame shows the whole 200 x 100 picture. The mark therefore turns into "fitted" even
        // though nothing is cut off.
        auto frame = Frame(20, 10, file, 0, 0, 20, 10);
        SetTransferExifData(c.transfer);
        QString target = dir.filePath(QStringLiteral("out_%1.jpg").arg(int(&c - cases)));
        TWOCError error;
        float work = 0;
        TExtractResult result;
        ExtractPictureTo(frame.get(), target, TExtractParams(), error, work, result);
        EXPECT_EQ(GetEXIFManipulatorDataOfFile(target), c.written);
    }
}

TEST_F(AreaRenderTest, ExifFailureRetriesWithoutExif)
{
    // The first attempt takes its EXIF flag from this setting, so it must be on for the fallback
    // to be seen.
    SetTransferExifData(true);
    std::vector<bool> attempts;
    TWOCError error;
    RunExtractAttempts(
        [&](bool transferExif) {
            attempts.push_back(transferExif);
            if (attempts.size() == 1)
                throw EWOCException::CreateCode(kErrorExifTransfer, "ExtractPictureTo.AfterFileSave");
            return true;
        },
        error);
    // A fatal check, since the lines below index both entries.
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_TRUE(attempts[0]);
    EXPECT_FALSE(attempts[1]) << "the second attempt goes without EXIF";
    // Success on the second attempt does not clear the record, so a filled record alone does not
    // mean that the extraction failed.
    EXPECT_EQ(error.Code, kErrorExifTransfer) << "the record keeps the last failure";

    attempts.clear();
    EXPECT_THROW(RunExtractAttempts(
                     [&](bool transferExif) -> bool {
                         attempts.push_back(transferExif);
                         // A failure that has nothing to do with EXIF is retried as well, and the
                         // exception leaves the function only after the third attempt.
                         throw EWOCException::CreateCode(kErrorSaveImage, "x");
                     },
                     error),
                 EWOCException);
    EXPECT_EQ(attempts.size(), 3u) << "three attempts, then the failure is raised";
}

TEST_F(AreaRenderTest, DebugSwitchesRaiseTheFirstFailureAndTestTheErrorPath)
{
    struct Case {
        const char* name;
        QByteArray config;
        bool fail;
        int attempts;
        int32_t code;
    };
    // The one-shot switch raises at once and, after a written file, raises 604 to try the error
    // path; debug mode raises the first failure at once.
    const Case cases[] = {
        {"test switch, failure", "GDIP_ClientInfoLogTest=1\n", true, 1, kErrorSaveImage},
        {"test switch, success", "GDIP_ClientInfoLogTest=1\n", false, 1, kErrorPicturePreparation},
        {"debug mode, failure", "DebugMode=1\n", true, 1, kErrorSaveImage},
        {"neither, failure", "", true, 3, kErrorSaveImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switches must be in place before the attempts start, because they decide how many
        // there are and what is raised.
        test::LoadDebugConfigText(dir.path(), c.config);
        int attempts = 0;
        TWOCError error;
        try {
            RunExtractAttempts(
                [&](bool) {
                    ++attempts;
                    if (c.fail)
                        throw EWOCException::CreateCode(kErrorSaveImage, "x");
                    // In the success case the callback reports a written file, and the exception
                    // that follows comes from the test switch alone.
                    return true;
                },
                error, QStringLiteral("/orders/File_001.jpg"));
            // Each case must end in an exception, the successful one included, so returning
            // normally is a failure here.
            ADD_FAILURE() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.code);
            if (c.code == kErrorPicturePreparation) {
                EXPECT_EQ(e.Error().SourceTag, "ExtractPictureTo");
                EXPECT_TRUE(e.Error().Detail.contains("DebugCall")) << e.Error().Detail.constData();
                EXPECT_EQ(e.Error().WideDetail, QStringLiteral("/orders/File_001.jpg [DebugCall]"));
            }
        }
        EXPECT_EQ(attempts, c.attempts);
        // The run above has used up the one-shot switch where it was set; in the other cases it
        // was never on. Either way the answer is false.
        EXPECT_FALSE(TakeClientInfoLogTest(false)) << "the switch is taken once";
        // The configuration is shared by the process and would otherwise reach the next case and
        // later tests.
        ResetDebugConfig();
    }
}

TEST_F(AreaRenderTest, ExtractionFailuresCarryTheirCodes)
{
    const QString file = Picture("ok.jpg", 100, 100, Qt::red, Qt::blue);
    struct Case {
        const char* name;
        std::function<void(TPictureDef&)> spoil;
        int32_t code;
    };
    const Case cases[] = {
        {"photo not valid", [](TPictureDef& frame) { frame.Photo->Valid = false; }, kErrorGeneral},
        {"file gone", [&](TPictureDef& frame) { frame.Photo->File = dir.filePath("gone.jpg"); }, kErrorMissingPicture},
        {"file no picture",
         [&](TPictureDef& frame) {
             QFile bad(dir.filePath("bad.jpg"));
             EXPECT_TRUE(bad.open(QIODevice::WriteOnly));
             bad.write("no picture at all");
             bad.close();
             // Only the file name is exchanged and Valid stays true, so the failure has to come
             // from loading the file and not from the validity check.
             frame.Photo->File = bad.fileName();
         },
         kErrorLoadImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Frame(40, 40, file, 0, 0, 40, 40);
        // The frame is built complete and then damaged in one point, which ties each error code to
        // a single cause.
        c.spoil(*frame);
        QString target = dir.filePath("fail.jpg");
        TWOCError error;
        float work = 0;
        TExtractResult result;
        try {
            ExtractPictureTo(frame.get(), target, TExtractParams(), error, work, result);
            ADD_FAILURE() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Error().SourceTag, "ProductDef.TAreaDef.ExtractPictureTo");
        }
        // The failure is reported twice, by the exception and in the caller's record, and both
        // must carry the same code.
        EXPECT_EQ(error.Code, c.code) << "the caller's record holds the failure";
    }
}

TEST_F(AreaRenderTest, AreaOrPhotoWithoutSizeProducesNothing)
{
    const QString file = Picture("sized.jpg", 100, 100, Qt::red, Qt::blue);
    struct Case {
        const char* name;
        double frameW, frameH, photoW, photoH;
    };
    const Case cases[] = {
        {"frame without width", 0, 40, 40, 40},
        {"frame without height", 40, 0, 40, 40},
        {"photo without width", 40, 40, 0, 40},
        {"photo of negative height", 40, 40, 40, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Frame(c.frameW, c.frameH, file, 0, 0, c.photoW, c.photoH);
        QString target = dir.filePath("nothing.jpg");
        TWOCError error;
        float work = 0;
        TExtractResult result;
        // Values that cannot be the answer are put in first, to prove that the call resets the
        // result and does not merely leave it alone.
        result.Placement = QRectF(1, 2, 3, 4);
        result.PixelSize = QSize(5, 6);
        EXPECT_NO_THROW(ExtractPictureTo(frame.get(), target, TExtractParams(), error, work, result));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(result.Placement, QRectF()) << "the placement is zeros";
        EXPECT_TRUE(result.PixelSize.isEmpty());
        EXPECT_FLOAT_EQ(work, 0);
        // A size of zero or less counts as nothing to do and not as a failure: no exception, no
        // code, no work and no file.
        EXPECT_EQ(error.Code, 0);
    }
}

TEST_F(AreaRenderTest, CopyModeCopiesThePhotoFileUnderItsOwnExtension)
{
    const QString file = Picture("source.png", 30, 20, Qt::red, Qt::blue);
    auto frame = Frame(40, 40, file, 0, 0, 40, 40);
    QString target = dir.filePath("copy.jpg");
    TExtractParams params;
    params.Extract = false;
    TWOCError error;
    float work = 0;
    TExtractResult result;
    ExtractPictureTo(frame.get(), target, params, error, work, result);
    // The content is copied as it is, so the name has to follow the source: the requested .jpg
    // becomes .png.
    EXPECT_EQ(target, dir.filePath("copy.png"));
    EXPECT_EQ(QImageReader(target).size(), QSize(30, 20));
    EXPECT_FLOAT_EQ(work, 1);

    // An existing file is overwritten; a target that is the photo file itself keeps the photo.
    struct Case {
        const char* name;
        QString target;
    };
    const Case cases[] = {
        {"existing copy", dir.filePath("copy.jpg")},
        {"the photo itself", dir.filePath("source.jpg")},
        {"the photo through another path", dir.filePath("sub/../source.gif")},
    };
    // The folder must exist for the path "sub/../source.gif" to resolve to the photo's own folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString name = c.target;
        // With the extension exchanged, the second and third names both lead to source.png.
        // Deleting the target before copying would destroy the photo, and comparing the names as
        // text would miss the third case.
        ExtractPictureTo(frame.get(), name, params, error, work, result);
        EXPECT_EQ(QFileInfo(name).suffix(), "png");
        EXPECT_EQ(QImageReader(name).size(), QSize(30, 20));
        EXPECT_EQ(QImageReader(file).size(), QSize(30, 20)) << "the photo file is still there";
    }
}

TEST_F(AreaRenderTest, InstalledExtractorRendersThePhotosTransfer)
{
    // The visible half of a 400 x 200 picture: the frame shows its left half.
    const QString file = Picture("transfer.jpg", 400, 200, Qt::red, Qt::blue);
    // The photo has 400 pixels on 100 mm, or 4 px/mm, so the 50 x 50 mm frame comes out as 200 x
    // 200 pixels.
    auto frame = Frame(50, 50, file, 0, 0, 100, 50);
    const QString folder = dir.filePath("order");
    ASSERT_TRUE(QDir().mkpath(folder));
    InstallPictureExtractor();
    TSaveParams params;
    params.TransferFlags = 0x1 | 0x4;
    const bool saved = frame->Photo->SavePictureFileIn(folder, params);
    // The extractor is a process-wide hook. It is taken out before the checks because a failing
    // ASSERT leaves the test at once and would keep it installed.
    SetPictureExtractor(nullptr);
    ASSERT_TRUE(saved);
    // After saving, the photo refers to the new file in the order folder and no longer to its
    // source.
    EXPECT_EQ(frame->Photo->File, folder + "/File_001.jpg");
    const QImage written(frame->Photo->File);
    ASSERT_EQ(written.size(), QSize(200, 200));
    EXPECT_TRUE(Near(written.pixel(100, 100), Qt::red)) << "only the part inside the frame";
}

TEST_F(AreaRenderTest, MaskedFrameAllowsOnlyTheClientWidth)
{
    const QString file = Picture("p.jpg", 100, 100, Qt::red, Qt::red);
    auto frame = Frame(40, 40, file, 0, 0, 40, 40);
    frame->PictureMask = std::make_unique<TPictureMask>();
    frame->PictureMask->ClientDistAbsLeft = 5;
    // The mask takes 5 mm from the left of the 40 mm frame, which leaves 35.
    EXPECT_NEAR(GetHSizeInProductMM(frame.get(), 1, 1, 0), 35, 1e-9) << "mode 1: the client width";
    try {
        // A mask together with mode 2 is refused, while the plain frame below gets the 50 passed
        // in for the same mode.
        GetHSizeInProductMM(frame.get(), 2, 1, 50);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 604);
        EXPECT_EQ(e.Error().SourceTag, "GHSIPMM.MCCHS");
    }
    auto plain = Frame(40, 40, file, 0, 0, 40, 40);
    EXPECT_NEAR(GetHSizeInProductMM(plain.get(), 2, 1, 50), 50, 1e-9);
    EXPECT_NEAR(GetHSizeInProductMM(plain.get(), 0, 1, 50), 40, 1e-9) << "mode 0 takes the default";
}

TEST_F(AreaRenderTest, RenderedJpegShrinksUntilBothSidesFitTwelveThousand)
{
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->HSize = 300;
    area->VSize = 200;
    // 300 mm at 40 px/mm: 12000 x 8000, cut in 5 % steps.
    QSize size = RenderJpegPixelSize(area.get(), 40, 1, 1, 200, 300);
    int u = 12000;
    int v = 8000;
    // The limit applies to width and height added together: the start of 12000 + 8000 is far above
    // it, and ten cuts lead to about 7185 x 4790.
    while (u + v > 12000) {
        u = int(std::nearbyint(u * 0.95));
        // The height is worked out anew from the width and not cut by itself, so rounding cannot
        // pull the proportions apart.
        v = int(std::nearbyint(u * 200.0 / 300.0));
    }
    EXPECT_EQ(size, QSize(u, v));
    EXPECT_LE(size.width() + size.height(), 12000);
    // Small enough: unchanged; a portrait area turns the size.
    EXPECT_EQ(RenderJpegPixelSize(area.get(), 10, 1, 1, 200, 300), QSize(3000, 2000));
    area->HSize = 200;
    area->VSize = 300;
    // The numbers follow from 200 mm * 10 = 2000 pixels for one side and 2000 * 200 / 300 = 1333
    // for the other, with the longer one upright.
    EXPECT_EQ(RenderJpegPixelSize(area.get(), 10, 1, 1, 200, 300), QSize(1333, 2000));
    // Without size values the area's own proportions hold (no division by zero).
    EXPECT_EQ(RenderJpegPixelSize(area.get(), 10, 1, 1, 0, 0), QSize(2000, 3000));
}

TEST_F(AreaRenderTest, RenderToJpegFileWritesTheArea)
{
    auto area = MakeArea40x20();
    TRenderInfo info;
    // Nothing is placed on the area, so this colour, with green in the middle byte, fills the
    // whole picture.
    info.PrintAreaColor = 0x0000FF00;
    QString target = dir.filePath("area.jpg");
    TRenderJpegParams params;
    params.Resolution = 5;
    float work = 0;
    QRectF placement;
    ASSERT_TRUE(RenderToJpegFile(area.get(), target, params, info, work, &placement));
    const QImage written(target);
    // 40 x 20 mm at 5 px/mm.
    EXPECT_EQ(written.size(), QSize(200, 100));
    EXPECT_TRUE(Near(written.pixel(100, 50), Qt::green));
    EXPECT_NEAR(placement.width(), 40, 1e-9);
    EXPECT_NEAR(placement.height(), 20, 1e-9);
    params.Resolution = 0;
    // A resolution of zero raises a standard exception and not an EWOCException, so a caller that
    // catches only the latter will not see it.
    EXPECT_THROW(RenderToJpegFile(area.get(), target, params, info, work), std::invalid_argument);
}

TEST_F(AreaRenderTest, RenderToJpegFileAsJpeg2000KeepsASquareThumbnail)
{
    auto area = MakeArea40x20();
    TRenderInfo info;
    info.PrintAreaColor = 0x0000FF00;
    QString target = dir.filePath("area.jp2");
    TRenderJpegParams params;
    params.Jpeg2000 = true;
    params.Resolution = 5;
    float work = 0;
    ASSERT_TRUE(RenderToJpegFile(area.get(), target, params, info, work));
    // Without the converter the picture is a JPEG under ".jpg".
    EXPECT_TRUE(target.endsWith(".jp2") || target.endsWith(".jpg")) << target.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    const QString thumb = dir.filePath(QFileInfo(target).completeBaseName() + "_tmb.jpg");
    // The area's picture is 200 x 100, yet its thumbnail is square, unlike that of
    // ExtractPictureTo, which keeps the proportions.
    EXPECT_EQ(QImageReader(thumb).size(), QSize(200, 200));
}

// An area of two frames in a row, red and blue, 40 x 20 mm.
std::unique_ptr<TPrintDef> TwoFrameArea(const QString& red, const QString& blue, TPictureDef** first = nullptr)
{
    auto area = MakeArea40x20();
    for (int i = 0; i < 2; ++i) {
        auto frame = std::make_unique<TPictureDef>(area.get());
        frame->HSize = 20;
        frame->VSize = 20;
        // The centres are 10 and 30, so the frames cover 0 to 20 mm and 20 to 40 mm without a gap.
        frame->HCenter = 10 + 20 * i;
        frame->VCenter = 10;
        const QString& file = i == 0 ? red : blue;
        frame->Photo->SetPhotoFile(file, file, false, {}, paExact, false);
        frame->Photo->HSize = 20;
        frame->Photo->VSize = 20;
        // Measured inside the frame, so it is the same for both frames.
        frame->Photo->HCenter = 10;
        frame->Photo->VCenter = 10;
        // The plain pointer is taken before the frame is moved into the area. The area owns the
        // frame from then on, so the pointer is good only as long as the area lives.
        if (i == 0 && first)
            *first = frame.get();
        area->PictureDefs.Insert(std::move(frame));
    }
    return area;
}

TEST_F(AreaRenderTest, TheRenderInfoHoldsTheRenderingEngineWhileItRuns)
{
    TPictureDef* first = nullptr;
    auto area = TwoFrameArea(Picture("red.png", 20, 20, Qt::red, Qt::red), Picture("blue.png", 20, 20, Qt::blue, Qt::blue),
                             &first);
    TRenderInfo info;
    float work = 0;
    // 80 x 40 pixels on 40 x 20 mm are 2 px/mm, so the samples at x = 20 and x = 60 hit the middle
    // of each frame.
    const QImage whole = RenderToBitmap(area.get(), 80, 40, false, 0, true, info, work);
    EXPECT_TRUE(Near(whole.pixel(20, 20), Qt::red));
    EXPECT_TRUE(Near(whole.pixel(60, 20), Qt::blue));
    EXPECT_EQ(info.Engine.Get(), nullptr) << "taken out after the call";
    EXPECT_FALSE(info.Engine.Abort()) << "nothing renders with the record now";
    EXPECT_NEAR(work, 2e-6 * 80 * 40 + 0.1, 1e-6);
    EXPECT_TRUE(RenderToBitmap(area.get(), 80, 40, false, 0, false, info, work).isNull()) << "measuring only";
    // The call adds to the work value and does not set it, and measuring counts as much as
    // painting: twice 0.1064.
    EXPECT_NEAR(work, 2 * (2e-6 * 80 * 40 + 0.1), 1e-6);

    // The record's holder stops the rendering after its first frame: the rendering raises 112,
    // which passes through unchanged.
    TRenderEngine* painting = nullptr;
    bool sameEngine = false;
    TRenderEngine::SetPaintRateProbe(
        [&](TRenderEngine* engine) {
            painting = engine;
            // Compared while the rendering runs, because the record lets go of the engine before
            // the call returns or throws.
            sameEngine = info.Engine.Get().get() == engine;
            info.Engine.Abort();
        },
        nullptr, first->Photo.get());
    try {
        RenderToBitmap(area.get(), 80, 40, false, 0, true, info, work);
        ADD_FAILURE() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorCancelledByUser);
    }
    // The probe is static and its lambda refers to local variables of this test, so it must be
    // removed before they go out of scope.
    TRenderEngine::SetPaintRateProbe({}, nullptr, nullptr);
    EXPECT_NE(painting, nullptr);
    EXPECT_TRUE(sameEngine) << "the record names the engine that renders";
    EXPECT_EQ(info.Engine.Get(), nullptr);
}

TEST_F(AreaRenderTest, RenderToBitmapPassesOnlyItsOwnCodesThrough)
{
    const QString red = Picture("red.png", 20, 20, Qt::red, Qt::red);
    const QString blue = Picture("blue.png", 20, 20, Qt::blue, Qt::blue);
    struct Case {
        const char* name;
        std::function<void(TPrintDef&)> spoil;
        bool strict;
        int32_t code;
    };
    // A text of a vector panel without a font size fails to draw (649): raised only in strict
    // mode, and as a rendering failure of the area (651).
    const auto brokenPanel = [](TPrintDef& area) {
        // The panel covers the whole area and holds one text whose style has no size set; all else
        // is filled in, so the font is the only reason to fail.
        area.VectorPanel = std::make_unique<TVectorPanelDef>(&area);
        area.VectorPanel->HSize = 40;
        area.VectorPanel->VSize = 20;
        area.VectorPanel->HCenter = 20;
        area.VectorPanel->VCenter = 10;
        auto graphic = std::make_shared<TVectorGraphicDef>();
        graphic->Width = 40;
        graphic->Height = 20;
        auto text = std::make_unique<TTextElement>();
        text->Style = std::make_unique<TFontStyle>();
        text->Text = QStringLiteral("May");
        text->Width = 40;
        text->Height = 20;
        graphic->Elements.push_back(std::move(text));
        area.VectorPanel->VectorGraphic = graphic;
    };
    const Case cases[] = {
        {"photo file gone", [&](TPrintDef& area) { area.PictureDefs.GetItem(1)->Photo->File = dir.filePath("gone.png"); },
         false, kErrorMissingPicture},
        {"vector text fails, strict", brokenPanel, true, kErrorRenderArea},
        {"vector text fails, normal", brokenPanel, false, 0},
    };
    // The handler is shared by the process; with none set, the missing file case does not depend
    // on one left by another test.
    SetFileAvailableHandler({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = TwoFrameArea(red, blue);
        c.spoil(*area);
        float work = 0;
        try {
            const QImage bitmap = RenderToBitmap(area.get(), 80, 40, c.strict, 0, true, TRenderInfo(), work);
            // Returning normally is right only for the case that expects code 0; there the frames
            // must still be drawn although the text failed.
            EXPECT_EQ(c.code, 0) << "no exception";
            EXPECT_TRUE(Near(bitmap.pixel(20, 20), Qt::red));
        } catch (const EWOCException& e) {
            // A missing picture keeps its own code, while the failed text arrives under the code
            // and source tag of the area's rendering.
            EXPECT_EQ(e.Code(), c.code);
            if (c.code == kErrorRenderArea) {
                EXPECT_EQ(e.Error().SourceTag, "TAreaDef.RenderToBitmap");
            }
        }
    }
}

TEST_F(AreaRenderTest, CoverThumbnailIsAReadOnlyJpeg)
{
    const auto book = test::LoadDemoBook();
    const QString target = dir.filePath("cover.jpg");
    ASSERT_TRUE(SaveCoverThumbnail(book.get(), 300, target));
    const QSize size = QImageReader(target).size();
    // The 300 limits the longer side, whichever that is for the demo book's cover.
    EXPECT_EQ(std::max(size.width(), size.height()), 300);
    EXPECT_EQ(QImageReader(target).format(), "jpeg");
    // Checked on the permission bits: a process run as root may write any file.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    EXPECT_EQ(QFileInfo(target).permissions() & write, QFile::Permissions());
    // Write permission is given back after the checks because Windows refuses to delete a
    // read-only file, and the temporary folder has to be removed.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace
} // namespace woc
