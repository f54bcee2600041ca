// Moving, resizing and rotating graphic elements inside a print area: bounds, size and aspect
// limits, the fixed corner of a resize, and the rotation table's snapping.

#include "model/elements/area_def.h"
#include "model/elements/model_helpers.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace woc {
namespace {

// Drives the editing code of TGraphicDef through a minimal concrete element on a bare print area
// of 100 x 100. Each test places the element, calls MakeBackup, and then passes offsets or angles
// to the limiting calls and to MouseEdit, which change them in place. The backup has to come
// first, because offsets count from it and not from the element's current place. Two members of
// the element let a test set its own aspect limits and allowed angles, and permission to rotate is
// a global switch.
class TEditElement : public TGraphicDef {
public:
    using TGraphicDef::TGraphicDef;
    // Carries AspectLimits and AllowedAngle over by hand. They are declared in this class, so the
    // Assign inherited from the base cannot know them, and a clone would lose its limits.
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override
    {
        auto made = std::make_unique<TEditElement>(owner);
        made->OverlapFraction = OverlapFraction;
        made->AspectLimits = AspectLimits;
        made->AllowedAngle = AllowedAngle;
        return made;
    }
    bool CollectMissingFiles(QStringList* files) override { return Photo->CollectMissingFiles(files); }
    int CountPictureFiles() override { return Photo->CountPictureFiles(); }
    int GetListIndex() const override { return -1; }
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override { return nullptr; }
    bool CanRotate() const override { return PhotoBookCanRotate(); }
    void MakeBackup() override { MakeBackupCopy(); }
    void RestoreFromBackup() override { RestoreBackupCopy(); }
    std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const override
    {
        std::unique_ptr<TSizeDef> made = Create(owner);
        // The cast holds because Create here makes a TEditElement. Ownership passes through the
        // raw pointer into the returned one.
        auto* copy = static_cast<TEditElement*>(made.release());
        copy->Assign(this, flags);
        return std::unique_ptr<TGraphicDef>(copy);
    }
    bool TestAngle(double angle) override
    {
        // The test's rule replaces the base class check altogether, so the bounds do not count
        // while it is set; the permission to rotate still does.
        if (AllowedAngle)
            return CanRotate() && AllowedAngle(angle);
        return TGraphicDef::TestAngle(angle);
    }

    // Smallest and largest aspect ratio, none when 0.
    QPointF AspectLimits;
    std::function<bool(double)> AllowedAngle;

protected:
    bool GetAspectLimits(double& smallest, double& largest) const override
    {
        // True only when both values are 0. The caller's variables are then left untouched, and
        // false means there is no limit.
        if (AspectLimits.isNull())
            return false;
        smallest = AspectLimits.x();
        largest = AspectLimits.y();
        return true;
    }
};

class GraphicEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrintArea.HSize = 100;
        PrintArea.VSize = 100;
        // Centre first, then width and height: the element covers 30 to 70 across and 40 to 60
        // down.
        Element.SetRect(50, 50, 40, 20);
    }
    void TearDown() override { SetPhotoBookCanRotate(false); }

    // Declared before the element, which keeps a pointer to it, so the area is built first and
    // destroyed last.
    TPrintDef PrintArea{nullptr};
    TEditElement Element{&PrintArea};
};

TEST_F(GraphicEditTest, BoundsWidenByTheOverlapFraction)
{
    PrintArea.HSize = 300;
    Element.SetRect(150, 50, 100, 20);
    // The bounds move out by 0.7 of the element's own size on each side: 70 across, giving -70 and
    // 370, and 14 down, giving -14.
    Element.OverlapFraction = 0.7;
    Element.InvalidateBounds();
    EXPECT_DOUBLE_EQ(Element.GetBoundsLeft(), -70);
    EXPECT_DOUBLE_EQ(Element.GetBoundsRight(), 370);
    EXPECT_DOUBLE_EQ(Element.GetBoundsTop(), -14);
    EXPECT_TRUE(Element.GetCanMoveLeft());
}

TEST_F(GraphicEditTest, DraggedPastTheBottomEndsOnTheBound)
{
    Element.SetRect(50, 80, 40, 20);
    Element.MakeBackup();
    // The bottom edge starts at 90, so only 10 of the 30 are left before the bound at 100.
    double dx = 0, dy = 30;
    Element.ClampMoveOffset(dx, dy);
    EXPECT_DOUBLE_EQ(dy, 10);
    Element.MouseEdit(dx, dy, 0, 0, 0, cmsBBorder);
    EXPECT_DOUBLE_EQ(Element.GetTop() + Element.GetVSize(), 100);
    EXPECT_FALSE(Element.GetCanMoveDown());
    EXPECT_TRUE(Element.GetCanMoveUp());

    // Past the top bound the top bound wins.
    dx = -60;
    dy = -200;
    Element.ClampMoveOffset(dx, dy);
    // The element has moved since, yet the offset is still measured from the backup's centre at
    // 80: 80 - 10 - 70 = 0.
    EXPECT_DOUBLE_EQ(Element.Backup->VCenter - 10 + dy, 0);
    EXPECT_DOUBLE_EQ(Element.Backup->HCenter - 20 + dx, 0);
}

