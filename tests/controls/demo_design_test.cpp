// The demo lab's Design.dat read through the registry as the program reads it: no prompt, and
// every style the program asks for is there.
#include "style_sheet_fixture.h"

#include "controls/styles/builtin_design.h"
#include "controls/styles/skin_styles.h"
#include "foundation/resources/design_fallback.h"

#include <QFile>

namespace woc::test {
namespace {

class DemoDesignTest : public StyleSheetTest {};

TEST_F(DemoDesignTest, TheDemoDesignHoldsEveryStyleTheProgramAsksFor)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    ASSERT_TRUE(QFile::link(DemoDataPath(), project.filePath(QStringLiteral("Data"))));
    TECResourceManager manager;
    manager.SetProjectDirectory(project.path());
    manager.SetDataFolder(QStringLiteral("Data"));
    manager.SetResourceFile(QStringLiteral("Resources"));
    manager.SetDesignFile(QStringLiteral("Design.dat"));
    manager.ReloadDesign();

    EXPECT_TRUE(Asked.empty()) << AskedTexts().join('\n').toStdString();
    const struct {
        const char* kind;
        const char* name;
    } wanted[] = {
        // the product editor's designer
        {"product_designer", "Product"}, {"product_designer", "Calendar"}, {"product_designer", "PhotoBook"},
        // the prices page
        {"panel", "PopupFrame"}, {"panel", "PopupFrameTitle"}, {"label", "TitleBar"}, {"label", "BG01_Text"},
        {"html_viewer", "Standard"},
        // Forms.dat and the per-form font
        {"button", "Green"}, {"button", "NavIcon"}, {"font", "Standard"},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(std::string(w.kind) + " " + w.name);
        EXPECT_TRUE(manager.HasStyle(w.kind, w.name));
    }
    // A style of every kind, so no control falls back to bare defaults.
    for (const QByteArray& kind : Registry.KindNames()) {
        SCOPED_TRACE(kind.toStdString());
        EXPECT_FALSE(Registry.StyleNames(kind)->isEmpty());
    }
}

// A disabled page dims its texts: every label keeps the face, size and weight of its font (a
// heading stays a heading) and takes another colour.
TEST_F(DemoDesignTest, ADisabledLabelKeepsItsFontAndOnlyDims)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    ASSERT_TRUE(QFile::link(DemoDataPath(), project.filePath(QStringLiteral("Data"))));
    TECResourceManager manager;
    manager.SetProjectDirectory(project.path());
    manager.SetDataFolder(QStringLiteral("Data"));
    manager.SetResourceFile(QStringLiteral("Resources"));
    manager.SetDesignFile(QStringLiteral("Design.dat"));
    manager.ReloadDesign();

    const std::optional<QList<QByteArray>> names = Registry.StyleNames("label");
    ASSERT_TRUE(names && !names->isEmpty());
    for (const QByteArray& name : *names) {
        SCOPED_TRACE(name.toStdString());
        const auto* label = Style<TLabelData>("label", name.constData());
        ASSERT_NE(label, nullptr);
        if (label->Font.Style == nullptr)
            continue;
        ASSERT_NE(label->FontDis.Style, nullptr) << "no disabled font";
        const TWOCFont& font = label->Font.Style->Font;
        const TWOCFont& dimmed = label->FontDis.Style->Font;
        EXPECT_EQ(dimmed.GetName(), font.GetName());
        EXPECT_EQ(dimmed.GetHeight(), font.GetHeight());
        EXPECT_EQ(dimmed.GetStyle(), font.GetStyle());
        EXPECT_NE(dimmed.GetColor(), font.GetColor());
    }
}

// A Design.dat that does not parse: the prompt about it, then the built-in look for every
// button the lab's names ask for, without a prompt for each missing name; a readable design
// afterwards is the lab's look again.
TEST_F(DemoDesignTest, AnUnreadableDesignGivesWayToTheBuiltInLook)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    WriteFile(project.filePath(QStringLiteral("Data/Design.dat")), "<?xml version=\"1.0\"?><design><button style=\"Green\"");
    TECResourceManager manager;
    manager.SetProjectDirectory(project.path());
    manager.SetDataFolder(QStringLiteral("Data"));
    manager.SetDesignFile(QStringLiteral("Design.dat"));
    SetBuiltInDesign(kBuiltInDesign);
    manager.ReloadDesign();

    EXPECT_TRUE(DesignUnreadable());
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith(QStringLiteral("Parse error in design config file"))) << Asked[0].Text.toStdString();
    EXPECT_FALSE(Registry.StylesLoaded());
    for (const char* name : {"Green", "NavIcon", "Standard"}) {
        SCOPED_TRACE(name);
        const auto* button = dynamic_cast<const TButtonStyle*>(Registry.GetStyleData("button", name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Color, 0xEBE7E4u); // "#E4E7EB": a light face, not the black of no style
    }
    EXPECT_EQ(Asked.size(), 1u) << AskedTexts().join('\n').toStdString();

    WriteFile(project.filePath(QStringLiteral("Data/Design.dat")),
              "<design><button style=\"Green\" color=\"#00FF00\"/></design>");
    manager.ReloadDesign();
    SetBuiltInDesign({});
    EXPECT_FALSE(DesignUnreadable());
    EXPECT_TRUE(Registry.StylesLoaded());
    const auto* green = dynamic_cast<const TButtonStyle*>(Registry.GetStyleData("button", "Green"));
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->Color, 0x00FF00u);
}

} // namespace
} // namespace woc::test
