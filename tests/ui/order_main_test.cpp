/*
 * Tests the cart page on three levels: the pure rules behind it, the page widget driven by refresh
 * messages, and the texts and demo cart that are shipped. Rule tests are tables of cases fed to
 * one function. Page tests put items into App.Cart, send kPageRefreshMessage, and then read the
 * widgets, the workflow's order and the recorders for dialogs, actions and prices. The fixture
 * owns the workflow while App holds the cart, catalogue and order interface, so setup and teardown
 * order matters.
 */
#include "ui/pages/frame_order_main.h"
#include "ui/pages/order_main_rules.h"
#include "ui/pages/order_row_widget.h"
#include "ui/pages/overview_page.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/managed_cart_items.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/fake_order_interface.h"
#include "app/order/cart_handling.h"
#include "app/order/order_workflow.h"
#include "app/quiet_workflow_host.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/messages/messages.h"
#include "imaging/server/meta_data_source.h"
#include "model/pages/print_def.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace woc::test {
namespace {

// The channel defaults to online, so a case has to name the CD channel explicitly to make an entry
// that the online combo must leave out.
TWOCShippingCharges Charges(TDeliveryType type, float price, int32_t channel = kPriceModelOnline)
{
    TWOCShippingCharges charges;
    charges.DeliveryType = type;
    charges.Price = price;
    charges.PriceModelKind = channel;
    return charges;
}

// ---- The delivery-method combo ----

TEST(OrderMainRules, TheComboOffersOneEntryPerTypeAndSelectsByTheOrderOfPreference)
{
    // The prices are picked for the cases: mail and pickup tie at 4.95, the parcel is cheaper at
    // 3.50, and the CD entry at 1.00 would win if channels were mixed up.
    const TWOCShippingCharges mail = Charges(dtPostalDelivery, 4.95f);
    const TWOCShippingCharges mailDear = Charges(dtPostalDelivery, 9.95f);
    const TWOCShippingCharges pickup = Charges(dtPickupAtStore, 4.95f);
    const TWOCShippingCharges dhl = Charges(dtDHL, 3.50f);
    const TWOCShippingCharges cdMail = Charges(dtPostalDelivery, 1.00f, kPriceModelCD);
    // The order of preference is an earlier choice, then the preferred type, then the lowest price
    // with pickup winning ties. An earlier choice that is not found does not fall back to the
    // price: with mail 4.95 and parcel 3.50 offered and a CD entry chosen before, index 0 is
    // selected although index 1 is cheaper.
    const struct {
        const char* what;
        TWOCShippingChargesList list;
        int32_t channel;
        int32_t preferred;
        TWOCShippingCharges chosen;
        QList<QByteArray> names;
        int selected;
        bool takesCheapest;
    } cases[] = {
        {"a second entry of a type is dropped, the first kept", {mail, mailDear}, kPriceModelOnline, 0, {},
         {"Mail"}, 0, true},
        {"the cheapest is chosen", {mail, dhl}, kPriceModelOnline, 0, {}, {"Mail", "DHL parcel"}, 1, true},
        {"on a tie branch pickup wins, also after mail", {mail, pickup}, kPriceModelOnline, 0, {},
         {"Mail", "Branch location pickup"}, 1, true},
        {"on a tie branch pickup stays ahead of a later entry", {pickup, mail}, kPriceModelOnline, 0, {},
         {"Branch location pickup", "Mail"}, 0, true},
        {"the preferred type beats the cheapest", {mail, dhl}, kPriceModelOnline, dtPostalDelivery, {},
         {"Mail", "DHL parcel"}, 0, false},
        {"an earlier choice beats preference and price", {mail, dhl, pickup}, kPriceModelOnline, dtDHL, pickup,
         {"Mail", "DHL parcel", "Branch location pickup"}, 2, false},
        {"an earlier choice of the other channel finds nothing: the first entry", {mail, dhl}, kPriceModelOnline, 0,
         cdMail, {"Mail", "DHL parcel"}, 0, false},
        {"only the channel's entries count", {mail, cdMail, dhl}, kPriceModelCD, 0, {}, {"Mail"}, 0, true},
        {"a preferred type that is not offered leaves the cheapest", {mail, dhl}, kPriceModelOnline, dtDHLExpress, {},
         {"Mail", "DHL parcel"}, 1, true},
        {"nothing offered, nothing selected", {cdMail}, kPriceModelOnline, 0, {}, {}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TShippingComboInput input;
        input.Charges = c.list;
        input.Channel = c.channel;
        input.PreferredType = c.preferred;
        input.Chosen = c.chosen;
        // The order's type is set along with the chosen charges, which marks them as a real
        // choice. The next test separates the two.
        input.OrderDeliveryType = c.chosen.DeliveryType;
        const TShippingComboChoice choice = FillShippingCombo(input);
        EXPECT_EQ(choice.Names, c.names);
        // Names and Entries run in parallel. This has to be an ASSERT because the selected index
        // is used on both below.
        ASSERT_EQ(choice.Entries.size(), size_t(c.names.size()));
        EXPECT_EQ(choice.Selected, c.selected);
        EXPECT_EQ(choice.TakesCheapest, c.takesCheapest);
        // A combo with a single entry offers no choice, so it is hidden while its entry still
        // counts as selected.
        EXPECT_EQ(choice.Visible, c.names.size() > 1);
        EXPECT_TRUE(choice.Enabled);
        if (c.selected >= 0) {
            // Looks up the price of the first listed entry with the selected name and channel. For
            // mail at 4.95 followed by mail at 9.95 that is 4.95, so keeping the later duplicate
            // would fail. The -1 stands for no match and equals none of the prices.
            EXPECT_EQ(choice.Entries[size_t(c.selected)].Price, [&] {
                for (const TWOCShippingCharges& e : c.list)
                    if (e.PriceModelKind == c.channel && DeliveryTypeName(e.DeliveryType) == c.names[c.selected])
                        return e.Price;
                return -1.0f;
            }());
        }
    }
}

TEST(OrderMainRules, TheFirstPreselectionDoesNotDependOnWhetherTheChargesListWasThereEarlier)
{
    // The demo lab's offer: mail first and dearer, the store free.
    const TWOCShippingCharges mail = Charges(dtPostalDelivery, 3.90f);
    // Pickup is second but cheaper, so index 1 means the price decided and index 0 means mail was
    // kept.
    const TWOCShippingCharges pickup = Charges(dtPickupAtStore, 0.0f);
    // Charges filled in by the calculation do not count as a choice while the order's own delivery
    // type is undefined. In the second case mail at 3.90 is filled in, yet pickup at 0 is
    // selected; once the order names mail as well, index 0 stays.
    const struct {
        const char* what;
        TDeliveryType chargesType; // what the cart calculation left in the chosen charges
        TDeliveryType orderType;   // the delivery chosen for the order
        int selected;
        bool takesCheapest;
    } cases[] = {
        {"nothing filled in yet: the cheapest", dtUndefined, dtUndefined, 1, true},
        {"the first offered type filled in, nothing chosen: still the cheapest", dtPostalDelivery, dtUndefined, 1,
         true},
        {"mail chosen earlier: kept", dtPostalDelivery, dtPostalDelivery, 0, false},
        {"the store chosen earlier: kept", dtPickupAtStore, dtPickupAtStore, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TShippingComboInput input;
        input.Charges = {mail, pickup};
        // The price is matched to the type, so the chosen charges look just like the offered entry
        // and only the order's type tells the cases apart.
        input.Chosen = Charges(c.chargesType, c.chargesType == dtPostalDelivery ? 3.90f : 0.0f);
        input.OrderDeliveryType = c.orderType;
        const TShippingComboChoice choice = FillShippingCombo(input);
        EXPECT_EQ(choice.Selected, c.selected);
        EXPECT_EQ(choice.TakesCheapest, c.takesCheapest);
    }
}

TEST(OrderMainRules, AnEmptyCartDisablesTheComboAndIgnoresThePreferredType)
{
    // Mail is preferred at 4.95 and the parcel costs 3.5. With a filled cart the preference would
    // select index 0, so index 1 shows that it was passed over.
    TShippingComboInput input;
    input.Charges = {Charges(dtPostalDelivery, 4.95f), Charges(dtDHL, 3.5f)};
    input.CartEmpty = true;
    input.PreferredType = dtPostalDelivery;
    const TShippingComboChoice choice = FillShippingCombo(input);
    EXPECT_FALSE(choice.Enabled);
    EXPECT_EQ(choice.Selected, 1); // the cheapest: no preference without a cart
}

// ---- The totals ----

TEST(OrderMainRules, TheTotalsRowsFollowTheDisplayModes)
{
    // The modes are 0 for off, 1 for hiding a zero amount and 2 for always. The method row appears
    // when there is a choice, or when free shipping hides the charges in mode 1; mode 0 suppresses
    // both. Amounts are judged as rounded to cents, so 0.004 is free.
    const struct {
        const char* what;
        int shippingMode;
        int comboCount;
        float shipping;
        int baseFeeMode;
        float baseFee;
        bool costs, type, feeShown, feeWritten;
    } cases[] = {
        {"Always, one entry", 2, 1, 4.95f, 0, 0, true, false, false, false},
        {"Always, free shipping still shows", 2, 1, 0, 0, 0, true, false, false, false},
        // The cart's total adds the shipping in: its row stays beside the choice of methods.
        {"Always, a choice in the combo shows the method and the charges", 2, 2, 4.95f, 0, 0, true, true, false, false},
        {"HideZero, a choice and paid shipping", 1, 3, 3.9f, 0, 0, true, true, false, false},
        {"HideZero, a choice and free shipping: the method alone", 1, 2, 0, 0, 0, false, true, false, false},
        {"HideZero, free shipping: the method instead", 1, 1, 0, 0, 0, false, true, false, false},
        {"HideZero, half a cent is free", 1, 1, 0.004f, 0, 0, false, true, false, false},
        {"HideZero, paid shipping", 1, 1, 4.95f, 0, 0, true, false, false, false},
        {"Off hides both", 0, 1, 4.95f, 0, 0, false, false, false, false},
        {"Off with a choice hides both", 0, 3, 4.95f, 0, 0, false, false, false, false},
        {"base fee Always, zero", 2, 1, 1, 2, 0, true, false, true, true},
        {"base fee HideZero, zero", 2, 1, 1, 1, 0, true, false, false, true},
        {"base fee HideZero, a fee", 2, 1, 1, 1, 1.5f, true, false, true, true},
        {"base fee Off, a fee", 2, 1, 1, 0, 1.5f, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TTotalsVisibility v = TotalsVisibility(c.shippingMode, c.comboCount, c.shipping, c.baseFeeMode, c.baseFee);
        EXPECT_EQ(v.ShippingCosts, c.costs);
        EXPECT_EQ(v.ShippingType, c.type);
        // Shown and written are separate results. In mode 1 a fee of zero is written but not
        // shown, while in mode 0 it is neither, whatever its amount.
        EXPECT_EQ(v.HandlingFeeShown, c.feeShown);
        EXPECT_EQ(v.HandlingFeeWritten, c.feeWritten);
    }
}

// ---- The shipping information ----

TEST(OrderMainRules, TheShippingInformationTakesTheLastTextThatIsNotBlank)
{
    // The state runs from 0 to 3. With a first argument of 1 the third argument alone does not
    // raise it, while the second lifts it from 0 to 1; larger first arguments give 2 or 3.
    EXPECT_EQ(ShippingInfoState(1, false, true), 0);
    EXPECT_EQ(ShippingInfoState(1, true, false), 1);
    EXPECT_EQ(ShippingInfoState(2, false, false), 2);
    EXPECT_EQ(ShippingInfoState(3, true, true), 3);

    // Keys end in the state plus one, so state 3 starts at the text ending in 4. For mail that one
    // is blank and the search steps down to the text ending in 3, giving "mail split".
    const QHash<QByteArray, QString> texts = {
        {"OrderMain_ShippingInfo_Mail_1", "mail base"},   {"OrderMain_ShippingInfo_Mail_2", " "},
        {"OrderMain_ShippingInfo_Mail_3", "mail split"}, {"OrderMain_ShippingInfo_Mail_4", " "},
        {"OrderMain_ShippingInfo_Pickup_1", " "},        {"OrderMain_ShippingInfo_Pickup_4", "pickup partial"},
    };
    // A missing key yields an empty string, not a blank. Pickup in state 2 finds no texts ending
    // in 3 or 2 and ends at the blank first one, whereas the parcel type has no texts and ends up
    // empty.
    const auto text = [&](const QByteArray& key) { return texts.value(key); };
    const struct {
        TDeliveryType type;
        int state;
        QString expected;
    } cases[] = {
        {dtPostalDelivery, 0, "mail base"},      {dtPostalDelivery, 1, "mail base"}, // blank second text
        {dtPostalDelivery, 2, "mail split"},     {dtPostalDelivery, 3, "mail split"},
        {dtPickupAtStore, 2, " "},               {dtPickupAtStore, 3, "pickup partial"},
        {dtDHL, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.state));
        EXPECT_EQ(ShippingInfoText(c.type, c.state, text), c.expected);
    }
}

// ---- Where Next leads ----

TEST(OrderMainRules, NextTakesTheFirstMatchingRoute)
{
    // The cases are in order of precedence. The first flag wins over everything, the second
    // separates online from CD, and the next two matter for online orders: the third leads to the
    // delivery data before the fourth is looked at. For CD orders those two are ignored and the
    // final number decides.
    const struct {
        const char* what;
        TNextRouteInput input;
        QStringList calls;
    } cases[] = {
        {"in-house production first, also for an online order", {true, true, true, true, 1}, {"action 72"}},
        {"online with the dummy account: the delivery data", {false, true, true, true, 0}, {"action 42"}},
        {"online with separate delivery data: the order data and products, then the delivery data page",
         {false, true, false, true, 0}, {"order data 104 -> 128 with products"}},
        {"online: the certificate check and the login", {false, true, false, false, 0}, {"coupon and login"}},
        {"CD with its own workflow: the certificate check and the login", {false, false, true, true, 1},
         {"coupon and login"}},
        {"CD: the delivery data", {false, false, true, true, 0}, {"action 42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList calls;
        TOrderRoadStarters starters;
        // Each starter only writes down its call. Comparing the whole list proves that one route
        // ran and that no second one was started after it.
        starters.ExecuteAction = [&](int32_t action) { calls << QStringLiteral("action %1").arg(action); };
        starters.CheckCouponAndLogin = [&] { calls << QStringLiteral("coupon and login"); };
        starters.LoadOrderData = [&](int32_t step, int32_t next, bool withProducts) {
            calls << QStringLiteral("order data %1 -> %2%3").arg(step).arg(next).arg(withProducts ? " with products" : "");
        };
        StartOrderRoad(ChooseNextRoute(c.input), starters);
        EXPECT_EQ(calls, c.calls);
    }
}

// ---- The page ----

const QByteArray kOrderCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15 cm"/>
  </group>
  <group id="Cards" edit="products" dispname="Greeting cards">
    <subgroup name="Card" defchild="Folded"/>
    <product id="Folded" dispname="Folded card" maxproducts="3"/>
  </group>
</productsdef>)";

// An order interface that records the certificate checks it is asked for and the channel of
// the chosen charges under which it is asked to price the cart.
class TOrderMainInterface : public TFakeOrderInterface {
public:
    // Tests read both lists through the fixture's Orders pointer. A coupon check is accepted
    // silently, since the override does not throw.
    QStringList Checks;
    QList<int32_t> PricedChannels;
    // A protocol without order sequences leaves their count out, as the order protocols' base does.
    int32_t CalculateOrderSequences(TWOCOrder& order, bool assign) override
    {
        // Throwing here turns a needless question by the page into a visible failure, where a
        // made-up count would hide it.
        if (!Features.OrderSequences)
            throw std::runtime_error("Abstract Error");
        return TFakeOrderInterface::CalculateOrderSequences(order, assign);
    }
    void CheckCoupon(TWOCCoupon& coupon, TOrderCompletion) override { Checks << QString::fromUtf8(coupon.Code); }
    void CalculateCart(TWOCOrder& order) override { Priced(order); }
    void CalculateCartLocal(TWOCOrder& order) override { Priced(order); }

private:
    // Both ways of pricing come through here, so a test need not know which one the page uses.
    // Calls made before any delivery type is set are not recorded, because their channel says
    // nothing yet.
    void Priced(const TWOCOrder& order)
    {
        if (order.ShippingCharges.DeliveryType != dtUndefined)
            PricedChannels << order.ShippingCharges.PriceModelKind;
    }
};

// Supplies a small catalogue, an empty cart, a recording order interface and a workflow. Tests
// change these before they send the refresh message, as that is when the page reads them.
class OrderMainPageTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Used coupon codes are kept scrambled.
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), QStringLiteral("Order page test words"));
        const QString file = TempPath("Products.dat");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kOrderCatalogue);
        // The file is closed before it is read back, because buffered text might otherwise not be
        // on disk yet.
        out.close();
        // The reader's result is released into an owned pointer with its own deleter, so App
        // becomes the single owner of the list.
        App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(file).release(), [](TProductItemList* l) { delete l; });
        App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
        // App takes ownership of the interface. Orders is a second, non-owning pointer for the
        // tests and dangles once TearDown has reset App.OrderInterface.
        Orders = new TOrderMainInterface;
        App.OrderInterface = TOwnedPtr<IOrderInterface>(Orders, [](IOrderInterface* o) { delete o; });
        Workflow = std::make_unique<TOrderWorkflow>(App, Host);
        App.OrderWorkflow = Workflow.get();
        // Actions are recorded and reported as done, so no other page is opened. The callback
        // captures the fixture and must not be called after it is gone.
        App.ActionCallback = [this](int32_t action, const QStringList&) {
            Actions << action;
            return true;
        };
        // Two online methods and one for CD: an online page lists two entries, with the free
        // pickup as the cheapest. The CD price of 2.5 must not show up there.
        Workflow->Order.ShippingChargesList = {Charges(dtPostalDelivery, 4.95f), Charges(dtPickupAtStore, 0),
                                               Charges(dtPostalDelivery, 2.5f, kPriceModelCD)};
    }
    void TearDown() override
    {
        // App's plain pointer is cleared before the workflow it points to is destroyed. The cart
        // goes before the catalogue, because its items point to products in it.
        App.OrderWorkflow = nullptr;
        Workflow.reset();
        App.Cart.reset();
        App.OrderInterface.reset();
        App.Products.reset();
        // The install setting outlives a single test, so it is emptied again to leave nothing
        // behind for the next one.
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), {});
        UiTest::TearDown();
    }

    // Takes the full id, group and product joined by a dot, such as "Cards.Folded". An unknown id
    // is reported as a failure but does not stop the test.
    TProductItem* Product(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(App.Products->FindByFullId(id, product)) << id.constData();
        return product;
    }
    // Adds one item and returns a plain pointer so that a test can change it later. The cart owns
    // the item, and the pointer is good only as long as the item stays in it.
    TCartItemData* AddItem(const QByteArray& id, int quantity, float unitPrice, bool print)
    {
        std::unique_ptr<TCartItemData> item = print ? std::make_unique<TPrintCartItemData>() : std::make_unique<TCartItemData>();
        item->SetProduct(Product(id));
        item->Quantity = quantity;
        item->UnitPrice = unitPrice;
        // Taken before the call, since AddItem receives the unique_ptr itself and can empty it.
        TCartItemData* raw = item.get();
        App.Cart->AddItem(item, false);
        // Set by hand on every add, so the tests work with a cart of a single sequence.
        App.Cart->SequenceCount = 1;
        return raw;
    }

    TQuietHost Host;
    TOrderMainInterface* Orders = nullptr;
    std::unique_ptr<TOrderWorkflow> Workflow;
    QList<int32_t> Actions;
};

