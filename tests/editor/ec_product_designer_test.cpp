// The styled designer and the layout view's style: values of a named style reach them, an
// empty name leaves their own.
#include "controls/styles/control_styles.h"
#include "controls/styles/style_kinds.h"
#include "controls/styles/style_registry.h"
#include "editor/designer/ec_product_designer.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

class StyledDesignerTest : public ::testing::Test {
protected:
    StyledDesignerTest()
    {
        RegisterStyleKinds(Registry);
        SetStyleRegistry(&Registry);
    }
    ~StyledDesignerTest() override { SetStyleRegistry(nullptr); }

    TStyleRegistry Registry;
};

TEST_F(StyledDesignerTest, NamedStyleColoursTheAreasAndAnEmptyNameKeepsThem)
{
    auto* style = dynamic_cast<TECProductDesignerStyle*>(Registry.FindStyleData("product_designer", "Book", true));
    ASSERT_NE(style, nullptr);
    style->CornerColor = 0x0000FF;       // red as 0x00BBGGRR
    style->LabelAreaColor = 0x00FF00;    // green
    style->PictureAreaColor = 0xFF0000;  // blue
    style->PageAreaColor = 0x102030;

    TECProductDesigner designer;
    const QColor corner = designer.Frame_CornerColor;
    const QColor page = designer.PageArea_Color;
    designer.ApplyStyle();
    EXPECT_EQ(designer.Frame_CornerColor, corner);
    EXPECT_EQ(designer.PageArea_Color, page);

    designer.SetStyle("book");
    EXPECT_EQ(designer.Frame_CornerColor, QColor(255, 0, 0));
    EXPECT_EQ(designer.LabelArea_Color, QColor(0, 255, 0));
    EXPECT_EQ(designer.PictureArea_Color, QColor(0, 0, 255));
    EXPECT_EQ(designer.PageArea_Color, QColor(0x30, 0x20, 0x10));
}

} // namespace
} // namespace woc::test