TEST_F(GraphicEditTest, ResizeKeepsTheOppositeCorner)
{
    for (const double degrees : {0.0, 30.0, -120.0}) {
        SCOPED_TRACE(degrees);
        Element.SetRect(50, 50, 40, 20);
        Element.SetAngle(degrees * M_PI / 180);
        Element.ClearBackup();
        Element.MakeBackup();
        QPointF br, bl, tl, tr;
        Element.GetCorner(br, bl, tl, tr);
        // The offsets run along the element's own turned axes, so the size becomes 50 x 25 at each
        // angle. The centre has to shift as well to hold the top-left corner in place.
        double dx = 10, dy = 5;
        Element.MouseEdit(dx, dy, 0, 0, 0, cmsBRCorner);
        EXPECT_NEAR(Element.HSize, 50, 1e-9);
        EXPECT_NEAR(Element.VSize, 25, 1e-9);
        QPointF br2, bl2, tl2, tr2;
        Element.GetCorner(br2, bl2, tl2, tr2);
        EXPECT_NEAR(tl2.x(), tl.x(), 1e-9);
        EXPECT_NEAR(tl2.y(), tl.y(), 1e-9);
    }
}

TEST_F(GraphicEditTest, MaskAspectLimitStopsAMidPointDrag)
{
    PrintArea.HSize = PrintArea.VSize = 500;
    Element.SetRect(250, 250, 50, 40);
    Element.AspectLimits = QPointF(0.5, 2);
    Element.MakeBackup();
    // The height stays 40 and the largest ratio is 2, so the width stops at 80 and only 30 of the
    // 60 remain.
    double dx = 60, dy = 0;
    Element.LimitResize(dx, dy, false, cmsRMid);
    EXPECT_NEAR(dx, 30, 1e-9);
    Element.MouseEdit(dx, dy, 0, 0, 0, cmsRMid);
    EXPECT_NEAR(Element.HSize, 80, 1e-9);
}

TEST_F(GraphicEditTest, CornerResizeStopsAtTheBounds)
{
    Element.MakeBackup();
    // The line from the fixed top-left corner through the dragged one leaves at the right edge.
    double dx = 100, dy = 50;
    Element.LimitResize(dx, dy, false, cmsBRCorner);
    EXPECT_NEAR(dx, 30, 1e-6);
    EXPECT_NEAR(dy, 15, 1e-6);
    // A masked frame keeps its aspect ratio along the diagonal it reached.
    Element.AspectLimits = QPointF(0.5, 4);
    // A width of 50 at height 20 would be a ratio of 2.5, still inside the limits of 0.5 to 4.
    // Getting 2 therefore shows that the ratio is held and not merely limited.
    dx = 10;
    dy = 0;
    Element.LimitResize(dx, dy, false, cmsBRCorner);
    EXPECT_NEAR((40 + dx) / (20 + dy), 2, 1e-9);
}

TEST_F(GraphicEditTest, RotationIsRefusedWithoutPermission)
{
    SetPhotoBookCanRotate(false);
    Element.MakeBackup();
    for (const double delta : {0.1, 1.0, -2.5}) {
        double d = delta;
        EXPECT_TRUE(Element.SnapRotationDelta(d));
        EXPECT_EQ(d, 0);
    }
}

TEST_F(GraphicEditTest, ForbiddenAnglesSnapToTheNearerAllowedEnd)
{
    SetPhotoBookCanRotate(true);
    // Allowed only from 0 to 30 degrees.
    Element.AllowedAngle = [](double angle) {
        const double degrees = angle * 180 / M_PI;
        return degrees <= 30.0001;
    };
    Element.MakeBackup();
    double delta = 40 * M_PI / 180;
    EXPECT_FALSE(Element.SnapRotationDelta(delta));
    EXPECT_NEAR(delta * 180 / M_PI, 30, 1e-9);
    // 350 degrees lies 10 from the full turn but 320 from the allowed end at 30, so it goes back
    // to the start. The result is true here, as in the refusal above, and false for 40, which ends
    // at 30.
    delta = 350 * M_PI / 180;
    EXPECT_TRUE(Element.SnapRotationDelta(delta));
    delta = 20 * M_PI / 180;
    EXPECT_FALSE(Element.SnapRotationDelta(delta));
    EXPECT_NEAR(delta * 180 / M_PI, 20, 1e-9);
    // Entries are tenths of a degree. The forbidden stretch from 30 to 360 has its middle at 195,
    // so entry 1950 still belongs to the lower end (state 2) and 1951 to the upper one (state 1).
    EXPECT_EQ(Element.GetRotationEntry(1950).State, 2);
    EXPECT_EQ(Element.GetRotationEntry(1951).State, 1);
}

TEST_F(GraphicEditTest, RotationTableFollowsTheBounds)
{
    SetPhotoBookCanRotate(true);
    // A long element near the top edge may only turn a little.
    Element.SetRect(50, 10, 80, 10);
    Element.MakeBackup();
    EXPECT_EQ(Element.GetRotationEntry(0).State, 0);
    // Upright, the element would reach 40 above its centre at 10, well past the top edge.
    EXPECT_NE(Element.GetRotationEntry(900).State, 0);
    double delta = M_PI / 2;
    Element.SnapRotationDelta(delta);
    EXPECT_LT(std::fabs(delta), M_PI / 2);
    EXPECT_TRUE(Element.TestAngle(delta));
}

TEST_F(GraphicEditTest, MoveIsLimitedToKeepMostOfTheElementOnItsArea)
{
    SetPhotoBookPreventOverlap(true);
    Element.MakeBackup();
    double dx = 500, dy = 0;
    // ClampMoveOffset is left out on purpose of the check: MouseEdit alone must hold back an
    // offset that would put the centre at 550.
    Element.MouseEdit(dx, dy, 0, 0, 0, cmsLBorder);
    // m = 0.3 x 20: the centre may go 6 mm beyond the right edge.
    EXPECT_NEAR(Element.HCenter, 106, 1e-5);
}

} // namespace
} // namespace woc
