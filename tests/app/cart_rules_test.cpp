// The cart's rules and values: format groups that exclude one another, item limits, pocket packs,
// base fees, coupons (computed twice alike), order sequences, the order summary with mixed unit
// prices and the summary rows of the three layouts.
#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/print_cart_item.h"
#include "app/core/app_clock.h"
#include "app/order/cart_summary.h"
#include "cart_support.h"
#include "fake_order_interface.h"
#include "foundation/errors/woc_error.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Puts a cart into a known state and checks how its rules, prices and summaries react to it. The
// fixture builds a new application object and cart for each of its tests, and items go in through
// Add, which asks no questions and so also allows combinations that the format check would refuse.
// The calls under test then leave their traces in three places: the items in the cart, the dialogs
// recorded in m_app->Asked, and the fake order interface, which supplies pack prices and fees.
// Products are compared by pointer with Find, so an expectation names one exact catalogue entry.
// Answers have to be set before the call that opens the dialog.
const QByteArray kRulesCatalogue = R"(<productsdef version="1.0">
  <group id="Glossy" edit="prints" dispname="Glossy print" dispname_pl="Glossy prints" group_convertibility_id="P" uniformat="1">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15"/>
    <product id="13" dispname="13 x 18"/>
  </group>
  <group id="Matte" edit="prints" dispname="Matte print" dispname_pl="Matte prints" group_convertibility_id="P">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15 matte"/>
    <product id="13" dispname="13 x 18 matte"/>
  </group>
  <group id="Poster" edit="prints" dispname="Poster" dispname_pl="Posters" group_convertibility_id="Q" group_convertibility_action="forbid">
    <subgroup name="Format" defchild="A3"/>
    <product id="A3" dispname="A3 poster"/>
  </group>
  <group id="Canvas" edit="prints" dispname="Canvas" dispname_pl="Canvases" group_convertibility_id="Q">
    <subgroup name="Format" defchild="A3"/>
    <product id="A3" dispname="A3 canvas"/>
  </group>
  <group id="Pocket" edit="prints" dispname="Pocket print">
    <subgroup name="Format" defchild="Mini"/>
    <product id="Mini" dispname="Mini print" is_pocket="1"/>
  </group>
  <group id="Mugs" dispname="Mug" dispname_pl="Mugs" max_cart_item_count="2">
    <subgroup name="Kind" defchild="White"/>
    <product id="White" dispname="White mug"/>
    <product id="Black" dispname="Black mug" max_cart_item_count="0"/>
  </group>
  <group id="Photo" dispname="Photo print">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15 photo">
      <subgroup name="Paper" defchild="Silk"/>
      <item id="Silk" dispname="Silk"/>
      <item id="Pearl" dispname="Pearl"/>
    </product>
  </group>
  <group id="Books" edit="books" dispname="Photo book" dispname_pl="Photo books">
    <subgroup name="Format" defchild="A4"/>
    <product id="A4" dispname="A4 book" dispname_pl="A4 books"/>
  </group>
  <group id="Albums" edit="books" dispname="Album" dispname_pl="Albums">
    <subgroup name="Format" defchild="Square"/>
    <product id="Square" dispname="Square album"/>
  </group>
</productsdef>)";

// Ids are the full paths into the catalogue above, down to the orderable entry, so the photo
// articles name the paper as well. Only Glossy.10 and Books.A4 carry delivery hours, which the
// delivery day test relies on.
const QByteArray kRulesArticles = R"(<xchgdef>
  <xchg id="Glossy.10" type="xtci" delivery_hours="30"/><xchg id="Glossy.13" type="xtci"/>
  <xchg id="Matte.10" type="xtci"/><xchg id="Matte.13" type="xtci"/>
  <xchg id="Poster.A3" type="xtci"/><xchg id="Canvas.A3" type="xtci"/>
  <xchg id="Pocket.Mini" type="xtci"/>
  <xchg id="Mugs.White" type="xtci"/><xchg id="Mugs.Black" type="xtci"/>
  <xchg id="Photo.10.Silk" type="xtci"/><xchg id="Photo.10.Pearl" type="xtci"/>
  <xchg id="Books.A4" type="xtci" min_pages="24" max_pages="60" delivery_hours="80"/>
  <xchg id="Albums.Square" type="xtci" min_pages="24" max_pages="60"/>