// The cart page of a protocol without order sequences must not ask for their count: it has
// none, and the question ended in "Abstract Error" instead of the cart.
TEST_F(OrderMainPageTest, OnlyAProtocolWithOrderSequencesIsAskedForTheirCount)
{
    AddItem("Cards.Folded", 1, 2.5f, false);
    for (const bool sequences : {false, true}) {
        SCOPED_TRACE(sequences ? "with sequences" : "without sequences");
        // The flag is changed before the page is built, and each pass gets a fresh page. Without
        // sequences the interface throws when asked for the count, which EXPECT_NO_THROW or the
        // list of asked dialogs would reveal.
        Orders->Features.OrderSequences = sequences;
        Orders->SequenceCount = 2;
        TFrameOrderMain page(App);
        page.resize(900, 680);
        EXPECT_NO_THROW(SendWOCMessage(&page, kPageRefreshMessage, 0));
        EXPECT_EQ(page.SummaryInfos().Count(), 1);
        EXPECT_TRUE(Asked.empty());
    }
}

TEST_F(OrderMainPageTest, AnEmptyCartOffersOnlyAddingAProduct)
{
    // The fixture still offers two delivery methods here, so the combo is disabled because of the
    // empty cart and not for lack of entries.
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_EQ(page.SummaryInfos().Count(), 0);
    EXPECT_FALSE(page.ShippingCombo->isEnabled());
    EXPECT_FALSE(page.NextButton->isEnabled());
    EXPECT_TRUE(page.InsertProductButton->isEnabled());
}

