// Print-area layout operations: resizing with the elements, taking the elements that cross the
// cut lines, free placement, mirroring a cover, page halves and building from layout records.

#include "model/layout/quillmar_records.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Builds small print areas in memory, runs one layout operation on each and checks the resulting
// positions, sizes, tags and element lists. Area gives the size only, and AddFrame then fills the
// area with frames given by centre and size. Most operations are called on the area itself; the
// page halves also need an owning page to measure against, and loading takes its input from a
// layout record. Expected values follow from edges, so a frame centred at 20 and 40 wide starts at
// 0.
std::unique_ptr<TPrintDef> Area(double width, double height)
{
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->HSize = width;
    area->VSize = height;
    return area;
}

// The area keeps the frame; the returned pointer is only borrowed, so tests can read the frame
// again after the area was changed. The frame is looked up by the index the insertion returned.
TPictureDef* AddFrame(TPrintDef& area, double hcenter, double vcenter, double width, double height)
{
    const int index = area.InsertPictureDef(nullptr, -1);
    TPictureDef* frame = area.PictureDefs.GetItem(index);
    frame->SetHCenter(hcenter);
    frame->SetVCenter(vcenter);
    frame->SetHSize(width);
    frame->SetVSize(height);
    return frame;
}

TEST(PrintLayoutTest, ResizeWithElementsScalesUniformlyByTheFactorThatChanged)
{
    struct Case {
        double Width, Height, Factor;
    };
    // If only the height changes, its ratio counts: 150 / 100 gives 1.5. If both change, as in 300
    // x 50 with ratios 1.5 and 0.5, the height's 0.5 is expected. The last case changes nothing.
    for (const Case& c : {Case{200, 150, 1.5}, Case{300, 50, 0.5}, Case{200, 100, 1.0}}) {
        SCOPED_TRACE(c.Width * 1000 + c.Height);
        auto area = Area(200, 100);
        TPictureDef* frame = AddFrame(*area, 50, 40, 40, 20);
        area->ResizeWithElements(false, esmUniform, c.Width, c.Height, false, -2);
        EXPECT_DOUBLE_EQ(area->HSize, c.Width);
        EXPECT_DOUBLE_EQ(area->VSize, c.Height);
        EXPECT_NEAR(frame->HSize, 40 * c.Factor, 1e-9);
        EXPECT_NEAR(frame->VSize, 20 * c.Factor, 1e-9);
        // With the first argument false the frame is scaled about its own centre, even when the
        // area gets wider.
        EXPECT_DOUBLE_EQ(frame->HCenter, 50);
    }
}

TEST(PrintLayoutTest, ResizeWithElementsMovesByOffsetOrScaleAndKeepsTheTopLeftCorner)
{
    auto area = Area(200, 100);
    area->HCenter = 110;
    area->VCenter = 60;
    TPictureDef* frame = AddFrame(*area, 50, 40, 40, 20);
    area->ResizeWithElements(true, esmPerAxis, 300, 100, false, -2);
    // The left edge stays at 110 - 200 / 2 = 10, so the centre of the 300 wide area is 10 + 150 =
    // 160.
    EXPECT_DOUBLE_EQ(area->HCenter, 160);
    EXPECT_DOUBLE_EQ(area->VCenter, 60);
    // Per axis, position and width follow 300 / 200 = 1.5: 50 becomes 75 and 40 becomes 60. The
    // height ratio is 1, so the 20 stays.
    EXPECT_DOUBLE_EQ(frame->HCenter, 75);
    EXPECT_DOUBLE_EQ(frame->HSize, 60);
    EXPECT_DOUBLE_EQ(frame->VSize, 20);

    auto shifted = Area(200, 100);
    TPictureDef* other = AddFrame(*shifted, 50, 40, 40, 20);
    shifted->ResizeWithElements(true, esmNone, 220, 140, true, -2);
    // Without scaling the frame moves by half the growth: (220 - 200) / 2 = 10 across and (140 -
    // 100) / 2 = 20 down.
    EXPECT_DOUBLE_EQ(other->HCenter, 60);
    EXPECT_DOUBLE_EQ(other->VCenter, 60);
    EXPECT_DOUBLE_EQ(other->HSize, 40);
}

