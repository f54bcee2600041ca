// The order's sums: shipping charges per order sequence (each entry taken once, the highest of a
// sequence, an error for a sequence without charges) and the order total with base fees, payment
// fee and coupons, remembered between calls and never shown as 0 when it cannot be had.
#include "app/catalogue/xchg.h"
#include "app/order/order_totals.h"
#include "order_app_support.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// The tests fill the cart, the shipping entries and the fee of a fresh application object, then
// call CalcShippingCharges, ComputeOrderTotal or the remembering TOrderTotals on them. Nothing is
// shared between tests, as gtest builds a new fixture for each.
class OrderTotalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<test::TOrderTestApp>();
        Order().OnlineOrder = true;
        // A shipping entry matches only an order of the same delivery type, so the order takes the
        // type the entries carry. The last test changes it to make the sum fail.
        Order().DeliveryType = dtPostalDelivery;
        Order().Cart = &m_app->Cart();
    }
    TWOCOrder& Order() { return m_app->Order(); }
    TCart& Cart() { return m_app->Cart(); }
    // Reads cart and order as they stand at the call: items, SequenceCount and ShippingChargesList
    // have to be set before. Throws EWOCException when a sequence finds no entry.
    float Shipping() { return CalcShippingCharges(Cart(), Order(), *m_app->Orders); }

    // Empty until SetUp has run; the accessors above dereference it without a check.
    std::unique_ptr<test::TOrderTestApp> m_app;
};

TEST_F(OrderTotalsTest, ShippingTakesEachEntryOnceAndTheHighestOfASequence)
{
    using test::ShippingEntry;
    struct TCase {
        const char* Name;
        TWOCShippingChargesList List;
        // One item is added per element, and the element is its order sequence: {0, 1} gives two
        // items in two sequences.
        std::vector<int32_t> ItemSequences;
        // Set on the cart by hand, so it has to fit ItemSequences: the highest sequence plus one,
        // or 0 without items.
        int32_t SequenceCount;
        float Expected;
    };
    // Each item claims the first matching entry that is still free in its sequence, and the
    // sequence pays the highest claimed one. With 3.0 and 5.0, two items claim both and pay 5.0,
    // while one item claims and pays 3.0. Two sequences claim afresh, so each pays 3.0 and the sum
    // is 6.0.
    const std::vector<TCase> cases = {
        {"two items share the single entry: added once", {ShippingEntry(4.9f)}, {0, 0}, 1, 4.9f},
        {"two entries, two items: the higher one", {ShippingEntry(3.0f), ShippingEntry(5.0f)}, {0, 0}, 1, 5.0f},
        {"one item takes only the first matching entry", {ShippingEntry(3.0f), ShippingEntry(5.0f)}, {0}, 1, 3.0f},
        {"entries of CD orders, other deliveries and foreign groups do not match",
         {ShippingEntry(9.0f, dtPostalDelivery, kPriceModelCD), ShippingEntry(8.0f, dtPickupAtStore),
          ShippingEntry(7.0f, dtPostalDelivery, kPriceModelOnline, "Books"), ShippingEntry(2.5f)},
         {0},
         1,
         2.5f},
        {"an entry of the item's order group matches",
         {ShippingEntry(6.0f, dtPostalDelivery, kPriceModelOnline, "PrintsGroup")}, {0}, 1, 6.0f},
        {"each sequence pays its own shipping", {ShippingEntry(3.0f), ShippingEntry(4.0f)}, {0, 1}, 2, 6.0f},
        {"no sequences: nothing", {ShippingEntry(3.0f)}, {}, 0, 0.0f},
    };
    // Makes an entry of PrintsGroup match the item Prints.10 although the names differ. Books has
    // no such pair and stays foreign.
    m_app->Orders->SameGroups = {{"PrintsGroup", "Prints.10"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one cart; items left from the case before would claim entries too.
        Cart().Clear();
        for (int32_t sequence : c.ItemSequences)
            m_app->AddItem("Prints.10", 1, 0.2f, sequence);
        Cart().SequenceCount = c.SequenceCount;
        Order().ShippingChargesList = c.List;
        EXPECT_FLOAT_EQ(Shipping(), c.Expected);
    }
}

TEST_F(OrderTotalsTest, ASequenceWithoutChargesIsIncompleteProductData)
{
    m_app->AddItem("Prints.10", 1, 0.2f, 0);
    // This item forms sequence 1, and its group is not in SameGroups. Sequence 0 alone would cost
    // 3.0, but the call has to fail as a whole instead of returning that part.
    m_app->AddItem("Prints.13", 1, 0.3f, 1);
    Cart().SequenceCount = 2;
    // Only the first item's order group has charges.
    m_app->Orders->SameGroups = {{"PrintsGroup", "Prints.10"}};
    Order().ShippingChargesList = {test::ShippingEntry(3.0f, dtPostalDelivery, kPriceModelOnline, "PrintsGroup")};
    // Caught by hand because the code and the source tag are both checked. FAIL() leaves the test,
    // so a returned sum cannot pass unnoticed.
    try {
        Shipping();
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorIncompleteProduct);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("WA.CSC"));
    }
}

