#include "ui/shell/shell_styles.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "ui_fixture.h"

#include <QWidget>

namespace woc::test {
namespace {

// A control made without bounds keeps the size it was born with, so a caller that aligns or
// places it later is not handed a collapsed control; with bounds it stands there at once (a
// button's height and width follow its style and caption, so only its place is checked).
TEST(ShellMakers, BoundsPlaceOnlyWhenGivenAndATagOnlyWhenSet)
{
    QWidget parent;
    parent.resize(400, 300);
    const QRect bornLabel = TECLabel(&parent).geometry();
    ASSERT_FALSE(bornLabel.size().isEmpty());
    const QRect placed(10, 20, 120, 28);

    TECButton* loose = MakeButton(&parent, "Loose", "NoSuchStyle", "Caption", {}, "Grey");
    EXPECT_EQ(loose->objectName(), QStringLiteral("Loose"));
    EXPECT_EQ(loose->Caption(), QByteArray("Caption"));
    EXPECT_FALSE(loose->property("Tag").isValid());

    TECButton* tagged = MakeButton(&parent, "Tagged", "NoSuchStyle", "-", placed, "Grey", {}, -1);
    EXPECT_EQ(tagged->pos(), placed.topLeft());
    EXPECT_EQ(tagged->property("Tag").toInt(), -1);

    EXPECT_EQ(MakeLabel(&parent, "LooseLabel", "NoSuchStyle", "Text")->geometry(), bornLabel);
    TECLabel* label = MakeLabel(&parent, "PlacedLabel", "NoSuchStyle", "Text", placed);
    EXPECT_EQ(label->geometry(), placed);
    EXPECT_EQ(label->Caption(), QByteArray("Text"));
}

// Without language texts a caption is its own translation, as the byte text the controls take.
TEST(ShellMakers, ACaptionWithoutTranslationStaysAsWritten)
{
    EXPECT_EQ(TranslatedCaption("Add pictures"), QByteArray("Add pictures"));
    EXPECT_EQ(TranslatedCaption(QByteArray()), QByteArray());
}

} // namespace
} // namespace woc::test
