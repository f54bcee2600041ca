// The WIPE coupon check and store search against the demo lab server (a real process on
// 127.0.0.1 over TLS), and the payment methods, fees, base fees and shipping-address rules of
// shop models built in code.
#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/main/order_workflow_host.h"
#include "app/order/order_workflow.h"
#include "app/order/registration_fields.h"
#include "foundation/errors/woc_error.h"
#include "foundation/net/ina.h"
#include "foundation/text/utf8_text.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "tests/ordering/lab_server_process.h"
#include "tests/ordering/wipe_shop_support.h"

#include <QFile>

namespace woc {
namespace {

using test::MakeBaseFee;
using test::MakePayment;
using test::MakeShopProduct;

// ---- Against the lab server ----

class WIPECouponAndStoreTest : public test::TWIPEShopServerTest {
protected:
    // Returns what the server hands out under /wipe/control/actions. Tests read it before and
    // after a call, and equal texts show that the call sent no request. This holds only while
    // reading it leaves the text unchanged.
    static QByteArray Actions()
    {
        const std::unique_ptr<QBuffer> answer = GetINA()->DownloadToStream(s_server->Url("/wipe/control/actions"), true);
        return answer ? answer->data() : QByteArray();
    }
};

// One coupon and one cart go through all the checks, so the order of the steps matters: a later
// check starts from the coupon fields that the earlier ones left behind.
TEST_F(WIPECouponAndStoreTest, CouponAnswersSetTargetsAndValueOrBecomeTheProgramsCodes)
{
    // A cart of demo prints, priced from the demo shop model.
    ASSERT_TRUE(QFile::copy(test::DemoDataPath(QStringLiteral("WSM.dat")), m_dataDir.filePath(QStringLiteral("WSM.dat"))));
    auto catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
    // The Id is the same full id that FindByFullId looks up below, so the article and the
    // catalogue product stand for the same print.
    auto article = std::make_shared<TWIPEXchgArticle>();
    article->Id = "Prints.10";
    article->GroupId = "Prints";
    article->Type = "wipe";
    article->ProductID = 1010;
    TXchgList articles = {article};
    m_online.GetArticleList(articles, true, false, {});
    ASSERT_EQ(articles.size(), 1u);
    AttachXchgData(*catalogue, articles);
    // A raw pointer obtained through the catalogue. The catalogue is declared before the cart and
    // is therefore destroyed after it, so keep this order.
    TProductItem* product = nullptr;
    ASSERT_TRUE(catalogue->FindByFullId("Prints.10", product));
    TCart cart(nullptr, 1, 0, false);
    std::unique_ptr<TCartItemData> item = std::make_unique<TPrintCartItemData>();
    item->SetProduct(product);
    item->Quantity = 40;
    cart.AddItem(item, false);

    TWOCCoupon coupon;
    coupon.Code = "SOMMER5";
    coupon.ResetMark = true;
    // The check holds pointers to the coupon and the cart. Later changes to coupon.Code and
    // coupon.Value thus reach the next call without building a new check, and results are read
    // from the coupon itself.
    TComplexCouponCheck check{&coupon, &cart, dtPostalDelivery};
    m_online.CheckComplexCoupon(check);
    // Compares the whole flag set, so an additional target would fail here too.
    EXPECT_EQ(coupon.ReductionTargets, kCouponReducesOrderValue | kCouponReducesShipping);
    EXPECT_DOUBLE_EQ(coupon.Value, -5.0);
    EXPECT_TRUE(coupon.Validated);
    EXPECT_FALSE(coupon.ResetMark);

    coupon.Code = "VERSANDFREI";
    // Differs from the -5.0 of the previous answer, so the expectation below can tell a value kept
    // from this line from one left over or set anew.
    coupon.Value = -1.5;
    m_online.CheckComplexCoupon(check);
    EXPECT_EQ(coupon.ReductionTargets, kCouponReducesShipping);
    EXPECT_DOUBLE_EQ(coupon.Value, -1.5) << "a value of 0 leaves the coupon's value";

    struct Case {
        const char* code;
        int32_t error;
    };
    // ADD_FAILURE does not end the test, so a code that is wrongly accepted is reported under its
    // trace and the remaining codes are still tried.
    for (const Case& c : {Case{"GIBTSNICHT", 109}, Case{"WINTER2025", 160}, Case{"EINGELOEST", 115}}) {
        SCOPED_TRACE(c.code);
        coupon.Code = c.code;
        try {
            m_online.CheckComplexCoupon(check);
            ADD_FAILURE() << "no error";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.error);
        }
    }

