// The WIPE article list and cart calculation on shop models built in code and the demo
// catalogue: ids merged to one offer, prices by tier with the print items' steps, the order's
// price model, shipping charges, order sequences and the class-mix check; and the demo start,
// whose catalogue gets its prices from data/WSM.dat without any server.
#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "ordering/base/woc_order_interface.h"
#include "ordering/wipe/wipe_cart_calc.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "ordering/xtci/xtci_article.h"
#include "ordering/xtci/xtci_protocol.h"
#include "tests/ordering/wipe_shop_support.h"

#include <QDir>
#include <QFileInfo>

namespace woc {
namespace {

using test::MakeShippingFee;
using test::MakeShopClass;
using test::MakeShopProduct;

// Checks how the WIPE protocol turns a shop model into prices, shipping charges and order
// sequences for a cart. Most tests build a small model, install it, let GetArticleList bind
// hand-made articles to its offers and attach those to the demo catalogue; cart items then point
// at catalogue products, and CalculateCart writes its results back into the items, the cart and
// the order. The installed model is shared state that the WIPE object reads at each call, so a
// test can swap it midway while the catalogue keeps the articles it already has. The last test
// takes the other way in, through TWOCOrderInterface and the demo files.
std::shared_ptr<TXchg> Article(const QByteArray& id, int32_t productID, const QByteArray& cdArticle = {})
{
    auto article = std::make_shared<TWIPEXchgArticle>();
    article->Id = id;
    article->GroupId = TXchg::GroupIdOf(id);
    article->Type = "wipe";
    article->ProductID = productID;
    article->CDArticleID = cdArticle;
    return article;
}

// Holds the catalogue, the joined articles and the cart that the helpers below work on. A test
// usually calls Join first, then Add, then Order, because Add looks products up in the catalogue
// and the calculation needs their articles.
class WIPECartTest : public test::TWIPEShopTest {
protected:
    void SetUp() override
    {
        test::TWIPEShopTest::SetUp();
        m_catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
        ASSERT_TRUE(m_catalogue);
    }

    // The demo shop in small: prints (class 1, mix 1, partial delivery 1), panorama (class 2,
    // mix 1, partial delivery 2), wall pictures (class 3, mix 2); online and disc prices.
    std::shared_ptr<wipe::TShopModel> BaseModel(std::initializer_list<test::TTierSpec> printTiers = {{1, 19}, {50, 15}})
    {
        auto model = std::make_shared<wipe::TShopModel>();
        // Both price models get the same three classes, so a test that changes the price model
        // changes prices and fees but not the grouping. The numbers after the price model are
        // class, class mix and partial delivery group.
        for (const char* pm : {"wipe", "wipe_cd"}) {
            model->productClasses.push_back(MakeShopClass(pm, 1, 1, 1));
            model->productClasses.push_back(MakeShopClass(pm, 2, 1, 2));
            model->productClasses.push_back(MakeShopClass(pm, 3, 2, 3));
        }
        // Prices are whole cents: 19 comes out as 0.19 in the cart. The disc model leaves out 1030
        // and 2040 on purpose, which gives the disc test a product it cannot price.
        model->assortment = {
            MakeShopProduct("wipe", 1, 1010, printTiers),
            MakeShopProduct("wipe", 1, 1013, {{1, 39}}),
            MakeShopProduct("wipe", 2, 1030, {{1, 99}}),
            MakeShopProduct("wipe", 3, 2040, {{1, 2990}}),
            MakeShopProduct("wipe_cd", 1, 1010, {{1, 22}, {20, 18}}),
            MakeShopProduct("wipe_cd", 1, 1013, {{1, 42}}),
        };
        // Each tier starts with the order value in cents from which it holds, then the fee in
        // cents: {5000, 0, 0} makes mail free from 50.00. The order of the entries matters,
        // because one test expects the last "wipe" fee of class 1 (shipping id 3) when no delivery
        // is chosen, and another reads the charges list by index.
        model->shippingFees = {MakeShippingFee("wipe", 1, 1, {{0, 390, 0}, {5000, 0, 0}}),
                               MakeShippingFee("wipe", 1, 3, {{0, 590, 0}}),
                               MakeShippingFee("wipe_cd", 1, 2, {{0, 0, 0}}),
                               MakeShippingFee("wipe", 3, 1, {{0, 490, 0}})};
        return model;
    }

