/*
 * Feeds fixed inputs to the functions behind the payment step and compares their results: the
 * payment kind of an order, the card data made from typed input, and the error number of the card
 * check. The date is passed in as 13 December 2026, so expiry results do not depend on the day of
 * the run. The card check runs once on data that the assembling step made and otherwise on data
 * filled in by hand.
 */
#include "ui/pages/overview_payment.h"

#include "app/order/order_workflow.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

TEST(OverviewPayment, TheOrdersPaymentKind)
{
    const struct {
        const char* what;
        TPaymentKindInput in;
        uint8_t kind;
    } cases[] = {
        {"free order with kind 11 offered", {true, 0.0, true, true, false, 1}, 11},
        {"free order without kind 11", {true, 0.0, false, true, false, 1}, 3},
        {"zero total without the feature", {false, 0.0, true, true, false, 1}, 1},
        {"feature but a total", {true, 9.5, true, true, false, 1}, 1},
        {"pickup without card: panel hidden", {false, 9.5, false, false, false, 1}, 4},
        {"dynamic assignment keeps the choice", {false, 9.5, false, false, true, 5}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideOrderPaymentKind(c.in), c.kind) << c.what;
}

TEST(OverviewPayment, CardDataOfABirthdayCardAndOfAnOrdinaryCard)
{
    const QDate today(2026, 12, 13);
    TCardInput birthday;
    birthday.TypeCode = "CartePass";
    birthday.Owner = "Ann Lee";
    birthday.Number = "123456789012345";
    birthday.Cvc = "999";
    birthday.BirthdayPanelShown = true;
    birthday.BirthYear = "1980";
    birthday.BirthMonth = "07";
    birthday.BirthDay = "04";
    const TWOCCreditCardData b = AssembleCardData(birthday, today);
    // The typed 999 does not reach the data while the birthday panel is shown, and the validity is
    // filled in although no month or year was typed.
    EXPECT_EQ(b.ValidationCode, QByteArray("123"));
    EXPECT_EQ(b.BirthDate, QByteArray("19800704"));
    EXPECT_EQ(b.ValidMonth, QByteArray("12"));
    EXPECT_EQ(b.ValidYear, QByteArray("2027"));
    EXPECT_EQ(CheckCreditCard(b, today), 0);

    TCardInput card;
    card.TypeCode = "1";
    card.Owner = "Ann Lee";
    card.Number = "4111111111111111";
    card.Cvc = "321";
    card.Month = "1";
    card.Year = "2028";
    TWOCCreditCardData c = AssembleCardData(card, today);
    EXPECT_EQ(c.BirthDate, QByteArray("19000101"));
    // The typed 2028 is shortened to two digits, while the birthday card above keeps 2027; the
    // check accepts both forms.
    EXPECT_EQ(c.ValidYear, QByteArray("28"));
    EXPECT_EQ(c.ValidationCode, QByteArray("321"));
    card.DefaultCvc = 777;
    EXPECT_EQ(AssembleCardData(card, today).ValidationCode, QByteArray("777"));
}

TEST(OverviewPayment, CardChecksAtTheirBoundaries)
{
    const QDate today(2026, 12, 13);
    TWOCCreditCardData card;
    card.Brand = "7";
    card.Holder = "Ann Lee";
    card.Number = "12345678901234"; // 14 digits: enough for code 7 only
    card.ValidationCode = "321";
    card.ValidMonth = "12";
    card.ValidYear = "26";
    EXPECT_EQ(CheckCreditCard(card, today), 0);
    card.Brand = "1";
    EXPECT_EQ(CheckCreditCard(card, today), 150);
    card.Number += "5";
    card.ValidMonth = "11"; // last month
    EXPECT_EQ(CheckCreditCard(card, today), 151);
    card.ValidMonth = "12";
    card.ValidationCode = "32";
    EXPECT_EQ(CheckCreditCard(card, today), 152);
    // The code is still the too short 32, yet 153 comes back: the holder is checked before the
    // code, and a holder of blanks counts as missing.
    card.Holder = " ";
    EXPECT_EQ(CheckCreditCard(card, today), 153);
}

} // namespace
} // namespace woc::test