TEST(PrintLayoutTest, ExtractCutOverlapsTakesBorderElementsAndThoseCrossingACut)
{
    auto area = Area(200, 100);
    AddFrame(*area, 20, 50, 40, 20)->Name = "touches left border";
    AddFrame(*area, 100, 50, 20, 20)->Name = "inside";
    // Spans 10 to 20, so it is clear of the border and is taken only once a cut line falls between
    // these values.
    AddFrame(*area, 15, 50, 10, 10)->Name = "crosses left cut";
    const auto plain = area->ExtractCutOverlaps();
    ASSERT_EQ(plain->PictureDefs.Count(), 1);
    EXPECT_EQ(plain->PictureDefs.GetItem(0)->Name, "touches left border");
    EXPECT_DOUBLE_EQ(plain->HSize, 200);
    EXPECT_EQ(plain->Owner, nullptr);

    // A cut at 14 runs through the frame from 10 to 20. The border frame must turn up again too,
    // so the first extraction may not have removed it from the area.
    area->GetCutRect(ctInnerLeft)->CutLeft = 14;
    const auto cut = area->ExtractCutOverlaps();
    ASSERT_EQ(cut->PictureDefs.Count(), 2);
    EXPECT_EQ(cut->PictureDefs.GetItem(1)->Name, "crosses left cut");
}

TEST(PrintLayoutTest, FindFreePlacementInAnEmptyAndAFullArea)
{
    auto area = Area(200, 100);
    QPointF position;
    area->FindFreePlacement(position, 40, 30, 23, 17);
    // The position is the top left corner, with the start 23, 17 brought down to steps of 10.
    EXPECT_EQ(position, QPointF(20, 10));

    // Frames on every diagonal step leave only the centre.
    auto full = Area(200, 100);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            AddFrame(*full, 10 * i + 5, 10 * j + 5, 10, 10);
    full->FindFreePlacement(position, 40, 30, 0, 0);
    // The centred corner is (200 - 40) / 2 = 80 and (100 - 30) / 2 = 35.
    EXPECT_EQ(position, QPointF(80, 35));
}

TEST(PrintLayoutTest, MirrorCoverWithoutSpineLeavesAnEmptySpineAndSwapsTheHalves)
{
    auto area = Area(300, 100);
    area->Tag = 4;
    area->GetCutRect(ctCoverBack)->CutLeft = 5;
    area->GetCutRect(ctCoverFront)->CutRight = 5;
    AddFrame(*area, 60, 50, 40, 40)->Name = "back";
    AddFrame(*area, 240, 50, 40, 40)->Name = "front";
    area->MirrorCover();
    // Only back and front cuts were set above, so the spine entry has to come from the mirroring.
    const TCutRect* spine = area->FindCutRect(ctCoverSpine);
    ASSERT_NE(spine, nullptr);
    EXPECT_EQ(spine->CutLeft + spine->CutRight + spine->CutTop + spine->CutBottom, 0);
    ASSERT_EQ(area->PictureDefs.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TPictureDef* frame = area->PictureDefs.GetItem(i);
        SCOPED_TRACE(frame->Name.constData());
        // Frames are told apart by name because the order after mirroring is not part of the
        // check. The middle of the 300 wide area is 150.
        if (frame->Name == "front")
            EXPECT_LT(frame->HCenter, 150);
        else
            EXPECT_GT(frame->HCenter, 150);
    }
}

