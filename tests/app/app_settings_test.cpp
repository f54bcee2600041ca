/*
 * Checks how settings reach the application: which files are read, which of them wins, and how raw
 * text becomes numbers, flags, modes and defaults. The fixture builds a program folder in a
 * temporary directory; its tests write files there and then call `Load`, so a later change to a
 * file shows only after another load. The remaining tests fill a settings list by hand and pass it
 * to the readers. The debug configuration is shared by the whole process, so the fixture sets it
 * before each test and resets it afterwards.
 */
#include "app/core/app_settings.h"
#include "app/core/settings_source.h"

#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// A program folder with the five resource roots and the plain settings file.
class SettingsSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub : {"Resources", "Resources.en", "Data", "Data.en"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        m_resources.SetDesignMode(true);
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.SetResourceFile(QStringLiteral("Resources"));
        m_resources.SetLanguageExt("en");
        // Comes last because it works from the folders and the language extension set above.
        m_resources.ResolveRoots();
        // Debug mode decides whether the program folder's AppIni.dat is read, so it is switched
        // off explicitly here.
        test::LoadDebugConfigText(m_dir.path(), "DebugMode=0\n");
    }
    void TearDown() override { ResetDebugConfig(); }

    void Write(const QString& relative, const QByteArray& content)
    {
        QFile file(m_dir.path() + u'/' + relative);
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QByteArray Ini(const QByteArray& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ini><group name=\"g\">" + values + "</group></ini>\n";
    }
    TSettingsList Load()
    {
        // Each load starts from an empty list, so no value of an earlier load can hide a missing
        // one.
        TSettingsList settings;
        TSettingsSourceOptions options;
        options.TextFileFolder = m_dir.path();
        LoadSettingsSources(settings, m_resources, options);
        return settings;
    }

    QTemporaryDir m_dir;
    TECResourceManager m_resources;
};