</xchgdef>)";

// An article with a number of its own, for coupons.
class TNumberedArticle : public TXchg {
public:
    explicit TNumberedArticle(int32_t number) : m_number(number) {}
    // Coupon conditions name articles by this number, written as text, so an article numbered 7
    // meets the condition "7".
    int32_t GetArticleNumber() const override { return m_number; }

private:
    int32_t m_number;
};

class CartRulesTest : public ::testing::Test {
protected:
    // The products are changed by some tests (article, maximum), so each test gets its own
    // catalogue.
    void SetUp() override { m_app = std::make_unique<test::TCartTestApp>(kRulesCatalogue, kRulesArticles); }

    TProductItem* Find(const QByteArray& id) { return m_app->Find(id); }
    TProductItemList& Catalogue() { return *m_app->App.Products; }

    // Puts one item into the cart and returns a plain pointer to it. The cart is the owner from
    // then on, so the pointer may be used only while the item is still in the cart.
    TCartItemData* Add(const QByteArray& productId, int quantity = 1, float unitPrice = 0, bool print = false)
    {
        std::unique_ptr<TCartItemData> item;
        // Only the print class has the fitting mode and target ratio, and the class search tells
        // the two apart, so tests that depend on either pass true.
        if (print)
            item = std::make_unique<TPrintCartItemData>();
        else
            item = std::make_unique<TCartItemData>();
        item->SetProduct(Find(productId));
        item->Quantity = quantity;
        item->UnitPrice = unitPrice;
        // Taken before AddItem, which receives the unique_ptr itself and may leave it empty.
        TCartItemData* raw = item.get();
        m_cart.AddItem(item, false);
        return raw;
    }

    std::unique_ptr<test::TCartTestApp> m_app;
    // Declared after m_app and therefore destroyed before it: the items point to products that the
    // application object owns.
    TCart m_cart{nullptr, 1, 0, false};
};

// Walks one cart through the three outcomes of a conflict. The check returns true when the new
// item has to stay out and false when it may go in.
TEST_F(CartRulesTest, FormatConflictConvertsOnYesRefusesOnNoAndWhenForbidden)
{
    // Two prints of 13 against one of 10 make 13 the most frequent format. The new item is a 10,
    // so the later result of 13 can't have come from it.
    Add("Matte.13", 1, 0, true);
    Add("Matte.10", 1, 0, true);
    Add("Matte.13", 1, 0, true);
    TCartItemData newItem;
    newItem.SetProduct(Find("Glossy.10"));

    m_app->Answers = {kMrNo};
    EXPECT_TRUE(m_cart.CheckFormatConflict(newItem));
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_TRUE(m_app->Asked[0].Text.contains(QStringLiteral("Do you want the Matte prints to be automatically "
                                                             "converted to Glossy prints?")));
    // After No the cart must be exactly as it was, since the next step converts these same items.
    EXPECT_EQ(m_cart.GetItem(0)->Product, Find("Matte.13"));

    // Yes: the uniform group takes the most frequent format for every print.
    m_app->Answers = {kMrYes};
    // Glossy has uniformat set, so even the former Matte.10 becomes Glossy.13.
    EXPECT_FALSE(m_cart.CheckFormatConflict(newItem));
    for (int i = 0; i < m_cart.Count(); ++i)
        EXPECT_EQ(m_cart.GetItem(i)->Product, Find("Glossy.13")) << i;

    // Forbidden: one error with OK, and the item stays out.
    m_app->Asked.clear();
    // The ban stands on the Poster group, which is already in the cart, and not on Canvas, the
    // group of the new item. The prints converted before belong to convertibility P and play no
    // part in a conflict within Q.
    Add("Poster.A3", 1, 0, true);
    TCartItemData canvas;
    canvas.SetProduct(Find("Canvas.A3"));
    EXPECT_TRUE(m_cart.CheckFormatConflict(canvas));
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_EQ(m_app->Asked[0].Params.Kind, mkError);
    EXPECT_EQ(m_app->Asked[0].Text, QStringLiteral("Your cart contains Posters that cannot be combined with Canvases."));
}