    // Installs the model and joins the catalogue to it through the article list.
    void Join(std::shared_ptr<wipe::TShopModel> model)
    {
        // The model has to be installed before GetArticleList, which looks up each article's
        // ProductID in it and replaces the list's entries with the offers found. Only then can the
        // list be attached to the catalogue.
        test::InstallShopModel(std::move(model));
        TXchgList articles = {Article("Prints.10", 1010), Article("Prints.13", 1013),
                              Article("PrintsPanorama.10x30", 1030), Article("Mirelune.Canvas.30x40", 2040)};
        m_wipe.GetArticleList(articles, false, false, {});
        m_articles = std::move(articles);
        AttachXchgData(*m_catalogue, m_articles);
    }

    // A missing id is recorded as a failure but does not stop the test, so the caller may go on
    // with a null product.
    TProductItem* Product(const char* fullId)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(m_catalogue->FindByFullId(fullId, product)) << fullId;
        return product;
    }

    TCartItemData* Add(const char* fullId, int32_t quantity, bool print = true)
    {
        // The first branch is converted to the base pointer by hand, because the two unique_ptr
        // types of a conditional expression must agree.
        std::unique_ptr<TCartItemData> item =
            print ? std::unique_ptr<TCartItemData>(std::make_unique<TPrintCartItemData>())
                  : std::make_unique<TCartItemData>();
        item->SetProduct(Product(fullId));
        item->Quantity = quantity;
        // The raw pointer is read before the cart is given the item. Tests keep it to change the
        // quantity and to read the results that CalculateCart writes into the same item.
        TCartItemData* raw = item.get();
        m_cart.AddItem(item, false);
        return raw;
    }

    // The order refers to the fixture's cart by pointer, so items added after this call still
    // count in the next calculation.
    TWOCOrder Order()
    {
        TWOCOrder order;
        order.Cart = &m_cart;
        order.OnlineOrder = true;
        return order;
    }

    // Declared before the cart and therefore destroyed after it, since the cart's items are given
    // pointers to this catalogue's products.
    std::unique_ptr<TProductItemList> m_catalogue;
    TXchgList m_articles;
    TCart m_cart{nullptr, 1, 0, false};
};

TEST_F(WIPECartTest, ArticlesOfOneOfferMergeTheirIdsAndArticlesWithoutOfferAreDropped)
{
    auto model = BaseModel();
    // 1011 is sold only under the disc price model, and GetArticleList is called here for the
    // default one, so the article Prints.11 finds no offer.
    model->assortment.push_back(MakeShopProduct("wipe_cd", 1, 1011, {{1, 25}}));
    test::InstallShopModel(model);
    // Glossy and matt share product 1010 and one group, so they merge. 9999 is unknown to the
    // shop, and PrintsPanorama.10x30 names 1010 too but belongs to another group than the offer,
    // so both are dropped.
    TXchgList articles = {Article("Prints.10x15_glossy", 1010, "GL"), Article("Prints.10x15_matt", 1010),
                          Article("Prints.13", 9999), Article("PrintsPanorama.10x30", 1010),
                          Article("Prints.11", 1011)};
    m_wipe.GetArticleList(articles, false, false, {});
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(articles[0], articles[1]) << "one offer stands twice";
    const auto* offer = dynamic_cast<const TWIPEXchgArticle*>(articles[0].get());
    ASSERT_TRUE(offer);
    // The merged id is what the two ids have in common, without the trailing underscore:
    // Prints.10x15_glossy and Prints.10x15_matt give Prints.10x15. The disc article id survives
    // although the second article has none.
    EXPECT_EQ(offer->Id, "Prints.10x15");
    EXPECT_EQ(offer->GroupId, "Prints");
    EXPECT_EQ(offer->CDArticleID, "GL");
    EXPECT_EQ(offer->GetProduct()->priceModelID, "wipe");
    // The helper that makes the articles sets no width, so this value can only come from the
    // shop's product.
    EXPECT_FLOAT_EQ(offer->Width, 152.0f);
}

TEST_F(WIPECartTest, ThirtyPrintsCostTheFirstTierAndShowTheCheaperStep)
{
    Join(BaseModel());
    TCartItemData* prints = Add("Prints.10", 30);
    TWOCOrder order = Order();
    m_wipe.CalculateCart(order);
    // 30 pieces miss the tier from 50, so the first tier's 0.19 applies, and the tier not yet
    // reached is what sets CheaperStepAvailable.
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.19f);
    EXPECT_TRUE(prints->PriceStepsApply);
    ASSERT_EQ(prints->PriceSteps.size(), 2u);
    EXPECT_EQ(prints->PriceSteps[0].MinQuantity, 1);
    EXPECT_EQ(prints->PriceSteps[1].MinQuantity, 50);
    EXPECT_FLOAT_EQ(prints->PriceSteps[1].UnitPrice, 0.15f);
    EXPECT_TRUE(prints->CheaperStepAvailable);
    EXPECT_EQ(m_cart.SequenceCount, 1);
    // Class 1's fees: mail (5.70 is below the free value), DHL, the store for disc orders.
    ASSERT_EQ(order.ShippingChargesList.size(), 3u);
    EXPECT_FLOAT_EQ(order.ShippingChargesList[0].Price, 3.90f);
    EXPECT_EQ(order.ShippingChargesList[0].ProductGroupId, "Prints");
    // No delivery chosen: the last fee of the class under the default price model.
    const auto* chosen = dynamic_cast<const TWIPEXchgShippingFee*>(order.ShippingCharges.Article);
    ASSERT_TRUE(chosen && chosen->ShippingFee);
    EXPECT_EQ(chosen->ShippingFee->shippingID, 3);

