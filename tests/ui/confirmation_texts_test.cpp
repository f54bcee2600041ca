/*
 * Checks the text helpers of the confirmation page without a page or an order. Tables of input and
 * expected text cover the address block and the payment labels, and the payslip address is built
 * once from awkward values and parsed back to see that they return unchanged.
 */
#include "ui/pages/confirmation_texts.h"

#include "app/core/woc_user.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

TEST(ConfirmationTexts, BlankTitleFirstNameAndCompanyAreLeftOut)
{
    const struct {
        const char* title;
        const char* first;
        const char* company;
        const char* text;
    } cases[] = {
        {"Mrs.", "Ann", "Lab Ltd", "Mrs. Ann Lee\nLab Ltd\nMain Street 1\n1010 Wien"},
        {"", "Ann", "", "Ann Lee\nMain Street 1\n1010 Wien"},
        {" ", " ", " ", "Lee\nMain Street 1\n1010 Wien"},
    };
    for (const auto& c : cases) {
        TWOCUserAddress address;
        address.Salutation = c.title;
        address.FirstName = c.first;
        address.LastName = "Lee";
        address.CompanyName = c.company;
        address.Street = "Main Street 1";
        address.ZipCode = "1010";
        address.City = "Wien";
        EXPECT_EQ(ConfirmationAddressText(address), QString::fromUtf8(c.text));
    }
}

TEST(ConfirmationTexts, KnownPaymentKindsHaveTheirLabel)
{
    // Kinds 7 and 0 have no label of their own and return the name passed in.
    const struct {
        uint8_t kind;
        const char* label;
    } cases[] = {{1, "Credit card"}, {2, "Debit"}, {3, "Bill"}, {4, "Pickup"}, {5, "Cash on delivery"},
                 {7, "PayPal"},      {0, "PayPal"}};
    for (const auto& c : cases)
        EXPECT_EQ(PaymentKindLabel(c.kind, QStringLiteral("PayPal")), QString::fromLatin1(c.label)) << int(c.kind);
}

TEST(ConfirmationTexts, PayslipValuesSurviveTheRoundTripAndAddNoParameters)
{
    // The base address already has a query, so the new values must be appended to it. A bare # in
    // the order number would cut off the rest as a fragment.
    const QUrl url = PayslipUrl(QStringLiteral("https://lab.example/payslip?shop=3"), QStringLiteral("A17&x=1#f"),
                                QStringLiteral("a+b@x.de"), QStringLiteral("13.12.26"), QStringLiteral("1 234,50 €"));
    ASSERT_TRUE(url.isValid());
    EXPECT_TRUE(url.fragment().isEmpty());
    const QString query = url.query(QUrl::FullyEncoded);
    EXPECT_TRUE(query.contains(QStringLiteral("LoginName=a%2Bb%40x.de"))) << query.toStdString();
    const QUrlQuery items(url);
    // The given shop plus four added values; a split at the & in A17&x=1#f would make it more.
    EXPECT_EQ(items.queryItems().size(), 5);
    EXPECT_EQ(items.queryItemValue(QStringLiteral("shop")), QStringLiteral("3"));
    EXPECT_EQ(items.queryItemValue(QStringLiteral("OrderID"), QUrl::FullyDecoded), QStringLiteral("A17&x=1#f"));
    EXPECT_EQ(items.queryItemValue(QStringLiteral("LoginName"), QUrl::FullyDecoded), QStringLiteral("a+b@x.de"));
    EXPECT_EQ(items.queryItemValue(QStringLiteral("OrderSum"), QUrl::FullyDecoded), QStringLiteral("1 234,50 €"));
    // A base address with the file scheme is refused with an empty URL.
    EXPECT_TRUE(PayslipUrl(QStringLiteral("file:///etc/passwd"), "1", "a", "d", "s").isEmpty());
}

} // namespace
} // namespace woc::test
