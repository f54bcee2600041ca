// The DVD show's picture page: a picture added as a frame of the picture size with the photo
// covering it, the pictures listed in frame order, moved as the view's reorder log says, and a
// picture without a readable size refused.

#include "common/test_util.h"
#include "editor/photobook/dvd_content_data.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/documents/dvd_show_document.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <exception>

namespace woc {
namespace {

class DVDContentDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        try {
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
        }
        const QString file = test::DemoDataPath("Documents/DemoDVDShow.xml");
        int64_t version = 11000;
        ASSERT_TRUE(Show.LoadFromFile(file, file, version, -1, -1, {}));
        Data.ContentPage = Show.Pages.GetItem(1);
        Data.DotsPerMM = 4.0;
        Data.PictureWidth = 720;
        Data.PictureHeight = 576;
    }

    QString Picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    TDVDContentPicture Read(const QString& file)
    {
        TDVDContentPicture picture;
        EXPECT_TRUE(ReadDVDContentPicture(file, picture)) << file.toStdString();
        return picture;
    }

    TPrintDef* Area() { return Show.Pages.GetItem(1)->PrintDefs.GetItem(0); }

    QStringList Order()
    {
        QStringList names;
        for (const TDVDContentPicture& picture : Data.BuildImageList())
            names << picture.FileName.section(QLatin1Char('/'), -1);
        return names;
    }

    TDVDShowDocument Show;
    TDVDContentData Data;
    QTemporaryDir m_dir;
};

TEST_F(DVDContentDataTest, APictureBecomesAFrameOfThePictureSizeWithThePhotoCoveringIt)
{
    // Wider than the frame (180 x 144 mm): the photo takes the frame's height.
    ASSERT_TRUE(Data.AddPicture(Read(Picture("wide.png", 400, 200))));
    // Taller: the photo takes the frame's width.
    ASSERT_TRUE(Data.AddPicture(Read(Picture("tall.png", 100, 200))));
    ASSERT_EQ(Area()->PictureDefs.Count(), 2);
    const TPictureDef* wide = Area()->PictureDefs.GetItem(0);
    EXPECT_DOUBLE_EQ(wide->GetHSize(), 180.0);
    EXPECT_DOUBLE_EQ(wide->GetVSize(), 144.0);
    EXPECT_DOUBLE_EQ(wide->GetHCenter(), 2.0);
    EXPECT_DOUBLE_EQ(wide->GetVCenter(), 2.0);
    EXPECT_TRUE(wide->Photo->OriginalFileName.endsWith("wide.png"));
    EXPECT_DOUBLE_EQ(wide->Photo->GetVSize(), 144.0);
    EXPECT_DOUBLE_EQ(wide->Photo->GetHSize(), 288.0);
    EXPECT_DOUBLE_EQ(wide->Photo->GetHCenter(), 90.0);
    EXPECT_DOUBLE_EQ(wide->Photo->GetVCenter(), 72.0);
    const TPictureDef* tall = Area()->PictureDefs.GetItem(1);
    EXPECT_DOUBLE_EQ(tall->Photo->GetHSize(), 180.0);
    EXPECT_DOUBLE_EQ(tall->Photo->GetVSize(), 360.0);
    // The listed pictures carry their sizes, in frame order.
    const std::vector<TDVDContentPicture> list = Data.BuildImageList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Width, 400);
    EXPECT_EQ(list[1].Height, 200);
}

TEST_F(DVDContentDataTest, APictureWithoutAReadableSizeIsRefused)
{
    const QString broken = m_dir.filePath("broken.jpg");
    test::WriteFile(broken, "not a picture");
    TDVDContentPicture picture;
    EXPECT_FALSE(ReadDVDContentPicture(broken, picture));
    EXPECT_FALSE(Data.AddPicture(picture));
    EXPECT_EQ(Area()->PictureDefs.Count(), 0);
    for (const TDVDContentPicture& none : {TDVDContentPicture{broken, 0, 0, 0}, TDVDContentPicture{broken, 10, 0, 24}})
        EXPECT_FALSE(Data.AddPicture(none));
    EXPECT_EQ(Area()->PictureDefs.Count(), 0) << "no 0 mm frame, no photo of no size";
}

TEST_F(DVDContentDataTest, MovesFollowTheReorderLogAndTheSameFileMayComeTwice)
{
    const QString a = Picture("a.png", 40, 30), b = Picture("b.png", 40, 30), c = Picture("c.png", 40, 30);
    for (const QString& file : {a, b, c, a})
        ASSERT_TRUE(Data.AddPicture(Read(file)));
    EXPECT_EQ(Order(), (QStringList{"a.png", "b.png", "c.png", "a.png"}));
    // The view moved c to the front, then the first a to the end.
    const struct {
        int from, to;
    } log[] = {{2, 0}, {1, 3}};
    for (const auto& move : log)
        Data.MovePicture(move.from, move.to);
    EXPECT_EQ(Order(), (QStringList{"c.png", "b.png", "a.png", "a.png"}));
    Data.MovePicture(7, 0); // outside: nothing
    EXPECT_EQ(Order().size(), 4);
}

} // namespace
} // namespace woc
