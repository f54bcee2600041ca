// The demo lab's shipped data files that the application core reads at start-up.
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "common/test_util.h"
#include "foundation/files/install_config.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

QString DataFolder()
{
    return QDir::cleanPath(test::FixturePath(QStringLiteral("../../data")));
}

TEST(ShippedDataTest, SettingsTextsAndWarningMarkAreReadable)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(QFile::link(DataFolder(), program.path() + QStringLiteral("/Data")));
    test::LoadDebugConfigText(program.path(), "DebugMode=0\n");
    TECResourceManager resources;
    resources.SetProjectDirectory(program.path() + u'/');
    resources.SetDataFolder(QStringLiteral("Data"));
    resources.ResolveRoots();

    TSettingsList settings;
    ASSERT_TRUE(ReadSettingsFromRoot(settings, resources, QStringLiteral("AppIni.dat"), rrData));
    const TStartupSettings startup = ReadStartupSettings(settings);
    EXPECT_EQ(startup.web_protocol, 5);
    EXPECT_EQ(startup.regmainkey, QByteArray("Software\\DemoLab\\PhotoOrder\\"));
    EXPECT_EQ(startup.price_list_row_color_1, QByteArray("#F4F4F4"));
    EXPECT_EQ(ReadPrintOrderSettings(settings).basefee_display_mode, 1);

    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), DataFolder());
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    EXPECT_EQ(GetLanguageText("Business days"), QStringLiteral("business days"));
    EXPECT_EQ(ExpandTextTags(QStringLiteral("{[lang]FromPrice}"), ttNone),
              QStringLiteral("from {[cheapestPrice]Prints.10} per print"));
    ClearLanguageTexts();
    ClearPathMacros();

    const QImage mark = resources.GetGPBitmap(QStringLiteral("Images\\Warning_Small.png"));
    EXPECT_EQ(mark.size(), QSize(16, 16));
    EXPECT_TRUE(mark.hasAlphaChannel());
    ResetDebugConfig();
}

TEST(ShippedDataTest, InstallationCarriesARegistryScrambleKeyOf42Bytes)
{
    SetInstallConfigFileForTests(DataFolder() + QStringLiteral("/Install.cfg"));
    EXPECT_EQ(GetInstallConfigValue(QStringLiteral("RegistryScrambleKey")).toLatin1().size(), 42);
    SetInstallConfigFileForTests({});
    ResetInstallConfig();
}

} // namespace
} // namespace woc
