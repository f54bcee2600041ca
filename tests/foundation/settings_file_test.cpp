/*
 * Checks how XML settings are flattened into name/value lists, how marked elements go to a
 * registry kept in an INI file instead, and how colours change between the HTML and the $
 * notation. The reading tests parse a fresh document for each read and then look at the list, the
 * document or the registry. The registry's file name and the debug mode are global, so the fixture
 * sets both before each test and resets them afterwards. Debug mode decides whether a bad node is
 * skipped or raises EWOCException.
 */
#include "foundation/errors/woc_error.h"
#include "foundation/files/registry.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/settings_file.h"
#include "foundation/xml/xml_doc.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace woc {
namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The config/photoorder folders do not exist yet; they have to come into being with the
        // first registry write.
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("config/photoorder/registry.ini")));
        ResetDebugConfig();
        // With DebugMode=0 the readers pass over bad nodes. Tests that expect an exception load
        // DebugMode=1 themselves.
        test::LoadDebugConfigText(m_dir.path(), "DebugMode=0\n");
    }
    void TearDown() override
    {
        ResetDebugConfig();
        SetRegistryFileNameForTests({});
    }

    // Each test gets its own directory, as gtest builds a new fixture object per test. It is
    // deleted after TearDown, when the registry no longer points into it.
    QTemporaryDir m_dir;
};

// Nearly every element stands for one rule of the readers: groups that add no prefix to the name,
// ids used as keys, valid and invalid colours, mixed content, and registry values with good and
// bad numbers. The regmainkey has to come before the registry elements, because it names the key
// they are written under.
const QByteArray kAppIni = R"(<?xml version="1.0" encoding="UTF-8"?>
<ini>
  <regmainkey>Software\DemoLab\Client</regmainkey>
  <group>
    <group>
      <value id="Nested">5</value>
    </group>
    <text id="OK">Ok</text>
    <locvalue id="Greeting">Grüße</locvalue>
  </group>
  <title>Demo</title>
  <kept>yes</kept>
  <!-- the lab's colours -->
  <color_text>#FF8000</color_text>
  <styled fill="#FF8000" bad="#GGHHII">x</styled>
  <plain_hex>FF8000</plain_hex>
  <mixed>a<b/></mixed>
  <reg_int write_to_registry_type="int">12</reg_int>
  <reg_bad write_to_registry_type="int">12a</reg_bad>
  <value id="RegStr" write_to_registry_type="string">12a</value>
</ini>
)";

// Read second, this removes "Nested" through its empty value, replaces "title" despite the other
// case, and adds one new name at the end.
const QByteArray kOverride = R"(<ini><value id="nested"></value><TITLE>Demo 2</TITLE><added>1</added></ini>)";

TEST_F(SettingsFileTest, TwoFilesMergeIntoOneList)
{
    TNameValueList list;
    auto first = TXMLDocument::Parse(kAppIni);
    ReadXMLAsIni(list, *first, true);
    EXPECT_EQ(list.Value("nested"), "5");
    auto second = TXMLDocument::Parse(kOverride);
    ReadXMLAsIni(list, *second, true);

    // Entries stay in the order and spelling of their first appearance, so "title" keeps its place
    // and its lower case with the new value. "Greeting" arrives as UTF-8 behind the byte order
    // mark EF BB BF. Its literal is split before the "e" because that letter would otherwise be
    // read as part of the hex escape.
    const std::pair<QByteArray, QByteArray> expected[] = {
        {"regmainkey", "Software\\DemoLab\\Client"},
        {"OK", "Ok"},
        {"Greeting", "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e"},
        {"title", "Demo 2"},
        {"kept", "yes"},
        {"color_text", "$000080FF"},
        {"styled", "x"},
        {"plain_hex", "FF8000"},
        {"added", "1"},
    };
    // A wrong count has to stop the test here, since the loop below indexes expected by the list's
    // own count.
    ASSERT_EQ(list.Count(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Name(i), expected[i].first);
        EXPECT_EQ(list.ValueFromIndex(i), expected[i].second);
    }
    // The empty override removed "Nested", text mixed with an element gives no value, and elements
    // marked for the registry stay out of the list.
    EXPECT_FALSE(list.HasName("Nested"));
    EXPECT_FALSE(list.HasName("mixed"));
    EXPECT_FALSE(list.HasName("reg_int"));
    EXPECT_FALSE(list.HasName("RegStr"));

    // Colours in attributes are rewritten in the document too.
    const TXMLNode styled = first->DocumentElement().FindChild("styled");
    EXPECT_EQ(styled.GetAttribute("fill"), QStringLiteral("$000080FF"));
    EXPECT_EQ(styled.GetAttribute("bad"), QStringLiteral("#GGHHII"));
}

