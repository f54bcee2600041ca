#pragma once
// The one check of what a customer types for an account and its addresses, used by every page
// that takes them (the registration and the user data page): the country's rules on the zip
// code, phone and street of an address, and the lab's account rules on the login name, the
// password and the e-mail address, with the program's own fallbacks where the lab has no
// account rules (a minimum password length, no "(", ")" or "\" in a login name, the e-mail
// pattern). Each check answers the first failure's message, empty when everything passes.
// The order of the checks around these (missing fields, confirmations, privacy) is the page's.
// The same rules filter what is typed into the boxes, looked up one way for both pages.

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <functional>

class QLineEdit;

namespace woc {

class TFieldValidationParams;
class TValidatableFieldsList;

inline constexpr char kPasswordTooShortText[] = "The password must be at least %1 characters long.";
inline constexpr int32_t kInvalidEmailErrorCode = 113;
inline constexpr int32_t kInvalidLoginNameErrorCode = 221;

// The boxes of one address the country's rules look at; a box that is not shown is not checked.
struct TAddressRuleInput {
    QByteArray Zip, Phone, Street;
    bool ZipShown = true, PhoneShown = false, StreetShown = true;
};
// The country's rules on the shown zip code, phone and street, in that order (no rule passes).
QString CheckAddressRules(const TAddressRuleInput& address, const TValidatableFieldsList* countryRules);

// The account boxes of a page.
struct TAccountRuleInput {
    // The page sets the customer's login name; it is typed in a box of its own (separate login
    // name) or it is the text of the e-mail box.
    bool SetsLoginName = false;
    bool SeparateLoginName = false;
    QByteArray LoginName;
    QByteArray Password, Email;
    bool PasswordShown = true, EmailShown = true;
    int32_t MinPasswordLength = 0; // only without account rules
};
// With account rules: the login-name rule on the login name the page sets, the password rule on
// a shown password box, the e-mail rule on a shown e-mail box. Without: a password shorter than
// the minimum (counted in the program's byte text, as the server counts), then a login name
// with "(", ")" or "\" (the message of error 221 for a separate login name, of 113 for an
// e-mail address). Without an e-mail rule a shown e-mail box must hold an e-mail address.
QString CheckAccountRules(const TAccountRuleInput& account, const TValidatableFieldsList* accountRules);

// The rule of that field kind in the list; none without a list or such a rule.
const TFieldValidationParams* FindRule(const TValidatableFieldsList* rules, uint8_t kind);
// The rule that filters typing into a box of that field kind: the country's, else the account
// rule; none for a box of no kind (vfNone).
const TFieldValidationParams* TypingRule(uint8_t kind, const TValidatableFieldsList* countryRules,
                                         const TValidatableFieldsList* accountRules);
// The rule's maximum length and upper-case mode on the box, with the page's change and key
// handlers; without a rule the box keeps its settings.
void AttachInputRule(QLineEdit* edit, const TFieldValidationParams* rule, std::function<void(const QString&)> onChange,
                     std::function<void(QChar&)> onKeyPress);
// The characters outside the rule's class leave the box's text; a typed key outside it is
// dropped (becomes 0). Nothing happens without a rule.
void FilterTypedText(QLineEdit* edit, const TFieldValidationParams* rule);
void FilterTypedKey(QChar& key, const TFieldValidationParams* rule);

} // namespace woc
