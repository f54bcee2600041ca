// The one check of account and address input that the registration and the user data page share.
#include "app/order/account_input.h"

#include "app/order/input_validation.h"
#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"

#include <gtest/gtest.h>

#include <functional>

namespace woc {
namespace {

// Builds a rule list from inline XML, in which the element name selects the field and the
// attributes give its test and its message.
std::unique_ptr<TValidatableFieldsList> RulesOf(const char* text)
{
    // The document lives only for this call while the callers go on using the list, so the list
    // must not depend on it.
    const auto document = TXMLDocument::Parse(QByteArray(text));
    return ReadValidationRules(*document);
}

// Each failing case starts from an address that passes and breaks one or more fields. The expected
// message then shows which rule was reached first, and an empty message means that the address was
// accepted.
TEST(AccountInput, TheCountryRulesTestTheShownBoxesInTheirOrder)
{
    const auto country = RulesOf("<rules><zip minlength='5' error_message='zip rule'/>"
                                 "<phone regexp='^[0-9 ]+$' error_message='phone rule'/>"
                                 "<street minlength='3' error_message='street rule'/></rules>");
    // Passes all three rules, the zip exactly at its limit: "50667" has the five characters that
    // minlength asks for.
    TAddressRuleInput good;
    good.Zip = "50667";
    good.Phone = "0221 12";
    good.Street = "Lindenweg 12";
    // Only the phone box is switched on here. The zip and street cases below expect their rules to
    // fire without such a line, so those two boxes count as shown by default.
    good.PhoneShown = true;
    struct Case {
        const char* what;
        std::function<void(TAddressRuleInput&)> change;
        // Null stands for no rules at all, which lets even a one-digit zip and an empty street
        // through.
        const TValidatableFieldsList* rules;
        QString message;
    };
    // The order cases break a later field as well: zip "1" and street "x" both fail, yet only the
    // zip rule may be reported. The hidden cases keep the bad value and hide its box, so they pass
    // only if the box is skipped.
    const Case cases[] = {
        {"all pass", [](TAddressRuleInput&) {}, country.get(), {}},
        {"no rules pass anything", [](TAddressRuleInput& a) { a.Zip = "1"; a.Street.clear(); }, nullptr, {}},
        {"the zip first", [](TAddressRuleInput& a) { a.Zip = "1"; a.Street = "x"; }, country.get(), "zip rule"},
        {"then the phone", [](TAddressRuleInput& a) { a.Phone = "call me"; a.Street = "x"; }, country.get(),
         "phone rule"},
        {"then the street", [](TAddressRuleInput& a) { a.Street = "x"; }, country.get(), "street rule"},
        {"a hidden zip box", [](TAddressRuleInput& a) { a.Zip = "1"; a.ZipShown = false; }, country.get(), {}},
        {"a hidden phone box", [](TAddressRuleInput& a) { a.Phone = "call me"; a.PhoneShown = false; }, country.get(),
         {}},
        {"a hidden street box", [](TAddressRuleInput& a) { a.Street = "x"; a.StreetShown = false; }, country.get(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that a field broken by one case does not reach the next.
        TAddressRuleInput input = good;
        c.change(input);
        EXPECT_EQ(CheckAddressRules(input, c.rules), c.message);
    }
}

// The checks run in two modes. With a null list the built-in tests for brackets, password length
// and e-mail apply; with a list its rules take over, except that the e-mail pattern stays in force
// while the list has no e-mail rule.
TEST(AccountInput, TheAccountRulesOrTheirFallbacksAndTheEmailPattern)
{
    // The passing input just meets these rules: its login uses only small letters, "@" and ".",
    // and "secret12" has exactly 8 characters.
    const auto account = RulesOf("<rules><loginname regexp='^[a-z@.]+$' error_message='login rule'/>"
                                 "<password minlength='8' error_message='password rule'/></rules>");
    // Has no login or password rule, which shows that the presence of a list alone switches off
    // the built-in bracket test.
    const auto emailOnly = RulesOf("<rules><email regexp='@lab$' error_message='email rule'/></rules>");
    // Taken from the error table by code, so a changed wording there does not break the
    // comparisons.
    const QString invalidEmail = QString::fromUtf8(GetErrorCodeText(113));
    const QString invalidLogin = QString::fromUtf8(GetErrorCodeText(221));

    TAccountRuleInput good;
    good.SetsLoginName = true;
    good.LoginName = good.Email = "ann@example.com";
    good.Password = "secret12";
    // The fallback for a null list: "12345" is one short of it.
    good.MinPasswordLength = 6;
    struct Case {
        const char* what;
        std::function<void(TAccountRuleInput&)> change;
        const TValidatableFieldsList* rules;
        QString message;
    };
    const Case cases[] = {
        {"all pass without rules", [](TAccountRuleInput&) {}, nullptr, {}},
        {"all pass the rules", [](TAccountRuleInput&) {}, account.get(), {}},
        // Without account rules.
        {"a password below the minimum", [](TAccountRuleInput& a) { a.Password = "12345"; }, nullptr,
         "The password must be at least 6 characters long."},
        {"the minimum counts bytes", [](TAccountRuleInput& a) { a.Password = "\xEF\xBB\xBF\xC3\xA4\xC3\xB6\xC3\xBC"; },
         nullptr, {}},
        {"a hidden password box", [](TAccountRuleInput& a) { a.Password.clear(); a.PasswordShown = false; }, nullptr,
         {}},
        {"a bracket in the e-mail login", [](TAccountRuleInput& a) { a.LoginName = a.Email = "ann(x)@example.com"; },
         nullptr, invalidEmail},
        {"a backslash in a separate login",
         [](TAccountRuleInput& a) { a.SeparateLoginName = true; a.LoginName = "ann\\x"; }, nullptr, invalidLogin},
        {"a closing bracket in a separate login",
         [](TAccountRuleInput& a) { a.SeparateLoginName = true; a.LoginName = "ann)"; }, nullptr, invalidLogin},
        {"brackets where the page sets no login name",
         [](TAccountRuleInput& a) { a.SetsLoginName = false; a.LoginName = "a(b"; }, nullptr, {}},
        {"a malformed e-mail address", [](TAccountRuleInput& a) { a.LoginName = a.Email = "ann"; }, nullptr,
         invalidEmail},
        {"a hidden e-mail box", [](TAccountRuleInput& a) { a.Email.clear(); a.EmailShown = false; }, nullptr, {}},
        // With account rules.
        {"the login rule first", [](TAccountRuleInput& a) { a.LoginName = "Ann"; a.Password = "x"; }, account.get(),
         "login rule"},
        {"the password rule, not the minimum", [](TAccountRuleInput& a) { a.Password = "seven77"; a.MinPasswordLength = 0; },
         account.get(), "password rule"},
        {"no login rule where the page sets no login name",
         [](TAccountRuleInput& a) { a.SetsLoginName = false; a.LoginName = "Ann"; }, account.get(), {}},
        {"the rules replace the bracket test", [](TAccountRuleInput& a) { a.LoginName = "a(b"; }, emailOnly.get(),
         "email rule"},
        {"an e-mail rule replaces the pattern", [](TAccountRuleInput& a) { a.Email = "ann@lab"; }, emailOnly.get(), {}},
        {"without an e-mail rule the pattern", [](TAccountRuleInput& a) { a.Email = "ann@"; }, account.get(),
         invalidEmail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAccountRuleInput input = good;
        c.change(input);
        EXPECT_EQ(CheckAccountRules(input, c.rules), c.message);
    }
}

} // namespace
} // namespace woc
