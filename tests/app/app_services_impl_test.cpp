/*
 * Checks that the service object works on the application object it was built with: lookups read
 * that application's catalogue, and operations go through replaceable hooks that refuse or do
 * nothing while unset. The last test stores an edited book, which carries data from the shared
 * active product record into a cart item. That record outlives a single case, so it is cleared
 * before and after each use.
 */
#include "app/main/app_services_impl.h"

#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/active_product.h"
#include "cart_support.h"
#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_services.h"
#include "app/core/woc_app.h"
#include "foundation/xml/xml_doc.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

// The products name neither an edit kind nor a file of their own, which lets the lookup test show
// what a product takes over from its group.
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
    // `release()` gives up the first owner, so that the deleter passed here is the only one to
    // free the list.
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
    // The lookup ignores case but returns the id as the catalogue spells it: "books.a4" yields
    // "Books.A4". That product has its group's edit kind but not its group's file. An unknown
    // product and an empty id are both not found.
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
    // These return nothing, so the check is only that calling them without a hook does no harm.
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

const QByteArray kBookCatalogue = R"(<productsdef version="1.0">
  <group id="Books" edit="books" dispname="Photo books"><subgroup name="Format" defchild="Square"/>
    <product id="Square" dispname="Square book">
      <subgroup name="Pages" defchild="P24"/>
      <item id="P24" dispname="Square book, 24 to 60 pages"/>
      <item id="P62" dispname="Square book, 62 to 100 pages"/>
    </product>
  </group>
</productsdef>)";

// The page ranges decide the variant: 80 pages fall into 62 to 100 and give P62, 30 pages fall
// into 24 to 60 and give P24.
const QByteArray kBookArticles = R"(<xchgdef>
  <xchg id="Books.Square.P24" type="xtci" min_pages="24" max_pages="60"/>
  <xchg id="Books.Square.P62" type="xtci" min_pages="62" max_pages="100"/>
</xchgdef>)";

// A saved book in the cart takes the file, the page count and the variant for that count, so
// the cart shows them at once; a new book, a missing file or another kind of item stay as they
// are.
TEST(AppServicesTest, StoringTheEditedBookRefreshesItsCartItem)
{
    test::TCartTestApp cart(kBookCatalogue, kBookArticles);
    TAppServices services(cart.App);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("book.pbf"));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.close();
    struct Case {
        const char* what;
        int pages;
        bool newDocument;
        bool fileExists;
        bool bookItem;
        const char* product;
        int itemPages;
    };
    const Case cases[] = {
        {"more pages take the next variant", 80, false, true, true, "Books.Square.P62", 80},
        {"fewer pages the first", 30, false, true, true, "Books.Square.P24", 30},
        {"a new book is not in the cart yet", 80, true, true, true, "Books.Square.P24", 24},
        {"no saved file", 80, false, false, true, "Books.Square.P24", 24},
        {"no book item", 80, false, true, false, "Books.Square.P24", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both kinds of item are made in every pass, but only the one chosen by `bookItem` is tied
        // to the active product.
        TPhotoBookRefCartItemData book;
        TCartItemData other;
        TCartItemData& item = c.bookItem ? static_cast<TCartItemData&>(book) : other;
        item.SetProduct(cart.Find("Books.Square.P24"));
        item.DocumentFileName = QStringLiteral("old.pbf");
        // Both page counts start at 24, so another value after the store can only have come from
        // the active product.
        book.BookPageCount = 24;
        item.SetPageCount(24);
        TActiveProductInfo& active = ActiveProductInfo();
        active.Clear();
        active.CartItem = &item;
        active.DocumentFile = c.fileExists ? file : dir.filePath(QStringLiteral("gone.pbf"));
        active.NewDocument = c.newDocument;
        active.PageCount = c.pages;
        // The cart is shared by all cases, so the mark left by an earlier store has to go first.
        cart.App.CartModified = false;

        services.StoreEditedPhotobook();
        // An expected count of 24 means that nothing was stored. A new case that does store must
        // therefore use another page count.
        const bool stored = c.itemPages != 24;
        EXPECT_EQ(item.GetProduct()->GetFullId(), QByteArray(c.product));
        EXPECT_EQ(item.PageCount, c.itemPages);
        EXPECT_EQ(item.DocumentFileName, stored ? active.DocumentFile : QStringLiteral("old.pbf"));
        EXPECT_EQ(cart.App.CartModified, stored);
        if (c.bookItem) {
            EXPECT_EQ(book.BookPageCount, c.itemPages);
        }
        // The record points at `item`, which dies at the end of this pass, so it has to let go of
        // it first.
        active.Clear();
    }
}

} // namespace
} // namespace woc