TEST_F(OrderMainPageTest, RowsShowTheCartAndARefreshKeepsThem)
{
    // One print item and one ordinary item give a row of each kind, prints in row 0 and the card
    // in row 1.
    AddItem("Prints.10", 2, 0.19f, true);
    TCartItemData* card = AddItem("Cards.Folded", 1, 2.5f, false);
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_EQ(page.SummaryInfos().Count(), 2);
    OrderRowWidget* prints = page.Row(0);
    OrderRowWidget* cards = page.Row(1);
    EXPECT_EQ(prints->ChildByTag(kRowNameTag), prints->NameLabel);
    EXPECT_EQ(prints->NameLabel->WideCaption(), "10 x 15 cm");
    EXPECT_EQ(prints->QuantityLabel->WideCaption(), "2");
    // A row of prints stands for the kind, not for a cart item: no delete or quantity buttons.
    EXPECT_TRUE(prints->DeleteButton->isHidden());
    EXPECT_FALSE(cards->DeleteButton->isHidden());
    // Row backgrounds alternate, white for row 0 and grey for row 1.
    EXPECT_EQ(cards->Color(), 0xE6E6E6u);
    EXPECT_EQ(prints->Color(), 0xFFFFFFu);
    EXPECT_TRUE(page.NextButton->isEnabled());
    // Two delivery methods for online orders: the free pickup is preselected into the order.
    EXPECT_EQ(page.ShippingCombo->count(), 2);
    // The selection is written into the order during the refresh, without any action by the
    // customer.
    EXPECT_EQ(Workflow->Order.ShippingCharges.DeliveryType, dtPickupAtStore);

    card->Quantity = 2;
    page.RefreshOrderTable();
    // The same widgets must be reused. Comparing pointers catches a refresh that rebuilds the
    // rows, which would leave pointers held elsewhere dangling.
    EXPECT_EQ(page.Row(0), prints);
    EXPECT_EQ(page.Row(1), cards);
    EXPECT_EQ(cards->QuantityLabel->WideCaption(), "2");
    // The tag carries the row's index, so it has to be right after a refresh as well.
    EXPECT_EQ(GetControlTag(cards), 1);
    page.show();
    // Pending layout and paint events are handled first, so the snapshot shows the finished page.
    QApplication::processEvents();
    Snapshot(page, "order_main");
}

