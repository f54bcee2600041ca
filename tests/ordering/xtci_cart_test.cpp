// The XTCI cart calculation and cart messages, priced from a registered article model.
#include "ordering/xtci/xtci_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "common/test_util.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Gives each price a row of its own at input source 0 and delivery 0, with its index in
// levelPrices as the discount level. The article id is format * 10 + level, so format 1010 with
// three prices gets the ids 10100, 10101 and 10102.
std::unique_ptr<TXTCIArticle> PricedArticle(int32_t format, std::vector<float> levelPrices)
{
    auto article = std::make_unique<TXTCIArticle>();
    article->FormatId = format;
    for (size_t level = 0; level < levelPrices.size(); ++level)
        article->AddPriceInfo({0, 0, static_cast<int32_t>(level), format * 10 + static_cast<int32_t>(level),
                               levelPrices[level], format, 0});
    return article;
}

// Prices a cart against article models that each test registers itself. SetUp loads the demo
// catalogue and two key accounts, RegisterModel or RegisterTeaserModel puts a model into the
// registry and points products at its articles, and Add fills the cart. The model has to be
// registered before m_xtci is asked about the cart, because the calls pass just the cart or the
// order and no model.
class XTCICartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
        ASSERT_TRUE(m_catalogue);
        ASSERT_TRUE(m_catalogue->FindByFullId("Prints.10", m_p10));
        ASSERT_TRUE(m_catalogue->FindByFullId("Prints.13", m_p13));
        ASSERT_TRUE(m_catalogue->FindByFullId("Teaser.Trial20", m_trial));
        // The group ids tie cart items to a key account: "Prints" belongs to 100 and "Teaser" to
        // 200. Add stores such a name as OrderSequenceKey, and the two ids return as KeyAccountId
        // of the models below.
        m_settings = TXMLDocument::Parse(
            "<x><protocol_config type=\"xtci\" client_id=\"1\"><servers/><keyaccounts><ka id=\"100\" groupids=\"Prints\" "
            "maxorderitems=\"999\"/><ka id=\"200\" groupids=\"Teaser\" maxorderitems=\"20\"/></keyaccounts>"
            "</protocol_config></x>");
        m_xtci.Initialize(m_settings.get());
        // The current account and the list entry are separate fields, so Discounted is set on
        // both. A test that wants the other way of pricing has to change both too, as the first
        // test does halfway.
        m_xtci.XtciConfig->CurrentKeyAccount.Discounted = 1;
        m_xtci.XtciConfig->KeyAccounts[0].Discounted = 1;
    }
    void TearDown() override
    {
        // The products hold plain pointers to articles that the registered models own. They are
        // reset before the registry is cleared, because the catalogue lives on until the fixture
        // itself is destroyed.
        m_p10->Xchg = nullptr;
        m_p13->Xchg = nullptr;
        m_trial->Xchg = nullptr;
        ClearArticleModels();
    }
    void RegisterModel(bool levels)
    {
        auto model = std::make_unique<TXTCIArticleModel>();
        model->KeyAccountId = "100";
        model->AddArticle(PricedArticle(1010, {0.19f, 0.15f, 0.12f}));
        model->AddArticle(PricedArticle(1013, {0.35f, 0.29f, 0.25f}));
        // Shipping rows as input source, delivery, level, id and price: pickup is free, postal
        // delivery costs 3.95 at level 0 and 1.95 at level 1, and input source 1 pays 4.95. There
        // is no row for level 2, which the first test relies on.
        auto transfer = std::make_unique<TXTCIArticle>();
        transfer->AddPriceInfo({0, 0, 0, 1, 0.0f, 0, 0});
        transfer->AddPriceInfo({0, 1, 0, 2, 3.95f, 0, 0});
        transfer->AddPriceInfo({0, 1, 1, 3, 1.95f, 0, 0});
        transfer->AddPriceInfo({1, 1, 0, 4, 4.95f, 0, 0});
        model->SetTransferArticle(std::move(transfer));
        if (levels)
            model->DiscountLevels = {{1, 50}, {2, 100}};
        model->OrderValueThreshold = 25;
        // The lookups must come before the model is moved into the registry, as the local pointer
        // is null afterwards. The article addresses stay good, since moving a unique_ptr does not
        // move the object it owns.
        m_p10->Xchg = model->FindArticleByFormatId(1010);
        m_p13->Xchg = model->FindArticleByFormatId(1013);
        ReplaceArticleModel(std::move(model));
    }
    // The special offer's account: its prints sold as one package.
    void RegisterTeaserModel()
    {
        auto model = std::make_unique<TXTCIArticleModel>();
        model->KeyAccountId = "200";
        model->Teaser = true;
        model->MaxOrderItems = 20;
        model->AddArticle(PricedArticle(1900, {0.10f}));
        m_trial->Xchg = model->FindArticleByFormatId(1900);
        ReplaceArticleModel(std::move(model));
    }
    // Returns a plain pointer so that a test can change quantity or price while the cart holds the
    // item. It is taken before AddItem, which receives the unique_ptr by reference and may empty
    // it.
    TCartItemData* Add(TProductItem* product, int32_t quantity, const QByteArray& group = "Prints")
    {
        std::unique_ptr<TCartItemData> item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(product);
        item->Quantity = quantity;
        item->OrderSequenceKey = group;
        TCartItemData* raw = item.get();
        m_cart.AddItem(item, false);
        return raw;
    }

    // Members are destroyed in reverse order, so the cart goes first and the catalogue, whose
    // products its items point to, goes last. Keep that order when adding fields.
    std::unique_ptr<TProductItemList> m_catalogue;
    TProductItem* m_p10 = nullptr;
    TProductItem* m_p13 = nullptr;
    TProductItem* m_trial = nullptr;
    std::unique_ptr<TXMLDocument> m_settings;
    TXTCI m_xtci;
    TCart m_cart{nullptr, 1, 0, false};
};

