// Hostile picture headers are refused before the decoder allocates for them, by every reader a
// photo file reaches: a 126-byte progressive arithmetic-coded JPEG declaring 17000 x 17000 (the
// decoder would keep 1.7 GB of coefficients even for a thumbnail) and an 8.8 kB one-bit PNG of
// 5000 x 5000 (100 MB once the program turns it into 32-bit pixels). Real pictures of the same
// kinds pass: the budget grows with the file.
#include "imaging/files/bitmap_wrapper.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/formats/is_image_files.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/picture_budget.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

namespace woc {
namespace {

const char kArithmeticJpeg[] = "damaged-input/jpeg-arith-progressive-17000-126b.jpg";
const char kHugePng[] = "damaged-input/png-5000x5000-1bit-8779b.png";

QByteArray Fixture(const char* name)
{
    QFile file(test::FixturePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PictureBudget, GrowsWithTheFile)
{
    struct Case {
        const char* name;
        qint64 decodeBytes;
        qint64 fileBytes;
        bool fits;
    } cases[] = {
        {"a small claim of a tiny file", 4 << 20, 100, true},
        {"the free budget exactly", kFreeDecodeBytes, 100, true},
        {"just above it from a tiny file", kFreeDecodeBytes + 1, 126, false},
        {"a 100-megapixel photo of 20 MB", qint64(100'000'000) * 4, 20 << 20, true},
        {"the same picture from 200 kB", qint64(100'000'000) * 4, 200 << 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitsDecodeBudget(c.decodeBytes, c.fileBytes), c.fits);
    }
}

// The decoder keeps the coefficients of the whole frame for progressive pictures: a thumbnail
// costs as much of them as the whole picture.
TEST(PictureBudget, AJpegCountsTheCoefficientsItsDecoderKeeps)
{
    const QByteArray hostile = Fixture(kArithmeticJpeg);
    ASSERT_EQ(hostile.size(), 126);
    const qint64 thumbnail = JpegDecodeBytes(hostile, {160, 120}, 4);
    EXPECT_GT(thumbnail, qint64(1500) << 20);
    EXPECT_FALSE(FitsDecodeBudget(thumbnail, hostile.size()));

    // A baseline picture decodes row by row: only the picture it makes counts.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray baseline;
    QBuffer buffer(&baseline);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 90));
    EXPECT_EQ(JpegDecodeBytes(baseline, {64, 48}, 4), 64 * 48 * 4);
    EXPECT_EQ(JpegDecodeBytes(QByteArray("not a jpeg"), {64, 48}, 4), -1);
}

// Every road of a photo file to pixels refuses the two hostile files at once.
TEST(PictureBudget, EveryReaderRefusesTheHostileHeaders)
{
    const QString jpeg = test::FixturePath(QString::fromLatin1(kArithmeticJpeg));
    const QString png = test::FixturePath(QString::fromLatin1(kHugePng));
    const QByteArray jpegData = Fixture(kArithmeticJpeg);
    EXPECT_TRUE(DecodeJpeg(jpegData, 160, 120).isNull());
    EXPECT_TRUE(DecodeJpeg(jpegData).isNull());
    EXPECT_TRUE(DecodeJpeg(jpegData, 0, 0, QImage::Format_RGB888).isNull());
    QImage rgb24;
    QImage rgb32;
    EXPECT_FALSE(DecodeJpegPair(jpegData, rgb24, rgb32));

    for (const QString& file : {jpeg, png}) {
        SCOPED_TRACE(file.toStdString());
        QImageReader reader(file);
        EXPECT_TRUE(ReadPictureWithinBudget(reader).isNull());
        if (file == jpeg) {
            // Scaled by the decoder, which still keeps every coefficient of the frame.
            QImageReader scaled(file);
            scaled.setScaledSize({160, 160});
            EXPECT_TRUE(ReadPictureWithinBudget(scaled).isNull());
        }
        EXPECT_TRUE(LoadWithLibrary(file, 5, true).isNull());
        // The program's own opening measures the file and refuses its pixels: the grid shows it
        // as damaged.
        TBitmapWrapper wrapper(file, false);
        EXPECT_TRUE(wrapper.GetThumbnail(160, 120).isNull());
        EXPECT_THROW(wrapper.AsGPBitmap(), EWOCException);
        TImageUtilsGDIPlus utils;
        int width = 0;
        int height = 0;
        EXPECT_TRUE(utils.LoadFittedBitmap(file, 160, 160, width, height).isNull());
    }
}

TEST(PictureBudget, RealPicturesOfTheSameKindsPass)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QString progressive = folder.filePath(QStringLiteral("progressive.jpg"));
    QImageWriter writer(progressive, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(picture));
    const QString png = folder.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(png));
    for (const QString& file : {progressive, png}) {
        SCOPED_TRACE(file.toStdString());
        QImageReader reader(file);
        EXPECT_EQ(ReadPictureWithinBudget(reader).size(), QSize(800, 600));
        TBitmapWrapper wrapper(file, false);
        EXPECT_EQ(wrapper.GetThumbnail(160, 120).size(), QSize(160, 120));
    }
    QFile file(progressive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(DecodeJpeg(file.readAll(), 100, 75).size(), QSize(100, 75));
}

} // namespace
} // namespace woc
