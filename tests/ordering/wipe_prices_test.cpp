// The WIPE price queries and price list rows on shop models built in code: prices and discount
// levels from the tiers, the pocket offset, repeated tier quantities, the pack price, the price
// rows grouped or not, delivery rows and the editing-cost entries.
#include "app/catalogue/product_item.h"
#include "foundation/errors/woc_error.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "tests/ordering/wipe_shop_support.h"

#include <functional>

namespace woc {
namespace {

using test::MakeBaseFee;
using test::MakeShippingFee;
using test::MakeShopProduct;

// Checks prices by putting hand-made tiers behind real catalogue products and asking the WIPE
// object for the results. A test first calls Priced, which adds a shop product to m_model and
// hangs an article on the catalogue product, and then installs the model, because the queries read
// the installed shop model and not m_model itself. Tier prices go in as cents and come out as
// floats, so 30 becomes 0.30. The catalogue, the model and the articles are built anew for each
// test.
class WIPEPricesTest : public test::TWIPEShopTest {
protected:
    void SetUp() override
    {
        test::TWIPEShopTest::SetUp();
        m_catalogue = ReadProductsXML(test::DemoDataPath(QStringLiteral("Products.dat")));
        ASSERT_TRUE(m_catalogue);
        m_model = std::make_shared<wipe::TShopModel>();
    }
    // The catalogue goes first: its products hold plain pointers to the articles in m_articles,
    // which live until the fixture itself is destroyed.
    void TearDown() override
    {
        m_catalogue.reset();
        test::TWIPEShopTest::TearDown();
    }

    TProductItem* Product(const char* fullId)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(m_catalogue->FindByFullId(fullId, product)) << fullId;
        return product;
    }

    // Adds the shop product and joins the catalogue product to it.
    TProductItem* Priced(const char* fullId, std::shared_ptr<wipe::TProduct> shopProduct)
    {
        m_model->assortment.push_back(shopProduct);
        auto article = std::make_shared<TWIPEXchgArticle>();
        article->Id = fullId;
        article->Type = "wipe";
        article->SetProduct(shopProduct);
        TProductItem* product = Product(fullId);
        // Xchg gets the bare pointer and does not own the article. The push into m_articles below
        // is what keeps it alive after this method returns.
        product->Xchg = article.get();
        m_articles.push_back(article);
        return product;
    }

    std::unique_ptr<TProductItemList> m_catalogue;
    std::shared_ptr<wipe::TShopModel> m_model;
    TXchgList m_articles;
};

TEST_F(WIPEPricesTest, PricesAndLevelsFollowTheTiersInAscendingQuantity)
{
    // The tiers come unsorted: the walk sorts them.
    TProductItem* prints = Priced("Prints.10", MakeShopProduct("wipe", 1, 1010, {{50, 20}, {1, 30}, {10, 25}}));
    test::InstallShopModel(m_model);
    TPrices prices;
    m_wipe.GetProductPrices(prints, prices);
    // The order follows the tier quantities 1, 10, 50, not the order of entry: 30, 25 and 20
    // cents.
    EXPECT_EQ(prices, (TPrices{{0.30f, false}, {0.25f, false}, {0.20f, false}}));
    TDiscountLevelList levels;
    m_wipe.ProductDiscountLevels(prints, levels);
    // A level pairs the index of a price with the quantity it starts at, so {1, 10} means the
    // second price, 0.25, holds from 10 pieces.
    EXPECT_EQ(levels, (TDiscountLevelList{{0, 1}, {1, 10}, {2, 50}}));
    // The tier with the largest start not above the quantity wins: 30 lies between 10 and 50 and
    // costs 0.25, 5 falls to the first tier, and 50 already gets the last one.
    for (const auto& [quantity, price] : {std::pair{30, 0.25f}, std::pair{5, 0.30f}, std::pair{50, 0.20f}}) {
        SCOPED_TRACE(quantity);
        float found = -1;
        EXPECT_TRUE(m_wipe.GetQuantityPrice(prints, quantity, found));
        EXPECT_FLOAT_EQ(found, price);
    }

    // A product without an article of its own has no prices and no answer.
    TPrices none;
    m_wipe.GetProductPrices(Product("Prints"), none);
    EXPECT_TRUE(none.empty());
    // Starting from -1 shows that a refused query still writes the price, setting it to 0.
    float price = -1;
    EXPECT_FALSE(m_wipe.GetQuantityPrice(Product("Prints"), 10, price));
    EXPECT_EQ(price, 0.0f);

    // Before any shop model a product with an article shows one price 0.
    SetCurrentWIPEShopModel({});
    // The list still holds the three prices from above. Finding a single entry afterwards shows
    // that the query replaces the content instead of appending to it.
    m_wipe.GetProductPrices(prints, prices);
    EXPECT_EQ(prices, (TPrices{{0.0f, false}}));
}

TEST_F(WIPEPricesTest, PocketPricesCarryTheOffsetExceptTheLastTier)
{
    // The fourth tier value is the offset in cents and the third is the flag that comes back with
    // the price.
    TProductItem* pocket = Priced("Prints.pocket", MakeShopProduct("wipe", 1, 1020,
                                                                   {{1, 30, false, 100}, {10, 25, true, 100}, {50, 20, false, 100}}));
    ASSERT_TRUE(pocket->IsPocket);
    test::InstallShopModel(m_model);
    TPrices prices;
    m_wipe.GetProductPrices(pocket, prices);
    // The first two tiers add the offset, 30 + 100 = 1.30 and 25 + 100 = 1.25. The last tier has
    // an offset of 100 too, yet stays at 20 cents.
    EXPECT_EQ(prices, (TPrices{{1.30f, false}, {1.25f, true}, {0.20f, false}}));
}

TEST_F(WIPEPricesTest, RepeatedTierQuantitiesAreCutOrReportedInDebugMode)
{
    // Quantity 10 appears twice, with 25 and with 24 cents.
    TProductItem* prints = Priced("Prints.10", MakeShopProduct("wipe", 1, 1010, {{1, 30}, {10, 25}, {10, 24}, {50, 20}}));
    test::InstallShopModel(m_model);
    TPrices prices;
    m_wipe.GetProductPrices(prints, prices);
    // Outside debug mode the first entry of a repeated quantity is kept, so 0.25 stays and 0.24 is
    // dropped. The levels must shrink the same way, or their indexes would no longer fit the
    // prices.
    EXPECT_EQ(prices, (TPrices{{0.30f, false}, {0.25f, false}, {0.20f, false}}));
    TDiscountLevelList levels;
    m_wipe.ProductDiscountLevels(prints, levels);
    EXPECT_EQ(levels.size(), 3u);

    // The same data now raise an error that names the product, from the price query as well as
    // from the level query further down.
    test::LoadDebugConfigText(m_dataDir.path(), "DebugMode=1\n");
    try {
        m_wipe.GetProductPrices(prints, prices);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorGeneral);
        EXPECT_EQ(e.Error().SourceTag, "WIPE.GPFP");
        EXPECT_EQ(e.Error().Detail, "The price data is invalid. Please check Prints.10");
    }
    EXPECT_THROW(m_wipe.ProductDiscountLevels(prints, levels), EWOCException);
}