    // 60 pieces are in the last tier, so no cheaper step is left. The same order and item are
    // calculated again, which shows that the earlier price and flag are overwritten.
    prints->Quantity = 60;
    m_wipe.CalculateCart(order);
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.15f);
    EXPECT_FALSE(prints->CheaperStepAvailable);
}

TEST_F(WIPECartTest, ExclusiveTiersHoldOnlyWhileTheCartHoldsOneProduct)
{
    // The third value marks the tier from 10 as exclusive. 12 prints alone therefore cost 0.40
    // each, while a single piece of another product sends them back to the 0.50 tier, although
    // their quantity has not changed.
    Join(BaseModel({{1, 50}, {10, 40, true}}));
    TCartItemData* prints = Add("Prints.10", 12);
    TWOCOrder order = Order();
    m_wipe.CalculateCart(order);
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.40f);

    TCartItemData* other = Add("Prints.13", 1);
    m_wipe.CalculateCart(order);
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.50f);
    EXPECT_FLOAT_EQ(other->UnitPrice, 0.39f);
    // With the exclusive tier out of reach the item must not advertise price steps either.
    EXPECT_FALSE(prints->PriceStepsApply);
}

TEST_F(WIPECartTest, ADiscOrderCountsAndPricesUnderTheDiscPriceModel)
{
    Join(BaseModel());
    TCartItemData* prints = Add("Prints.10", 30);
    TWOCOrder order = Order();
    order.ShippingCharges.DeliveryType = dtPickupAtStore;
    order.ShippingCharges.PriceModelKind = kPriceModelCD;
    m_wipe.CalculateCart(order);
    // 30 pieces reach the disc model's tier from 20.
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.18f);
    // The calculation moves the product's article over to the disc model's offer, so the article
    // found through the product now carries another price model than the one Join attached.
    const auto* article = dynamic_cast<const TWIPEXchgArticle*>(&prints->GetProduct()->GetXchg());
    ASSERT_TRUE(article);
    EXPECT_EQ(article->GetProduct()->priceModelID, "wipe_cd");
    const auto* chosen = dynamic_cast<const TWIPEXchgShippingFee*>(order.ShippingCharges.Article);
    ASSERT_TRUE(chosen && chosen->ShippingFee);
    EXPECT_EQ(chosen->ShippingFee->priceModelID, "wipe_cd");
    EXPECT_EQ(chosen->ShippingFee->shippingID, 2);

    // A product the disc price model does not offer.
    Add("PrintsPanorama.10x30", 1);
    // 1030 has no "wipe_cd" entry in the model, so the whole calculation throws instead of falling
    // back to the online price.
    try {
        m_wipe.CalculateCart(order);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorIncompleteProduct);
        EXPECT_TRUE(e.Error().SourceTag.contains("WIPE.TWIPE.CalculateCart"));
    }
}

