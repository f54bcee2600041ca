// The layout thumbnail view's skin: the font of its style by name, taken again when the design
// is reloaded.
#include "controls/skin_fixture.h"
#include "controls/styles/control_styles.h"
#include "editor/photobook/area_thumb_view.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

using AreaThumbViewStyleTest = SkinTest;

TEST_F(AreaThumbViewStyleTest, TheNamedStyleGivesTheFontAndAReloadTakesItAgain)
{
    ReadSheet(R"(<font style="Small" name="Arial" size="15"/><area_thumb_view style="Pages" font="Small"/>)");
    QWidget page; // the reload reaches the controls inside windows
    TAreaThumbView& view = *new TAreaThumbView(&page);
    const QFont own = view.font();
    view.ApplyStyle(); // no name: its own font stays
    EXPECT_EQ(view.font(), own);

    view.SetStyle("pages");
    const auto* small = dynamic_cast<const TStyleSheetFontStyle*>(FindStyleData("font", "Small", false));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(view.font().pixelSize(), small->ToQFont().pixelSize());
    EXPECT_NE(view.font().pixelSize(), own.pixelSize());

    ReadSheet(R"(<font style="Small" name="Arial" size="22"/><area_thumb_view style="Pages" font="Small"/>)");
    const auto* larger = dynamic_cast<const TStyleSheetFontStyle*>(FindStyleData("font", "Small", false));
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(view.font().pixelSize(), larger->ToQFont().pixelSize());
}

} // namespace
} // namespace woc::test