TEST_F(OrderTotalsTest, CouponsPaymentFeeAndTheClampAtZero)
{
    // Items 10.00, shipping 5.00, payment fee 2.00: the sum is 15, the grand total 17.
    struct TCase {
        const char* Name;
        // Decides only for the percent coupon here: an unchecked plain value still counts.
        bool Validated;
        bool PlainValue;
        bool Percent;
        bool Conditions;
        // Negative values lower the total: an amount for a plain value, a share for a percentage,
        // so -0.1 takes a tenth.
        double Value;
        float ExpectedTotal;
        // What was really taken off: -30 against a total of 17 gives -17, not -30.
        double ExpectedDifference;
    };
    // The percentage works on the grand total with the payment fee: 17 * -0.1 = -1.7 leaves 15.3.
    // Sum stays 15 in each row, as it contains neither the fee nor the coupon.
    const std::vector<TCase> cases = {
        {"no coupon", false, false, false, false, 0, 17.0f, 0},
        {"plain value", true, true, false, false, -3, 14.0f, -3},
        {"plain value not yet checked counts as well", false, true, false, false, -3, 14.0f, -3},
        {"percent without conditions: its share of the total", true, false, true, false, -0.1, 15.3f, -1.7},
        {"unchecked percent coupon: nothing", false, false, true, false, -0.1, 17.0f, 0},
        {"a plain value above the total: 0, the difference the whole grand total", true, true, false, false, -30,
         0.0f, -17},
    };
    m_app->AddItem("Prints.10", 10, 1.0f);
    Cart().SequenceCount = 1;
    Order().ShippingChargesList = {test::ShippingEntry(5.0f)};
    m_app->Orders->PaymentFee = 2.0;
    TXchg couponArticle;
    couponArticle.CouponProperties = std::make_unique<TExtendedCouponProperties>();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWOCCoupon& coupon = Order().Coupon;
        // Starts from an empty coupon, so that no field of the row before remains.
        coupon = TWOCCoupon();
        coupon.Validated = c.Validated;
        coupon.PlainValue = c.PlainValue;
        coupon.Value = c.Value;
        coupon.Code = "GIFT";
        coupon.Article = &couponArticle;
        couponArticle.CouponProperties->CouponKind = c.Percent ? 2 : 0;
        couponArticle.CouponProperties->Conditions.reset();
        const TOrderTotal result = ComputeOrderTotal(Cart(), Order(), *m_app->Orders, true, true);
        ASSERT_TRUE(result.Valid);
        EXPECT_NEAR(result.Total, c.ExpectedTotal, 1e-5);
        EXPECT_NEAR(result.CouponDifference, c.ExpectedDifference, 1e-5);
        EXPECT_DOUBLE_EQ(result.Sum, 15.0);
    }
    // couponArticle ends with this function while the order lives on in m_app, so the pointer to
    // it is dropped.
    Order().Coupon = TWOCCoupon();
}

