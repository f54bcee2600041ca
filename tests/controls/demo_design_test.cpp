// The demo lab's Design.dat read through the registry as the program reads it: no prompt, and
// every style the program asks for is there.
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

} // namespace
} // namespace woc::test