TEST_F(SettingsSourcesTest, LaterFilesOverwriteAndThePlainFileOnlyAdds)
{
    // `shared` is given by five files: 0 in the program folder, 1 in Resources, 3 in Data, txt in
    // the plain file and 4 in Data.en. The first load must end at 3, because the plain file only
    // fills gaps and the language folders are not read yet.
    Write("AppIni.dat", Ini("<value id=\"root0\">p</value><value id=\"shared\">0</value>"));
    Write("Resources/AppIni.dat", Ini("<value id=\"shared\">1</value><value id=\"removed\">r</value>"));
    Write("Data/AppIni.dat", Ini("<value id=\"shared\">3</value><value id=\"removed\"></value>"
                                 "<web_protocol>XTCI</web_protocol>"));
    Write("TestIni.dat", Ini("<value id=\"test\">t</value>"));
    Write("AppIni.txt", "shared=txt\r\nweb_protocol=WIPE\nonly_txt=yes\nno equals sign\n");
    Write("Resources.en/AppIni.dat", Ini("<value id=\"lang2\">x</value>"));
    Write("Data.en/AppIni.dat", Ini("<value id=\"shared\">4</value>"));

    TSettingsList settings = Load();
    struct Case {
        const char* key;
        const char* expected;
    };
    // Keys are found whatever their case. `removed` was overwritten by an empty value and so reads
    // as empty, and `web_protocol` keeps XTCI against the plain file's WIPE.
    const Case cases[] = {
        {"root0", "p"}, {"SHARED", "3"}, {"removed", ""}, {"web_protocol", "XTCI"},
        {"test", "t"}, {"only_txt", "yes"}, {"lang2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(settings.Value(c.key), QByteArray(c.expected));
    }

    // With regional settings the language variants overwrite everything.
    Write("Data/AppRgn.dat", "<regions/>");
    // Only the regional file was added since the first load, so it alone makes the language
    // folders count: `shared` goes from 3 to 4.
    settings = Load();
    EXPECT_EQ(settings.Value("shared"), QByteArray("4"));
    EXPECT_EQ(settings.Value("lang2"), QByteArray("x"));
}

TEST_F(SettingsSourcesTest, DebugModeSkipsTheProgramFolderFileUnlessAsked)
{
    Write("AppIni.dat", Ini("<value id=\"root0\">p</value>"));
    Write("TestIni.dat", Ini("<value id=\"test\">t</value>"));
    // Replaces the configuration from `SetUp`. TestIni.dat is still read in debug mode; only the
    // program folder's AppIni.dat is left out.
    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\n");
    TSettingsList settings = Load();
    EXPECT_EQ(settings.Value("root0"), QByteArray());
    EXPECT_EQ(settings.Value("test"), QByteArray("t"));

    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\nReadAppDirIni=1\n");
    settings = Load();
    EXPECT_EQ(settings.Value("root0"), QByteArray("p"));
}

TEST(SettingsReadersTest, IntBoolFloatAndDisplayModes)
{
    TSettingsList s;
    s.SetValue("i", " 42 ");
    // Text that is a number only in its first part counts as unreadable, so the reader gives the
    // default 7 and not 4.
    s.SetValue("bad", "4x");
    s.SetValue("t", "TRUE");
    s.SetValue("n", "0");
    // A number other than zero reads as true, negative ones included.
    s.SetValue("n2", "-3");
    // Neither a number nor a truth word, so the default decides. It is read with both defaults,
    // since one alone could not show that.
    s.SetValue("word", "yes");
    s.SetValue("fdot", "1.5");
    s.SetValue("fcomma", "1,25");
    // Well formed as a number, yet the reader refuses it and returns the default 9.
    s.SetValue("fbig", "2e25");
    s.SetValue("always", "always");
    s.SetValue("Always", "Always");
    EXPECT_EQ(ReadIntSetting(s, "i", 7), 42);
    EXPECT_EQ(ReadIntSetting(s, "bad", 7), 7);
    EXPECT_EQ(ReadIntSetting(s, "missing", 7), 7);
    EXPECT_TRUE(ReadBoolSetting(s, "t", false));
    EXPECT_FALSE(ReadBoolSetting(s, "n", true));
    EXPECT_TRUE(ReadBoolSetting(s, "n2", false));
    EXPECT_TRUE(ReadBoolSetting(s, "word", true));
    EXPECT_FALSE(ReadBoolSetting(s, "word", false));
    EXPECT_DOUBLE_EQ(ReadFloatSetting(s, "fdot", 0), 1.5);
    EXPECT_DOUBLE_EQ(ReadFloatSetting(s, "fcomma", 0), 1.25);
    EXPECT_DOUBLE_EQ(ReadFloatSetting(s, "fbig", 9), 9);
    EXPECT_EQ(ParseDisplayMode("Always", 0), 2);
    EXPECT_EQ(ParseDisplayMode("HideZero", 0), 1);
    // The default is 2 here, so the 0 must come from the word itself.
    EXPECT_EQ(ParseDisplayMode("Off", 2), 0);
    EXPECT_EQ(ParseDisplayMode("always", 0), 0); // exact comparison
}

// What the protocols read through a source must read as the list readers do, so that handing
// them a source changes no setting's meaning.
TEST(SettingsReadersTest, ASourceReadsAsTheListReaders)
{
    TSettingsList s;
    // Made before a value is set and read after each change, so `s` has to outlive it.
    const TSettingsListSource source(s);
    const char* const values[] = {" 42 ", "4x", "TRUE", "0", "-3", "yes", ""};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        s.SetValue("k", value);
        EXPECT_EQ(source.SettingValue("k"), s.Value("k"));
        EXPECT_EQ(source.IntSetting("k", 7), ReadIntSetting(s, "k", 7));
        EXPECT_EQ(source.BoolSetting("k", true), ReadBoolSetting(s, "k", true));
        EXPECT_EQ(source.BoolSetting("k", false), ReadBoolSetting(s, "k", false));
    }
    // A later change of the list is seen: the source reads, it does not copy.
    s.SetValue("late", "1");
    EXPECT_TRUE(source.BoolSetting("late", false));
    // Nothing is set in the empty source.
    EXPECT_TRUE(EmptySettingsSource().SettingValue("k").isEmpty());
    EXPECT_EQ(EmptySettingsSource().IntSetting("k", 5), 5);
}

TEST(SettingsReadersTest, StartupKeysTakeTheirDefaultsAndExactComparisons)
{
    TSettingsList s;
    TStartupSettings d = ReadStartupSettings(s);
    EXPECT_EQ(d.grouping_menu_visibility, 511);
    EXPECT_EQ(d.minsplashtime, 1000);
    EXPECT_EQ(d.web_protocol, -1);
    EXPECT_EQ(d.virtual_save_mode, QByteArray("none"));
    EXPECT_EQ(d.pricelist_mode, -1);
    EXPECT_TRUE(d.external_help_context_sensitive);
    EXPECT_EQ(d.price_list_row_color_1, QByteArray("#FFFFFF"));

    s.SetValue("web_protocol", "wipe");
    s.SetValue("ssl_version", "23");
    // Truth words are taken in mixed case, unlike the protocol name above.
    s.SetValue("reverse_dialog_button_order", "tRUE");
    s.SetValue("LoadLanguageFiles", "True");
    // The dollar form holds red in its last byte, so $000000FF becomes #FF0000. The form with a
    // hash sign passes through unchanged.
    s.SetValue("price_list_row_color_1", "$000000FF");
    s.SetValue("price_list_row_color_2", "#00FF00");
    s.SetValue("virtual_save_mode", " session ");
    d = ReadStartupSettings(s);
    EXPECT_EQ(d.web_protocol, -1); // lower case is no protocol name
    EXPECT_EQ(d.ssl_version, TSSLVersionSetting::SSLv23);
    EXPECT_TRUE(d.reverse_dialog_button_order);
    EXPECT_TRUE(d.LoadLanguageFiles);
    EXPECT_EQ(d.price_list_row_color_1, QByteArray("#FF0000"));
    EXPECT_EQ(d.price_list_row_color_2, QByteArray("#00FF00"));
    EXPECT_EQ(d.virtual_save_mode, QByteArray("session"));
    s.SetValue("web_protocol", "MerloWIPE");
    EXPECT_EQ(ReadStartupSettings(s).web_protocol, 6);
}

