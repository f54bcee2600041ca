// The lab's input rules: reading rule elements, verdicts on values, character classes and the
// country selection box.
#include "app/order/input_validation.h"

#include "app/core/woc_app.h"
#include "app/order/regional_settings.h"
#include "common/test_util.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Checks the input rules from their XML to their use: elements become a list of rules, a rule and
// a value give a verdict with a message, a character class filters keys and edit text, and a
// region's rules decide whether a text looks like a zip code. Parse and RulesOf turn literals into
// documents and rule lists without checking for a failed parse, so the literals must be well
// formed. The tests keep a list for as long as they use a rule that FindByField gave them. The
// last tests run the same steps on the demo data, in the end through the application object and
// its current country.
std::unique_ptr<TXMLDocument> Parse(const char* text)
{
    return TXMLDocument::Parse(QByteArray(text));
}

// The rules of a document's top element.
std::unique_ptr<TValidatableFieldsList> RulesOf(const char* text)
{
    // The document ends with this function while the list lives on, so the rules must not refer
    // back to its nodes.
    const auto document = Parse(text);
    return ReadValidationRules(*document);
}

TEST(InputValidation, RuleElementsAreReadByNameOrTypeAndUnknownFieldsAreSkipped)
{
    // Five elements give three rules. ZIP and Email count by element name in any case, Phone by
    // its type attribute; city and country name no known field and take no place, so Email lands
    // at index 2.
    const auto rules = RulesOf(
        "<rules><!-- global rules --><ZIP maxlength='5'/><validatable_field type='Phone' minlength='6'/>"
        "<validatable_field type='city' minlength='2'/><country minlength='2'/><Email regexp='@'/></rules>");
    ASSERT_EQ(rules->Count(), 3);
    EXPECT_EQ(rules->Get(0)->FieldKind, vfZip);
    EXPECT_EQ(rules->Get(1)->FieldKind, vfPhone);
    EXPECT_EQ(rules->Get(1)->MinLength, 6);
    EXPECT_EQ(rules->Get(2)->FieldKind, vfEmail);
    // A field without a rule gives null, not an empty rule, and callers have to allow for that.
    EXPECT_EQ(rules->FindByField(vfStreet), nullptr);
    EXPECT_EQ(rules->FindByField(vfEmail)->RegExp, QStringLiteral("@"));
}

TEST(InputValidation, AttributesFallBackInTheirOrder)
{
    struct Case {
        const char* element;
        int maxLength;
        uint8_t mode;
    };
    // The length is taken from maxlength, then ziplength, then length, so 5, 8 and 9 in one
    // element give 5. Mode goes before zipmode, and its words match in any case. A missing mode
    // lets all characters through, but an unknown word such as letters falls back to numeric.
    const Case cases[] = {
        {"<zip maxlength='5' ziplength='8' length='9'/>", 5, ccAllChars},
        {"<zip ziplength='8' length='9'/>", 8, ccAllChars},
        {"<zip length='9'/>", 9, ccAllChars},
        {"<zip/>", 0, ccAllChars},
        {"<zip mode='numeric'/>", 0, ccNumeric},
        {"<zip mode='AlphaNumSpace' zipmode='Numeric'/>", 0, ccAlphaNumSpace},
        {"<zip zipmode='alphanum'/>", 0, ccAlphaNum},
        {"<zip mode='letters'/>", 0, ccNumeric},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const auto document = Parse(c.element);
        // The field kind is passed in here, so the constructor is tested apart from the reading of
        // element names.
        const TFieldValidationParams rule(document->DocumentElement(), vfZip);
        EXPECT_EQ(rule.MaxLength, c.maxLength);
        EXPECT_EQ(rule.Mode, c.mode);
    }
}