// Matte has no uniformat, so conversion looks up each item's own format in the new group: 13 stays
// 13 and 10 stays 10, though the new item is a 10.
TEST_F(CartRulesTest, ConversionWithoutUniformKeepsEachItemsFormat)
{
    Add("Glossy.13", 1, 0, true);
    Add("Glossy.10", 1, 0, true);
    TCartItemData matte;
    matte.SetProduct(Find("Matte.10"));
    m_app->Answers = {kMrYes};
    EXPECT_FALSE(m_cart.CheckFormatConflict(matte));
    EXPECT_TRUE(m_app->Asked[0].Text.startsWith(QStringLiteral("Your cart contains Glossy prints")));
    EXPECT_EQ(m_cart.GetItem(0)->Product, Find("Matte.13"));
    EXPECT_EQ(m_cart.GetItem(1)->Product, Find("Matte.10"));
}

TEST_F(CartRulesTest, FittingForAGroupTouchesItsPrintsAndCuttingShowsTheTrimmingNote)
{
    auto* glossy = static_cast<TPrintCartItemData*>(Add("Glossy.10", 1, 0, true));
    auto* matte = static_cast<TPrintCartItemData*>(Add("Matte.10", 1, 0, true));
    // The group name is given in lower case while the catalogue says Glossy, so the match must
    // ignore case. The Matte print keeps the mode it started with.
    m_cart.SetFittingForAll(pfoAddBorders, "glossy", 1.5f);
    EXPECT_EQ(glossy->FittingMode, pfoAddBorders);
    EXPECT_FLOAT_EQ(glossy->TargetRatio, 1.5f);
    EXPECT_EQ(matte->FittingMode, pfoBackend);
    EXPECT_TRUE(m_app->Asked.empty()) << "only cutting is noted";

    // An empty group means all prints. Two are in the cart here, which is what brings up the note.
    m_cart.SetFittingForAll(pfoCut, {}, 1.0f);
    EXPECT_EQ(matte->FittingMode, pfoCut);
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_EQ(m_app->Asked[0].Params.Title, QByteArray("Trimming note"));
    EXPECT_EQ(m_app->Asked[0].Params.Kind, mkWarning);
    EXPECT_TRUE(m_app->Asked[0].Text.startsWith(QStringLiteral("Parts of your pictures will be cut")));

    // A single item is cut without the note.
    m_cart.RemoveItem(matte);
    m_cart.SetFittingForAll(pfoCut, {}, 1.0f);
    // Still the one dialog from before, because Asked was not cleared.
    EXPECT_EQ(m_app->Asked.size(), 1u);
}

// AddItem lets both groups in without complaint. With two groups of convertibility P already
// present there is no single group to convert from, so the check throws instead of asking.
TEST_F(CartRulesTest, TwoGroupsOfOneConvertibilityAreInvalidCartContent)
{
    Add("Glossy.10", 1, 0, true);
    Add("Matte.10", 1, 0, true);
    TCartItemData item;
    item.SetProduct(Find("Glossy.10"));
    EXPECT_THROW(m_cart.CheckFormatConflict(item), std::runtime_error);
}

TEST_F(CartRulesTest, ItemClassesAreFoundWithTheirBaseClasses)
{
    Add("Mugs.White");
    EXPECT_TRUE(m_cart.HasItemOfClass<TCartItemData>());
    // A plain item must not pass for the derived print class; the search only succeeds once a real
    // print is added.
    EXPECT_FALSE(m_cart.HasItemOfClass<TPrintCartItemData>());
    Add("Glossy.10", 1, 0, true);
    EXPECT_TRUE(m_cart.HasItemOfClass<TPrintCartItemData>());
}