TEST(SettingsReadersTest, PrintAndOrderKeys)
{
    TSettingsList s;
    // Three numbers where four are needed make the whole setting unusable, so all four defaults 5,
    // 5, 7, 7 apply.
    s.SetValue("prints_shadow_overlaps", "1, 2, 3");
    s.SetValue("basefee_display_mode", "always");
    s.SetValue("printsformatadjusting", "AutoCut");
    TPrintOrderSettings p = ReadPrintOrderSettings(s);
    EXPECT_EQ(p.prints_shadow_overlaps, (std::array<int32_t, 4>{5, 5, 7, 7}));
    EXPECT_EQ(p.basefee_display_mode, 0);
    EXPECT_EQ(p.printsformatadjusting, TPrintFitting::AutoCut);
    EXPECT_EQ(p.shippingfee_display_mode, 2);

    // With four parts only the unreadable one falls back: the second place takes its default 5,
    // giving 1, 5, 3, 4.
    s.SetValue("prints_shadow_overlaps", "1, x, 3, 4");
    s.SetValue("basefee_display_mode", "Always");
    s.SetValue("printsformatadjusting", "sideways");
    p = ReadPrintOrderSettings(s);
    EXPECT_EQ(p.prints_shadow_overlaps, (std::array<int32_t, 4>{1, 5, 3, 4}));
    EXPECT_EQ(p.basefee_display_mode, 2);
    EXPECT_EQ(p.printsformatadjusting, TPrintFitting::DefaultCut);
    // With the second argument false the mode is 0 even though the setting still says Always.
    EXPECT_EQ(ReadPrintOrderSettings(s, false).basefee_display_mode, 0);
}

TEST(SettingsReadersTest, MenuVisibilityBitsCountFromOne)
{
    // 256 is 2 to the power of 8, so only index 8, the ninth action, may be visible.
    std::vector<bool> only = MenuVisibility(256, kGroupingMenuActions.size());
    for (size_t i = 0; i < only.size(); ++i) {
        SCOPED_TRACE(kGroupingMenuActions[i]);
        EXPECT_EQ(only[i], i == 8);
    }
    EXPECT_EQ(kGroupingMenuActions[8], std::string("ActionGroupEXIFOrientation"));
    for (bool visible : MenuVisibility(0, kGroupingMenuActions.size()))
        EXPECT_FALSE(visible);
    // 63 has its six lowest bits set, so exactly six sorting actions are visible.
    std::vector<bool> sorting = MenuVisibility(63, kSortingMenuActions.size());
    EXPECT_EQ(std::count(sorting.begin(), sorting.end(), true), 6);
}

TEST(SettingsReadersTest, PlainLinesKeepTheFirstValue)
{
    TSettingsList s;
    s.SetValue("a", "xml");
    // `a` is already set and the second `b` comes too late, so both lines are dropped. Only the
    // first equals sign splits a line, which leaves "with=equals" for `c`. The nameless and the
    // empty line add nothing, so three entries remain.
    const QByteArray text = "a=txt\nb=1\nb=2\n=nameless\n\nc=with=equals";
    AppendSettingsLines(s, text.constData(), size_t(text.size()));
    EXPECT_EQ(s.Value("a"), QByteArray("xml"));
    EXPECT_EQ(s.Value("b"), QByteArray("1"));
    EXPECT_EQ(s.Value("c"), QByteArray("with=equals"));
    EXPECT_EQ(s.Count(), 3);
    // A null text must be ignored even when a length is given with it.
    AppendSettingsLines(s, nullptr, 5);
    EXPECT_EQ(s.Count(), 3);
}

} // namespace
} // namespace woc
