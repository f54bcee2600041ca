/*
 * Reads input rules for form fields from XML and applies them, both to whole values and to single
 * characters as they are typed. The list owns its rules and FindByField hands out plain pointers,
 * which are valid only while the list lives. A missing rule means "valid" to ValidateFieldValue
 * but "no match" to the postal code test. The country box is filled here too, with each entry
 * carrying its place in the unsorted name list.
 */
#include "app/order/input_validation.h"

#include "app/core/app_settings.h"
#include "app/core/woc_app.h"
#include "app/order/regional_settings.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/ui/unicode_combo_box.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVariant>

#include <initializer_list>
#include <iterator>
#include <optional>

namespace woc {

// Set on a combo box as a dynamic property; a box without it counts as unsorted in
// FillCountryCombo.
const char* const kSortedProperty = "Sorted";

namespace {

// Passed by the restricted character classes, since filtering it out would keep the customer from
// deleting a typed character.
constexpr char16_t kBackspace = 8;

// The first of the attributes that is present, else the default.
QString FirstAttribute(const TXMLNode& element, std::initializer_list<const char*> names, const QString& def)
{
    for (const char* name : names) {
        if (const std::optional<QString> value = element.Attribute(name))
            return *value;
    }
    return def;
}

// The rules ship with the lab's data and are read at start: a value that is no number (or no
// Boolean) takes its default, as a missing one does, and is logged; it never ends the start.
template <typename T, typename Read>
T ValueOrDefault(const TXMLNode& element, const char* name, T def, Read read)
{
    try {
        // Only conversion errors turn into the default; other exceptions pass through to the
        // caller.
        return read(element, name, def);
    } catch (const EConvertError& e) {
        LogMessage(QByteArray("Input rule ") + element.NodeName() + " has an unreadable " + name + ": "
                   + e.what());
        return def;
    }
}

int32_t IntAttribute(const TXMLNode& element, const char* name, int32_t def)
{
    return ValueOrDefault(element, name, def, GetAttrIntDef);
}

int32_t FirstIntAttribute(const TXMLNode& element, std::initializer_list<const char*> names, int32_t def)
{
    // The first name present decides, even if its value is unreadable: maxlength="abc" with
    // ziplength="5" logs the bad value and gives the default, not 5.
    for (const char* name : names) {
        if (element.HasAttribute(name))
            return IntAttribute(element, name, def);
    }
    return def;
}

} // namespace

// The position in the table is the returned kind, so the order of the names must stay in step with
// the field kind constants: "zip" gives 0, "email" 5.
uint8_t ParseFieldKind(const QString& name)
{
    static const char* const names[] = {"zip", "phone", "street", "loginname", "password", "email"};
    for (uint8_t i = 0; i < std::size(names); ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return vfNone;
}

// An unknown name falls back to digits only, while a rule with no mode at all is read as
// "AllChars" by the constructor below; a misspelt mode is thus stricter than a missing one. The
// table order must match the class constants.
uint8_t ParseCharacterClass(const QString& name)
{
    static const char* const names[] = {"AllChars", "Numeric", "AlphaNum", "AlphaNumSpace"};
    for (uint8_t i = 0; i < std::size(names); ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return ccNumeric;
}

TFieldValidationParams::TFieldValidationParams(const TXMLNode& element, uint8_t fieldKind) : FieldKind(fieldKind)
{
    AutoUpperCase = ValueOrDefault(element, "autouppercase", false, GetAttrBoolDef);
    MinLength = IntAttribute(element, "minlength", 0);
    // Of the three spellings, maxlength goes before ziplength and ziplength before length. A limit
    // of 0 switches that length check off.
    MaxLength = FirstIntAttribute(element, {"maxlength", "ziplength", "length"}, 0);
    RegExp = GetAttrWideStrDef(element, "regexp", {});
    PartialRegExp = GetAttrWideStrDef(element, "partial_regexp", {});
    ErrorMessage = GetAttrWideStrDef(element, "error_message", {});
    Mode = ParseCharacterClass(FirstAttribute(element, {"mode", "zipmode"}, QStringLiteral("AllChars")));
}

TValidatableFieldsList::TValidatableFieldsList(const QList<TXMLNode>& nodes)
{
    Create(nodes);
}

// Adds to the rules already held and does not clear them. A rule may be written as
// validatable_field with a type attribute or as an element named after the field, such as zip;
// elements of unknown kind are dropped.
void TValidatableFieldsList::Create(const QList<TXMLNode>& nodes)
{
    for (const TXMLNode& node : nodes) {
        if (!node.IsElement())
            continue; // comments, and text between the rules
        const QString name = QString::fromUtf8(node.NodeName());
        const uint8_t kind = name.compare(QLatin1String("validatable_field"), Qt::CaseInsensitive) == 0
                                 ? ParseFieldKind(node.GetAttribute("type"))
                                 : ParseFieldKind(name);
        if (kind == vfNone)
            continue;
        m_rules.push_back(std::make_unique<TFieldValidationParams>(node, kind));
    }
}

const TFieldValidationParams* TValidatableFieldsList::FindByField(uint8_t fieldKind) const
{
    // With several rules for one field the first in document order wins.
    for (const auto& rule : m_rules) {
        if (rule->FieldKind == fieldKind)
            return rule.get();
    }
    return nullptr;
}

std::unique_ptr<TValidatableFieldsList> ReadValidationRules(const TXMLDocument& document)
{
    const TXMLNode root = document.DocumentElement();
    return std::make_unique<TValidatableFieldsList>(root ? root.ChildNodes() : QList<TXMLNode>());
}

// Null means the resource is not there; a document without a root element gives an empty list
// instead.
std::unique_ptr<TValidatableFieldsList> LoadValidationRules(TECResourceManager& resources)
{
    const std::unique_ptr<QBuffer> stream = resources.GetRootStream(QString::fromLatin1(kInputValidationFile), rrData);
    if (!stream)
        return nullptr;
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
    return ReadValidationRules(*document);
}

// Go by the return value, not by the message: a failed value has an empty message when its rule
// carries no error text.
bool ValidateFieldValue(const QByteArray& value, const TFieldValidationParams* rule, QByteArray& message)
{
    message.clear();
    if (!rule)
        return true;
    // Length counts UTF-16 units, not bytes: "Zoë" is 3 long although it takes 4 bytes in UTF-8.
    const int length = static_cast<int>(Utf8ToWide(value).size());
    const bool minimumOk = rule->MinLength <= 0 || length >= rule->MinLength;
    bool valid = rule->MaxLength <= 0 ? minimumOk : minimumOk && length <= rule->MaxLength;
    // The pattern is tried only after the length fits, and a blank one counts as no pattern.
    if (valid && !rule->RegExp.trimmed().isEmpty())
        valid = MatchesRegExprUtf8(WideToUtf8(rule->RegExp), value);
    if (!valid)
        message = WideToUtf8(rule->ErrorMessage);
    return valid;
}

bool IsCharAllowed(uint8_t characterClass, char16_t character)
{
    // The top bit is masked off, so 0x80 combined with a class behaves like the class alone.
    switch (characterClass & 0x7F) {
    case ccAllChars:
        return true;
    case ccNumeric:
        return (character >= u'0' && character <= u'9') || character == kBackspace;
    case ccAlphaNum:
        return IsAlphaNumericChar(QChar(character)) || character == kBackspace;
    case ccAlphaNumSpace:
        return IsAlphaNumericChar(QChar(character)) || character == kBackspace || character == u' ';
    case ccSevenBit:
        return character < 128;
    case ccEightBit:
        return character < 256;
    default:
        return true;
    }
}

bool FilterKeyPressChar(char16_t& key, uint8_t characterClass)
{
    if (IsCharAllowed(characterClass, key))
        return true;
    key = 0;
    return false;
}

void FilterEditText(QLineEdit* edit, uint8_t characterClass)
{
    if (!edit)
        return;
    const QString text = edit->text();
    QString filtered = text;
    // Runs from the end so that a removal does not shift the positions still to be checked; with
    // ccNumeric, "12a3b" becomes "123".
    for (qsizetype i = filtered.size() - 1; i >= 0; --i) {
        if (!IsCharAllowed(characterClass, filtered.at(i).unicode()))
            filtered.remove(i, 1);
    }
    // Setting the text moves the cursor to the end and clears the undo history, so an unchanged
    // text is left alone.
    if (filtered != text)
        edit->setText(filtered);
}

bool MatchesRegionalZipPattern(const QString& text, const TValidatableFieldsList* regionRules)
{
    if (!regionRules)
        return false;
    const TFieldValidationParams* zip = regionRules->FindByField(vfZip);
    if (!zip)
        return false;
    // The partial pattern goes before the full one. With neither there is no match, and
    // SplitCityOrZipWith falls back on its character rules.
    const QString pattern = zip->PartialRegExp.isEmpty() ? zip->RegExp : zip->PartialRegExp;
    if (pattern.isEmpty())
        return false;
    return MatchesRegExprUtf8(WideToUtf8(pattern), WideToUtf8(text));
}

const TValidatableFieldsList* GetRegionalValidation(TRegionalSettings& region)
{
    // The regional settings read a region's rule elements with the region itself.
    return region.Validation.get();
}

bool MatchesRegionalZipPattern(const QString& text)
{
    TWOCApp* app = GetWOCApp();
    if (!app || !app->RegionalSettings)
        return false;
    // Looked up on each call, so a change of the application's country takes effect at once.
    TRegionalSettings* region = app->RegionalSettings->FindByCountryCode(app->CountryISO);
    return region && MatchesRegionalZipPattern(text, GetRegionalValidation(*region));
}

QString CountryNameToWide(const QByteArray& name)
{
    return Utf8ToWide(name);
}

void FillCountryCombo(QComboBox* box, const QStringList& names, const QList<QByteArray>& isoCodes,
                      const QByteArray& currentCountry, const QByteArray& sortSetting)
{
    if (!box)
        return;
    // Blocks the box's signals until the function returns, including for the selection at the end;
    // callers that react to a changed country must read the selection themselves.
    const QSignalBlocker blocker(box);
    box->setUpdatesEnabled(false);
    box->clear();
    const bool ownSorting = box->property(kSortedProperty).toBool();
    const bool sorted = ParseBoolSetting(sortSetting, ownSorting);
    // The data keeps the index into names, because sorting moves the rows. For Spain, France with
    // Spain as current country, the index is 0, and after sorting findData(0) finds row 1.
    for (qsizetype i = 0; i < names.size(); ++i)
        box->addItem(names.at(i), QVariant::fromValue(static_cast<int>(i)));
    if (sorted)
        box->model()->sort(0);

    int selected = -1;
    for (qsizetype i = 0; i < isoCodes.size() && i < names.size(); ++i) {
        if (isoCodes.at(i) == currentCountry) {
            selected = box->findData(QVariant::fromValue(static_cast<int>(i)));
            break;
        }
    }
    // An unknown country selects the first row; an empty box keeps -1, no selection.
    if (selected < 0 && box->count() > 0)
        selected = 0;
    box->setCurrentIndex(selected);
    box->setUpdatesEnabled(true);
}

} // namespace woc