TEST_F(CartRulesTest, ItemLimitsCountItemsNotMarkedForRemoval)
{
    QString message;
    // The limit of 0 on the product itself wins over the 2 of its group, and it refuses even the
    // first item.
    EXPECT_FALSE(m_cart.CheckMaxCartItemCount(Find("Mugs.Black"), message));
    EXPECT_EQ(message, QStringLiteral("Sorry, you may only order 0 item of product Black mug."));
    // Without a product the answer is no, and the call must not crash.
    EXPECT_FALSE(m_cart.CheckMaxCartItemCount(nullptr, message));

    // The limit counts items and not pieces: two items of 5 pieces each reach the limit of 2,
    // which White takes from its group. The message still names the product.
    Add("Mugs.White", 5);
    TCartItemData* second = Add("Mugs.White", 5);
    message.clear();
    EXPECT_FALSE(m_cart.CheckMaxCartItemCount(Find("Mugs.White"), message));
    EXPECT_EQ(message, QStringLiteral("Sorry, you may only order 2 item of product White mug."));
    // A marked item is still in the cart but no longer counts, so 1 of 2 is used and there is room
    // again.
    second->MarkForRemoval();
    // Cleared so that the check below proves that a successful call writes no message.
    message.clear();
    EXPECT_TRUE(m_cart.CheckMaxCartItemCount(Find("Mugs.White"), message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(m_cart.CountItemsInGroup(Find("Mugs")), 1);
}

// The pocket items count 10 + 20 = 30 pieces, and the marked 7 are left out. The pack of 30 costs
// 9.5 and the two glossy prints 2 x 0.25 = 0.5. The unit price of 0.5 on the pocket items must not
// enter the total, as it would add 15 instead of 9.5.
TEST_F(CartRulesTest, PocketItemsArePricedOnceForTheWholePack)
{
    test::TFakeOrderInterface orders;
    orders.PackPrices[30] = 9.5f;
    Add("Pocket.Mini", 10, 0.5f, true);
    Add("Glossy.10", 2, 0.25f, true);
    Add("Pocket.Mini", 20, 0.5f, true);
    TCartItemData* marked = Add("Pocket.Mini", 7, 0.5f, true);
    marked->MarkForRemoval();
    EXPECT_EQ(m_cart.GetPocketCount(), 30);
    EXPECT_DOUBLE_EQ(GetOrderTotal(m_cart, orders), 9.5 + 0.5);
    // One request with the full count. Asking per item would record 10 and 20, for which no pack
    // price is set.
    EXPECT_EQ(orders.PackCountsAsked, std::vector<int32_t>({30}));
}

TEST_F(CartRulesTest, BaseFeesAddUpPerGroupWithPartialDeliveryElseTheLargest)
{
    test::TFakeOrderInterface orders;
    // The interface gives fees in hundredths, while GetBaseFees returns whole units: 400 becomes
    // 4.0.
    orders.BaseFees["Glossy"] = 150;
    orders.BaseFees["Books"] = 400;
    Add("Glossy.10");
    // A second item of the same group must not bring its fee again; otherwise the last sum would
    // be 1.5 + 1.5 + 4.0 = 7.0 instead of 5.5.
    Add("Glossy.13");
    Add("Books.A4");
    EXPECT_FLOAT_EQ(GetBaseFees(m_cart, orders, kPriceModelOnline), 0.0f); // no sequences yet
    m_cart.SequenceCount = 1;
    // One delivery for everything: the larger of 1.5 and 4.0 is charged, not their sum.
    EXPECT_FLOAT_EQ(GetBaseFees(m_cart, orders, kPriceModelOnline), 4.0f);
    m_cart.PartialDelivery = true;
    EXPECT_FLOAT_EQ(GetBaseFees(m_cart, orders, kPriceModelOnline), 5.5f);
}

TEST_F(CartRulesTest, DeliveryDaysAreTheLongestOfTheItemsAskedAbout)
{
    // At 06:00 a quarter of the day is gone: 30 hours end on the next day, 80 on the third.
    SetAppClock([] { return QDateTime(QDate(2026, 3, 10), QTime(6, 0)); });
    EXPECT_EQ(m_cart.GetMaxDeliveryDays({}), 0) << "an empty cart";
    // This article has no delivery hours. It comes first so that the result for Glossy must come
    // from the later item.
    Add("Glossy.13");
    Add("Glossy.10");
    Add("Books.A4");
    struct Row {
        QByteArray group;
        int days;
    };
    // An empty group asks about the whole cart, upper and lower case don't matter, and a group
    // without items in the cart gives 0. In numbers, 6 + 30 = 36 hours is one full day and 6 + 80
    // = 86 hours is three.
    for (const Row& row : std::vector<Row>{{"", 3}, {"Glossy", 1}, {"gLOSSY", 1}, {"Books", 3}, {"Matte", 0}}) {
        SCOPED_TRACE(row.group.constData());
        EXPECT_EQ(m_cart.GetMaxDeliveryDays(row.group), row.days);
    }
    // Removes the fixed time, which would otherwise stay in force for the tests that run
    // afterwards.
    SetAppClock({});
}

TEST_F(CartRulesTest, AnEmptyCartFailsTheOrderCheck)
{
    EXPECT_FALSE(m_cart.ValidateForOrder());
    ASSERT_EQ(m_app->Asked.size(), 1u);
    // No item texts after the message (its wording may come from the language file).
    EXPECT_TRUE(m_app->Asked[0].Text.endsWith(QStringLiteral("Please correct them before ordering.<br/><br/>")));
    EXPECT_EQ(m_app->Asked[0].Params.Kind, mkWarning);
}

// Runs each coupon against one cart and one shipping fee. The cut on the items shows in the total
// and the cut on shipping shows in the fee, so the two are checked apart.
TEST_F(CartRulesTest, ComplexCouponsReduceItemsAndShippingAndGiveTheSameTwice)
{
    struct TCase {
        const char* Name;
        uint8_t Kind;
        double Value;
        int MinimumQuantity;
        int FreeQuantity;
        std::vector<std::pair<int, float>> Items; // quantity, unit price of article 7
        bool ShippingInConditions;
        double Fee;
        // Covers only the reduction of the items; what the coupon takes off shipping appears in
        // ExpectedFee.
        double ExpectedTotalCut;
        double ExpectedFee;
    };
    // A value coupon pays the items first and then shipping, if that is in the conditions: 10 - 4
    // leaves 6, and 8 - 6 = 2. What is left beyond the fee is lost, so 9 against 5 gives 0.
    // Percent cuts drop fractions of a cent: 0.1 x 1.99 = 0.199 gives 0.19. The 2.30 row guards
    // against float noise, as 2.30f lies slightly below 2.30 and plain truncation of 3 x 2.30 x
    // 0.1 could give 0.68.
    const std::vector<TCase> cases = {
        {"value 10 on an item of 4, shipping in the conditions", 0, 10, 0, 0, {{2, 2.0f}}, true, 8, 4, 2},
        {"value 10, shipping not in the conditions", 0, 10, 0, 0, {{2, 2.0f}}, false, 8, 4, 8},
        {"value coupon larger than the shipping fee", 0, 10, 0, 0, {{1, 1.0f}}, true, 5, 1, 0},
        {"quantity: 3 needed, 1 free, 2 + 2 pieces", 1, 0, 3, 1, {{2, 1.5f}, {2, 1.5f}}, false, 5, 1.5, 5},
        {"quantity: too few pieces", 1, 0, 5, 1, {{2, 1.5f}, {2, 1.5f}}, false, 5, 0, 5},
        {"percent 0.1 of 1.99", 2, 0.1, 0, 0, {{1, 1.99f}}, false, 5, 0.19, 5},
        {"percent 0.1 of 2.30", 2, 0.1, 0, 0, {{3, 2.30f}}, false, 5, 0.69, 5},
        {"percent 0.1 off a 5.00 shipping", 2, 0.1, 0, 0, {{1, 2.0f}}, true, 5, 0.2, 4.5},
        {"negative value counts as its amount", 0, -3, 0, 0, {{1, 5.0f}}, false, 5, 3, 5},
    };
    TNumberedArticle itemArticle(7);
    TNumberedArticle shippingArticle(99);
    // Replaces the product's article by one whose number the coupon conditions can name.
    Find("Glossy.10")->Xchg = &itemArticle;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Items of the previous case would otherwise be discounted too.
        m_cart.Clear();
        for (const auto& [quantity, price] : c.Items)
            Add("Glossy.10", quantity, price);
        TNumberedArticle coupon(500);
        coupon.CouponProperties = std::make_unique<TExtendedCouponProperties>();
        coupon.CouponProperties->CouponKind = c.Kind;
        coupon.CouponProperties->MinimumQuantity = c.MinimumQuantity;
        coupon.CouponProperties->FreeQuantity = c.FreeQuantity;
        coupon.CouponProperties->Conditions = std::make_unique<QStringList>(QStringList{QStringLiteral("7")});
        // Shipping is reduced only if its own article number is among the conditions, just like an
        // item.
        if (c.ShippingInConditions)
            coupon.CouponProperties->Conditions->append(QStringLiteral("99"));
        TWOCCoupon record;
        record.Article = &coupon;
        record.Value = c.Value;
        TWOCShippingCharges shipping;
        shipping.Article = &shippingArticle;
        // The same coupon object is used twice with fresh amounts. Any count kept in the coupon
        // between calls would make the second run differ.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            double fee = c.Fee;
            // Any start above the largest cut will do, since only the difference is checked.
            double total = 100;
            CalculateComplexCoupon(m_cart, record, shipping, fee, total);
            EXPECT_NEAR(100 - total, c.ExpectedTotalCut, 1e-9);
            EXPECT_NEAR(fee, c.ExpectedFee, 1e-9);
        }
        // The free pieces must be counted down in a copy and not in the coupon's own properties.
        EXPECT_EQ(coupon.CouponProperties->FreeQuantity, c.FreeQuantity);
    }
    // The article is a local of this test while the product lives on in the fixture, so the
    // pointer must not stay behind.
    Find("Glossy.10")->Xchg = nullptr;
}