TEST_F(WIPECartTest, TheOrderValueReachesTheFreeShippingTier)
{
    // Mail for class 1 costs 3.90 below an order value of 50.00 and nothing from it on, by
    // either way of offering the fees.
    struct Row {
        int32_t prints;
        bool possibleFeesRule;
        float mail;
    };
    // From 50 pieces on the unit price is 0.15, so 333 prints stay 5 cents below the threshold and
    // 334 pass it by 10 cents; 30 prints still cost 0.19 each.
    const Row rows[] = {
        {30, false, 3.90f},  // 5.70
        {333, false, 3.90f}, // 49.95
        {334, false, 0.00f}, // 50.10
        {400, false, 0.00f}, // 60.00
        {333, true, 3.90f},
        {400, true, 0.00f},
    };
    Join(BaseModel());
    TCartItemData* prints = Add("Prints.10", 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.prints) + (row.possibleFeesRule ? " possible fees" : ""));
        m_app.Settings.SetValue("possible_shippingfees_tarvenholm_mode", row.possibleFeesRule ? "1" : "0");
        prints->Quantity = row.prints;
        // A fresh order for each row keeps the shipping chosen in the row before from influencing
        // this one.
        TWOCOrder order = Order();
        m_wipe.CalculateCart(order);
        const TWOCShippingCharges* mail = nullptr;
        // Class 1 also covers the group Teaser, and its fees include other kinds of delivery, so
        // both conditions are needed to find the mail charge for prints.
        for (const TWOCShippingCharges& charges : order.ShippingChargesList)
            if (charges.DeliveryType == dtPostalDelivery && charges.ProductGroupId == "Prints")
                mail = &charges;
        ASSERT_NE(mail, nullptr);
        EXPECT_FLOAT_EQ(mail->Price, row.mail);
    }
}

TEST_F(WIPECartTest, AProductWithoutPriceTiersIsRefusedNotGivenAway)
{
    Join(BaseModel({}));
    TCartItemData* prints = Add("Prints.10", 3);
    // A price that no tier could produce is set beforehand, so that a write before the exception
    // would show at the end of the test.
    prints->UnitPrice = 0.25f;
    TWOCOrder order = Order();
    try {
        m_wipe.CalculateCart(order);
        ADD_FAILURE() << "priced at " << prints->UnitPrice;
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorIncompleteProduct);
        EXPECT_TRUE(e.Error().SourceTag.contains("WIPE.TWIPE.CalculateCart"));
        EXPECT_TRUE(e.Error().Detail.contains("Prints.10")) << e.Error().Detail.constData();
    }
    EXPECT_FLOAT_EQ(prints->UnitPrice, 0.25f) << "no price of 0 was written";
}

TEST_F(WIPECartTest, AnEmptyCartHasNoShippingPrice)
{
    Join(BaseModel());
    TWOCOrder order = Order();
    // Old charges are planted in the order and in its list; with no items in the cart the
    // calculation has to clear the prices and the delivery type instead of leaving them as they
    // were.
    order.ShippingCharges.DeliveryType = dtDHL;
    order.ShippingCharges.Price = 5.9f;
    order.ShippingChargesList.resize(2);
    order.ShippingChargesList[1].Price = 3.9f;
    m_wipe.CalculateCart(order);
    EXPECT_EQ(order.ShippingCharges.DeliveryType, dtUndefined);
    EXPECT_FLOAT_EQ(order.ShippingCharges.Price, 0.0f);
    EXPECT_FLOAT_EQ(order.ShippingChargesList[1].Price, 0.0f);
}

