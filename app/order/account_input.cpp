/*
 * Judges typed account and address values against the rule lists of a country and a lab, and
 * filters typing by the same kind of rule. FindRule turns a missing list or a missing rule into a
 * null pointer, which the typing helpers take as nothing to do. CheckAddressRules and
 * CheckAccountRules test their fields in a fixed order and return the first failure's message; an
 * empty string means that all passed.
 */
#include "app/order/account_input.h"

#include "app/core/app_utils.h"
#include "app/core/language_texts.h"
#include "app/order/input_validation.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"

#include <utility>

namespace woc {

namespace {

// True when the value fails the rule; the rule's message then.
bool Fails(const QByteArray& value, const TFieldValidationParams* rule, QString& error)
{
    QByteArray message;
    if (ValidateFieldValue(value, rule, message))
        return false;
    error = Utf8ToWide(message);
    return true;
}

QString ErrorText(int32_t code)
{
    return Utf8ToWide(GetErrorCodeText(code));
}

} // namespace

QString CheckAddressRules(const TAddressRuleInput& a, const TValidatableFieldsList* rules)
{
    QString error;
    // The chain stops at the first failing field, so error still holds that field's message on
    // return. A field that is not shown never reaches its rule.
    if ((a.ZipShown && Fails(a.Zip, FindRule(rules, vfZip), error)) ||
        (a.PhoneShown && Fails(a.Phone, FindRule(rules, vfPhone), error)) ||
        (a.StreetShown && Fails(a.Street, FindRule(rules, vfStreet), error)))
        return error;
    return {};
}

QString CheckAccountRules(const TAccountRuleInput& in, const TValidatableFieldsList* rules)
{
    QString error;
    // Looked up ahead of the branch because null has two causes, no list at all or a list without
    // an e-mail rule, and both must end in the pattern check below.
    const TFieldValidationParams* emailRule = FindRule(rules, vfEmail);
    if (rules) {
        if (in.SetsLoginName && Fails(in.LoginName, FindRule(rules, vfLoginName), error))
            return error;
        if (in.PasswordShown && Fails(in.Password, FindRule(rules, vfPassword), error))
            return error;
        if (emailRule && in.EmailShown && Fails(in.Email, emailRule, error))
            return error;
    } else {
        // size() counts bytes: with a minimum of 6, the five bytes of "abcde" fail and the message
        // shows 6.
        if (in.PasswordShown && in.Password.size() < in.MinPasswordLength)
            return LanguageTextOrKey(kPasswordTooShortText).arg(in.MinPasswordLength);
        // The lab's login takes these as its own syntax.
        const QByteArray& name = in.LoginName;
        if (in.SetsLoginName && (name.contains('(') || name.contains(')') || name.contains('\\')))
            return ErrorText(in.SeparateLoginName ? kInvalidLoginNameErrorCode : kInvalidEmailErrorCode);
    }
    if (!emailRule && in.EmailShown && !IsValidEmail(in.Email))
        return ErrorText(kInvalidEmailErrorCode);
    return {};
}

const TFieldValidationParams* FindRule(const TValidatableFieldsList* rules, uint8_t kind)
{
    return rules && kind != vfNone ? rules->FindByField(kind) : nullptr;
}

const TFieldValidationParams* TypingRule(uint8_t kind, const TValidatableFieldsList* countryRules,
                                         const TValidatableFieldsList* accountRules)
{
    const TFieldValidationParams* rule = FindRule(countryRules, kind);
    return rule ? rule : FindRule(accountRules, kind);
}

void AttachInputRule(QLineEdit* edit, const TFieldValidationParams* rule, std::function<void(const QString&)> onChange,
                     std::function<void(QChar&)> onKeyPress)
{
    if (edit && rule)
        SetupInputEdit(edit, rule->MaxLength, rule->AutoUpperCase, std::move(onChange), std::move(onKeyPress));
}

void FilterTypedText(QLineEdit* edit, const TFieldValidationParams* rule)
{
    if (edit && rule)
        FilterEditText(edit, rule->Mode);
}

void FilterTypedKey(QChar& key, const TFieldValidationParams* rule)
{
    if (!rule)
        return;
    // The filter changes a char16_t in place, so the key is copied out and the result written back
    // for the caller to see.
    char16_t typed = key.unicode();
    FilterKeyPressChar(typed, rule->Mode);
    key = QChar(typed);
}

} // namespace woc