TEST_F(OrderMainPageTest, ThePencilOfAPrintsRowOpensThePrintsPage)
{
    AddItem("Prints.10", 2, 0.19f, true);
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_EQ(page.SummaryInfos().Count(), 1);
    OrderRowWidget* prints = page.Row(0);
    ASSERT_FALSE(prints->SetupButton->isHidden());
    // Drops whatever was recorded while the page loaded, so the list compared below holds just
    // what the click caused.
    Actions.clear();
    prints->SetupButton->Click();
    EXPECT_EQ(Actions, (QList<int32_t>{kActViewGroup}));
}

TEST_F(OrderMainPageTest, TheJpeg2000InformationButtonShowsItsWholeCaptionInsideThePanel)
{
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    const TECButton* info = page.JPG2000InfoButton;
    EXPECT_EQ(info->Caption(), QByteArray("Information"));
    EXPECT_GE(info->width(), info->Look().MinWidth) << "the caption and icon fit";
    EXPECT_TRUE(info->rect().contains(info->Look().CaptionRect)) << "the caption is not cut";
    // The button's position is translated into the panel's coordinates, so that it can be compared
    // with the panel's rectangle and with the geometry of the neighbouring controls.
    const QRect inPanel(info->mapTo(page.BackgroundPanel, QPoint(0, 0)), info->size());
    EXPECT_TRUE(page.BackgroundPanel->rect().contains(inPanel));
    EXPECT_FALSE(inPanel.intersects(page.JPG2000CheckBox->geometry()));
    EXPECT_FALSE(inPanel.intersects(page.JPG2000Label->geometry()));
}