    // No code: no request.
    const QByteArray before = Actions();
    coupon.Code.clear();
    m_online.CheckComplexCoupon(check);
    EXPECT_EQ(Actions(), before);
}

TEST_F(WIPECouponAndStoreTest, StoresAreSearchedByOneCriterion)
{
    // One list serves all the searches. It holds two stores after the first and one after the
    // second, which shows that a search replaces the contents instead of adding to them.
    TWOCPickupStoreList stores;
    // Zip code and city are given together and count as one criterion. The escape for the umlaut
    // keeps the literal independent of the source file's encoding, and the conversion passes the
    // city on as UTF-8.
    m_online.GetPickupStoreList(stores, "50", {}, {}, {}, WideToUtf8(QStringLiteral("K\u00f6ln")));
    // An ASSERT, because the lines below index the list: a wrong size must end the test before
    // stores[0] is read.
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].locationID, "L100");
    EXPECT_EQ(stores[0].externalBranchID, "F-0815");
    EXPECT_EQ(stores[0].locationName, "Fotostudio am Dom");
    EXPECT_EQ(stores[0].email, "dom@example.com");
    EXPECT_EQ(stores[0].faxNumber, "0221 100101");
    EXPECT_TRUE(stores[0].country.isEmpty()) << "the answer's country is not taken";

    m_online.GetPickupStoreList(stores, {}, {}, "F-0900", {}, {});
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].city, "Hamburg");

    // Two criteria fail before anything is sent.
    const QByteArray before = Actions();
    // A zip code with another criterion that is not the city breaks the rule. The equal action
    // texts afterwards show that the error was raised locally and not by the server.
    try {
        m_online.GetPickupStoreList(stores, "50667", {}, {}, "S1", {});
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorGeneral);
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("Only 1 parameter allowed (except city and zip)"));
    }
    EXPECT_EQ(Actions(), before);

    // A branch id without a match is expected as an error with code 142, not as an empty list.
    try {
        m_online.GetPickupStoreList(stores, {}, {}, "F-4711", {}, {});
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 142);
    }
}

// ---- From the shop model ----

class WIPEPaymentTest : public test::TWIPEShopTest {
protected:
    void SetUp() override
    {
        test::TWIPEShopTest::SetUp();
        m_model = std::make_shared<wipe::TShopModel>();
        // Products stand under both price models: "wipe" serves the online orders and "wipe_cd"
        // the orders on disc, so the tests can tell which model an answer came from.
        m_model->assortment = {MakeShopProduct("wipe", 1, 1010, {{1, 19}}), MakeShopProduct("wipe_cd", 1, 1010, {{1, 22}})};
        // Card (WIPE 3) by mail and DHL, invoice (WIPE 2) by mail with a fee below 100.00, the
        // store (WIPE 1) for pickups, online and on disc.
        m_model->paymentMethods = {MakePayment("wipe", 3, 1, true), MakePayment("wipe", 3, 3, true),
                                   MakePayment("wipe", 2, 1, false, {{0, 150}, {10000, 0}}),
                                   MakePayment("wipe", 1, 2), MakePayment("wipe_cd", 1, 2)};
        m_model->baseFees = {MakeBaseFee("wipe", 5, 150), MakeBaseFee("wipe_cd", 5, 100)};
        auto visa = std::make_shared<wipe::TCreditCardBrand>();
        visa->ID = 1;
        visa->internationalTitle = "VISA";
        visa->priceModelID = "wipe";
        // A brand of the disc price model. The card list test expects one card, VISA, so this
        // entry shows that brands of the other model are left out.
        auto disc = std::make_shared<wipe::TCreditCardBrand>();
        disc->ID = 9;
        disc->priceModelID = "wipe_cd";
        m_model->creditCardBrands = {visa, disc};
        // Installed once the model is filled. Tests that change m_model afterwards call
        // InstallShopModel again before they query.
        test::InstallShopModel(m_model);
    }
    void TearDown() override
    {
        // The source is set through a free function and not held by the fixture, so it is cleared
        // here to keep one test's required fields from reaching the next.
        SetRequiredRegistrationFieldsSource({});
        test::TWIPEShopTest::TearDown();
    }
    // Asks for the payment list of an order that has just these two fields set. An exception from
    // GetPaymentInfoList passes through to the caller, which the unknown method case relies on.
    TWOCPaymentInfoList Payments(bool online, TDeliveryType delivery)
    {
        TWOCOrder order;
        order.OnlineOrder = online;
        order.DeliveryType = delivery;
        TWOCPaymentInfoList list;
        m_wipe.GetPaymentInfoList(list, order);
        return list;
    }

