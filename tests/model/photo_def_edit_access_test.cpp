// The picture editor's access to the photo element, as the editing engine uses it when it puts
// an edited picture back into a framed photo.
#include "imaging/server/meta_data_source.h"
#include "model/elements/photo_def.h"
#include "model/elements/photo_def_edit_access.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

class PhotoDefEditAccessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { FreeMetaDataSource(); }

    QString MakePicture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 30));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, nullptr, 95));
        return path;
    }

    QTemporaryDir dir;
    const TPhotoDefAccess access = MakePhotoDefEditAccess();
};

TEST_F(PhotoDefEditAccessTest, ReadsThePhotoTheEditorOpens)
{
    TPictureDef frame(nullptr);
    frame.HSize = 40;
    frame.VSize = 30;
    const QString chosen = MakePicture("chosen.jpg", 400, 300);
    frame.Photo->SetPhotoFile(chosen, QStringLiteral("/camera/IMG_1.jpg"), false, {}, paOutsideDefault, false);
    TPhotoDef* photo = frame.Photo.get();

    EXPECT_EQ(access.FileName(photo), chosen);
    EXPECT_EQ(access.OriginalFileName(photo), QStringLiteral("/camera/IMG_1.jpg"));
    EXPECT_EQ(access.PixelSize(photo), QSize(400, 300));
    EXPECT_EQ(access.TransferName(photo), chosen) << "a photo's own file is ordered under its name";
    EXPECT_EQ(access.DeterminePosAlign(photo), photo->DeterminePosAlign());

    access.SetBackendImageOptimization(photo, true);
    EXPECT_TRUE(access.BackendImageOptimization(photo));
    access.SetBackendImageOptimization(photo, false);
    EXPECT_FALSE(photo->GetBackendImageOptimization());
}

// Saved only for ordering: the photo shows the temporary file, is still ordered under its old
// name and remembers the file the customer chose; its masked frame refits to the new picture's
// side ratio and keeps its mask.
TEST_F(PhotoDefEditAccessTest, AnEditForOrderingGoesIntoTheFrameUnderTheOldNameAndKeepsTheMask)
{
    TPictureDef frame(nullptr);
    frame.HSize = 40;
    frame.VSize = 30;
    const QString chosen = MakePicture("chosen.jpg", 400, 300);
    frame.Photo->SetPhotoFile(chosen, chosen, false, {}, paOutsideDefault, false);
    auto mask = std::make_unique<TPictureMask>();
    mask->Id = "inset";
    mask->ClientDistAbsLeft = mask->ClientDistAbsTop = mask->ClientDistAbsRight = mask->ClientDistAbsBottom = 2;
    ASSERT_TRUE(frame.SetPictureMask(mask.get()));
    TPhotoDef* photo = frame.Photo.get();

    const QString edited = MakePicture("edited.jpg", 300, 400); // cropped upright
    access.SetPhotoFile(photo, edited, access.OriginalFileName(photo), false, paOutsideDefault,
                        access.TransferName(photo), true);
    EXPECT_EQ(photo->File, edited);
    EXPECT_TRUE(photo->IsTempFile);
    EXPECT_EQ(access.TransferName(photo), chosen);
    EXPECT_EQ(access.OriginalFileName(photo), chosen);
    EXPECT_EQ(access.PixelSize(photo), QSize(300, 400));

    const bool maskWasOn = access.MaskOff(photo);
    EXPECT_TRUE(maskWasOn);
    EXPECT_EQ(frame.PictureMask, nullptr);
    access.SetPosAlign(photo, paAdaptPicture);
    access.RefitAndMaskOn(photo, maskWasOn);
    ASSERT_NE(frame.PictureMask, nullptr);
    EXPECT_EQ(frame.PictureMask->Id, QStringLiteral("inset"));
    const TPositionData* client = frame.GetClientArea();
    ASSERT_GT(client->VSize, 0);
    EXPECT_NEAR(client->HSize / client->VSize, 0.75, 0.01);

    // A photo outside a picture element has no mask to take off.
    TPhotoDef loose(nullptr);
    EXPECT_FALSE(access.MaskOff(&loose));
    access.RefitAndMaskOn(&loose, false);
}

} // namespace
} // namespace woc
