// The order pictures the installed preparer writes through CalculatePicture: a whole print area
// rendered, a frame's photo cut out at the product's resolution, and a photo copied as it is,
// each at the size the product asks and under the name actually written.
#include "ordering/base/model_picture_preparer.h"

#include "imaging/server/image_server.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace woc {
namespace {

// JPEG is lossy, so colours are compared with a tolerance for each channel: against 255, a value
// of 240 passes (15 off) and 238 does not (17 off).
bool Near(QRgb pixel, const QColor& expected)
{
    constexpr int kTolerance = 16;
    return std::abs(qRed(pixel) - expected.red()) <= kTolerance
           && std::abs(qGreen(pixel) - expected.green()) <= kTolerance
           && std::abs(qBlue(pixel) - expected.blue()) <= kTolerance;
}

class ModelPicturePreparerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The size is read through QImageReader without loading the whole picture. A file that
        // cannot be read gives an invalid size, and the source then returns false.
        SetImageInfoSource([](const QString& file, bool, int32_t& width, int32_t& height) {
            const QSize size = QImageReader(file).size();
            width = size.width();
            height = size.height();
            return size.isValid();
        });
        SetPicturePreparer(&m_preparer);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture and must be cleared before the
        // fixture is destroyed.
        SetPicturePreparer(nullptr);
        FreeServers();
        SetImageInfoSource({});
    }

    // A picture whose left half is `left` and right half `right`.
    QString Picture(const QString& name, int width, int height, const QColor& left, const QColor& right)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(right);
        // The temporary painter ends with this statement, so the image is no longer being painted
        // on when it is saved. For a width of 400 the left colour covers columns 0 to 199.
        QPainter(&image).fillRect(0, 0, width / 2, height, left);
        const QString path = m_dir.filePath(name);
        // ASSERT_TRUE would not compile here, because it returns without a value from a function
        // that has one.
        EXPECT_TRUE(image.save(path, nullptr, 95));
        return path;
    }

    // The area (w x h mm) with its photo covering it exactly.
    template <class TArea>
    std::unique_ptr<TArea> Area(double w, double h, const QString& file)
    {
        auto area = std::make_unique<TArea>(nullptr);
        area->HSize = w;
        area->VSize = h;
        area->HCenter = w / 2;
        area->VCenter = h / 2;
        area->Photo->SetPhotoFile(file, file, false, {}, paExact, false);
        // Size and centre are set after the file, so they replace whatever placement SetPhotoFile
        // chose. Area and photo then coincide, and the expected pixels follow from the area alone.
        area->Photo->HSize = w;
        area->Photo->VSize = h;
        area->Photo->HCenter = w / 2;
        area->Photo->VCenter = h / 2;
        return area;
    }

    // A print of the product: height and width in mm, dots per mm, fit mode 1.
    TPictureResult Prepare(TAreaDef& area, const QString& name, uint8_t choice, bool optimize, double heightMM,
                             double widthMM, double dotsPerMM)
    {
        TCalculatePictureParams params;
        params.RenderChoice = choice;
        params.Optimize = optimize;
        params.FitMode = 1;
        // Size1MM is the height and Size2MM the width, the reverse of the order used by Area;
        // mixing them up would turn the expected size around.
        params.Size1MM = heightMM;
        params.Size2MM = widthMM;
        params.Real = dotsPerMM;
        TPictureResult result;
        // Points to the local result, which CalculatePicture fills before it is returned by value.
        params.Result = &result;
        TWOCError error;
        CalculatePicture(m_protocol, m_order, area, m_dir.filePath(name), error, params);
        EXPECT_EQ(error.Code, 0);
        return result;
    }

    QTemporaryDir m_dir;
    TModelPicturePreparer m_preparer;
    TProtocol m_protocol;
    TWOCOrder m_order;
};

