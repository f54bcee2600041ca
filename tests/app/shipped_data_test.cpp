// The demo lab's shipped data files that the application core reads at start-up.
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "common/test_util.h"
#include "foundation/files/install_config.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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
    // The demo speaks English to its customers: the language it names in its orders (order.xml's
    // locale and language, the update request) is English, in the lab's country.
    EXPECT_EQ(settings.Value("default_iso_language"), QByteArray("en"));
    EXPECT_EQ(settings.Value("languagecode"), QByteArray("en"));
    EXPECT_EQ(settings.Value("locale"), QByteArray("en_DE"));
    EXPECT_EQ(settings.Value("default_iso_country"), QByteArray("DE"));

    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), DataFolder());
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    EXPECT_EQ(GetLanguageText("Business days"), QStringLiteral("business days"));
    EXPECT_EQ(ExpandTextTags(QStringLiteral("{[lang]FromPrice}"), ttNone),
              QStringLiteral("from {[cheapestPrice]Prints.10} \u20AC per print"));
    ClearLanguageTexts();
    ClearPathMacros();

    const QImage mark = resources.GetGPBitmap(QStringLiteral("Images\\Warning_Small.png"));
    EXPECT_EQ(mark.size(), QSize(16, 16));
    EXPECT_TRUE(mark.hasAlphaChannel());
    ResetDebugConfig();
}

// The demo lab's English texts give every error message the program can show, with the
// placeholders of the message they replace: an English customer never reads a German one.
TEST(ShippedDataTest, EveryErrorMessageHasAnEnglishText)
{
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), DataFolder());
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    const auto placeholders = [](const QString& text) {
        return std::make_pair(text.count(QStringLiteral("%s")), text.count(QStringLiteral("%d")));
    };
    const std::vector<int32_t> codes = ErrorCodesWithMessage();
    ASSERT_GT(codes.size(), 100u);
    std::vector<std::pair<QByteArray, int32_t>> keys = {{kOtherErrorTextKey, 77}}; // 77: no message of its own
    for (const int32_t code : codes)
        keys.emplace_back(ErrorTextKey(code), code);
    for (const auto& [key, code] : keys) {
        SCOPED_TRACE(key.toStdString());
        const QString english = GetLanguageText(key);
        EXPECT_FALSE(english.trimmed().isEmpty());
        EXPECT_EQ(placeholders(english), placeholders(ErrorBaseMessage(code))) << english.toStdString();
    }
    TWOCError offline = MakeWOCError(46, "T");
    SetErrorTextSource([](const QByteArray& k) { return GetLanguageText(k); });
    EXPECT_TRUE(Utf8ToWide(GetWOCErrorText(offline)).startsWith(QStringLiteral("The connection to the internet")));
    SetErrorTextSource({});
    ClearLanguageTexts();
    ClearPathMacros();
}

// Texts the pages are designed with in German (the newsletter choice of the delivery data page,
// the CD order page's request, the folder tree's menu) read English in the demo lab's program.
TEST(ShippedDataTest, TheGermanDesignTextsReadEnglish)
{
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), DataFolder());
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    const QRegularExpression german(QStringLiteral(R"((^|\W)(und|akzeptieren|Sie|Bitte|Öffnen|Löschen)(\W|$))"));
    for (const char* key : {"Newsletter akzeptieren", "Bitte akzeptieren Sie die Bedingung zur Einbehaltung Ihrer CD.",
                            "Öffnen", "Kopieren", "Ausschneiden", "Einfügen", "Löschen", "Umbenennen"}) {
        SCOPED_TRACE(key);
        // Keyed as every text is, by its ANSI bytes.
        const QString english = GetLanguageText(WideToAnsi(QString::fromUtf8(key)));
        EXPECT_FALSE(english.isEmpty());
        EXPECT_FALSE(german.match(english).hasMatch()) << english.toStdString();
    }
    ClearLanguageTexts();
    ClearPathMacros();
}

TEST(ShippedDataTest, InstallationCarriesARegistryScrambleKeyOf42Bytes)
{
    SetInstallConfigFileForTests(DataFolder() + QStringLiteral("/Install.cfg"));
    EXPECT_EQ(GetInstallConfigValue(QStringLiteral("RegistryScrambleKey")).toLatin1().size(), 42);
    SetInstallConfigFileForTests({});
    ResetInstallConfig();
}

// The XML reader refuses entity declarations: no shipped document may need one. Every XML
// data file of the demo lab reads, in whatever stored form it is kept.
TEST(ShippedDataTest, EveryXMLDataFileReadsWithoutEntityDeclarations)
{
    SetInstallConfigFileForTests(DataFolder() + QStringLiteral("/Install.cfg"));
    int read = 0;
    QDirIterator files(DataFolder(), {"*.dat", "*.xnf", "*.xml", "*.pbl", "*.xsl"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        SCOPED_TRACE(file.toStdString());
        try {
            EXPECT_TRUE(ReadXMLDocumentFromFile(file));
            ++read;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GE(read, 40);
    SetInstallConfigFileForTests({});
    ResetInstallConfig();
}

} // namespace
} // namespace woc