TEST_F(WIPEPricesTest, PackPricesAreTheOffsetUpToTheLastTierAndPiecesFromIt)
{
    // The pack size is derived from the start of the last tier: 11 - 1 = 10. The first tier has a
    // piece price of 0 and carries the pack price in its offset, 199 cents.
    TProductItem* pocket = Priced("Prints.pocket", MakeShopProduct("wipe", 1, 1020, {{1, 0, false, 199}, {11, 15}}));
    test::InstallShopModel(m_model);
    struct Case {
        int32_t count;
        float price;
    };
    // A full pack of 10 costs the pack price; pieces beyond it 0.15 each.
    for (const Case& c : {Case{5, 1.99f}, Case{10, 1.99f}, Case{11, 0.15f}, Case{13, 0.45f}}) {
        SCOPED_TRACE(c.count);
        TPackPrice pack;
        m_wipe.GetPackPrice(pocket->Xchg, c.count, pack);
        // The size stays 10 whatever count is asked. The price changes meaning at 11: up to 10 it
        // is the whole pack, from there on the extra pieces, 13 - 10 = 3 at 0.15, which makes
        // 0.45.
        EXPECT_EQ(pack.PackSize, 10);
        EXPECT_FLOAT_EQ(pack.PackPrice, c.price);
    }
    // An exchange entry that is not a WIPE article has no pack. The values 3 and 1.0 set
    // beforehand must be overwritten with zeros.
    TXchg other;
    TPackPrice pack{3, 1.0f};
    m_wipe.GetPackPrice(&other, 5, pack);
    EXPECT_EQ(pack.PackSize, 0);
    EXPECT_EQ(pack.PackPrice, 0.0f);
}

