// The program's product services over a real catalogue and cart: the product limit of the design
// actions, the active product they fill, the group the cart page returns to and the static
// price page.
#include "app/catalogue/active_product.h"
#include "app/core/action_table.h"
#include "app/main/app_services_impl.h"
#include "app/main/cart_services.h"
#include "app/main/product_services.h"
#include "order_app_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace woc {
namespace {

class ProductServicesTest : public ::testing::Test {
protected:
    // Both service sets are installed and attached to the application before the action table is
    // built. The callback comes last and records what the actions hand on; its true reports them
    // as handled.
    void SetUp() override
    {
        InstallCartServices(App(), services);
        InstallProductServices(App(), services);
        App().Services = &services;
        App().BuildActionTable();
        App().ActionCallback = [this](int32_t action, const QStringList& arguments) {
            handed.push_back({action, arguments});
            return true;
        };
    }
    // Undoes SetUp in reverse: the callback goes first because it captures this fixture, then the
    // application lets go of the services before they are uninstalled.
    void TearDown() override
    {
        App().ActionCallback = nullptr;
        App().Services = nullptr;
        UninstallProductServices(services);
        UninstallCartServices(App(), services);
    }
    TWOCApp& App() { return test.App; }

    test::TOrderTestApp test;
    // Built from test.App, so it must stay declared after test; members are destroyed in reverse
    // order, which ends the services before the application.
    TAppServices services{test.App};
    std::vector<std::pair<int32_t, QStringList>> handed;
};

// The part of the id before the dot decides which cart items are counted together. With a limit of
// 5, Prints has 3 + 2 = 5 pieces and takes no further design, even for a size not yet in the cart;
// Matte has 4 and still does, and Books has none.
TEST_F(ProductServicesTest, TheProductLimitCountsTheCartItemsOfTheProductsTopGroup)
{
    App().Settings.SetValue("max_products_count", "5");
    test.AddItem("Prints.10", 3, 0.2f);
    test.AddItem("Prints.13", 2, 0.3f);
    test.AddItem("Matte.10", 4, 0.3f);
    const struct {
        const char* id;
        bool allowed;
    } cases[] = {
        {"Prints.9", false}, // 3 + 2 prints already
        {"Matte.13", true},  // 4 matte prints, below the limit
        {"Books.A4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Questions and handed actions pile up in the fixture, so both are emptied for each case
        // to make the counts below its own.
        test.Asked.clear();
        handed.clear();
        EXPECT_EQ(App().ExecuteAction(kActNewPhotobook, QString::fromLatin1(c.id)), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(test.Asked.empty());
            ASSERT_EQ(handed.size(), 1u);
            // An allowed new design does not end in the action that was asked for: it is handed on
            // as the edit action.
            EXPECT_EQ(handed.front().first, kActEditPhotobook);
        } else {
            ASSERT_EQ(test.Asked.size(), 1u);
            // The message names the product by its display name, not its id, and the trailing
            // space is part of the expected text.
            EXPECT_EQ(test.Asked.front().Text, QStringLiteral("With 9 x 13 you can order a maximum of 5 pieces. "));
            EXPECT_TRUE(handed.empty());
        }
    }
}

TEST_F(ProductServicesTest, TheDesignActionsFillTheActiveProduct)
{
    // A reference to the shared state, so the checks below see each action's changes without
    // fetching it again.
    TActiveProductInfo& active = ActiveProductInfo();

    ASSERT_TRUE(App().ExecuteAction(kActNewPhotobook, QStringLiteral("Books.A4")));
    EXPECT_EQ(active.ProductId, "Books.A4");
    // Compares pointers: the active product has to be the catalogue's own entry, not a copy.
    EXPECT_EQ(active.Product, test.Find("Books.A4"));
    EXPECT_TRUE(active.NewDocument);
    EXPECT_EQ(active.CartItem, nullptr);

    App().OpenPhotobookFile(QStringLiteral("/home/me/holiday.pbf"), false);
    EXPECT_EQ(active.DocumentFile, QStringLiteral("/home/me/holiday.pbf"));
    EXPECT_EQ(active.OriginalFileName, QStringLiteral("/home/me/holiday.pbf"));
    // Opening a file replaces the state of the new design before it: the product id is emptied and
    // the new-document mark is cleared.
    EXPECT_TRUE(active.ProductId.isEmpty());
    EXPECT_FALSE(active.NewDocument);

    TCartItemData* item = test.AddItem("Prints.13", 1, 0.3f);
    item->DocumentFileName = QStringLiteral("/home/me/prints.ppd");
    // The cart item is put into the active product before editing starts; the checks then show
    // that EditCartItem keeps it there.
    active.InitWithCartItem(item);
    App().EditCartItem(item, false);
    EXPECT_EQ(active.CartItem, item);
    EXPECT_EQ(active.ProductId, "Prints.13");
    EXPECT_EQ(active.DocumentFile, QStringLiteral("/home/me/prints.ppd"));
    EXPECT_EQ(active.OriginalFileName, QStringLiteral("/home/me/prints.ppd"));
    EXPECT_TRUE(active.IsPrintCartItem());
    EXPECT_FALSE(active.IsProductCartItem());
    std::vector<int32_t> actions;
    for (const auto& call : handed)
        actions.push_back(call.first);
    // New design, opened file and cart item all reach the designer through the same action, once
    // each.
    EXPECT_EQ(actions, (std::vector<int32_t>{kActEditPhotobook, kActEditPhotobook, kActEditPhotobook}));
}

TEST_F(ProductServicesTest, TheCartPageReturnsToTheGroupLastAddedFrom)
{
    App().Cart->LastGroupId = "Prints";
    App().ReturnAfterAddProduct();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front().first, kActViewGroup);
    EXPECT_EQ(handed.front().second, QStringList{QStringLiteral("Prints")});
}

// Mode 255 leaves the choice to the setting: empty keeps Prices(), "false" gives the static page.
// The other modes override it: 3 gives the static page although the setting is empty, and 0 keeps
// Prices() although it is "false". The {Data} placeholder stays unexpanded in the normalized text.
TEST_F(ProductServicesTest, PricesNormalizeToTheStaticPageOnlyWhenItIsInUse)
{
    const struct {
        uint8_t mode;
        const char* dynamicList;
        const char* normalized;
    } cases[] = {
        {255, "", "Prices()"},
        {255, "false", "Browse({Data}\\Details.xnf)"},
        {3, "", "Browse({Data}\\Details.xnf)"},
        {0, "false", "Prices()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(std::to_string(c.mode)) + " " + c.dynamicList);
        App().PricelistMode = c.mode;
        App().Settings.SetValue("show_dynamic_pricelist", c.dynamicList);
        EXPECT_EQ(App().NormalizeActionText(QStringLiteral("Prices")), QString::fromLatin1(c.normalized));
    }
}

} // namespace
} // namespace woc