TEST_F(XTCICartTest, CalculateCartLevelsPricesAndShipping)
{
    RegisterModel(true);
    TCartItemData* prints = Add(m_p10, 120);
    TWOCOrder order;
    order.Cart = &m_cart;
    order.DeliveryType = dtUnknown;
    m_xtci.CalculateCart(order);
    // 120 prints of one format pass the steps at 50 and 100, so level 2 is expected here and its
    // price of 0.12 on the item. No cheaper step is left above it.
    EXPECT_EQ(m_cart.ProtocolCount, 2);
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.12f);
    EXPECT_TRUE(prints->PriceStepsApply);
    ASSERT_EQ(prints->PriceSteps.size(), 3u);
    EXPECT_EQ(prints->PriceSteps[1].MinQuantity, 50);
    EXPECT_FLOAT_EQ(prints->PriceSteps[2].UnitPrice, 0.12f);
    EXPECT_FALSE(prints->CheaperStepAvailable);
    EXPECT_EQ(order.DeliveryType, dtPickupAtStore); // unknown: the transfer article's current delivery
    EXPECT_EQ(order.ShippingCharges.DiscountLevel, 2);
    EXPECT_EQ(m_cart.SequenceCount, 1);
    // inputs 0, 1 x deliveries 0, 1, at level 2: no rows there
    EXPECT_TRUE(order.ShippingChargesList.empty());

    TCartItemData* other = Add(m_p13, 10);
    order.DeliveryType = dtPostalDelivery;
    // With the flag off, the order value picks the shipping level: 120 * 0.19 + 10 * 0.35 = 22.80
    // + 3.50 = 26.30. Both items fall back to their level-0 prices.
    m_xtci.XtciConfig->CurrentKeyAccount.Discounted = 0;
    m_xtci.XtciConfig->KeyAccounts[0].Discounted = 0;
    m_xtci.CalculateCart(order);
    EXPECT_EQ(m_cart.ProtocolCount, 0); // two formats
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.19f);
    EXPECT_FLOAT_EQ(other->UnitPrice, 0.35f);
    EXPECT_TRUE(prints->CheaperStepAvailable);
    // value 26.30 >= 25: level 1 of the threshold
    EXPECT_EQ(order.ShippingCharges.DiscountLevel, 1);
    EXPECT_EQ(order.ShippingCharges.DeliveryType, dtPostalDelivery);
    EXPECT_FLOAT_EQ(order.ShippingCharges.Price, 1.95f);
    // Of the four shipping rows just (0, 1, 1) has level 1, so the list has one entry, and its
    // input source 0 makes it an online price.
    ASSERT_EQ(order.ShippingChargesList.size(), 1u);
    EXPECT_EQ(order.ShippingChargesList[0].PriceModelKind, kPriceModelOnline);
}