// The rules come with the lab's data and are read at start: a damaged number or Boolean takes its
// default like a missing one, and the rest of the rule and of the file still holds.
TEST(InputValidation, DamagedValuesTakeTheirDefaults)
{
    struct Case {
        const char* element;
        int minLength, maxLength;
        bool upperCase;
    };
    // A number with text behind it counts as damaged as a whole: "5te gebe" gives 0, not 5. A
    // Boolean that cannot be read gives false.
    const Case cases[] = {
        {"<zip maxlength='5te gebe' minlength='4' autouppercase='true'/>", 4, 0, true},
        {"<zip minlength='drei' ziplength='8'/>", 0, 8, false},
        {"<zip autouppercase='ja' length='9' minlength='2'/>", 2, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const auto document = Parse(c.element);
        const TFieldValidationParams rule(document->DocumentElement(), vfZip);
        EXPECT_EQ(rule.MinLength, c.minLength);
        EXPECT_EQ(rule.MaxLength, c.maxLength);
        EXPECT_EQ(rule.AutoUpperCase, c.upperCase);
    }

    // The damage sits in the first region, so the checks below can show that its expression
    // survives and that the second region is still read.
    const auto regionsFile = Parse("<regions><region cntr_code='49' locale='de_DE'>"
                                   "<zip maxlength='5te' regexp='^[0-9]{5}$'/></region>"
                                   "<region locale='at_AT'><zip maxlength='4'/></region></regions>");
    TRegionalSettingsList regions;
    regions.Read(*regionsFile);
    ASSERT_EQ(regions.Count(), 2);
    // The region is found by DE through its locale de_DE, since cntr_code holds 49.
    const TFieldValidationParams* zip = regions.FindByCountryCode("DE")->Validation->FindByField(vfZip);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->MaxLength, 0);
    EXPECT_EQ(zip->RegExp, QStringLiteral("^[0-9]{5}$"));
    EXPECT_EQ(regions.FindByCountryCode("AT")->Validation->FindByField(vfZip)->MaxLength, 4);
}

TEST(InputValidation, ValuesAreJudgedByLengthAndExpression)
{
    // Street has no maximum, and the resulting 0 means no upper limit: ten characters pass. The
    // zip rule needs both 4 to 5 characters and digits only, so "12a4" fails although its length
    // fits.
    const auto rules = RulesOf(
        "<rules><street minlength='3' error_message='Zu kurz \xC3\xA4'/>"
        "<zip minlength='4' maxlength='5' regexp='^[0-9]+$' error_message='PLZ'/>"
        "<email regexp='@' error_message='Mail'/><phone regexp='   '/></rules>");
    struct Case {
        uint8_t field;
        QByteArray value;
        bool valid;
    };
    const Case cases[] = {
        {vfStreet, "ab", false},
        {vfStreet, "abc", true},
        {vfStreet, "abcdefghij", true},
        {vfStreet, WideToUtf8(QStringLiteral("\u00e4\u00f6\u00fc")), true}, // characters, not bytes
        {vfZip, "123", false},
        {vfZip, "1234", true},
        {vfZip, "12345", true},
        {vfZip, "123456", false},
        {vfZip, "12a4", false},
        {vfEmail, "eva@example.org", true}, // a match anywhere counts
        {vfEmail, "eva.example.org", false},
        {vfPhone, "x", true}, // a blank expression checks nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // Starts with old text so that a valid verdict can be seen to clear the message, not
        // merely to leave it alone.
        QByteArray message = "old";
        const TFieldValidationParams* rule = rules->FindByField(c.field);
        EXPECT_EQ(ValidateFieldValue(c.value, rule, message), c.valid);
        EXPECT_EQ(message.isEmpty(), c.valid);
        if (!c.valid) {
            // The message comes out as UTF-8 bytes while the rule keeps wide text, hence the
            // conversion before comparing.
            EXPECT_EQ(Utf8ToWide(message), rule->ErrorMessage);
        }
    }
    QByteArray message = "old";
    // Without a rule any value passes, even an empty one, and the message is still cleared.
    EXPECT_TRUE(ValidateFieldValue("", nullptr, message));
    EXPECT_TRUE(message.isEmpty());
    // One letter is below the minimum of 3, so the rule's message comes back. Its two bytes C3 A4
    // must arrive as the single character U+00E4, which shows that the text is decoded once and
    // encoded once.
    EXPECT_EQ(Utf8ToWide([&] {
                  QByteArray m;
                  ValidateFieldValue("a", rules->FindByField(vfStreet), m);
                  return m;
              }()),
              QStringLiteral("Zu kurz \u00e4"));
}

