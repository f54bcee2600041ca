// The demo lab's Design.dat read through the registry as the program reads it: no prompt, and
// every style the program asks for is there.
#include "controls/styles/skin_styles.h"
#include "style_sheet_fixture.h"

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

} // namespace
} // namespace woc::test