    std::shared_ptr<wipe::TShopModel> m_model;
};

TEST_F(WIPEPaymentTest, PaymentListsUnderTheFixedAndTheDynamicDeliveryRule)
{
    // The fixed rule gives a mailed payment all three types, whatever the model lists: the card
    // has entries for deliveries 1 and 3 only, yet express is expected as well.
    const TDeliveryTypeList byPost{dtPostalDelivery, dtDHL, dtDHLExpress};
    TWOCPaymentInfoList list = Payments(true, dtPostalDelivery);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Id, "3");
    EXPECT_EQ(list[0].PaymentType, kPaymentCreditCard);
    EXPECT_EQ(list[0].Name, "Payment 3");
    EXPECT_EQ(list[0].DeliveryTypes, byPost);
    EXPECT_EQ(list[1].PaymentType, kPaymentBill);

    list = Payments(true, dtPickupAtStore);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].PaymentType, kPaymentPickup);
    EXPECT_EQ(list[0].DeliveryTypes, TDeliveryTypeList{dtPickupAtStore});
    EXPECT_EQ(Payments(false, dtPickupAtStore).size(), 1u) << "the disc price model's store payment";
    EXPECT_TRUE(Payments(true, dtUndefined).empty()) << "no delivery chosen";

    // The dynamic rule: the delivery types the shop offers the method with.
    m_app.Settings.SetValue("dynamic_delivery_type_assignment", "1");
    m_model->paymentMethods.push_back(MakePayment("wipe", 3, 1, true)); // the same method twice
    test::InstallShopModel(m_model);
    list = Payments(true, dtPostalDelivery);
    ASSERT_EQ(list.size(), 2u);
    // The card now has two entries for delivery 1 and one for delivery 3. It still appears once,
    // and for a postal order it carries postal delivery alone instead of the three types of the
    // fixed rule.
    EXPECT_EQ(list[0].DeliveryTypes, TDeliveryTypeList{dtPostalDelivery});

    // A method the program cannot map fails the list.
    m_model->paymentMethods.push_back(MakePayment("wipe", 77, 1));
    test::InstallShopModel(m_model);
    // The card and the invoice are still in the model, but one unknown id makes the whole call
    // throw instead of returning the methods that can be mapped.
    try {
        Payments(true, dtPostalDelivery);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_TRUE(e.Error().Detail.contains("Unknown WIPEPaymentID: 77"));
    }
}

// The model has neither "wipe" nor "wipe_cd" entries, so both the online and the disc order must
// fall back to "default". It replaces the fixture's model for this test.
TEST_F(WIPEPaymentTest, AShopPricedOnlyUnderDefaultCanBePaid)
{
    auto model = std::make_shared<wipe::TShopModel>();
    model->assortment = {MakeShopProduct("default", 1, 1010, {{1, 19}})};
    model->paymentMethods = {MakePayment("default", 3, 1), MakePayment("default", 1, 2)};
    test::InstallShopModel(model);
    EXPECT_EQ(Payments(true, dtPostalDelivery).size(), 1u);
    EXPECT_EQ(Payments(false, dtPickupAtStore).size(), 1u);
}

TEST_F(WIPEPaymentTest, FeesCardsAndBaseFeesComeFromTheShopModel)
{
    // The invoice tiers {0, 150} and {10000, 0} are in hundredths: 120.00 is 12000 and reaches the
    // second tier, fee 0, while 99.99 is 9999 and stays in the first, 150, returned as 1.50. The
    // card has no tiers and costs nothing.
    EXPECT_DOUBLE_EQ(m_wipe.GetPaymentFee(kPaymentBill, 120.00), 0.0);
    EXPECT_DOUBLE_EQ(m_wipe.GetPaymentFee(kPaymentBill, 99.99), 1.50);
    EXPECT_DOUBLE_EQ(m_wipe.GetPaymentFee(kPaymentCreditCard, 10.00), 0.0);

    TWOCCreditCardTypeList cards;
    m_wipe.GetCreditCardTypeList(cards);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].Brand, "1");
    EXPECT_EQ(cards[0].DisplayString, "VISA");

    // Unlike the payment fee, the base fee is returned as the model holds it: 150 stays 150.0 and
    // is not divided by 100. A product group without a mapping yields 0.
    EXPECT_FLOAT_EQ(m_wipe.GetBaseFee(kPriceModelOnline, "PhotoBooks"), 150.0f);
    EXPECT_FLOAT_EQ(m_wipe.GetBaseFee(kPriceModelCD, "PhotoBooks"), 100.0f);
    EXPECT_FLOAT_EQ(m_wipe.GetBaseFee(kPriceModelOnline, "Unmapped"), 0.0f);

    TProtocolFeatures features;
    m_wipe.GetProtocolFeatures(features);
    // The flags are matched by position, so their order matters. The extra parentheses keep the
    // macro from splitting the braced list at its commas.
    EXPECT_EQ(features, (TProtocolFeatures{false, true, false, true, true, false, true, true}));
}