TEST_F(WIPEPricesTest, PriceRowsGroupEqualPricesAndListDeliveriesAndEditingCosts)
{
    // All three sizes share the same tiers, which is what lets them fall into one price row. The
    // growing assortment size gives them the distinct numbers 2040, 2041 and 2042.
    for (const char* id : {"Mirelune.Canvas.30x40", "Mirelune.Canvas.40x60", "Mirelune.Canvas.50x70"})
        Priced(id, MakeShopProduct("wipe", 3, 2040 + int32_t(m_model->assortment.size()), {{1, 2990}, {3, 2790}}));
    // The first two fees carry the products' number 3 and become delivery rows; the third carries
    // 1 and must not appear.
    m_model->shippingFees = {MakeShippingFee("wipe", 3, 1, {{0, 490, 0}, {7500, 0, 0}}),
                             MakeShippingFee("wipe_cd", 3, 2, {{0, 0, 0}}),
                             MakeShippingFee("wipe", 1, 1, {{0, 390, 0}})};
    m_model->baseFees = {MakeBaseFee("wipe", 3, 150), MakeBaseFee("wipe_cd", 3, 150), MakeBaseFee("wipe", 5, 90)};
    test::InstallShopModel(m_model);
    TPriceListParams params;
    params.Products = m_catalogue.get();
    params.GroupFilter = {QStringLiteral("Mirelune")};

    // Returns a reference into the caller's list, so that list must stay alive and unchanged while
    // the row is used.
    const auto mireluneRow = [&](TPriceListProducts& rows) -> TPriceListProduct& {
        int32_t columns = -1;
        m_wipe.BuildPriceListRows(params, rows, columns);
        EXPECT_EQ(columns, 1);
        for (TPriceListProduct& row : rows)
            if (row.Group.GroupId == QLatin1String("Mirelune"))
                return row;
        ADD_FAILURE() << "no Mirelune row";
        return rows.front();
    };

    TPriceListProducts rows;
    TPriceListProduct& row = mireluneRow(rows);
    EXPECT_EQ(row.DisplayName, QStringLiteral("Mirelune wall pictures"));
    EXPECT_TRUE(row.Tiered);
    ASSERT_EQ(row.PriceRows.size(), 1u);
    // A grouped row names the range from its first to its last size, with the dash as an HTML
    // entity.
    EXPECT_EQ(row.PriceRows[0].Name, QStringLiteral("Canvas on stretcher frame (30 x 40 cm &ndash; 50 x 70 cm)"));
    EXPECT_EQ(row.PriceRows[0].Prices, (TPrices{{29.90f, false}, {27.90f, false}}));
    // Unlike ProductDiscountLevels, the row leaves out the level of the first tier and lists just
    // the step at 3 pieces.
    EXPECT_EQ(row.PriceRows[0].Levels, (TDiscountLevelList{{1, 3}}));
    // The fees of both order kinds are 150, so they merge into one entry with the general text.
    ASSERT_EQ(row.Handling.size(), 1u);
    EXPECT_EQ(row.Handling[0].Text, QStringLiteral("Cost of editing:"));
    EXPECT_FLOAT_EQ(row.Handling[0].Price, 150.0f);
    ASSERT_EQ(row.Deliveries.size(), 2u);
    EXPECT_EQ(row.Deliveries[0].Name, QStringLiteral("Mail"));
    EXPECT_TRUE(row.Deliveries[0].Online);
    EXPECT_EQ(row.Deliveries[0].Prices, (TPriceList{4.90f, 0.0f}));
    // There is one threshold fewer than prices: 4.90 applies below 75.00 and 0 from there on,
    // taken from the steps at 0 and 7500 cents.
    EXPECT_EQ(row.Deliveries[0].Thresholds, (TPriceList{75.0f}));
    EXPECT_EQ(row.Deliveries[1].Name, QStringLiteral("Branch location pickup"));
    EXPECT_FALSE(row.Deliveries[1].Online);

    // Without grouping, one row per product, named after the product with the variant; the
    // editing costs differ per order kind now.
    m_app.Settings.SetValue("pricelist_productgrouping_allowed", "0");
    m_model->baseFees[1] = MakeBaseFee("wipe_cd", 3, 100);
    test::InstallShopModel(m_model);
    TPriceListProducts ungrouped;
    TPriceListProduct& single = mireluneRow(ungrouped);
    ASSERT_EQ(single.PriceRows.size(), 3u);
    EXPECT_EQ(single.PriceRows[2].Name, QStringLiteral("Canvas on stretcher frame (50 x 70 cm)"));
    // With 150 against 100 the entries no longer merge, and the list keeps one entry per base fee,
    // the one for number 5 included.
    ASSERT_EQ(single.Handling.size(), 3u);
    EXPECT_EQ(single.Handling[0].Text, QStringLiteral("Cost of editing for online order:"));
    EXPECT_FLOAT_EQ(single.Handling[0].Price, 150.0f);
    EXPECT_EQ(single.Handling[1].Text, QStringLiteral("Cost of editing for CD order:"));
    EXPECT_FLOAT_EQ(single.Handling[1].Price, 100.0f);
    EXPECT_TRUE(single.Handling[2].Text.isEmpty()) << "another class's fee stays empty";

    QString html;
    m_wipe.GeneratePriceList(params, html);
    EXPECT_TRUE(html.contains(QStringLiteral("Canvas on stretcher frame")));
}

TEST_F(WIPEPricesTest, TheQueriesWIPEDoesNotSupportRaiseCode3WithTheirTags)
{
    // The calls are wrapped in functions so that one loop can run them all and tell by the tag
    // which query raised the error.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"WIPE.GPFID", [&] { m_wipe.GetProductForArticleID("x", *m_catalogue, false, m_articles); }},
        {"WIPE.GSCP", [&] { TPriceList list; m_wipe.GetShippingCostPrices("Prints", list); }},
        {"WIPE.HPD", [&] { m_wipe.HasPriceDiscount("Prints"); }},
        {"WIPE.HSCD", [&] { m_wipe.HasShippingCostDiscount({}); }},
        {"WIPE.CC", [&] { TWOCCoupon coupon; m_wipe.CheckCoupon(coupon); }},
    };
    for (const auto& [tag, call] : cases) {
        SCOPED_TRACE(tag);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorNotSupported);
            EXPECT_EQ(e.Error().SourceTag, tag);
        }
    }
}

} // namespace
} // namespace woc
