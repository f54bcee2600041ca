// Area and graphic elements: the photo they own, rotation, the plain mouse edit, and temporary
// picture files shared by copied photos.

#include "foundation/xml/xml_dom.h"
#include "model/elements/area_def.h"
#include "model/elements/temp_file_manager.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace woc {
namespace {

// Checks the geometry, XML form and file ownership of page elements without drawing anything.
// TTestGraphic fills in the virtual methods of TGraphicDef with the least that works, handing the
// file queries to its Photo, so that rotation and coordinate mapping can be tried on a bare
// element; the reading of usage and the mouse edit run on TPrintDef. Elements are made with a null
// owner, and values are set directly or read from short XML texts.
class TTestGraphic : public TGraphicDef {
public:
    using TGraphicDef::TGraphicDef;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override
    {
        return std::make_unique<TTestGraphic>(owner);
    }
    bool CollectMissingFiles(QStringList* files) override { return Photo->CollectMissingFiles(files); }
    int CountPictureFiles() override { return Photo->CountPictureFiles(); }
    int GetListIndex() const override { return -1; }
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override { return nullptr; }
    void MakeBackup() override {}
    void RestoreFromBackup() override {}
    std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const override
    {
        auto copy = std::make_unique<TTestGraphic>(owner);
        copy->Assign(this, flags);
        return copy;
    }
};

TEST(AreaDef, AngleIsNormalisedAndWrittenInDegrees)
{
    const auto doc = TXMLDocument::Parse("<e client_h_size='40' client_v_size='20' angle='190'/>");
    TTestGraphic element(nullptr);
    int64_t version = 11000;
    element.ReadXML(doc->DocumentElement(), version);
    // Angle is held in radians and wrapped into the half turn either way: 190 - 360 = -170
    // degrees.
    EXPECT_NEAR(element.Angle * 180 / M_PI, -170, 1e-9);

    TXMLDocument out;
    TXMLNode node = out.AddChild("e");
    element.WriteXML(node, false);
    // The text is compared exactly, so rounding from the trip through radians must not show in the
    // written number.
    EXPECT_EQ(node.GetAttribute("angle"), QStringLiteral("-170"));
    // Overlay true and fixed false are defaults and not written.
    EXPECT_FALSE(node.HasAttribute("overlay"));
    EXPECT_FALSE(node.HasAttribute("fixed"));
}

TEST(AreaDef, RotatedBoxAndCoordinateMapping)
{
    TTestGraphic element(nullptr);
    element.HSize = 40;
    element.VSize = 20;
    element.SetAngle(M_PI / 2);
    // A quarter turn swaps the sides of the bounding box: 40 x 20 becomes 20 x 40, while HSize and
    // VSize keep the unturned size.
    EXPECT_NEAR(element.GetHSize(), 20, 1e-12);
    EXPECT_NEAR(element.GetVSize(), 40, 1e-12);

    element.SetAngle(0.3);
    for (const QPointF& p : {QPointF(0, 0), QPointF(40, 20), QPointF(12.5, 3)}) {
        const QPointF back = element.OuterToClient(element.ClientToOuter(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-9);
        EXPECT_NEAR(back.y(), p.y(), 1e-9);
    }
    // The angle to a point straight above the centre is 0, to its left +pi/2.
    element.HCenter = 50;
    element.VCenter = 50;
    // The vertical axis grows downwards, so (50, 10) lies above the centre (50, 50).
    EXPECT_NEAR(element.GetAngleToPoint(50, 10), 0, 1e-12);
    EXPECT_NEAR(element.GetAngleToPoint(10, 50), M_PI / 2, 1e-12);
}

TEST(AreaDef, RightPageElementsReadAsFixed)
{
    TPrintDef area(nullptr);
    const auto doc = TXMLDocument::Parse("<e usage='2'/>");
    int64_t version = 11000;
    area.ReadXML(doc->DocumentElement(), version);
    EXPECT_TRUE(area.Fixed);
}

TEST(AreaDef, CornerDragKeepsTheAspectRatio)
{
    TPrintDef area(nullptr);
    area.HCenter = 50;
    area.VCenter = 25;
    area.HSize = 100;
    area.VSize = 50;
    double dx = 10, dy = 0;
    area.MouseEdit(dx, dy, 0, 0, cmsTLCorner);
    // The mouse moved by (10, 0), but the corner may only follow the 2:1 diagonal: the projection
    // is (10 * 2 + 0 * 1) / 5 = 4 times (2, 1), or (8, 4). It is written back into dx and dy.
    EXPECT_DOUBLE_EQ(dx, 8);
    EXPECT_DOUBLE_EQ(dy, 4);
    EXPECT_DOUBLE_EQ(area.HSize, 92);
    EXPECT_DOUBLE_EQ(area.VSize, 46);
    // The centre moves by half the correction, which keeps the opposite corner in place: 54 + 92 /
    // 2 = 100, as before.
    EXPECT_DOUBLE_EQ(area.HCenter, 54);
    EXPECT_DOUBLE_EQ(area.VCenter, 27);

    double mx = 3, my = -2;
    area.MouseEdit(mx, my, 0, 0, cmsLBorder);
    // A border drag moves the whole area and leaves its size alone: 54 + 3 = 57 and 27 - 2 = 25.
    EXPECT_DOUBLE_EQ(area.HCenter, 57);
    EXPECT_DOUBLE_EQ(area.VCenter, 25);
    EXPECT_DOUBLE_EQ(area.HSize, 92);
}

TEST(AreaDef, CopiedPhotosShareATemporaryFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("temp_photo.jpg"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    {
        auto first = std::make_unique<TPhotoDef>(nullptr);
        first->File = file;
        first->IsTempFile = true;
        // Setting File and IsTempFile directly counts nothing, so the first reference is added by
        // hand; Assign then adds the one for the copy.
        GetTempFileManager().AddReference(file);
        auto second = std::make_unique<TPhotoDef>(nullptr);
        second->Assign(first.get(), 0);
        EXPECT_EQ(GetTempFileManager().ReferenceCount(file), 2);
        first.reset();
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(second->File, file);
    }
    // The second photo went with the block above, and giving up the last reference deletes the
    // file.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(GetTempFileManager().ReferenceCount(file), 0);
}

} // namespace
} // namespace woc