TEST_F(SettingsFileTest, WideListKeepsTheTexts)
{
    TWideNameValueList list;
    auto doc = TXMLDocument::Parse(kAppIni);
    ReadXMLAsIniW(list, *doc, true);
    // The wide list holds the plain text, without the byte order mark that the byte list carries.
    EXPECT_EQ(list.Value(QStringLiteral("greeting")), QString::fromUtf8("Grüße"));
    EXPECT_EQ(list.Value(QStringLiteral("OK")), QStringLiteral("Ok"));

    // Without ids, value/locvalue/text are keyed by their names.
    TWideNameValueList byName;
    auto again = TXMLDocument::Parse(kAppIni);
    ReadXMLAsIniW(byName, *again, false);
    EXPECT_EQ(byName.Value(QStringLiteral("text")), QStringLiteral("Ok"));
    EXPECT_FALSE(byName.HasName(QStringLiteral("OK")));
}

TEST_F(SettingsFileTest, RegistryElementsLandInThePerUserStore)
{
    auto doc = TXMLDocument::Parse(kAppIni);
    TNameValueList list;
    ReadXMLAsIni(list, *doc, true);

    TRegistry registry;
    EXPECT_EQ(registry.FileName(), m_dir.filePath(QStringLiteral("config/photoorder/registry.ini")));
    // Passing false means the key is not created, so opening it proves that the reader made it.
    // The lower-case path shows that keys are found regardless of case.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("software\\demolab\\client"), false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("reg_int")), 12);
    // "12a" is no whole number, so nothing is stored for the int type, yet reading goes on and the
    // same text is stored as a string by the next element.
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("reg_bad")));
    EXPECT_EQ(ReadRegWideString(registry, QStringLiteral("RegStr")), QStringLiteral("12a"));
    registry.CloseKey();

    // Read through plain QSettings, the key path has become slash-separated groups that keep the
    // spelling of regmainkey.
    QSettings raw(registry.FileName(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("Software/DemoLab/Client/reg_int")).toInt(), 12);
}

TEST_F(SettingsFileTest, MissingIdIsLoggedOrRaisedInDebugMode)
{
    const QByteArray text = R"(<ini><text>Ok</text><value id="after">1</value></ini>)";
    TNameValueList list;
    auto doc = TXMLDocument::Parse(text);
    ReadXMLAsIni(list, *doc, true);
    // The text element without an id is skipped and the element after it is still read.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Value("after"), "1");

    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\n");
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        auto again = TXMLDocument::Parse(text);
        try {
            if (wide) {
                TWideNameValueList w;
                ReadXMLAsIniW(w, *again, true);
            } else {
                TNameValueList b;
                ReadXMLAsIni(b, *again, true);
            }
            // FAIL records the failure and returns from the test, so the handler below sees only
            // what the reader throws.
            FAIL() << "no error";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), 1);
            EXPECT_EQ(e.Error().SourceTag, wide ? "XMLUtils2.ReadXMLAsIniW" : "XMLUtils2.ReadXMLAsIni");
            EXPECT_EQ(e.Error().Detail, "Error parsing Ini-File.");
            EXPECT_EQ(e.Error().WideDetail,
                      QStringLiteral("Node has no ID. This should be fixed before any further configuration is done."));
        }
    }
}