// A WIPE coupon: the lab's check names what it reduces and by how much; the total the customer
// sees is what the lab bills (the demo lab's SOMMER5 takes 5 off the order value and shipping).
TEST_F(OrderTotalsTest, ALabCheckedCouponReducesThePartsItNames)
{
    // Items 10.00, shipping 5.00, payment fee 2.00: the grand total is 17.
    struct TCase {
        const char* Name;
        bool Validated;
        // Bit mask of the parts the coupon may reduce; the other parts are charged in full
        // whatever the value.
        uint8_t Targets;
        double Value;
        float ExpectedTotal;
        double ExpectedDifference;
    };
    const uint8_t order = kCouponReducesOrderValue, shipping = kCouponReducesShipping;
    // The reduction stops at the sum of the named parts: -40 on order value and shipping takes 10
    // + 5 = 15 and leaves the fee of 2. A value of 0 does not mean nothing off but waives the
    // named parts: 17 - 5 = 12.
    const std::vector<TCase> cases = {
        {"5 off order value and shipping", true, uint8_t(order | shipping), -5, 12.0f, -5},
        {"more than the order value: the rest off the shipping", true, uint8_t(order | shipping), -12, 5.0f, -12},
        {"more than all it names: those parts are free", true, uint8_t(order | shipping), -40, 2.0f, -15},
        {"shipping only, less than the shipping", true, shipping, -3, 14.0f, -3},
        {"shipping only, more than the shipping", true, shipping, -8, 12.0f, -5},
        {"no amount: the parts it names are waived", true, shipping, 0, 12.0f, -5},
        {"the payment fee", true, kCouponReducesPaymentFee, -5, 15.0f, -2},
        {"the base fee, where there is none", true, kCouponReducesBaseFee, -5, 17.0f, 0},
        {"not checked by the lab: nothing", false, uint8_t(order | shipping), -5, 17.0f, 0},
    };
    m_app->AddItem("Prints.10", 10, 1.0f);
    Cart().SequenceCount = 1;
    Order().ShippingChargesList = {test::ShippingEntry(5.0f)};
    m_app->Orders->PaymentFee = 2.0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWOCCoupon& coupon = Order().Coupon;
        coupon = TWOCCoupon();
        coupon.Code = "SOMMER5";
        coupon.Validated = c.Validated;
        // This coupon has no article and no PlainValue; the target bits alone say what it reduces.
        coupon.ReductionTargets = c.Targets;
        coupon.Value = c.Value;
        const TOrderTotal result = ComputeOrderTotal(Cart(), Order(), *m_app->Orders, true, true);
        ASSERT_TRUE(result.Valid);
        EXPECT_NEAR(result.Total, c.ExpectedTotal, 1e-5);
        EXPECT_NEAR(result.CouponDifference, c.ExpectedDifference, 1e-5);
    }
    Order().Coupon = TWOCCoupon();
}

TEST_F(OrderTotalsTest, TheApplicationRemembersTheSumAndReportsAFailureInsteadOfZero)
{
    m_app->AddItem("Prints.10", 10, 1.0f);
    Cart().SequenceCount = 1;
    Order().ShippingChargesList = {test::ShippingEntry(5.0f)};
    float total = -1;
    bool valid = false;
    TOrderTotals totals(m_app->App);
    // The return value tells whether the remembered total changed, not whether the call worked;
    // that is what valid is for.
    EXPECT_TRUE(totals.CalcOrderTotal(total, true, false, true, &valid)); // 0 -> 15
    EXPECT_TRUE(valid);
    EXPECT_FLOAT_EQ(total, 15.0f);
    EXPECT_FALSE(totals.CalcOrderTotal(total, true, false, true, &valid)); // the same again
    EXPECT_FLOAT_EQ(totals.LastOrderSum(), 15.0f);

    // No shipping entry for the order's delivery: the total cannot be had.
    Order().DeliveryType = dtPickupAtStore;
    // Makes sure that the code checked below comes from this call.
    ClearLastWOCError();
    // False is also the answer for an unchanged total, so a caller has to look at valid to tell
    // the two apart.
    EXPECT_FALSE(totals.CalcOrderTotal(total, true, false, true, &valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(GetLastWOCError().Code, kErrorIncompleteProduct);
    EXPECT_FLOAT_EQ(totals.LastOrderSum(), 15.0f); // nothing new remembered
    EXPECT_FLOAT_EQ(totals.LastOrderTotal(), 15.0f);
}

} // namespace
} // namespace woc
