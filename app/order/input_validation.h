#pragma once
// The lab's rules for what customers type into the account, registration, delivery-data and
// store-search pages: length limits, allowed characters and a regular expression per field.
//
// The rules ship with the data: the global rules are the children of "InputValidation.dat"'s
// document element, and each region of "AppRgn.dat" may carry its own rules as the children of
// its "region" element. A rule element is named after its field ("zip") or is a
// "validatable_field" with the field in its "type" attribute; names compare ignoring case.
//
// Regular expressions are Qt's (PCRE2) and search anywhere in the value unless the expression
// anchors itself: the rule files are written for that.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class QComboBox;
class QLineEdit;

namespace woc {

// Field kinds, from the rule's name.
enum TValidatableField : uint8_t {
    vfZip = 0,
    vfPhone = 1,
    vfStreet = 2,
    vfLoginName = 3,
    vfPassword = 4,
    vfEmail = 5,
    vfNone = 255, // no field kind: the rule is ignored
};

// Character classes, from the rule's mode name. 4 and 5 have no name in the rule files; pages
// pass them directly (the settings page filters the proxy host, login and password with 4).
enum TCharacterClass : uint8_t {
    ccAllChars = 0,
    ccNumeric = 1,
    ccAlphaNum = 2,
    ccAlphaNumSpace = 3,
    ccSevenBit = 4,
    ccEightBit = 5,
};

// "zip", "phone", "street", "loginname", "password", "email" in any case; else vfNone.
uint8_t ParseFieldKind(const QString& name);
// "AllChars", "Numeric", "AlphaNum", "AlphaNumSpace" in any case; any other name is Numeric.
uint8_t ParseCharacterClass(const QString& name);

// One rule.
class TFieldValidationParams {
public:
    // Reads the attributes of the rule element; missing ones take their defaults.
    TFieldValidationParams(const TXMLNode& element, uint8_t fieldKind);

    bool AutoUpperCase = false;
    int32_t MinLength = 0;
    int32_t MaxLength = 0; // "maxlength", else "ziplength", else "length"; 0: no maximum
    QString RegExp;
    QString PartialRegExp; // what a partly typed value may match (the zip test)
    QString ErrorMessage;
    uint8_t Mode = ccAllChars; // "mode", else "zipmode"
    uint8_t FieldKind = vfNone;
};

// The rules of one element, in document order.
class TValidatableFieldsList {
public:
    TValidatableFieldsList() = default;
    // Reads the rules from the nodes: comments and nodes of no field kind are skipped.
    explicit TValidatableFieldsList(const QList<TXMLNode>& nodes);
    TValidatableFieldsList(const TValidatableFieldsList&) = delete;
    TValidatableFieldsList& operator=(const TValidatableFieldsList&) = delete;

    void Create(const QList<TXMLNode>& nodes);
    int Count() const { return static_cast<int>(m_rules.size()); }
    const TFieldValidationParams* Get(int index) const { return m_rules.at(static_cast<size_t>(index)).get(); }
    // The first rule of that field kind, or none.
    const TFieldValidationParams* FindByField(uint8_t fieldKind) const;

private:
    std::vector<std::unique_ptr<TFieldValidationParams>> m_rules;
};

// The global rules: the children of the document element (none for an empty document).
std::unique_ptr<TValidatableFieldsList> ReadValidationRules(const TXMLDocument& document);

class TECResourceManager;
inline constexpr char kInputValidationFile[] = "InputValidation.dat";
// The global rules of "InputValidation.dat" in the data folder (root 3); none when the data
// folder has no such file. A file that does not parse raises.
std::unique_ptr<TValidatableFieldsList> LoadValidationRules(TECResourceManager& resources);

// Checks a value (marked UTF-8 or ANSI) against a rule; without a rule every value is valid.
// On failure `message` is the rule's error message as the program's byte text, else empty.
bool ValidateFieldValue(const QByteArray& value, const TFieldValidationParams* rule, QByteArray& message);

// Whether the class lets the character through (the class's top bit is ignored). Backspace (8)
// passes the digit and letter classes so that typing can be corrected.
bool IsCharAllowed(uint8_t characterClass, char16_t character);
// A typed key the class does not allow becomes 0 (the key is swallowed); answers whether it was
// allowed.
bool FilterKeyPressChar(char16_t& key, uint8_t characterClass);
// Removes every character the class does not allow from the edit's text; the text is written
// back only when it changed (so the cursor stays where it is otherwise).
void FilterEditText(QLineEdit* edit, uint8_t characterClass);

// Whether the text looks like a zip code of the region: the region's zip rule's PartialRegExp,
// or its RegExp when that is empty. False without rules, without a zip rule or with no pattern.
// The store search calls it with the rules of the current country's region to tell a zip code
// from a city name.
bool MatchesRegionalZipPattern(const QString& text, const TValidatableFieldsList* regionRules);

class TRegionalSettings;

// The region's own rules, read with the region (none when it has no rules).
const TValidatableFieldsList* GetRegionalValidation(TRegionalSettings& region);
// The zip test with the rules of the application's current country (CountryISO); false without
// an application object, regional settings or a region of that country.
bool MatchesRegionalZipPattern(const QString& text);

// ---- The country selection box ----

// The dynamic property of a combo box that says it keeps its items sorted (its own choice, used
// when the setting "sort_country_lists" is no Boolean).
extern const char* const kSortedProperty;

// Fills the box with the country names; each item's data is the country's index in the list.
// Sorted when the setting text `sortSetting` ("sort_country_lists"; pass "0" when absent) says
// so, or by the box's own choice when it is no Boolean. Selects the first country whose ISO
// code equals `currentCountry` (exactly), else the first item. The box's signals are blocked
// while it is filled: callers that follow the choice read it afterwards.
void FillCountryCombo(QComboBox* box, const QStringList& names, const QList<QByteArray>& isoCodes,
                      const QByteArray& currentCountry, const QByteArray& sortSetting);

// A country name given as the program's byte text.
QString CountryNameToWide(const QByteArray& name);

// The same over any country list whose entries have Name (wide or byte text) and IsoCode.
template <class TCountryList>
void FillCountryCombo(QComboBox* box, const TCountryList& countries, const QByteArray& currentCountry,
                      const QByteArray& sortSetting)
{
    QStringList names;
    QList<QByteArray> codes;
    for (const auto& country : countries) {
        if constexpr (std::is_convertible_v<decltype(country.Name), QString>)
            names.append(country.Name);
        else
            names.append(CountryNameToWide(country.Name));
        codes.append(QByteArray(country.IsoCode));
    }
    FillCountryCombo(box, names, codes, currentCountry, sortSetting);
}

} // namespace woc