TEST_F(CartRulesTest, AnUnknownCouponKindFails)
{
    TNumberedArticle itemArticle(7);
    Find("Glossy.10")->Xchg = &itemArticle;
    Add("Glossy.10", 1, 1.0f);
    TNumberedArticle coupon(500);
    coupon.CouponProperties = std::make_unique<TExtendedCouponProperties>();
    // The kinds in use are 0 for value, 1 for quantity and 2 for percent, so 3 is the first
    // unknown one.
    coupon.CouponProperties->CouponKind = 3;
    coupon.CouponProperties->Conditions = std::make_unique<QStringList>(QStringList{QStringLiteral("7")});
    double fee = 0, total = 0;
    try {
        m_cart.CalculateComplexCoupon(&coupon, 1, nullptr, fee, total);
        // Without this line the test would pass if the call simply returned.
        ADD_FAILURE() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorGeneral);
        EXPECT_TRUE(e.WideMessage().contains(QStringLiteral("Invalid coupon type")));
    }
    Find("Glossy.10")->Xchg = nullptr;
}

// Numbers start at 0 and follow the order of first request, and a repeated pair gets its old
// number back. After Clear the count starts anew, so key 8 moves from 1 to 0.
TEST(OrderSequenceListTest, NumbersEachKeyPairOnce)
{
    TOrderSequenceList list;
    EXPECT_EQ(list.GetSequenceNumber(7, -1), 0);
    EXPECT_EQ(list.GetSequenceNumber(8, -1), 1);
    EXPECT_EQ(list.GetSequenceNumber(7, -1), 0);
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.GetSequenceNumber(8, -1), 0);
}