TEST_F(XTCICartTest, ShippingHint)
{
    RegisterModel(false);
    // A quantity of 1 makes the unit price equal to the order value, so each case sets the value
    // directly. The model has no discount levels, which keeps the bonus text out of the hint.
    TCartItemData* item = Add(m_p10, 1);
    // Postal delivery chosen: the hint names that delivery's level-0 and level-1 prices.
    TXTCIArticle& transfer = *FindArticleModel("100")->TransferArticle;
    transfer.CurrentPriceInfo = transfer.PriceInfos[1];
    // The three values mark the window below the threshold of 25: 24.50 is near enough for a hint,
    // 25.00 has already earned the lower price, and 23.99 is too far away.
    struct Case {
        float value;
        bool hint;
    };
    for (const Case& c : {Case{24.50f, true}, Case{25.00f, false}, Case{23.99f, false}}) {
        SCOPED_TRACE(c.value);
        item->UnitPrice = c.value;
        QString hint;
        m_xtci.GetCartPriceHint(m_cart, hint);
        EXPECT_EQ(hint, c.hint ? QStringLiteral("From 25.00 $ order value your shipping costs are reduced 3.95 $ to 1.95 $.")
                               : QString());
    }
}

TEST_F(XTCICartTest, PictureLimitAndCompatibilityTexts)
{
    RegisterModel(false);
    TCartItemData* item = Add(m_p13, 500); // Prints.13 allows 500
    QByteArray message;
    // With true the question is whether one more picture may be added, so a cart that holds
    // exactly 500 is already full. The double blank before 500 belongs to the expected text, which
    // is compared byte for byte.
    m_xtci.CheckCartPictureLimit(m_cart, true, message);
    EXPECT_EQ(message, QByteArray("You can only order a maximum of  500 pictures/picture gifts."));
    // With false the cart itself is judged: 510 against a limit of 500 leaves 10 to remove, and
    // the text names all three numbers.
    item->Quantity = 510;
    m_xtci.CheckCartPictureLimit(m_cart, false, message);
    EXPECT_EQ(message, QByteArray("Your shopping cart includes 510 product(s). You can only order 500 product(s). You "
                                  "must remove 10 product(s) from the shopping cart before you can continue with your "
                                  "order."));

    // The last item's product sets the limit; Prints.10 names no maximum, so nothing is too many.
    Add(m_p10, 1000);
    for (const bool adding : {false, true}) {
        SCOPED_TRACE(adding);
        m_xtci.CheckCartPictureLimit(m_cart, adding, message);
        EXPECT_TRUE(message.isEmpty()) << message.constData();
    }

    TPrintCartItemData same;
    // The key differs from the cart's "Prints" in case alone and must still count as the same
    // group. The item needs no product for this check and is never put into the cart.
    same.OrderSequenceKey = "prints";
    m_xtci.CheckCartCompatibility(m_cart, &same, message, {});
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(XTCICartTest, ProductsOfAnotherKeyAccountAreRefusedNamingBothGroups)
{
    RegisterModel(false);
    Add(m_p10, 3);
    TPrintCartItemData offer;
    offer.SetProduct(m_trial);
    offer.OrderSequenceKey = "Teaser";
    QByteArray message;
    m_xtci.CheckCartCompatibility(m_cart, &offer, message, {});
    EXPECT_EQ(message, QByteArray("You have Format in your shopping cart that cannot be ordered together with Offer. You "
                                  "can save the current shopping cart or you can remove the items and continue. Do you "
                                  "want to empty your cart and continue or save it first? The saved cart can be loaded "
                                  "again later on to order or further edit the included articles."));
    // A text given as the last argument replaces the built-in one. Its first %s takes the name for
    // the cart's content, the second the name for the new item; an empty argument, as above, gives
    // the standard question.
    m_xtci.CheckCartCompatibility(m_cart, &offer, message, "%s and %s do not go together.");
    EXPECT_EQ(message, QByteArray("Format and Offer do not go together."));
}

TEST_F(XTCICartTest, TheSpecialOffersPictureLimitTexts)
{
    RegisterTeaserModel();
    TCartItemData* item = Add(m_trial, 20, "Teaser"); // the offer allows 20
    QByteArray message;
    m_xtci.CheckCartPictureLimit(m_cart, true, message);
    EXPECT_EQ(message, QByteArray("With the Special Offer you can only order a maximum of 20 pictures."));
    m_xtci.CheckCartPictureLimit(m_cart, false, message);
    EXPECT_TRUE(message.isEmpty());
    // Past the limit the two checks swap: at 20 the adding check spoke and the cart check was
    // silent, at 23 the adding check is silent and the cart check asks for 23 - 20 = 3 pictures to
    // go.
    item->Quantity = 23;
    m_xtci.CheckCartPictureLimit(m_cart, true, message);
    EXPECT_TRUE(message.isEmpty());
    m_xtci.CheckCartPictureLimit(m_cart, false, message);
    EXPECT_EQ(message, QByteArray("Your shopping cart includes 23 picture(s). With the discount order you can only order "
                                  "20 pictures. You must remove 3 picture(s) from your shopping cart before you can "
                                  "continue with your order."));
}

TEST_F(XTCICartTest, BonusPriceHintWithinReachOfTheNextLevel)
{
    RegisterModel(true); // levels from 50 and 100; prices 0.19, 0.15, 0.12
    TCartItemData* prints = Add(m_p10, 1);
    struct Case {
        int32_t quantity;
        const char* hint;
    };
    const Case cases[] = {
        {46, ""}, // 46 + 3 does not reach 50
        {47, "If your order contains 50 photos or more in the same format, you are eligible to receive our \"Bonus Price\""},
        {60, ""},
        {98, "If your order contains 100 photos or more in the same format, you are eligible to receive our \"Bonus Price\""},
        {100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        // The hint is expected once three more prints would reach the next level: 47 + 3 = 50 and
        // 98 + 3 = 101, while 60 + 3 = 63 stays short of 100. At 100 there is no higher level to
        // point to.
        prints->Quantity = c.quantity;
        QString hint;
        m_xtci.GetCartPriceHint(m_cart, hint);
        EXPECT_EQ(hint, QString::fromUtf8(c.hint));
    }
    // A second format: no common level, no bonus hint.
    Add(m_p13, 1);
    // 48 + 3 would reach 50, so the second format alone is what keeps the hint away.
    prints->Quantity = 48;
    QString hint;
    m_xtci.GetCartPriceHint(m_cart, hint);
    EXPECT_TRUE(hint.isEmpty());
}

TEST_F(XTCICartTest, HintsAndMessagesAreShownInTheUsersLanguage)
{
    const QByteArray bonus = "If your order contains %d photos or more in the same format, you are eligible to receive "
                             "our \"Bonus Price\"";
    const QByteArray shipping = "From %.2n $ order value your shipping costs are reduced %.2n $ to %.2n $.";
    // The sentence and the question are two separate keys, although the finished message shows
    // them as one text joined by a blank. A translation has to cover both.
    const QByteArray together = "You have %s in your shopping cart that cannot be ordered together with %s. You can "
                                "save the current shopping cart or you can remove the items and continue.";
    const QByteArray question = "Do you want to empty your cart and continue or save it first? The saved cart can be "
                                "loaded again later on to order or further edit the included articles.";
    // Overrides are looked up by the English text with its placeholders, so these keys must match
    // the program's wording exactly; a change there makes this test fall back to English.
    SetTextOverride(bonus, QStringLiteral("Ab %d Fotos eines Formats gilt unser \u201eBonuspreis\u201c"));
    SetTextOverride(shipping, QStringLiteral("Ab %.2n $ Bestellwert sinken die Versandkosten von %.2n $ auf %.2n $."));
    SetTextOverride(together, QStringLiteral("%s und %s lassen sich nicht zusammen bestellen."));
    SetTextOverride(question, QStringLiteral("Warenkorb leeren oder speichern?"));

    RegisterModel(true);
    TCartItemData* prints = Add(m_p10, 48);
    prints->UnitPrice = 0.5f; // 24.00 of 25.00: the shipping hint too
    TXTCIArticle& transfer = *FindArticleModel("100")->TransferArticle;
    transfer.CurrentPriceInfo = transfer.PriceInfos[1]; // postal delivery
    QString hint;
    m_xtci.GetCartPriceHint(m_cart, hint);
    // When both hints apply, the bonus text comes first and an empty line separates them. The
    // amounts keep the decimal point, as the translation supplies just the words around them.
    EXPECT_EQ(hint, QStringLiteral("Ab 50 Fotos eines Formats gilt unser \u201eBonuspreis\u201c\r\n\r\n"
                                   "Ab 25.00 $ Bestellwert sinken die Versandkosten von 3.95 $ auf 1.95 $."));

    TPrintCartItemData offer;
    offer.SetProduct(m_trial);
    offer.OrderSequenceKey = "Teaser";
    QByteArray message;
    m_xtci.CheckCartCompatibility(m_cart, &offer, message, {});
    EXPECT_EQ(Utf8ToWide(message), QStringLiteral("Format und Offer lassen sich nicht zusammen bestellen. Warenkorb "
                                                  "leeren oder speichern?"));

    // The overrides are set through a free function and are not part of the fixture, so the test
    // itself resets the four keys it used.
    for (const QByteArray& key : {bonus, shipping, together, question})
        SetTextOverride(key, QString());
}

} // namespace
} // namespace woc