TEST_F(ModelPicturePreparerTest, AWholePrintAreaIsRenderedAtTheProductsResolution)
{
    auto area = Area<TPrintDef>(40, 20, Picture("photo.jpg", 400, 200, Qt::red, Qt::blue));
    const TPictureResult result = Prepare(*area, "File_1.jpg", kPictureRender, true, 20, 40, 5);
    EXPECT_EQ(result.FileName, m_dir.filePath("File_1.jpg"));
    const QImage written(result.FileName);
    ASSERT_EQ(written.size(), QSize(200, 100)) << "40 x 20 mm at 5 dots per mm";
    // Columns 50 and 150 are the middles of the two halves of the 200 pixels, far from the colour
    // edge at 100, where scaling and compression blend the colours.
    EXPECT_TRUE(Near(written.pixel(50, 50), Qt::red));
    EXPECT_TRUE(Near(written.pixel(150, 50), Qt::blue));
    EXPECT_NEAR(result.LeftMM, 0, 1e-9);
    EXPECT_NEAR(result.WidthMM, 40, 1e-9);
}

TEST_F(ModelPicturePreparerTest, AFramesPhotoIsCutOutAndScaledDownToTheResolution)
{
    // A 100 x 50 mm frame over a 2000 x 1000 picture: at 10 dots per mm it needs 1000 x 500.
    auto frame = Area<TPictureDef>(100, 50, Picture("large.jpg", 2000, 1000, Qt::green, Qt::blue));
    const TPictureResult result = Prepare(*frame, "File_2.jpg", kPictureExtract, true, 50, 100, 10);
    EXPECT_EQ(result.FileName, m_dir.filePath("File_2.jpg"));
    EXPECT_EQ(QImageReader(result.FileName).size(), QSize(1000, 500));
    EXPECT_NEAR(result.WidthMM, 100, 1e-9);
    const QImage written(result.FileName);
    // The source's colour edge at column 1000 moves to 500 when the width is halved, so 250 and
    // 750 lie in the middle of each half.
    EXPECT_TRUE(Near(written.pixel(250, 250), Qt::green));
    EXPECT_TRUE(Near(written.pixel(750, 250), Qt::blue));
}

TEST_F(ModelPicturePreparerTest, WithoutOptimizingThePhotoIsCopiedUnderItsOwnExtension)
{
    auto frame = Area<TPictureDef>(40, 40, Picture("source.png", 30, 20, Qt::red, Qt::blue));
    // The size asked for would be 400 x 400 pixels (40 mm at 10 dots per mm), but without
    // optimizing the file keeps its 30 x 20 pixels, and its .png replaces the .jpg asked for.
    const TPictureResult result = Prepare(*frame, "File_3.jpg", kPictureExtract, false, 40, 40, 10);
    EXPECT_EQ(result.FileName, m_dir.filePath("File_3.png")) << "the callers take the written name";
    EXPECT_EQ(QImageReader(result.FileName).size(), QSize(30, 20));
}

TEST_F(ModelPicturePreparerTest, AMissingPhotoFailsIntoTheOrdersPictureErrors)
{
    auto frame = Area<TPictureDef>(40, 40, Picture("gone.jpg", 30, 20, Qt::red, Qt::blue));
    // The file exists while the frame is set up and is removed only afterwards, so the failure
    // arises in CalculatePicture and not in the preparation.
    ASSERT_TRUE(QFile::remove(m_dir.filePath("gone.jpg")));
    // The Prepare helper does not fit here: it expects error code 0, while this call has to throw.
    TCalculatePictureParams params;
    params.RenderChoice = kPictureExtract;
    params.Optimize = true;
    params.FitMode = 1;
    params.Real = 10;
    TWOCError error;
    EXPECT_THROW(CalculatePicture(m_protocol, m_order, *frame, m_dir.filePath("File_4.jpg"), error, params),
                 EWOCException);
    // The failure is reported in three ways: the exception, the caller's error record and the
    // order's list of picture errors. No output file may be left under the requested name.
    EXPECT_NE(error.Code, 0);
    EXPECT_FALSE(m_order.PictureErrors.isEmpty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath("File_4.jpg")));
}

} // namespace
} // namespace woc