TEST(InputValidation, CharacterClassesLetThroughTheirCharacters)
{
    struct Case {
        uint8_t cls;
        char16_t c;
        bool allowed;
    };
    // Code 8 is the backspace key, which the numeric and alphanumeric classes let through so that
    // typing can be corrected. The limits are inclusive: 127 and 255 pass, 128 and 256 do not. The
    // bit 0x80 on top of a class is ignored, and the unknown class 9 refuses nothing here.
    const Case cases[] = {
        {ccAllChars, u'%', true},      {ccNumeric, u'7', true},         {ccNumeric, u'a', false},
        {ccNumeric, 8, true},          {ccNumeric, u' ', false},        {ccAlphaNum, u'\u00e9', true},
        {ccAlphaNum, u'5', true},      {ccAlphaNum, u' ', false},       {ccAlphaNum, 8, true},
        {ccAlphaNumSpace, u' ', true}, {ccAlphaNumSpace, u'-', false},  {ccSevenBit, 127, true},
        {ccSevenBit, 128, false},      {ccEightBit, 255, true},         {ccEightBit, 256, false},
        {ccNumeric | 0x80, u'a', false}, {ccNumeric | 0x80, u'1', true}, {9, u'%', true},
    };
    for (const Case& c : cases) {
        // Converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int(c.cls) << " " << int(c.c));
        EXPECT_EQ(IsCharAllowed(c.cls, c.c), c.allowed);
    }
}

TEST(InputValidation, ATypedKeyOutsideTheClassIsSwallowed)
{
    char16_t key = u'a';
    EXPECT_FALSE(FilterKeyPressChar(key, ccNumeric));
    // The key is passed by reference and set to 0 when refused, so a caller sees the refusal in
    // the key as well as in the result.
    EXPECT_EQ(key, 0);
    key = 8;
    EXPECT_TRUE(FilterKeyPressChar(key, ccNumeric));
    EXPECT_EQ(key, 8);
}

TEST(InputValidation, EditTextKeepsOnlyAllowedCharactersAndIsLeftAloneWhenClean)
{
    QLineEdit edit;
    int changes = 0;
    QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++changes; });
    edit.setText(QStringLiteral("12a3"));
    // Setting the text has already raised the signal once, so the count starts again here.
    changes = 0;
    FilterEditText(&edit, ccNumeric);
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
    // One signal for the whole correction: the filtered text is set in one go, not character by
    // character.
    EXPECT_EQ(changes, 1);
    // Setting the text again would move the cursor to the end, so a cursor still at 1 shows that
    // text with nothing to remove is not written back.
    edit.setCursorPosition(1);
    FilterEditText(&edit, ccNumeric);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit.cursorPosition(), 1);
    edit.setText(QStringLiteral("a b\u00e9!"));
    // The accented letter has code 233, above the limit of 127, and is dropped; the blank and the
    // exclamation mark stay.
    FilterEditText(&edit, ccSevenBit);
    EXPECT_EQ(edit.text(), QStringLiteral("a b!"));
}

TEST(InputValidation, RegionalZipPatternPrefersThePartialExpression)
{
    // "123" fails the full expression of five digits but fits the partial one of one to five, so a
    // zip code still being typed is recognised.
    const auto partial = RulesOf("<region><zip regexp='^[0-9]{5}$' partial_regexp='^[0-9]{1,5}$'/></region>");
    const auto full = RulesOf("<region><zip regexp='^[0-9]{4}$'/></region>");
    const auto none = RulesOf("<region><zip minlength='4'/><phone regexp='.'/></region>");
    const auto noZip = RulesOf("<region><phone regexp='.'/></region>");
    struct Case {
        const TValidatableFieldsList* rules;
        const char* text;
        bool zip;
    };
    // Without a partial expression the full one decides, and "123" fails its four digits. A zip
    // rule without an expression, a list without a zip rule and no list at all give false, so such
    // regions recognise no zip code.
    const Case cases[] = {
        {partial.get(), "123", true},   {partial.get(), "Hamburg", false}, {full.get(), "1234", true},
        {full.get(), "123", false},     {none.get(), "1234", false},       {noZip.get(), "1234", false},
        {nullptr, "1234", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MatchesRegionalZipPattern(QString::fromLatin1(c.text), c.rules), c.zip);
    }
}