TEST_F(OrderMainPageTest, TheOverviewAnnouncesOnlyAPriceThatChangedSinceTheCartShowedIt)
{
    TCartItemData* card = AddItem("Cards.Folded", 1, 2.5f, false);
    Workflow->Order.OnlineOrder = true;
    TFrameOrderMain cart(App);
    cart.resize(900, 680);
    SendWOCMessage(&cart, kPageRefreshMessage, 0);
    TFrameOrderOverview overview(App);
    // Entering the overview is what compares prices and updates what the customer has been told,
    // so each call of this helper changes the result of the next one.
    const auto noticeOnEntry = [&] {
        SendWOCMessage(&overview, kPageRefreshMessage, 0);
        return overview.ConfirmHTMLView->toPlainText().contains(QStringLiteral("Due to price changes"));
    };
    EXPECT_FALSE(noticeOnEntry()) << "the first overview of an unchanged cart";
    EXPECT_FALSE(noticeOnEntry()) << "entered again";
    // The cart page showed 2.5 and is not refreshed, so the overview is the first place where 3.1
    // appears and must announce it.
    card->UnitPrice = 3.1f; // the lab's current prices came with the login
    EXPECT_TRUE(noticeOnEntry()) << "a price changed after the cart page showed the total";
    EXPECT_FALSE(noticeOnEntry()) << "told once";
    card->UnitPrice = 3.5f;
    // This refresh makes 3.5 the price the customer has seen. Without it the next entry would
    // count as a change from 3.1 and bring the notice again.
    SendWOCMessage(&cart, kPageRefreshMessage, 0); // back to the cart: the customer sees the new total
    EXPECT_FALSE(noticeOnEntry());
}