TEST(CartSequencesTest, CompoundOrdersOneAndTwoSplitTheCart)
{
    for (const auto& [compound, splits] : std::vector<std::pair<uint8_t, bool>>{{0, false}, {1, true}, {2, true}, {3, false}}) {
        SCOPED_TRACE(compound);
        // The third constructor argument is the compound order value. The fixture's cart passes 0
        // and so never splits.
        TCart cart(nullptr, 1, compound, false);
        EXPECT_EQ(cart.SplitsIntoOrderSequences(), splits);
    }
}

TEST_F(CartRulesTest, SeveralOrderSequencesNeedTheFeatureAndMoreThanOne)
{
    test::TFakeOrderInterface orders;
    TWOCOrder order;
    // Two sequences alone are not enough while the feature is off; with the feature on, a single
    // one is not enough either.
    orders.SequenceCount = 2;
    EXPECT_FALSE(HasSeveralOrderSequences(orders, order));
    orders.Features.OrderSequences = true;
    EXPECT_TRUE(HasSeveralOrderSequences(orders, order));
    orders.SequenceCount = 1;
    EXPECT_FALSE(HasSeveralOrderSequences(orders, order));
}

TEST_F(CartRulesTest, OrderSummaryMarksMixedUnitPrices)
{
    struct TCase {
        float First, Second;
        // Holds 0.19f widened to double, not 0.19, so the exact comparison below shows that the
        // first item's price is kept unchanged.
        double Expected;
    };
    // Prices 0.06 apart count as mixed and give the marker -2, while a difference of 0.0005 counts
    // as the same price.
    for (const TCase& c : {TCase{0.19f, 0.25f, -2}, TCase{0.19f, 0.1905f, 0.19f}}) {
        SCOPED_TRACE(c.Second);
        m_cart.Clear();
        Add("Glossy.10", 2, c.First, true);
        Add("Glossy.10", 3, c.Second, true);
        Add("Glossy.13", 0, 1.0f, true); // adds nothing
        m_cart.FillOrderSummary(Catalogue());
        // 2 + 3 pieces. The second round expects 5 again, so each call must start its counts from
        // zero instead of adding to the last ones.
        EXPECT_EQ(Find("Glossy.10")->OrderedCount, 5);
        EXPECT_DOUBLE_EQ(Find("Glossy.10")->OrderedUnitPrice, c.Expected);
        EXPECT_EQ(Find("Glossy")->OrderedCount, 5);
        EXPECT_EQ(Find("Glossy.13")->OrderedCount, 0);
        // The marker -1 means that no price was recorded: an item with quantity 0 must not leave
        // its 1.0 here.
        EXPECT_DOUBLE_EQ(Find("Glossy.13")->OrderedUnitPrice, -1);
    }
}