TEST_F(SettingsFileTest, RegistryValueBeforeRegmainkey)
{
    const QByteArray text = R"(<ini><reg write_to_registry_type="string">x</reg><after>1</after></ini>)";
    TNameValueList list;
    auto doc = TXMLDocument::Parse(text);
    ReadXMLAsIni(list, *doc, true);
    EXPECT_EQ(list.Value("after"), "1");
    // With no regmainkey read yet there is no key to write under, so the value is dropped and not
    // even the registry file is made.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("config/photoorder/registry.ini"))));

    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\n");
    auto again = TXMLDocument::Parse(text);
    try {
        ReadXMLAsIni(list, *again, true);
        FAIL() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Error().Detail, "Error processing reg_type-switch.");
    }
}

TEST_F(SettingsFileTest, OtherTopElementsContributeNothing)
{
    TNameValueList list;
    auto doc = TXMLDocument::Parse("<settings><a>1</a></settings>");
    ReadXMLAsIni(list, *doc, true);
    EXPECT_TRUE(list.IsEmpty());
    // The same child under an ini root does count, which shows that the root's name made the
    // difference. This overload returns the list instead of filling one.
    auto made = TXMLDocument::Parse("<ini><a>1</a></ini>");
    EXPECT_EQ(ReadXMLAsIni(*made, true).Value("A"), "1");
}

