// Picture frames: diversify codes, the fixed image ratio, size limits, masks that keep the
// photo's placement, mask variants, turning the picture and the aspect check.

#include "foundation/xml/xml_dom.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/print_def.h"
#include "imaging/server/meta_data_source.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace woc {
namespace {

class PictureDefTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Photos read their size through the process-wide metadata database; it saves on release,
    // which must happen before the program's statics go.
    void TearDown() override { FreeMetaDataSource(); }

    QString MakePicture(const QString& name, int width, int height)
    {
        // Unlike the bytes used for the photo element's tests, this is a real image, because sizes
        // are read from the file and turning decodes it. Passing nullptr as format lets Qt choose
        // it from the name's suffix.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, nullptr, 95));
        return path;
    }

    // A frame of the size with a photo of the picture placed to cover it.
    std::unique_ptr<TPictureDef> Frame(double width, double height, const QString& picture = {})
    {
        // The frame has no owner, and its top left corner lies at (10, 10). This offset shows up
        // any mix of page coordinates with those inside the frame. Without a picture the photo
        // stays empty, which matters for masks.
        auto frame = std::make_unique<TPictureDef>(nullptr);
        frame->HSize = width;
        frame->VSize = height;
        frame->HCenter = width / 2 + 10;
        frame->VCenter = height / 2 + 10;
        if (!picture.isEmpty())
            frame->Photo->SetPhotoFile(picture, picture, false, {}, paOutsideDefault, false);
        return frame;
    }

    QTemporaryDir dir;
};

// A mask without tiles whose client area lies the same distance in mm inside all four edges. The
// caller keeps ownership, unless it moves the mask into a frame.
std::unique_ptr<TPictureMask> FramedMask(double inset)
{
    auto mask = std::make_unique<TPictureMask>();
    mask->Id = "inset";
    mask->GroupId = "inset";
    mask->ClientDistAbsLeft = mask->ClientDistAbsTop = mask->ClientDistAbsRight = mask->ClientDistAbsBottom = inset;
    return mask;
}

TEST_F(PictureDefTest, DiversifyScaleOriginCodesRoundTrip)
{
    auto doc = TXMLDocument::Parse("<picture_def diversify_allow=\"true\" diversify_scale_ox=\"2\"/>");
    TPictureDef frame(nullptr);
    EXPECT_EQ(frame.DiversifyScaleOX, 2) << "a new frame has XML code 1";
    int64_t version = 11000;
    frame.ReadXML(doc->DocumentElement(), version);
    // Field and XML number the origins differently: XML 2 is 1 in the field, and XML 1 is 2. Zero
    // is the same in both, and is also what the missing oy attribute gives.
    EXPECT_EQ(frame.DiversifyScaleOX, 1);
    EXPECT_EQ(frame.DiversifyScaleOY, 0);
    auto out = TXMLDocument::Parse("<picture_def/>");
    frame.WriteXML(out->DocumentElement(), false);
    const TXMLNode node = out->DocumentElement();
    // Writing must map back to 2; putting out the field's 1 would change the origin with each load
    // and save.
    EXPECT_EQ(node.GetAttribute("diversify_scale_ox"), "2");
    EXPECT_EQ(node.GetAttribute("diversify_scale_oy"), "0");
    EXPECT_EQ(node.GetAttribute("diversify_moveable"), "false") << "written even when false";
    EXPECT_FALSE(node.HasAttribute("calculated_shape"));
    EXPECT_FALSE(node.HasAttribute("fixed_image_ratio"));
}