TEST_F(CartRulesTest, SummaryLayouts)
{
    test::TFakeOrderInterface orders;
    orders.PackPrices[30] = 9.5f;
    // The order of adding matters, as later checks use cart positions: 0 glossy, 1 and 2 pocket, 3
    // and 4 the books, 5 the mug.
    Add("Glossy.10", 2, 0.25f, true);
    Add("Pocket.Mini", 10, 0.5f, true);
    Add("Pocket.Mini", 20, 0.5f, true);
    Add("Books.A4", 2, 20.0f);
    Add("Albums.Square", 1, 15.0f);
    Add("Mugs.White", 1, 8.0f);

    TCartSummaryArray rows;
    // One row per product, in cart order, with the singular name even for two books. Both pocket
    // items share a row at the pack price, and the A4 book comes to 2 x 20 = 40.
    EXPECT_TRUE(BuildSummary(m_cart, Catalogue(), orders, rows, cslByKind));
    std::vector<std::pair<QString, float>> got;
    for (const auto& row : rows)
        got.emplace_back(row.Name, row.Total);
    EXPECT_EQ(got, (std::vector<std::pair<QString, float>>{{QStringLiteral("10 x 15"), 0.5f},
                                                            {QStringLiteral("Mini print"), 9.5f},
                                                            {QStringLiteral("A4 book"), 40.0f},
                                                            {QStringLiteral("Square album"), 15.0f},
                                                            {QStringLiteral("White mug"), 8.0f}}));
    EXPECT_EQ(rows[1].Quantity, 30);
    // A row that stands for several items points to none of them; the book row has a single item
    // and points to it.
    EXPECT_EQ(rows[1].Item, nullptr);
    EXPECT_EQ(rows[2].Item, m_cart.GetItem(3));

    EXPECT_TRUE(BuildSummary(m_cart, Catalogue(), orders, rows, cslPerItem));
    // One row for each of the six items. The array still held five rows, so the call replaces its
    // contents.
    EXPECT_EQ(rows.size(), 6u);

    // Layout 2: both books get their row while the first book group is visited.
    EXPECT_TRUE(BuildSummary(m_cart, Catalogue(), orders, rows, cslBooksPerItem));
    QStringList names;
    for (const auto& row : rows)
        names << row.Name;
    // Rows now follow the order of the catalogue, which puts Mug before the books. Names depend on
    // the quantity: two books use the plural, one mug the singular, and Pocket has no plural to
    // use.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Glossy prints"), QStringLiteral("Pocket print"),
                                  QStringLiteral("Mug"), QStringLiteral("A4 books"), QStringLiteral("Square album")}));
    // One flag per cart position, set for the two books that already have their row, so that
    // visiting the Albums group later does not add the album again.
    EXPECT_EQ(m_cart.SummaryMarks, (std::vector<bool>{false, false, false, true, true, false}));
}

