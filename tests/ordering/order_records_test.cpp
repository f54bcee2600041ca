// The order records' helpers and the regional settings of "AppRgn.dat".
#include "app/core/woc_app.h"
#include "app/order/input_validation.h"
#include "app/order/order_records.h"
#include "app/order/price_list_types.h"
#include "app/order/regional_settings.h"
#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The QByteArray copies the literal up to its terminating zero, so the argument only has to live
// for the call. The caller owns the document and keeps it alive while it uses elements taken from
// it.
std::unique_ptr<TXMLDocument> Parse(const char* xml)
{
    return TXMLDocument::Parse(QByteArray(xml));
}

TEST(RegionalSettings, LanguageAndCountryComeFromAFiveCharacterLocaleWhenNotGiven)
{
    struct Case {
        const char* region;
        const char* language;
        const char* country;
    };
    // A locale is split only when it is exactly five characters long: "fr_CH" gives "fr" and "CH",
    // while "de" (two) and "en_GB_x" (seven) give nothing. An empty attribute counts as not given,
    // and given values win over the locale, so "de_DE" with "it" and "CH" stays "it" and "CH".
    const Case cases[] = {
        {R"(<region locale="fr_CH" language="" country=""/>)", "fr", "CH"},
        {R"(<region locale="de_DE"/>)", "de", "DE"},
        {R"(<region locale="de"/>)", "", ""},
        {R"(<region locale="de_DE" language="it" country="CH"/>)", "it", "CH"},
        {R"(<region locale="en_GB_x"/>)", "", ""},
        {R"(<region/>)", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const auto document = Parse(c.region);
        const TRegionalSettings region(document->DocumentElement());
        EXPECT_EQ(region.Language, QByteArray(c.language));
        EXPECT_EQ(region.Country, QByteArray(c.country));
    }
}

TEST(RegionalSettings, ReadsEveryRegionElementAndKeepsItsRules)
{
    // The element name matches in either case, so REGION and region both count. The comment and
    // the country element are skipped, which leaves two entries in document order.
    const auto document = Parse(R"(<regions>
        <!-- a comment -->
        <REGION cntr_code="49" lng_code="1031" ext="de" locale="de_DE">
          <zip regexp="^[0-9]{5}$"/>
        </REGION>
        <country cntr_code="1"/>
        <region cntr_code="43" locale="de_AT"/>
      </regions>)");
    TRegionalSettingsList list;
    list.Read(*document);
    ASSERT_EQ(list.Count(), 2);
    const TRegionalSettings& germany = *list.Item(0);
    EXPECT_EQ(germany.CountryCode, "49");
    EXPECT_EQ(germany.LanguageCode, "1031");
    EXPECT_EQ(germany.Ext, "de");
    ASSERT_NE(germany.Validation, nullptr);
    const TFieldValidationParams* zip = germany.Validation->FindByField(vfZip);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->RegExp, QStringLiteral("^[0-9]{5}$"));
    // A region without rule children has no validation object at all, so users of a region must
    // check the pointer first.
    EXPECT_EQ(list.Item(1)->Validation, nullptr);

    // Reading again replaces the earlier entries instead of adding to them. A region below a root
    // named settings is not taken, so the count drops from two to zero.
    list.Read(*Parse("<settings><region locale=\"de_DE\"/></settings>"));
    EXPECT_EQ(list.Count(), 0);
}

class RegionLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Collects what the lookup would show the user, so the tests can count the messages and
        // compare their text without a dialog opening.
        m_app.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams&) {
            m_messages.append(text);
            return 0;
        };
        // The first and third entries are both country DE, one through its locale and one through
        // its country attribute. This is the duplicate that the lookup tests rely on.
        m_list.Read(*Parse(R"(<regions>
            <region cntr_code="49" locale="de_DE" ext="de"/>
            <region cntr_code="43" locale="de_AT"/>
            <region cntr_code="490" country="DE" ext="de2"/>
          </regions>)"));
    }
    // The debug settings loaded by a test outlive the fixture, so they are reset here to keep them
    // from reaching the next test.
    void TearDown() override { ResetDebugConfig(); }

    QTemporaryDir m_folder;
    TWOCApp m_app;
    QList<QByteArray> m_messages;
    TRegionalSettingsList m_list;
};

TEST_F(RegionLookup, TwoRegionsOfOneCountryGiveTheFirstAndOneDebugMessage)
{
    // The mode has to be loaded before the lookup, because the lookup decides about the message
    // while it searches.
    test::LoadDebugConfigText(m_folder.path(), "DebugMode=1\n");
    // The search ignores case: "de" finds the entries stored as DE. The message repeats the code
    // as the caller spelled it, hence the lower-case "de" in the expected text.
    const TRegionalSettings* found = m_list.FindByCountryCode("de");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Ext, "de");
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], "Debug: Multiple regions for country ISO de defined");
}