TEST_F(WIPECartTest, ItemsOfAnotherClassMixAreRefusedWithTheTwoGroupNames)
{
    Join(BaseModel());
    Add("Prints.10", 1);
    // The canvas is only a candidate and is not added to the cart. It is in class mix 2 while the
    // prints are in mix 1, and a non-empty message is how the check reports the conflict.
    auto canvas = std::make_unique<TCartItemData>();
    canvas->SetProduct(Product("Mirelune.Canvas.30x40"));
    QByteArray message;
    m_wipe.CheckCartCompatibility(m_cart, canvas.get(), message, {});
    EXPECT_EQ(Utf8ToWide(message),
              QStringLiteral("You have Prints in your shopping cart that cannot be ordered together with Mirelune wall "
                             "pictures. You can save the current shopping cart or you can remove the items and "
                             "continue. Do you want to empty your cart and continue or save it first? The saved cart "
                             "can be loaded again later on to order or further edit the included articles."));

    auto panorama = std::make_unique<TCartItemData>();
    panorama->SetProduct(Product("PrintsPanorama.10x30"));
    // message still holds the text of the refusal, so this call also shows that a compatible item
    // clears it. Panorama is another class than the prints, but both have class mix 1.
    m_wipe.CheckCartCompatibility(m_cart, panorama.get(), message, {});
    EXPECT_TRUE(message.isEmpty()) << "same class mix";

    // Classes the shop model does not know never match, not even each other.
    auto model = BaseModel();
    // Only the classes go; the articles joined earlier stay attached to the catalogue, so the
    // refusal comes from the class lookup and not from a missing offer.
    model->productClasses.clear();
    test::InstallShopModel(model);
    m_wipe.CheckCartCompatibility(m_cart, panorama.get(), message, {});
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(WIPECartTest, OrderSequencesFollowClassMixAndPartialDelivery)
{
    Join(BaseModel());
    TCartItemData* prints = Add("Prints.10", 10);
    TCartItemData* panorama = Add("PrintsPanorama.10x30", 1);
    TWOCOrder order = Order();
    // Prints and panorama share a class mix but have partial delivery groups 1 and 2, which is
    // enough to make the order mixed.
    EXPECT_TRUE(m_wipe.HasMixedOrderGroups(order));
    EXPECT_TRUE(m_wipe.IsSameOrderGroup("Prints", "Teaser"));
    EXPECT_FALSE(m_wipe.IsSameOrderGroup("Prints", "PrintsPanorama"));
    // A cart item's full product id stands for its top group.
    EXPECT_TRUE(m_wipe.IsSameOrderGroup("Prints", "Prints.10"));
    EXPECT_TRUE(m_wipe.IsSameOrderGroup("Teaser", "Prints.10"));
    EXPECT_FALSE(m_wipe.IsSameOrderGroup("PrintsPanorama", "Prints.10"));
    EXPECT_FALSE(m_wipe.IsSameOrderGroup("Prints", "Nowhere.10"));

    struct Case {
        bool assign;
        bool partialDelivery;
        int32_t count;
        int32_t panoramaSequence;
    };
    // Without assigning, the two delivery groups are counted even though partial delivery is off,
    // and nothing is written. Assigning with it off puts everything into sequence 0; with it on,
    // the prints get 0 and the panorama 1.
    for (const Case& c : {Case{false, false, 2, -1}, Case{true, false, 1, 0}, Case{true, true, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.assign << c.partialDelivery);
        m_cart.PartialDelivery = c.partialDelivery;
        // Both values are set to -1 so that a call which should only count can be seen to leave
        // them alone.
        m_cart.SequenceCount = -1;
        panorama->OrderSequence = -1;
        EXPECT_EQ(m_wipe.CalculateOrderSequences(order, c.assign), c.count);
        EXPECT_EQ(m_cart.SequenceCount, c.assign ? c.count : -1);
        EXPECT_EQ(panorama->OrderSequence, c.panoramaSequence);
        // The prints' sequence is not reset between the cases, so it is checked only where the
        // call has to write it.
        if (c.assign) {
            EXPECT_EQ(prints->OrderSequence, 0);
        }
    }

    // A group the shop has no class for cannot be placed in a sequence.
    auto model = BaseModel();
    model->productClasses.resize(1); // class 1 only
    test::InstallShopModel(model);
    try {
        m_wipe.CalculateOrderSequences(order, false);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorIncompleteProduct);
        EXPECT_TRUE(e.Error().Detail.contains("PrintsPanorama"));
    }
}

TEST_F(WIPECartTest, TheShippingChargesListHasARecordPerGroupAndTier)
{
    // The two fees added below must yield no record: one has a price model that is not supported,
    // the other a class to which no product group belongs.
    auto model = BaseModel();
    model->shippingFees.push_back(MakeShippingFee("foo", 1, 4, {{0, 100, 0}}));  // unknown price model
    model->shippingFees.push_back(MakeShippingFee("wipe", 9, 4, {{0, 100, 0}})); // class without groups
    test::InstallShopModel(model);
    TWOCShippingChargesList list;
    m_wipe.GetShippingChargesList(list);
    // Class 1 (Prints, Teaser): 2 + 1 + 1 tiers; class 3 (Mirelune): 1.
    ASSERT_EQ(list.size(), 9u);
    // Records run by fee, then by group, then by tier. Mail takes 0 to 3 (Prints twice, Teaser
    // twice), DHL 4 and 5, the store 6 and 7, and the wall pictures' mail 8.
    EXPECT_EQ(list[1].ProductGroupId, "Prints");
    EXPECT_EQ(list[1].DiscountLevel, 1);
    EXPECT_FLOAT_EQ(list[1].Threshold, 50.0f);
    EXPECT_FLOAT_EQ(list[1].Price, 0.0f);
    EXPECT_EQ(list[2].ProductGroupId, "Teaser");
    EXPECT_EQ(list[6].DeliveryType, dtPickupAtStore);
    EXPECT_EQ(list[6].PriceModelKind, kPriceModelCD);
    EXPECT_EQ(list[8].ProductGroupId, "Mirelune");
}

// ---- The demo start ----

TEST_F(WIPECartTest, TheDemoCatalogueIsPricedFromTheDemoShopModelWithoutAServer)
{
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), test::DemoDataPath());
    const QFileInfo data(test::DemoDataPath());
    TECResourceManager resources;
    // The data path is split into its parent folder, with a closing slash, and its last part. This
    // needs a path without a trailing slash, for which fileName() would be empty.
    resources.SetProjectDirectory(data.absolutePath() + u'/');
    resources.SetDataFolder(data.fileName());
    resources.ResolveRoots();
    // The demo's exchange settings list the XTCI articles first.
    RegisterXTCIClasses();
    // A missing class may show as a null result or as an exception; throwing on null sends both
    // cases to the handler, which registers the article class so that the XTCI entries can be
    // read.
    try {
        if (!FindXchgClass("xtci"))
            throw std::runtime_error("none");
    } catch (const std::exception&) {
        RegisterXchgClass("xtci", [] { return std::make_unique<TXTCIArticle>(); });
    }
    TWOCOrderInterface orders(kWIPEProtocolNumber, 0, {}, "de", resources);
    // This takes the place of Join: the interface reads the articles and the shop model from the
    // demo files and attaches them to the fixture's catalogue.
    orders.LoadProducts(*m_catalogue, false);
    // Every "wipe" article of the demo's exchange settings has its offer in the demo shop.
    EXPECT_EQ(orders.Articles().size(), 27u);

    TPriceList prices;
    orders.GetPriceList(Product("Prints.10"), prices);
    // One price per tier, in ascending order of quantity, so a product with a single tier gives a
    // list of one.
    EXPECT_EQ(prices, (TPriceList{0.19f, 0.15f, 0.12f}));
    orders.GetPriceList(Product("PhotoBooks.Square21.P24"), prices);
    EXPECT_EQ(prices, (TPriceList{24.90f}));
    EXPECT_GT(orders.GetPriceDataDate(), 0.0);
    TWOCShippingChargesList charges;
    orders.GetShippingChargesList(charges);
    EXPECT_FALSE(charges.empty());
}

} // namespace
} // namespace woc