TEST_F(SettingsFileTest, FileReaderSkipsMissingFiles)
{
    TWideNameValueList list;
    // A missing file raises nothing and leaves the list empty; the same call works once the file
    // is there.
    ReadXMLFileAsIniW(list, m_dir.filePath(QStringLiteral("Texts.dat")));
    EXPECT_TRUE(list.IsEmpty());
    QFile file(m_dir.filePath(QStringLiteral("Texts.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<ini><text id="Hello">Hallo</text></ini>)");
    file.close();
    ReadXMLFileAsIniW(list, file.fileName());
    EXPECT_EQ(list.Value(QStringLiteral("hello")), QStringLiteral("Hallo"));
}

TEST_F(SettingsFileTest, ColourNotations)
{
    // Only # with exactly six hex digits is converted. The byte pairs are reversed behind a 00, so
    // FF 80 00 becomes 00 80 FF, and the case of the digits is kept. Three or seven digits stay as
    // they are.
    const std::pair<const char*, const char*> toColor[] = {
        {"#FF8000", "$000080FF"}, {"#ff8000", "$000080ff"}, {"#GGHHII", "#GGHHII"},
        {"FF8000", "FF8000"},     {"#FFF", "#FFF"},         {"#FF80001", "#FF80001"},
    };
    for (const auto& [text, expected] : toColor)
        EXPECT_EQ(HTMLColorToColorText(QString::fromLatin1(text)), QString::fromLatin1(expected));

    // The way back needs $ and eight digits. The first pair is dropped and the rest reversed:
    // $AABBCCDD loses AA, and BB CC DD becomes #DDCCBB.
    const std::pair<QByteArray, QByteArray> toHtml[] = {
        {"$000080FF", "#FF8000"}, {"$AABBCCDD", "#DDCCBB"}, {"$80FF", "$80FF"}, {"#FF8000", "#FF8000"}};
    for (const auto& [text, expected] : toHtml) {
        // ColorTextToHTML changes its argument in place, so it gets a copy of the const table
        // entry.
        QByteArray value = text;
        ColorTextToHTML(value);
        EXPECT_EQ(value, expected);
    }

    auto doc = TXMLDocument::Parse("<ini><!--#FF8000--><a c=\"#0000FF\">#00FF00</a></ini>");
    // The walk converts attributes and text but leaves comments alone, which is why the first
    // child keeps its #FF8000.
    ConvertHTMLColorsInTree(doc->DocumentElement());
    EXPECT_EQ(doc->DocumentElement().FirstChild().NodeValue(), QStringLiteral("#FF8000"));
    EXPECT_EQ(doc->DocumentElement().FindChild("a").GetAttribute("c"), QStringLiteral("$00FF0000"));
    EXPECT_EQ(doc->DocumentElement().FindChild("a").Text(), QStringLiteral("$0000FF00"));
}

TEST_F(SettingsFileTest, NameValueListRules)
{
    TNameValueList list;
    list.SetValue("Alpha", "1");
    list.SetValue("beta", "2");
    // Names match without regard to case, so this overwrites the first entry, which keeps its
    // spelling and its position.
    list.SetValue("ALPHA", "3");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Name(0), "Alpha");
    EXPECT_EQ(list.ValueFromIndex(0), "3");
    list.SetValue("alpha", "");
    EXPECT_EQ(list.Count(), 1);
    // Setting an empty value removed "Alpha", so "beta" moved up from index 1 to 0.
    EXPECT_EQ(list.IndexOfName("BETA"), 0);
    EXPECT_EQ(list.Value("missing"), "");
    // An empty value for an unknown name adds nothing, in keeping with Value giving "" for a name
    // that is absent.
    list.SetValue("missing", "");
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(SettingsFileTest, RegistryHelpers)
{
    TRegistry registry;
    // The store is still empty and false forbids creating, so this fails; the next call creates
    // the whole path.
    EXPECT_FALSE(registry.OpenKey(QStringLiteral("Software\\Lab"), false));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Lab\\Client"), true));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Lab\\Client"));
    WriteRegWideString(registry, QStringLiteral("UserName"), QString::fromUtf8("Jürgen Ø"));
    registry.WriteInteger(QStringLiteral("Count"), -3);
    registry.WriteBool(QStringLiteral("UseProxyServer"), true);
    EXPECT_EQ(ReadRegWideString(registry, QStringLiteral("username")), QString::fromUtf8("Jürgen Ø"));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("COUNT")), -3);
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("UseProxyServer")));
    EXPECT_EQ(ReadRegWideString(registry, QStringLiteral("Absent")), QString());
    // Typed reads throw both for an absent value and for one of another type, whereas
    // ReadRegWideString gives an empty string for an absent one.
    EXPECT_THROW(registry.ReadInteger(QStringLiteral("Absent")), ERegistryException);
    EXPECT_THROW(registry.ReadInteger(QStringLiteral("UserName")), ERegistryException);
    // Value names cannot reach into other keys.
    EXPECT_THROW(WriteRegWideString(registry, QStringLiteral("..\\Other"), QStringLiteral("x")), ERegistryException);
    EXPECT_THROW(WriteRegWideString(registry, QStringLiteral("a/b"), QStringLiteral("x")), ERegistryException);
    // A relative path opens below the current key.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Recent"), true));
    registry.WriteString(QStringLiteral("Folder"), QStringLiteral("/home/x"));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Lab\\Client\\Recent"));
    registry.CloseKey();

    ASSERT_TRUE(registry.OpenKey(QStringLiteral("SOFTWARE\\lab"), false));
    // A leading backslash starts from the root, so the path is not looked up below the key that is
    // open at the moment.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Lab\\Other"), true));
    registry.WriteString(QStringLiteral("x"), QStringLiteral("1"));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\software\\lab"), false));
    QStringList names;
    GetRegKeyNamesW(registry, names);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Client"), QStringLiteral("Other")}));
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("\\Software\\Lab\\Client\\Recent")));
    // The name is relative to the open key, Software\Lab. Client goes even though it still has the
    // subkey Recent.
    EXPECT_TRUE(registry.DeleteKey(QStringLiteral("Client")));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\Software\\Lab\\Client")));
    EXPECT_TRUE(registry.LastWriteSucceeded());

    ASSERT_TRUE(registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Lab\\Other")));
    // A key opened read-only refuses the write with an exception, and the old value stays.
    EXPECT_THROW(registry.WriteString(QStringLiteral("x"), QStringLiteral("2")), ERegistryException);
    EXPECT_EQ(registry.ReadString(QStringLiteral("x")), QStringLiteral("1"));
}

} // namespace
} // namespace woc
