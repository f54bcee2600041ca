#include "app/main/app_services_impl.h"

#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_services.h"
#include "app/core/woc_app.h"
#include "foundation/xml/xml_doc.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

const QByteArray kCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" dispname="Prints" edit="prints"><subgroup defchild="P10"/>
    <product id="P10" dispname="10 x 15"/>
  </group>
  <group id="Books" dispname="Photo books" edit="books" file="{Data}\Books.xnf"><subgroup defchild="A4"/>
    <product id="A4" dispname="Photo book A4"/>
  </group>
</productsdef>)";

TEST(AppServicesTest, ProductsComeFromTheApplicationsCatalogue)
{
    TWOCApp app;
    TAppServices services(app);
    TAppProductInfo product;
    EXPECT_FALSE(services.IsCatalogueLoaded());
    EXPECT_FALSE(services.FindProduct("Books.A4", product));

    auto document = TXMLDocument::Parse(kCatalogue);
    app.Products = TOwnedPtr<TProductItemList>(ReadProductsDocument(*document, QStringLiteral("Products.dat")).release(),
                                               [](TProductItemList* list) { delete list; });
    EXPECT_TRUE(services.IsCatalogueLoaded());
    struct Case {
        const char* id;
        bool found;
        const char* fullId;
        const char* name;
        const char* file;
        int32_t editKind;
    };
    const Case cases[] = {
        {"books.a4", true, "Books.A4", "Photo book A4", "", ekBooks},
        {"Books", true, "Books", "Photo books", "{Data}\\Books.xnf", ekBooks},
        {"Prints", true, "Prints", "Prints", "", ekPrints},
        {"Books.A5", false, "", "", "", 0},
        {"", false, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TAppProductInfo info;
        EXPECT_EQ(services.FindProduct(c.id, info), c.found);
        if (c.found) {
            EXPECT_EQ(info.FullId, QByteArray(c.fullId));
            EXPECT_EQ(info.Name, QString::fromUtf8(c.name));
            EXPECT_EQ(info.FileName, QString::fromUtf8(c.file));
            EXPECT_EQ(info.EditKind, c.editKind);
        }
    }
}

TEST(AppServicesTest, OperationsWithoutTheirHookRefuseOrDoNothing)
{
    TWOCApp app;
    TAppServices services(app);
    EXPECT_FALSE(services.CheckCartCompatibility("Books.A4"));
    EXPECT_EQ(services.GetGroupQuantity("Books.A4"), 0);
    EXPECT_FALSE(services.CartHandling(3));
    EXPECT_FALSE(services.CheckInternetConnection(false));
    EXPECT_FALSE(services.UseStaticPriceListPage());
    services.StartUpdate(0);
    services.StartOrganizing();

    std::vector<QByteArray> calls;
    services.Hooks.CheckCartCompatibility = [&](const QByteArray& id) {
        calls.push_back("check " + id);
        return true;
    };
    services.Hooks.StartUpdate = [&](uint32_t flags) { calls.push_back("update " + QByteArray::number(flags)); };
    EXPECT_TRUE(services.CheckCartCompatibility("Books.A4"));
    services.StartUpdate(64);
    EXPECT_EQ(calls, (std::vector<QByteArray>{"check Books.A4", "update 64"}));
}

} // namespace
} // namespace woc