TEST_F(WIPEPaymentTest, TheShippingAddressIsUsedOnlyWhenAllowedWantedAndComplete)
{
    // Required: last name, first name, street, zip code, city.
    SetRequiredRegistrationFieldsSource([] { return 0x1Fu; });
    // Fills the shipping address at index 1 and leaves index 0 blank, so a complete address can
    // only have been found at index 1.
    const auto order = [](uint8_t payment, TDeliveryType delivery, bool separate, const QByteArray& city) {
        TWOCOrder o;
        o.PaymentInfo.PaymentType = payment;
        o.DeliveryType = delivery;
        o.User.SeparateShippingAddress = separate;
        o.User.Addresses.resize(2);
        o.User.Addresses[1].FirstName = "Jonas";
        o.User.Addresses[1].LastName = "Kramer";
        o.User.Addresses[1].Street = "Am Markt 3a";
        o.User.Addresses[1].ZipCode = "20095";
        o.User.Addresses[1].City = city;
        return o;
    };
    struct Case {
        const char* name;
        TWOCOrder order;
        bool uses;
    };
    // The first case meets every condition. The others each change one argument of it, so a wrong
    // result points to a single condition. The card entries were made with the flag true and the
    // invoice with false, which decides the fourth case.
    const Case cases[] = {
        {"card by mail", order(kPaymentCreditCard, dtPostalDelivery, true, "Hamburg"), true},
        {"picked up at the store", order(kPaymentCreditCard, dtPickupAtStore, true, "Hamburg"), false},
        {"no separate address wanted", order(kPaymentCreditCard, dtPostalDelivery, false, "Hamburg"), false},
        {"the invoice allows none", order(kPaymentBill, dtPostalDelivery, true, "Hamburg"), false},
        {"a required field is empty", order(kPaymentCreditCard, dtPostalDelivery, true, ""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_wipe.UsesShippingAddress(c.order), c.uses);
    }
    // With no field required, the address with the empty city, refused above, counts as complete.
    SetRequiredRegistrationFieldsSource([] { return 0u; });
    EXPECT_TRUE(m_wipe.UsesShippingAddress(order(kPaymentCreditCard, dtPostalDelivery, true, "")));
    EXPECT_ANY_THROW(m_wipe.SupportsShippingAddress(static_cast<TDeliveryType>(6))) << "payment type 6 has no WIPE id";
}

TEST_F(WIPEPaymentTest, APaymentIsAllowedForTheDeliveriesItsEntryLists)
{
    EXPECT_TRUE(m_wipe.IsPaymentAllowedForDelivery(kPaymentPickup, dtPickupAtStore));
    EXPECT_FALSE(m_wipe.IsPaymentAllowedForDelivery(kPaymentCreditCard, dtPickupAtStore));
    EXPECT_TRUE(m_wipe.IsPaymentAllowedForDelivery(kPaymentCreditCard, dtDHL));
    // While the order workflow runs, its order's delivery type chooses the methods.
    TOrderWorkflowHost host(m_app, {});
    TOrderWorkflow workflow(m_app, host);
    workflow.Order.OnlineOrder = true;
    workflow.Order.DeliveryType = dtPickupAtStore;
    // The application keeps a raw pointer to a local object, so it is reset below before the
    // workflow goes out of scope. EXPECT does not return early, so a failed check still reaches
    // the reset.
    m_app.OrderWorkflow = &workflow;
    // The same question was answered with true above. Now the list is built for a store pickup,
    // which holds the store payment but no card, so the delivery type passed in no longer helps.
    EXPECT_FALSE(m_wipe.IsPaymentAllowedForDelivery(kPaymentCreditCard, dtDHL));
    m_app.OrderWorkflow = nullptr;
}

} // namespace
} // namespace woc