TEST_F(OrderMainPageTest, TheCartIsPricedUnderTheChosenChannelAndASingleMethodIsTheOrders)
{
    AddItem("Cards.Folded", 1, 2.5f, false);
    // The preparation of the order takes the protocol's first delivery type, without a channel.
    Workflow->ShippingCharges = {Charges(dtPostalDelivery, 4.95f)};
    // One entry instead of the fixture's two, so there is nothing to choose and the method has to
    // reach the order without the combo being shown.
    Workflow->Order.ShippingChargesList = {Charges(dtPostalDelivery, 4.95f)};
    App.MainWindowReady = true;
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(Orders->PricedChannels.isEmpty());
    for (const int32_t channel : Orders->PricedChannels)
        EXPECT_EQ(channel, kPriceModelOnline);
    EXPECT_TRUE(page.ShippingCombo->isHidden());
    EXPECT_EQ(Workflow->Order.DeliveryType, dtPostalDelivery);
    EXPECT_TRUE(page.NextButton->isEnabled());
    // The total includes the single method's charges: 2.5 + 4.95 = 7.45.
    EXPECT_EQ(page.SumPriceLabel->WideCaption(), FormatPrice(true, false, 2.5f + 4.95f));
}

// The cart calculation fills the first offered delivery type into the order's charges whenever
// the protocol's list was fetched already, which depends on what ran before; the first delivery
// preselected must not: with nothing chosen it is the cheapest, and a choice made stays.
TEST_F(OrderMainPageTest, TheFirstPreselectedDeliveryDoesNotDependOnWhenTheOfferWasFetched)
{
    AddItem("Cards.Folded", 1, 2.5f, false);
    for (const bool fetched : {false, true}) {
        SCOPED_TRACE(fetched ? "the protocol's list fetched before" : "no list fetched yet");
        // The workflow is shared by both passes and the first one ends with mail chosen. Without
        // this reset the second pass would start from that choice and keep mail.
        Workflow->Order.DeliveryType = dtUndefined;
        Workflow->Order.ShippingCharges = TWOCShippingCharges{};
        Workflow->ShippingCharges.clear();
        if (fetched)
            Workflow->ShippingCharges = {Charges(dtPostalDelivery, 4.95f), Charges(dtPickupAtStore, 0)};
        TFrameOrderMain page(App);
        page.resize(900, 680);
        SendWOCMessage(&page, kPageRefreshMessage, 0);
        EXPECT_EQ(page.ShippingCombo->currentText(), QStringLiteral("Branch location pickup"));
        EXPECT_EQ(Workflow->Order.ShippingCharges.DeliveryType, dtPickupAtStore);
        EXPECT_EQ(Workflow->Order.DeliveryType, dtPickupAtStore);

        // Mail chosen: the next visit keeps it.
        page.ShippingCombo->setCurrentIndex(page.ShippingCombo->findText(QStringLiteral("Mail")));
        // The change handler is called directly, as the page's reaction to a choice by the
        // customer. It has to store the choice in the order, because the next refresh fills the
        // combo again from there.
        page.ShippingComboChange();
        SendWOCMessage(&page, kPageRefreshMessage, 0);
        EXPECT_EQ(page.ShippingCombo->currentText(), QStringLiteral("Mail"));
        EXPECT_EQ(Workflow->Order.ShippingCharges.DeliveryType, dtPostalDelivery);
    }
}

TEST_F(OrderMainPageTest, AQuantityPastTheMaximumIsRefusedAndDisablesIncrease)
{
    // The catalogue allows three pieces of this product, so the item starts exactly at its
    // maximum. The increase button is still enabled because the product's maximum is checked when
    // it is clicked, unlike the page's own limit tested further down.
    TCartItemData* card = AddItem("Cards.Folded", 3, 2.5f, false);
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_EQ(page.SummaryInfos().Count(), 1);
    OrderRowWidget* row = page.Row(0);
    ASSERT_TRUE(row->IncreaseButton->isEnabled()); // below max_products_count
    // Earlier dialogs are dropped so that the single message counted below is the refusal.
    Asked.clear();
    page.IncreaseButtonClick(row->IncreaseButton);
    EXPECT_EQ(card->Quantity, 3);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("maximum of 3 pieces")) << Asked[0].Text.toStdString();
    EXPECT_FALSE(row->IncreaseButton->isEnabled());
    EXPECT_TRUE(row->DecreaseButton->isEnabled());

    // Down to 2 and up to the page's own limit: the increase button goes out without a message.
    page.DecreaseButtonClick(row->DecreaseButton);
    EXPECT_EQ(card->Quantity, 2);
    // Set before the second page is built. Both pages work on the same cart, so this one starts at
    // quantity 2; one click reaches 3, which is allowed and needs no message, and the button goes
    // out at once.
    App.Settings.SetValue("max_products_count", "3");
    TFrameOrderMain limited(App);
    SendWOCMessage(&limited, kPageRefreshMessage, 0);
    Asked.clear();
    limited.IncreaseButtonClick(limited.Row(0)->IncreaseButton);
    EXPECT_EQ(card->Quantity, 3);
    EXPECT_TRUE(Asked.empty());
    EXPECT_FALSE(limited.Row(0)->IncreaseButton->isEnabled());
}