// FillCountryCombo takes a vector of this local type, so it relies on the members Name and IsoCode
// rather than on one fixed country class.
struct TCountry {
    QByteArray Name; // the program's byte text
    QByteArray IsoCode;
};

TEST(InputValidation, CountryBoxSelectsTheCurrentCountryElseTheFirst)
{
    const std::vector<TCountry> countries = {
        {"Schweiz", "CH"}, {WideToUtf8(QStringLiteral("\u00d6sterreich")), "AT"}, {"Deutschland", "DE"}};
    // selectedIndex is the country's position in the vector, kept as the item's data, not its row
    // in the box. Sorted, Deutschland stands in row 0 but still carries 2.
    struct Case {
        const char* current;
        QByteArray sortSetting;
        bool ownSorting;
        QString selectedText;
        int selectedIndex;
        QString firstItem;
    };
    // "0" keeps the given order, and "1" or "true" sorts by name. A setting that cannot be read,
    // such as "maybe", leaves the choice to the box's own sorting property.
    const Case cases[] = {
        {"DE", "0", false, QStringLiteral("Deutschland"), 2, QStringLiteral("Schweiz")},
        {"de", "0", false, QStringLiteral("Schweiz"), 0, QStringLiteral("Schweiz")}, // case-sensitive
        {"FR", "0", false, QStringLiteral("Schweiz"), 0, QStringLiteral("Schweiz")},
        {"DE", "1", false, QStringLiteral("Deutschland"), 2, QStringLiteral("Deutschland")},
        {"CH", "true", false, QStringLiteral("Schweiz"), 0, QStringLiteral("Deutschland")},
        {"AT", "maybe", true, QStringLiteral("\u00d6sterreich"), 1, QStringLiteral("Deutschland")},
        {"AT", "maybe", false, QStringLiteral("\u00d6sterreich"), 1, QStringLiteral("Schweiz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        QComboBox box;
        // Has to be set before filling, because the fill reads it when the setting gives no
        // answer.
        box.setProperty(kSortedProperty, c.ownSorting);
        // An item from an earlier fill must disappear, or the count below would be 4.
        box.addItem(QStringLiteral("left over"));
        FillCountryCombo(&box, countries, c.current, c.sortSetting);
        ASSERT_EQ(box.count(), 3);
        EXPECT_EQ(box.itemText(0), c.firstItem);
        EXPECT_EQ(box.currentText(), c.selectedText);
        EXPECT_EQ(box.currentData().toInt(), c.selectedIndex);
    }
    // With no countries there is no first one to fall back on, and nothing is selected.
    QComboBox empty;
    FillCountryCombo(&empty, std::vector<TCountry>{}, "DE", "0");
    EXPECT_EQ(empty.currentIndex(), -1);
}

TEST(InputValidation, DemoRulesAreReadFromTheDataFolder)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    TECResourceManager resources;
    resources.SetProjectDirectory(program.path() + u'/');
    resources.SetDataFolder(QStringLiteral("Data"));
    resources.ResolveRoots();
    EXPECT_EQ(LoadValidationRules(resources), nullptr); // no data folder yet
    // A link is enough, as the rules are only read here, and it leaves the demo data in its place.
    ASSERT_TRUE(QFile::link(test::DemoDataPath(), program.path() + QStringLiteral("/Data")));
    // The roots were resolved before the folder existed, so they are resolved again before the
    // second attempt.
    resources.ResolveRoots();
    const auto rules = LoadValidationRules(resources);
    ASSERT_NE(rules, nullptr);
    QByteArray message;
    EXPECT_FALSE(ValidateFieldValue("eva", rules->FindByField(vfEmail), message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(ValidateFieldValue("eva@example.org", rules->FindByField(vfEmail), message));
    EXPECT_FALSE(ValidateFieldValue("abc", rules->FindByField(vfPassword), message));
    EXPECT_TRUE(ValidateFieldValue("abcdef12", rules->FindByField(vfPassword), message));
}

TEST(InputValidation, DemoRegionsCarryTheirOwnZipRules)
{
    const auto document = ReadXMLDocumentFromFile(test::DemoDataPath(QStringLiteral("AppRgn.dat")));
    const TXMLNode regions = document->DocumentElement();
    ASSERT_EQ(regions.NodeName(), QByteArray("regions"));
    std::vector<std::unique_ptr<TValidatableFieldsList>> rules;
    for (const TXMLNode& region : regions.ChildNodes()) {
        // Blanks and comments between the regions can be child nodes too. Skipping them keeps the
        // index in the vector equal to the region's place in the file, on which the checks below
        // depend.
        if (region.IsElement())
            rules.push_back(std::make_unique<TValidatableFieldsList>(region.ChildNodes()));
    }
    ASSERT_EQ(rules.size(), 7u); // DE, AT, CH (de), CH (fr), FR, NL, GB
    // Three digits suffice here since the pattern test accepts an unfinished zip code.
    EXPECT_TRUE(MatchesRegionalZipPattern(QStringLiteral("201"), rules[0].get()));
    EXPECT_FALSE(MatchesRegionalZipPattern(QStringLiteral("Hamburg"), rules[0].get()));
    EXPECT_TRUE(MatchesRegionalZipPattern(QStringLiteral("1010"), rules[1].get()));
    EXPECT_FALSE(MatchesRegionalZipPattern(QStringLiteral("75001"), rules[4].get())); // no rules of its own
    EXPECT_EQ(rules[1]->FindByField(vfZip)->MaxLength, 4);
    EXPECT_EQ(rules[1]->FindByField(vfZip)->Mode, ccNumeric);
    // Lower case matches as well, while the rule asks for automatic capitals.
    EXPECT_TRUE(MatchesRegionalZipPattern(QStringLiteral("sw1"), rules[6].get()));
    EXPECT_TRUE(rules[6]->FindByField(vfZip)->AutoUpperCase);
    QByteArray message;
    // The verdict on a value applies the rule itself: a complete British code passes and a German
    // one is refused.
    EXPECT_TRUE(ValidateFieldValue("SW1A 1AA", rules[6]->FindByField(vfZip), message));
    EXPECT_FALSE(ValidateFieldValue("20095", rules[6]->FindByField(vfZip), message));
}

TEST(InputValidation, ZipTestUsesTheRegionOfTheCurrentCountry)
{
    // The form of the zip test without a rule list finds its regions and current country through
    // this object, so it has to exist before the first call.
    TWOCApp app;
    EXPECT_FALSE(MatchesRegionalZipPattern(QStringLiteral("20095"))); // no regions read
    auto regions = std::make_unique<TRegionalSettingsList>();
    regions->Read(*ReadXMLDocumentFromFile(test::DemoDataPath(QStringLiteral("AppRgn.dat"))));
    // release hands the list over, and the deleter given here frees it together with the
    // application object's pointer.
    app.RegionalSettings = TOwnedPtr<TRegionalSettingsList>(regions.release(), [](TRegionalSettingsList* r) { delete r; });
    struct Case {
        const char* country;
        const char* text;
        bool zip;
    };
    // Country codes match in any case here, unlike in the country box: "de" finds the German
    // region.
    const Case cases[] = {
        {"DE", "20095", true}, {"de", "200", true},  {"DE", "Hamburg", false}, {"AT", "1010", true},
        {"AT", "10", false},   {"FR", "75001", false}, // a region without rules
        {"US", "10001", false},                         // no region
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        // Changed between calls on the same region list, so the test must look up the country anew
        // and not keep the first region.
        app.CountryISO = c.country;
        EXPECT_EQ(MatchesRegionalZipPattern(QString::fromLatin1(c.text)), c.zip);
    }
    TRegionalSettings* germany = app.RegionalSettings->FindByCountryCode("DE");
    ASSERT_NE(germany, nullptr);
    // Both calls must give the same pointer: the rules stay with the region, and a caller must not
    // delete them.
    EXPECT_EQ(GetRegionalValidation(*germany), GetRegionalValidation(*germany)); // read once
    // A region that exists but has no rules gives null, so a caller has to check the result even
    // after finding the region.
    EXPECT_EQ(GetRegionalValidation(*app.RegionalSettings->FindByCountryCode("FR")), nullptr);
}

} // namespace
} // namespace woc