TEST_F(CartRulesTest, SummaryAnswersFalseWhenTheLastItemReachedItsGroupLimit)
{
    test::TFakeOrderInterface orders;
    // Here pieces count, unlike in CheckMaxCartItemCount: one item of 3 reaches a maximum of 3 but
    // not one of 4.
    Add("Mugs.White", 3, 8.0f);
    // A maximum not above 0 is no limit.
    const struct {
        int32_t maximum;
        bool mayAdd;
    } cases[] = {{3, false}, {4, true}, {0, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        Find("Mugs")->MaxProducts = c.maximum;
        TCartSummaryArray rows;
        EXPECT_EQ(BuildSummary(m_cart, Catalogue(), orders, rows, cslByKind), c.mayAdd);
    }
    Find("Mugs")->MaxProducts = -1;
}

TEST_F(CartRulesTest, GroupVariantsResolveBelowTheTopGroup)
{
    Add("Photo.10.Silk");
    Add("Matte.10");
    // Pearl lies two levels below Photo, under the format 10, so the search must go deeper than
    // the group's direct children. Matte has no such entry and its item stays as it is.
    m_cart.SetGroupVariant("Photo", "Pearl");
    EXPECT_EQ(m_cart.GetItem(0)->Product, Find("Photo.10.Pearl"));
    EXPECT_EQ(m_cart.GetItem(1)->Product, Find("Matte.10"));
    EXPECT_EQ(m_cart.GetGroupVariant("Photo"), QByteArray("Pearl"));
    EXPECT_EQ(m_cart.GetGroupVariant("Matte"), QByteArray());
    // A new item of the group follows the stored key.
    Add("Photo.10.Silk");
    EXPECT_EQ(m_cart.GetItem(2)->Product, Find("Photo.10.Pearl"));
    // A group without items in the cart matches no variant.
    EXPECT_FALSE(m_cart.GroupItemsMatchVariant("Books", "Pearl", false));
}

} // namespace
} // namespace woc