TEST_F(PictureDefTest, FixedImageRatioKeepsTheShorterSide)
{
    struct Case {
        double width, height, expectedWidth, expectedHeight;
    };
    for (const Case& c : {Case{90, 60, 80, 60}, Case{60, 90, 60, 80}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TPictureDef frame(nullptr);
        frame.HSize = c.width;
        frame.VSize = c.height;
        // The ratio is shorter by longer side in ten-thousandths, so 7500 means 0.75. The shorter
        // side of 60 stays and the longer becomes 60 / 0.75 = 80, whichever way the frame lies.
        frame.SetFixedImageRatio(7500);
        EXPECT_DOUBLE_EQ(frame.HSize, c.expectedWidth);
        EXPECT_DOUBLE_EQ(frame.VSize, c.expectedHeight);
        // The width is set behind the setter's back. Since the same ratio is already stored, the
        // second call returns without fitting the frame again.
        frame.HSize = c.width;
        frame.SetFixedImageRatio(7500);
        EXPECT_DOUBLE_EQ(frame.HSize, c.width) << "the stored value again changes nothing";
    }
}

TEST_F(PictureDefTest, SizeLimitsOfPlainAndMaskedFrames)
{
    auto small = Frame(15, 15);
    small->UpdateMoveFlags();
    EXPECT_FALSE(small->CanShrink);
    auto large = Frame(30, 30);
    large->UpdateMoveFlags();
    EXPECT_TRUE(large->CanShrink);

    auto mask = std::make_unique<TPictureMask>();
    mask->OverlayTile = std::make_unique<TTileData>();
    mask->OverlayTile->OriginalBitmapWidth = 400;
    mask->OverlayTile->OriginalBitmapHeight = 300;
    mask->OverlayTile->LeftWidth = mask->OverlayTile->RightWidth = 50;
    mask->OverlayTile->TopHeight = mask->OverlayTile->BottomHeight = 50;
    // 400 pixels on 100 mm make 4 pixels per mm, so the 50 pixel borders are 12.5 mm each and the
    // middle is 75 x 50 mm. The limits below fit fixed borders plus a middle stretched by up to a
    // fifth: 25 + 75 x 0.8 = 85 at least across, 25 + 50 x 1.2 = 85 at most down.
    mask->OverlayTile->WidthMM = 100;
    // Assigned directly, because SetPictureMask refuses a frame without a photo.
    large->PictureMask = std::move(mask);
    large->ComputeSizeLimits();
    EXPECT_DOUBLE_EQ(large->MinHSize, 85);
    EXPECT_DOUBLE_EQ(large->MaxVSize, 85);
    large->ApplySizeLimits();
    EXPECT_DOUBLE_EQ(large->HSize, 85);
    // The 30 mm frame is raised to the lower limits, for the height 25 + 50 x 0.8 = 65.
    EXPECT_DOUBLE_EQ(large->VSize, 65);
}

TEST_F(PictureDefTest, MaskAreasFollowTheFrame)
{
    auto frame = Frame(100, 80);
    frame->PictureMask = FramedMask(10);
    frame->PictureMask->ClientDistRelLeft = 0.1;
    frame->PictureMask->Shadow = std::make_unique<TPictureShadow>();
    frame->PictureMask->Shadow->ShiftX = 2;
    frame->PictureMask->Shadow->ShiftY = 1;
    const TPositionData* client = frame->GetClientArea();
    ASSERT_TRUE(client);
    // Shape 96 x 76; left offset 0.1 x 96 + 10.
    EXPECT_DOUBLE_EQ(frame->GetShapeHSize(), 96);
    // The relative distance is taken from the shape's 96 mm, not from the frame's 100: 9.6 + 10 =
    // 19.6 on the left, leaving 66.4 mm.
    EXPECT_DOUBLE_EQ(client->HSize, 96 - 19.6 - 10);
    EXPECT_DOUBLE_EQ(client->HCenter, 2 + 19.6 + client->HSize / 2);
    // The frame's middle (50, 40) moved by the shift of (2, 1). The values count from the frame's
    // own corner, so its place on the page does not enter.
    EXPECT_DOUBLE_EQ(frame->PictureMask->ShadowArea->HCenter, 52);
    EXPECT_DOUBLE_EQ(frame->PictureMask->ShadowArea->VCenter, 41);
}

TEST_F(PictureDefTest, AddingAndRemovingAMaskKeepsThePlacement)
{
    auto frame = Frame(100, 80, MakePicture("photo.jpg", 400, 300));
    ASSERT_TRUE(frame->Photo->Valid);
    // Covering 100 x 80 makes the photo 106.67 wide, 3.33 mm over on each side. A shift of 2 mm
    // therefore still covers, and differs from what a fresh default fit would give.
    frame->Photo->HCenter -= 2; // an off-centre choice of the customer, still covering
    const QRectF before(frame->Photo->GetLeft(), frame->Photo->GetTop(), frame->Photo->HSize, frame->Photo->VSize);
    const auto mask = FramedMask(10);
    ASSERT_TRUE(frame->SetPictureMask(mask.get()));
    ASSERT_TRUE(frame->PictureMask);
    EXPECT_NE(frame->PictureMask.get(), mask.get()) << "the frame keeps its own copy";
    // The photo still covers the client area.
    const TPositionData* client = frame->GetClientArea();
    EXPECT_LE(frame->Photo->GetLeft(), client->HCenter - client->HSize / 2 + 1e-9);
    EXPECT_GE(frame->Photo->GetLeft() + frame->Photo->HSize, client->HCenter + client->HSize / 2 - 1e-9);
    ASSERT_TRUE(frame->SetPictureMask(nullptr));
    EXPECT_FALSE(frame->PictureMask);
    // The mask changed the area the photo has to cover, so coming back to the old numbers shows
    // that the customer's shift was kept and not replaced by a centred fit.
    EXPECT_NEAR(frame->Photo->GetLeft(), before.left(), 1e-6);
    EXPECT_NEAR(frame->Photo->GetTop(), before.top(), 1e-6);
    EXPECT_NEAR(frame->Photo->HSize, before.width(), 1e-6);
}

TEST_F(PictureDefTest, TheMasksAspectLimitStopsAMidPointDrag)
{
    TPrintDef printArea(nullptr);
    // Large enough that the print area's edge cannot stop the drag before the mask does.
    printArea.HSize = printArea.VSize = 500;
    TPictureDef frame(&printArea);
    frame.SetRect(250, 250, 50, 40);
    frame.Photo->SetPhotoFile(MakePicture("drag.jpg", 500, 400), {}, false, {}, paOutsideDefault, false);
    auto mask = FramedMask(0);
    mask->MinAspectRatio = 0.5;
    mask->MaxAspectRatio = 2;
    ASSERT_TRUE(frame.SetPictureMask(mask.get()));
    frame.ClearBackup();
    frame.MakeBackup();
    double dx = 60, dy = 0;
    // LimitResize cuts dx in place. At 40 mm high, an aspect of 2 allows 80 mm, so 30 of the 60 mm
    // remain; MouseEdit then gets the reduced value.
    frame.LimitResize(dx, dy, false, cmsRMid);
    EXPECT_NEAR(dx, 30, 1e-9) << "50 mm wide and 40 mm high stops at twice the height";
    frame.MouseEdit(dx, dy, 0, 0, 0, cmsRMid);
    EXPECT_NEAR(frame.HSize, 80, 1e-9);
}

TEST_F(PictureDefTest, FramesThatTakeNoMask)
{
    const auto mask = FramedMask(5);
    auto empty = Frame(50, 50);
    EXPECT_FALSE(empty->SetPictureMask(mask.get())) << "no photo";
    empty->AllowMaskOnEmptyPhoto = true;
    EXPECT_TRUE(empty->SetPictureMask(mask.get()));
    auto fixed = Frame(50, 50, MakePicture("fixed.jpg", 40, 40));
    // This frame does have a photo, so the refusal comes from Fixed alone.
    fixed->Fixed = true;
    EXPECT_FALSE(fixed->SetPictureMask(mask.get()));
    EXPECT_FALSE(fixed->HasHairline());
    EXPECT_EQ(fixed->GetHairlineColor(), 0x1FFFFFFFu);
}

TEST_F(PictureDefTest, AMaskTooNarrowForTheFrameSwitchesToItsVariant)
{
    // The masks keep a plain pointer to this list. It is declared before the frame and so outlives
    // it.
    TPictureMaskList list;
    auto variant = [&](const char* id, double minAspect, double maxAspect) {
        auto mask = std::make_shared<TPictureMask>();
        mask->Id = id;
        mask->GroupId = "oval";
        mask->MinAspectRatio = minAspect;
        mask->MaxAspectRatio = maxAspect;
        mask->SetOwnerList(&list);
        list.Add(mask);
    };
    variant("oval_upright", 0.6, 0.9);
    variant("oval_square", 0.9, 1.1);
    variant("oval_wide", 1.3, 1.6);
    auto frame = Frame(150, 100);
    frame->AllowMaskOnEmptyPhoto = true;
    // The square mask ends at an aspect of 1.1, but the frame has 150 / 100 = 1.5. The minimum
    // aspects lie 0.9, 0.6 and 0.2 away from that, so the wide one replaces the mask asked for.
    ASSERT_TRUE(frame->SetPictureMask(list.GetItem(1).get()));
    // No fitting size (no tiles): the nearest minimum aspect to 1.5 wins.
    EXPECT_EQ(frame->PictureMask->Id, "oval_wide");
    // A width of zero has no usable aspect, and no variant is found.
    EXPECT_FALSE(frame->FindMaskVariant(0, 100));
}

TEST_F(PictureDefTest, RotateImageTurnsFrameAndPhoto)
{
    auto frame = Frame(60, 40, MakePicture("turn.jpg", 300, 200));
    ASSERT_TRUE(frame->Photo->Valid);
    const QString original = frame->Photo->File;
    // A quarter turn swaps the sides of frame and picture alike. The turned picture goes into a
    // new temporary file, so the customer's own file is left as it was.
    frame->RotateImage(1, true);
    EXPECT_DOUBLE_EQ(frame->HSize, 40);
    EXPECT_DOUBLE_EQ(frame->VSize, 60);
    EXPECT_NE(frame->Photo->File, original);
    EXPECT_TRUE(frame->Photo->IsTempFile);
    // Read from the file itself, so that the stored pixel size checked next is compared with what
    // was really written.
    EXPECT_EQ(QImageReader(frame->Photo->File).size(), QSize(200, 300));
    EXPECT_EQ(frame->Photo->PixelWidth, 200);
    EXPECT_EQ(QImageReader(original).size(), QSize(300, 200)) << "the original stays";
}

TEST_F(PictureDefTest, VerifyPhotoDefReportsOnlyATooWidePlacement)
{
    auto frame = Frame(60, 40, MakePicture("verify.jpg", 300, 200));
    frame->Photo->HSize = 60;
    frame->Photo->VSize = 40;
    EXPECT_NO_THROW(frame->VerifyPhotoDef());
    frame->Photo->VSize = 50; // narrower than the image: not reported
    EXPECT_NO_THROW(frame->VerifyPhotoDef());
    // 60 x 30 has an aspect of 2 against the image's 1.5 and is reported; the 60 x 50 before it
    // has 1.2 and passes.
    frame->Photo->VSize = 30;
    EXPECT_THROW(frame->VerifyPhotoDef(), std::exception);
}

TEST_F(PictureDefTest, WritesItsMaskAndDropsItWhenThePhotoIsMissing)
{
    auto frame = Frame(50, 40, MakePicture("kept.jpg", 50, 40));
    frame->PictureMask = FramedMask(3);
    frame->PictureMask->CutMaskTile = std::make_unique<TTileData>();
    frame->PictureMask->CutMaskTile->FileName = "%DATA%\\DecoInventory\\oval_cut.png";
    // 40 / 50 is already 0.8, so the frame keeps its size and just the attribute is added.
    frame->SetFixedImageRatio(8000);
    auto doc = TXMLDocument::Parse("<root/>");
    TXMLNode node = doc->DocumentElement().AddChild("picture_def");
    frame->InternalSaveTo(node, TSaveParams{});
    const TXMLNode cutMask = node.FindChild("picture_mask").FindChild("cutmask");
    ASSERT_FALSE(cutMask.IsNull());
    EXPECT_TRUE(cutMask.HasAttribute("client_h_size")) << "the client area goes to the lab";
    EXPECT_EQ(node.GetAttribute("fixed_image_ratio"), "0.8");

    // Read back beside a folder where the picture is gone.
    QFile::remove(frame->Photo->File);
    QStringList missing;
    TPictureDef loaded(nullptr);
    int64_t version = 11000;
    // In collecting mode the missing picture goes into the list, and loading carries on. The mask
    // is then dropped, because the frame has no photo to show through it.
    loaded.LoadFrom(node, dir.path(), version, TFileCheck{fcmCollect, &missing});
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_FALSE(loaded.PictureMask);
    TPictureDef allowed(nullptr);
    node.SetAttribute("allow_mask_on_empty_photodef", "true");
    // Emptied so that the second load starts with a list of its own. The same node is read again;
    // the added attribute alone makes the mask stay.
    missing.clear();
    allowed.LoadFrom(node, dir.path(), version, TFileCheck{fcmCollect, &missing});
    EXPECT_TRUE(allowed.PictureMask);
}

} // namespace
} // namespace woc