TEST_F(OrderMainPageTest, ARefusedCertificateFocusesTheCertificateBoxAndShowsItsTextInline)
{
    AddItem("Cards.Folded", 1, 2.5f, false);
    TFrameOrderMain page(App);
    page.resize(900, 680);
    page.show();
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    page.activateWindow();
    // Keyboard focus is reported only for a widget in the active window, so the page has to be
    // active before hasFocus can be true.
    QApplication::setActiveWindow(&page);
    TErrorMsgParams params;
    params.Text = "The coupon code is unknown.";
    // The message carries the address of a local object. That works because sending waits for the
    // answer, so params is still alive while the page reads it.
    const intptr_t answer =
        SendWOCMessage(&page, kAppMessageDlgMessage, kErrorCouponUnknown, reinterpret_cast<intptr_t>(&params));
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(page.CouponEdit->hasFocus());
    EXPECT_EQ(page.ErrorLabel->WideCaption(), "The coupon code is unknown.");
    EXPECT_FALSE(page.ErrorLabel->isHidden());
    // Any other code is shown inline as well, and answered as handled.
    EXPECT_EQ(SendWOCMessage(&page, kAppMessageDlgMessage, 100, 0), 1);
}

TEST_F(OrderMainPageTest, ProductDataWithoutShippingChargesStopsNext)
{
    AddItem("Cards.Folded", 1, 2.5f, false);
    // The cart is not empty, which leaves the missing charges as the reason for the disabled
    // button.
    Workflow->Order.ShippingChargesList.clear(); // no charges for the cart's sequence: error 217
    TFrameOrderMain page(App);
    page.resize(900, 680);
    Asked.clear();
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    EXPECT_FALSE(page.NextButton->isEnabled());
    ASSERT_FALSE(Asked.empty());
    // The last dialog is compared, not the number of dialogs, so the test allows others before it.
    EXPECT_EQ(Asked.back().Text, QString::fromLatin1(kSeriousProductDataError));
}

TEST_F(OrderMainPageTest, ARedeemedCouponStopsNextAndAFreshOneGoesToTheCheck)
{
    AddItem("Cards.Folded", 1, 2.5f, false);
    App.RegConfig->RegisterUsedCoupon("SPRING10");
    // Makes sure the code really counts as used. If registering had failed, the refusal below
    // would be tested on a fresh code.
    ASSERT_FALSE(App.RegConfig->IsCouponUnused("SPRING10"));
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    ASSERT_TRUE(page.NextButton->isEnabled());
    page.CouponEdit->setText("SPRING10");
    Asked.clear();
    page.NextButtonClick();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QString::fromLatin1(kCouponRedeemedText));
    // The refusal comes from the local record of used codes: the order interface is not asked and
    // no page change is started.
    EXPECT_TRUE(Orders->Checks.isEmpty());
    EXPECT_TRUE(Actions.isEmpty());

    // The same page is used again, so a refused code must not block the next one. The new code is
    // copied into the order and reaches the interface exactly once.
    page.CouponEdit->setText("SUMMER5");
    page.NextButtonClick();
    EXPECT_EQ(Workflow->Order.Coupon.Code, "SUMMER5");
    EXPECT_EQ(Orders->Checks, QStringList({"SUMMER5"}));
}

} // namespace
} // namespace woc::test

namespace woc::test {
namespace {

class OrderMainTextsTest : public UiTest {};

// The customer meets one name for the base fee on the cart page, the overview and the
// confirmation.
TEST_F(OrderMainTextsTest, TheDemoTextsNameTheBaseFeeAsTheCartPageDoes)
{
    // Loaded texts stay in force beyond this test, so they are cleared at the end. The checks in
    // between are EXPECTs, which do not return early and skip that.
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    EXPECT_EQ(TranslateText("Cost of editing:"), TranslateText("Handling fee:"));
    // The first check would also pass if both texts were translated to the same wrong name, so the
    // name itself is checked too.
    EXPECT_EQ(TranslateText("Cost of editing:"), QStringLiteral("Handling fee:"));
    ClearLanguageTexts();
}

// The lab ships the page's optional texts as one blank each: present, so a translation can fill
// them, and blank, so the page shows nothing of them.
TEST_F(OrderMainTextsTest, TheDemoTextsShipTheOrderPagesOptionalTextsBlank)
{
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    // Nine keys in all: the price information and four texts for each of the two delivery types,
    // numbered 1 to 4 for the states 0 to 3.
    QList<QByteArray> keys = {kPriceInfoKey};
    for (int i = 1; i <= 4; ++i)
        keys << ShippingInfoKey(dtPostalDelivery, i) << ShippingInfoKey(dtPickupAtStore, i);
    // The comparison is with one blank, so a key missing from the file and giving an empty text
    // would fail.
    for (const QByteArray& key : keys)
        EXPECT_EQ(GetLanguageText(key), " ") << key.constData();
    ClearLanguageTexts();
}

} // namespace
} // namespace woc::test