TEST_F(RegionLookup, OutsideDebugModeNothingIsShownAndAMissingCountryIsNone)
{
    test::LoadDebugConfigText(m_folder.path(), "DebugMode=0\n");
    // The same duplicate as before is found, but with DebugMode=0 it must stay silent, as the
    // empty message list at the end confirms.
    ASSERT_NE(m_list.FindByCountryCode("DE"), nullptr);
    EXPECT_EQ(m_list.FindByCountryCode("at")->CountryCode, "43");
    EXPECT_EQ(m_list.FindByCountryCode("FR"), nullptr);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST(RegionalSettings, DemoRegionsHaveOneRegionPerCountryAndLanguage)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    // Links the demo data into an empty program folder under the name Demo, so the resource
    // manager finds it by the usual project and data folder path.
    ASSERT_TRUE(QFile::link(test::DemoDataPath(), program.filePath(QStringLiteral("Demo"))));
    TECResourceManager resources;
    resources.SetProjectDirectory(program.path() + u'/');
    resources.SetDataFolder(QStringLiteral("Demo"));
    // The roots are worked out from the two folders set above, so this call must follow them and
    // precede the loading.
    resources.ResolveRoots();
    TRegionalSettingsList list;
    ASSERT_TRUE(list.Load(resources));
    ASSERT_GE(list.Count(), 5);
    QStringList seen;
    for (int i = 0; i < list.Count(); ++i) {
        const TRegionalSettings& region = *list.Item(i);
        SCOPED_TRACE(region.Locale.toStdString());
        EXPECT_EQ(region.Country.size(), 2);
        EXPECT_EQ(region.Language.size(), 2);
        EXPECT_FALSE(region.Ext.isEmpty());
        // A country may occur several times as long as the language differs. The key joins both,
        // for example "DE" and "de" to "DEde", and a repeated key fails the test.
        const QString key = QString::fromUtf8(region.Country + region.Language);
        EXPECT_FALSE(seen.contains(key));
        seen.append(key);
    }
    // A lookup by country returns the first match, so this also fixes which Swiss region has to
    // come first in the demo data.
    const TRegionalSettings* swiss = list.FindByCountryCode("CH");
    ASSERT_NE(swiss, nullptr);
    EXPECT_EQ(swiss->Language, "de");
    // The German region checks its zip codes by its own rule.
    const TRegionalSettings* germany = list.FindByCountryCode("DE");
    ASSERT_NE(germany, nullptr);
    ASSERT_NE(germany->Validation, nullptr);
    const TFieldValidationParams* zip = germany->Validation->FindByField(vfZip);
    ASSERT_NE(zip, nullptr);
    QByteArray message;
    EXPECT_TRUE(ValidateFieldValue("10115", zip, message));
    EXPECT_FALSE(ValidateFieldValue("1011", zip, message));
}

TEST(OrderRecords, OrderLoginNameIsTheAlternativeAddressOnlyWhenSupportedAndComplete)
{
    struct Case {
        bool supported;
        const char* guid;
        const char* mail;
        const char* expected;
    };
    // Support, GUID and mail address must all be present. The last three rows each take one of
    // them away, and each falls back to the login of the user.
    const Case cases[] = {
        {true, "{1}", "alt@example.org", "alt@example.org"},
        {true, "", "alt@example.org", "anna@example.org"},
        {true, "{1}", "", "anna@example.org"},
        {false, "{1}", "alt@example.org", "anna@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.guid) + "/" + c.mail + (c.supported ? " supported" : ""));
        TWOCOrder order;
        order.User.Login = "anna@example.org";
        order.AccountAltData.GUID = c.guid;
        order.AccountAltData.EMailAddress = c.mail;
        TProtocolFeatures features;
        features.AlternativeLoginName = c.supported;
        EXPECT_EQ(GetOrderLoginName(order, features), QString::fromLatin1(c.expected));
    }
}

TEST(OrderRecords, OrderLoginNameDecodesMarkedUtf8)
{
    TWOCOrder order;
    // The first three bytes are the UTF-8 byte-order mark, and C3 BC is one "ü". The mark selects
    // the decoding and must not appear in the result.
    order.User.Login = "\xEF\xBB\xBFj\xC3\xBCrgen";
    EXPECT_EQ(GetOrderLoginName(order, TProtocolFeatures{}), QStringLiteral(u"j\u00FCrgen"));
}

TEST(OrderRecords, CardTypeRules)
{
    struct Case {
        const char* brand;
        bool birthday;
        bool shortNumber;
    };
    // The brand name is compared without regard to case but in full, so a trailing space already
    // breaks the match. The short number is allowed for "7" alone, not for text that merely starts
    // with it.
    const Case cases[] = {
        {"CartePass", true, false}, {"cartepass", true, false}, {"CARTEPASS", true, false},
        {"CartePass ", false, false}, {"7", false, true}, {"77", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        EXPECT_EQ(IsBirthdayCardType(c.brand), c.birthday);
        EXPECT_EQ(AllowsShortCardNumber(c.brand), c.shortNumber);
    }
}

TEST(OrderRecords, ClearingAddressesKeepsTheirNumber)
{
    TWOCUser user;
    // The second address gets a kind and a city, so clearing has something to reset. The list must
    // still hold two entries afterwards, each back at its defaults.
    user.Addresses.resize(2);
    user.Addresses[1].Kind = 1;
    user.Addresses[1].City = "Bern";
    ClearUserAddresses(user);
    ASSERT_EQ(user.Addresses.size(), 2u);
    EXPECT_EQ(user.Addresses[1].Kind, 0);
    EXPECT_TRUE(user.Addresses[1].City.isEmpty());
}

} // namespace
} // namespace woc
