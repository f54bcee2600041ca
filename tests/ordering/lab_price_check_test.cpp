// Prices from the lab: a negative or absurd price in either protocol's answer refuses the whole
// list it came in, with a message that names the product.
#include "wipe_support.h"

#include "foundation/errors/woc_error.h"
#include "ordering/shared/lab_price_check.h"
#include "ordering/wipe/swp_serializer.h"
#include "ordering/xtci/xtci_response.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// The price values both protocols carry as whole cents, and whether they pass.
const struct {
    // Kept as text because the tests splice it straight into the answer's XML, sign included.
    const char* cents;
    bool valid;
    // Left empty for passing rows, as only the catch branches read it. The sign goes in front and
    // the cents always take two digits: -1 is told as -0.01, -500 as -5.00.
    const char* told; // the amount as the customer reads it
} kPriceCases[] = {
    {"0", true, ""},
    {"19", true, ""},
    {"10000000", true, ""}, // 100,000.00, the highest
    {"-1", false, "-0.01"},
    {"-500", false, "-5.00"},
    {"-5000", false, "-50.00"},
    {"10000001", false, "100000.01"},
    {"2147483647", false, "21474836.47"},
    {"-2147483648", false, "-21474836.48"},
};

// Both ends of the range are inclusive: zero and the maximum pass, and one cent beyond either end
// fails.
TEST(LabPriceCheck, ABoundedRangeOfCents)
{
    EXPECT_TRUE(IsValidLabPrice(0));
    EXPECT_TRUE(IsValidLabPrice(kMaxLabPriceCents));
    EXPECT_FALSE(IsValidLabPrice(-1));
    EXPECT_FALSE(IsValidLabPrice(kMaxLabPriceCents + 1));
}

TEST(LabPriceCheck, AnXTCIArticleListWithAnInvalidPriceIsRefusedWhole)
{
    for (const auto& c : kPriceCases) {
        SCOPED_TRACE(c.cents);
        // Only the second price of the first article varies. The 19 before it and the 990 of the
        // poster are valid, so a refusal can come from the spliced value alone.
        const auto response = TXTCIResponse::CreateFromStream(
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><answer><head><errorcode>0</errorcode></head>"
                       "<content><article visible_name=\"Prints 10x15\" format_id=\"10\"><prices>"
                       "<p input_source=\"0\" price=\"19\"/><p input_source=\"1\" price=\"")
            + c.cents
            + "\"/></prices></article><article visible_name=\"Poster\" format_id=\"11\"><prices>"
              "<p input_source=\"0\" price=\"990\"/></prices></article></content></answer>");
        // Each row checks both outcomes: returning is right only for a valid price, throwing only
        // for an invalid one.
        try {
            const auto articles = response->ReadArticles();
            EXPECT_TRUE(c.valid);
            // A passing row must yield both articles.
            EXPECT_EQ(articles.size(), 2u);
        } catch (const EWOCException& e) {
            EXPECT_FALSE(c.valid);
            const QString text = QString::fromUtf8(GetWOCErrorText(e.Error()));
            // Only this part of the message is matched, so the wording around it may change. For
            // the row -500 it is: the price -5.00 of "Prints 10x15".
            EXPECT_TRUE(text.contains(QStringLiteral("the price %1 of \"Prints 10x15\"").arg(QLatin1String(c.told))))
                << text.toStdString();
        }
    }
}

TEST(LabPriceCheck, AnXTCITransferListWithAnInvalidPriceIsRefused)
{
    const auto response = TXTCIResponse::CreateFromStream(
        "<?xml version=\"1.0\"?><answer><head><errorcode>0</errorcode></head><content><transfers>"
        "<t art_description=\"Shipping\" input_source=\"0\" price=\"-500\"/></transfers></content></answer>");
    try {
        response->ReadTransferArticle();
        // Without this the test would pass silently when the call returns normally.
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        // A transfer has no visible_name, so the message takes the name from art_description.
        EXPECT_TRUE(QString::fromUtf8(GetWOCErrorText(e.Error())).contains(QStringLiteral("-5.00 of \"Shipping\"")));
    }
}

// A suite name of its own is needed, since GoogleTest does not allow TEST and TEST_F to share one.
class LabPriceCheckWIPE : public test::TWIPEWireTest {};

TEST_F(LabPriceCheckWIPE, AWIPEProductWithAnInvalidPriceRefusesTheAnswer)
{
    for (const auto& c : kPriceCases) {
        SCOPED_TRACE(c.cents);
        const TSWPResponse response(
            QByteArray("<wipeResponse><TProduct><productID>7</productID>"
                       "<internationalizedName>Photo book A4</internationalizedName>"
                       "<prices><quantity>1</quantity><price>1999</price></prices>"
                       "<prices><quantity>10</quantity><price>")
            + c.cents + "</price></prices></TProduct></wipeResponse>");
        try {
            // The price check is expected during construction: the next line already requires a
            // valid row, before any result is asked for.
            const TSWPDeserializer reader(response.Payload);
            EXPECT_TRUE(c.valid);
            const auto product = reader.ResultAs<wipe::TProduct>();
            // ASSERT guards the dereference below; on failure it leaves the whole test, so the
            // remaining rows are not run.
            ASSERT_TRUE(product);
            EXPECT_EQ(product->prices.size(), 2u);
        } catch (const EWOCException& e) {
            EXPECT_FALSE(c.valid);
            const QString text = QString::fromUtf8(GetWOCErrorText(e.Error()));
            EXPECT_TRUE(text.contains(QStringLiteral("the price %1 of \"Photo book A4\"").arg(QLatin1String(c.told))))
                << text.toStdString();
        } catch (const std::exception& e) {
            // Any other standard exception counts as a failure of its row, and the loop goes on
            // with the next one.
            ADD_FAILURE() << e.what();
        }
    }
}

// A product without a name is named by its number.
TEST_F(LabPriceCheckWIPE, AProductWithoutANameIsNamedByItsNumber)
{
    // There is no internationalizedName here, so productID is the only thing left to identify the
    // product.
    const TSWPResponse response("<wipeResponse><TProduct><productID>42</productID>"
                                "<prices><price>-1</price></prices></TProduct></wipeResponse>");
    try {
        const TSWPDeserializer reader(response.Payload);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        // The number stands in the same quotes as a name would.
        EXPECT_TRUE(QString::fromUtf8(GetWOCErrorText(e.Error())).contains(QStringLiteral("-0.01 of \"42\"")));
    }
}

} // namespace
} // namespace woc