namespace woc::test {
namespace {

// The demo cart the lab ships opens on the demo catalogue with its two prints and its card, and
// the order page shows a row for each.
class OrderMainDemoCartTest : public OrderMainPageTest {
protected:
    void SetUp() override
    {
        // The base setup runs first and its small catalogue is then replaced. The cart is still
        // empty at that point, so no item is left pointing into the old catalogue.
        OrderMainPageTest::SetUp();
        // Picture data goes into the test's temporary folder, not into a folder shared with other
        // runs.
        SetMetaDataFolder(TempPath("Meta"));
        // Catalogue pages and managed item classes are registered before any test loads the cart
        // file.
        InstallModelCataloguePages();
        RegisterBuiltInManagedCartItemClasses();
        App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(DemoDataPath("Products.dat")).release(),
                                                   [](TProductItemList* l) { delete l; });
        // A copy: loading must not touch the shipped files.
        const QString samples = TempPath("Samples");
        // The folders are made first because QFile::copy does not create them. The pictures keep
        // their place beside the cart file, in Demo-files.
        QDir().mkpath(samples + "/Demo-files");
        QStringList names{QStringLiteral("Demo.psc")};
        // The folder is listed instead of naming the pictures, so one added to the demo is copied
        // without a change here.
        for (const QString& picture : QDir(DemoDataPath("Samples/Demo-files")).entryList(QDir::Files))
            names << QStringLiteral("Demo-files/") + picture;
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(DemoDataPath("Samples/" + name), samples + "/" + name)) << name.toStdString();
    }
    void TearDown() override
    {
        // The base teardown frees the cart and the catalogue first, while the pages and the
        // picture data source are still in place. The global settings are undone after that.
        OrderMainPageTest::TearDown();
        SetCataloguePages(nullptr);
        FreeMetaDataSource();
        SetMetaDataFolder({});
    }
};

TEST_F(OrderMainDemoCartTest, TheDemoCartHoldsTwoPrintsAndOneProduct)
{
    // As the program opens a cart file handed to it.
    Asked.clear();
    // The loaded cart is left in App.Cart, so the temporary handler can go away at the end of the
    // statement.
    TCartHandling(App).LoadCart(TempPath("Samples/Demo.psc"));
    // Loading should ask nothing. Any dialog becomes a failure that carries its text, which tells
    // more than a wrong count would.
    for (const TAskedDialog& asked : Asked)
        ADD_FAILURE() << asked.Text.toStdString();
    ASSERT_TRUE(App.Cart);
    // An ASSERT, because the loop below fetches three items by index.
    ASSERT_EQ(App.Cart->Count(), 3);
    const struct {
        QByteArray product;
        int quantity;
        bool print;
    } expected[] = {{"Prints.10", 2, true}, {"Prints.13", 1, true}, {"Mirelune.Cards.Birthday", 1, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TCartItemData* item = App.Cart->GetItem(i);
        ASSERT_NE(item->Product, nullptr);
        EXPECT_EQ(item->Product->GetFullId(), expected[i].product);
        EXPECT_EQ(item->Quantity, expected[i].quantity);
        // The item's class tells prints from products. A print loaded as an ordinary item would
        // keep its product and quantity and pass the checks above.
        auto* print = dynamic_cast<TPrintCartItemData*>(item);
        EXPECT_EQ(print != nullptr, expected[i].print);
        if (print != nullptr) {
            EXPECT_TRUE(QFileInfo::exists(print->GetPictureFileName())) << print->GetPictureFileName().toStdString();
            // A print stored without its size has nothing to draw for the order.
            ASSERT_NE(print->GetPrintArea(), nullptr);
            EXPECT_GT(print->GetPrintArea()->HSize, 0);
            EXPECT_GT(print->GetPrintArea()->VSize, 0);
        }
        // As it is shipped the cart can be ordered: the card is not empty.
        QString errors;
        EXPECT_TRUE(item->CheckOrderThreshold(errors, true)) << errors.toStdString();
    }

    // The cart came from a file and not through AddItem, so the sequence count has to be set here
    // before the page is shown.
    App.Cart->SequenceCount = 1;
    TFrameOrderMain page(App);
    page.resize(900, 680);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    // The two prints differ in format, 10 x 15 and 13 x 18, and each gets its own row. The two
    // copies of the first are a quantity and do not add a row.
    ASSERT_EQ(page.SummaryInfos().Count(), 3);
    EXPECT_EQ(page.Row(0)->NameLabel->WideCaption(), "10 x 15 cm");
    EXPECT_EQ(page.Row(1)->NameLabel->WideCaption(), "13 x 18 cm");
    EXPECT_FALSE(page.Row(2)->DeleteButton->isHidden());
}

} // namespace
} // namespace woc::test