TEST(PrintLayoutTest, PageHalvesReplaceTheTag)
{
    TPageDef page(nullptr);
    page.HSize = 400;
    page.VSize = 200;
    const int index = page.InsertPrintDef(std::make_unique<TPrintDef>(&page), -1);
    TPrintDef* area = page.PrintDefs.GetItem(index);
    // Bits above the low ones are set on purpose: the half must replace the whole tag, not just
    // its lower part.
    area->Tag = 0x307;
    area->MakeRightHalf();
    EXPECT_EQ(area->Tag, 2);
    EXPECT_DOUBLE_EQ(area->HCenter, 300);
    EXPECT_DOUBLE_EQ(area->HSize, 200);
    area->MakeLeftHalf();
    EXPECT_EQ(area->Tag, 1);
    area->MakeFullPage();
    EXPECT_EQ(area->Tag, 4);
    EXPECT_DOUBLE_EQ(area->HSize, 400);
    area->Tag = 0x100;
    area->HCenter = 295;
    area->ClassifyPagePosition();
    // Unlike the Make calls, classifying keeps the 0x100 and adds the 2 of a right half; 295 need
    // not match the exact centre of 300.
    EXPECT_EQ(area->Tag, 0x102);
}

TEST(PrintLayoutTest, LoadFromLayoutRecordAddsFramesAndLabelsWithTheCountClamped)
{
    TQuillmarLayoutRecord record;
    record.SetSize(210, 297);
    record.SetPageSide(2);
    record.SetLayoutIndex(7);
    TQuillmarLayoutEntry frame;
    frame.Kind = 0;
    frame.PhotoRef = 42;
    frame.HCenter = 50;
    frame.VCenter = 60;
    frame.HSize = 80;
    frame.VSize = 40;
    frame.Angle = 0.5f;
    TQuillmarLayoutEntry other = frame;
    other.Kind = 2;
    TQuillmarLayoutEntry label = frame;
    label.Kind = 1;
    label.Angle = 0;
    record.SetEntry(0, frame);
    record.SetEntry(1, other);
    record.SetEntry(2, label);
    record.SetEntryCount(3);

    TPrintDef area(nullptr);
    // This frame must survive the loading, which is why the loaded one is expected at index 1.
    area.InsertPictureDef(nullptr, -1);
    area.LoadFromLayoutRecord(record);
    EXPECT_EQ(area.Tag, 2);
    EXPECT_DOUBLE_EQ(area.HSize, 210);
    EXPECT_EQ(area.LayoutIndex, 7);
    // One earlier frame plus the entry of kind 0; kind 2 yields neither a frame nor a label.
    ASSERT_EQ(area.PictureDefs.Count(), 2);
    const TPictureDef* made = area.PictureDefs.GetItem(1);
    EXPECT_DOUBLE_EQ(made->HCenter, 50);
    EXPECT_DOUBLE_EQ(made->HSize, 80);
    EXPECT_NEAR(made->Angle, 0.5, 1e-6);
    EXPECT_EQ(made->Photo->Serial, 42);
    EXPECT_EQ(made->Photo->SourcePictureId, 42);
    EXPECT_EQ(area.LabelDefs.Count(), 1);

    // A count far beyond the record's room reads only what the record holds.
    QByteArray bytes(reinterpret_cast<const char*>(record.Data()), TQuillmarLayoutRecord::Size);
    TQuillmarLayoutRecord huge = TQuillmarLayoutRecord::FromBytes(bytes);
    huge.SetEntryCount(100000);
    TPrintDef big(nullptr);
    big.LoadFromLayoutRecord(huge);
    EXPECT_LE(big.PictureDefs.Count() + big.LabelDefs.Count(), 101);

    TQuillmarLayoutRecord empty = TQuillmarLayoutRecord::FromBytes(bytes);
    empty.SetEntryCount(0);
    TPrintDef bare(nullptr);
    bare.LoadFromLayoutRecord(empty);
    EXPECT_EQ(bare.PictureDefs.Count() + bare.LabelDefs.Count(), 0);
    // Page side and layout index are taken over even when there are no entries.
    EXPECT_EQ(bare.Tag, 2);
    EXPECT_EQ(bare.LayoutIndex, 7);
}

} // namespace
} // namespace woc
