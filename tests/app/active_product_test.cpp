// The feature restrictions and the record of the product being edited: lookups, the template
// of a new document, cart items attached the right and the wrong way, the document's product id.
#include "app/catalogue/active_product.h"
#include "app/catalogue/app_catalogue.h"
#include "app/catalogue/product_item.h"
#include "app/core/patent_restrictions.h"
#include "app/core/woc_app.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/server/image_server.h"
#include "model/documents/multi_page_def.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The market setting turns on all four switches at once. When it is off it forces nothing, and the
// single settings keep their own effect.
TEST(PatentRestrictionsTest, SettingsTurnOnTheirSwitchesAndTheMarketSwitchAll)
{
    struct Row {
        std::vector<std::pair<QByteArray, QByteArray>> settings;
        bool oneCache, staticLayouts, dragDrop, deselect;
    };
    // "1", "true" and "TRUE" turn a setting on, whereas "yes" does not, so the third row expects
    // only the cache switch.
    const std::vector<Row> rows{
        {{{"japanese_market", "1"}}, true, true, true, true},
        {{{"japanese_market", "0"}, {"disable_static_layouts", "true"}}, false, true, false, false},
        {{{"one_resolution_cache", "TRUE"}, {"deselect_images_after_drop", "yes"}}, true, false, false, false},
        {{{"disable_pagethumbview_dragdrop", "1"}, {"deselect_images_after_drop", "1"}}, false, false, true, true},
        {{}, false, false, false, false},
    };
    for (const Row& row : rows) {
        // The last row has no settings, and front() must not be called on an empty vector.
        SCOPED_TRACE(row.settings.empty() ? "none" : row.settings.front().first.constData());
        TSettingsList settings;
        for (const auto& [name, value] : row.settings)
            settings.SetValue(name, value);
        TPatentRestrictions restrictions(settings);
        EXPECT_EQ(restrictions.OneResolutionCache, row.oneCache);
        EXPECT_EQ(restrictions.DisableStaticLayouts, row.staticLayouts);
        EXPECT_EQ(restrictions.DisablePageThumbViewDragDrop, row.dragDrop);
        EXPECT_EQ(restrictions.DeselectImagesAfterDrop, row.deselect);
        // Constructing the restrictions also sets the value that this free function returns, so
        // both have to agree.
        EXPECT_EQ(GetOneResolutionCache(), row.oneCache);
    }
    // That value outlives the restrictions object and would otherwise carry over into later tests.
    SetOneResolutionCache(false);
}

// A cart item as the record sees it through the installed accessors.
struct FakeCartItem {
    // Not owned; it points into the catalogue of the running test.
    TProductItem* Product = nullptr;
    QString DocumentFileName;
    bool Temporary = false;
    // One flag answers two accessors: set, the item is a print item, cleared, it is a product
    // item.
    bool Print = false;
};
// Undoes the cast of AsItem. The const is removed because the accessor for the temporary flag has
// to write to the item.
FakeCartItem* Fake(const TCartItemData* item)
{
    return reinterpret_cast<FakeCartItem*>(const_cast<TCartItemData*>(item));
}
// The result is only a handle: it may be compared and passed to the accessors, but must not be
// read as a real TCartItemData. The fake has to live as long as the record refers to it.
TCartItemData* AsItem(FakeCartItem& fake)
{
    return reinterpret_cast<TCartItemData*>(&fake);
}

// Gives each test a small catalogue over a temporary data folder and an emptied record. The
// record, the accessors, the path macros and the debug configuration are reached through free
// functions and outlast a test, so SetUp and TearDown have to put them in place and take them away
// again.
class ActiveProductTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Books/Square"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Books/Wide"));
        // Only the square book gets a template. The wide one has a folder without it, which
        // provides the opposite case.
        ASSERT_TRUE(test::WriteText(m_dir.filePath(QStringLiteral("Books/Square/Default.pbd")), "<photobook_def/>"));
        QString folder;
        // The catalogue text below writes its resource folders with {Data}, and this macro leads
        // them to the temporary folder.
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dir.path());
        // Full ids join the levels with dots, leaving out the subgroups: the item P62 is
        // "Books.Square.P62".
        auto document = TXMLDocument::Parse(R"(<productsdef version="1.0">
          <group id="Books" edit="books"><subgroup name="Format" defchild="Square"/>
            <product id="Square" resfolder="{Data}\Books\Square"><subgroup name="Pages" defchild="P24"/>
              <item id="P24"/><item id="P62"/></product>
            <product id="Wide" resfolder="{Data}\Books\Wide"/>
          </group>
          <group id="Prints" edit="prints"><subgroup name="Format" defchild="10"/><product id="10"/></group>
        </productsdef>)");
        SetAppCatalogue(m_app, ReadProductsDocument(*document, QStringLiteral("Products.dat")));
        // The functions are told apart by position alone. The three that return a bool from a
        // const item look alike, so a swapped pair would still compile and only give wrong
        // answers.
        SetCartItemAccess({[](const TCartItemData* i) { return Fake(i)->Product; },
                           [](const TCartItemData* i) { return Fake(i)->DocumentFileName; },
                           [](const TCartItemData* i) { return Fake(i)->Temporary; },
                           [](TCartItemData* i, bool on) { Fake(i)->Temporary = on; },
                           [](const TCartItemData* i) { return Fake(i)->Print; },
                           [](const TCartItemData* i) { return !Fake(i)->Print; }});
        Info().Clear();
    }
    void TearDown() override
    {
        // The record may still point to a cart item that was local to the test and is already
        // destroyed, so that pointer is dropped first.
        Info().Clear();
        SetCartItemAccess({});
        ClearPathMacros();
        // One of the tests turns debug mode on, which changes how the record treats a wrong cart
        // item.
        ResetDebugConfig();
    }

    static TActiveProductInfo& Info() { return ActiveProductInfo(); }
    // Returns null for an unknown id. The product belongs to m_app and is valid only during the
    // test.
    TProductItem* Find(const QByteArray& id) const
    {
        TProductItem* product = nullptr;
        m_app.Products->FindByFullId(id, product);
        return product;
    }

    QTemporaryDir m_dir;
    TWOCApp m_app;
};

TEST_F(ActiveProductTest, ANewProductStartsFromItsTemplateWhenTheResourceFolderHasOne)
{
    // The id is written in small letters on purpose; it has to lead to the same product object as
    // "Books.Square".
    Info().InitWithNewProduct("books.square");
    EXPECT_EQ(Info().Product, Find("Books.Square"));
    EXPECT_TRUE(Info().NewDocument);
    EXPECT_EQ(QDir::cleanPath(Info().DocumentFile), QDir::cleanPath(m_dir.filePath("Books/Square/Default.pbd")));
    EXPECT_TRUE(Info().OriginalFileName.isEmpty());

    // No template: the file stays, the original name is emptied.
    Info().InitWithProductId("Books.Wide");
    // Both names get the same value, so the checks below can tell which of them the call changes.
    Info().DocumentFile = QStringLiteral("/tmp/mine.pbf");
    Info().OriginalFileName = QStringLiteral("/tmp/mine.pbf");
    Info().SetNewDocument(true);
    EXPECT_EQ(Info().DocumentFile, QStringLiteral("/tmp/mine.pbf"));
    EXPECT_TRUE(Info().OriginalFileName.isEmpty());

    // An id the catalogue does not hold: the flag is set, nothing else, and nothing raised.
    Info().ProductId = "Books.Gone";
    Info().OriginalFileName = QStringLiteral("/tmp/old.pbf");
    EXPECT_NO_THROW(Info().SetNewDocument(true));
    EXPECT_TRUE(Info().NewDocument);
    // An id that cannot be resolved leaves no product on the record, while both file names keep
    // their values.
    EXPECT_EQ(Info().Product, nullptr);
    EXPECT_EQ(Info().DocumentFile, QStringLiteral("/tmp/mine.pbf"));
    EXPECT_EQ(Info().OriginalFileName, QStringLiteral("/tmp/old.pbf"));
}

TEST_F(ActiveProductTest, AnUnknownProductIdRaisesWithTheFileFormatMessage)
{
    // The empty id is refused like an unknown one and leaves the brackets in the message empty.
    for (const QByteArray& id : {QByteArray("Books.Gone"), QByteArray()}) {
        SCOPED_TRACE(id.constData());
        try {
            Info().InitWithProductId(id);
            // Reached only when the call returns normally. The exception is caught by hand because
            // its message is compared as well.
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidFormatException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The file cannot be opened because it has an unknown file "
                                                  "format (%1).").arg(QString::fromUtf8(id)));
        }
    }
    Info().ProductId.clear();
    EXPECT_NO_THROW(Info().RefreshProduct()); // nothing to refresh
    // Refreshing tolerates an empty id but raises for one that is set and not found.
    Info().ProductId = "Prints.99";
    EXPECT_THROW(Info().RefreshProduct(), EInvalidFormatException);
}

TEST_F(ActiveProductTest, TheTopGroupReplacesADeeperProduct)
{
    Info().InitWithProductId("Books.Square.P62");
    // The climb ends at the product below the catalogue's group: "Books.Square.P62" becomes
    // "Books.Square", not "Books".
    Info().UseTopGroup();
    EXPECT_EQ(Info().ProductId, "Books.Square");
    EXPECT_EQ(Info().Product, Find("Books.Square"));
    Info().UseTopGroup(); // its own top group
    EXPECT_EQ(Info().ProductId, "Books.Square");
}

TEST_F(ActiveProductTest, ADocumentFileOfNoCartItemLeavesTheRecordWithoutProduct)
{
    // Attached first, so that the document call has a cart item, a product and an id to remove.
    FakeCartItem item{Find("Prints.10"), QStringLiteral("/x/p.ppd")};
    Info().InitWithCartItem(AsItem(item));
    Info().InitWithDocumentFile(QStringLiteral("/x/book.pbf"), false);
    EXPECT_EQ(Info().OriginalFileName, QStringLiteral("/x/book.pbf"));
    EXPECT_EQ(Info().DocumentFile, QStringLiteral("/x/book.pbf"));
    EXPECT_EQ(Info().CartItem, nullptr);
    EXPECT_EQ(Info().Product, nullptr);
    EXPECT_TRUE(Info().ProductId.isEmpty());
    Info().InitWithDocumentFile(QStringLiteral("/x/new.pbf"), true);
    // Opening with the new flag keeps the original name of the call before, here "/x/book.pbf" and
    // not "/x/new.pbf".
    EXPECT_EQ(Info().OriginalFileName, QStringLiteral("/x/book.pbf"));
    EXPECT_TRUE(Info().NewDocument);
}

TEST_F(ActiveProductTest, CartItemsAreAttachedRefreshedAndRepaired)
{
    // The two flags are Temporary and Print, in this order: a temporary print item here, and a
    // lasting product item below.
    FakeCartItem print{Find("Prints.10"), QStringLiteral("/x/a.ppd"), true, true};
    FakeCartItem book{Find("Books.Square.P24"), QStringLiteral("/x/b.pbf"), false, false};
    Info().InitWithCartItem(AsItem(print));
    EXPECT_EQ(Info().ProductId, "Prints.10");
    EXPECT_EQ(Info().DocumentFile, QStringLiteral("/x/a.ppd"));
    EXPECT_TRUE(Info().TemporaryDocument);
    EXPECT_TRUE(Info().IsPrintCartItem());
    EXPECT_FALSE(Info().IsProductCartItem());

    // The same item again only refreshes.
    print.DocumentFileName = QStringLiteral("/x/a2.ppd");
    // Serves as a mark: it survives a refresh with the same item, but falls back to 0 when the
    // record starts over with another one.
    Info().PageCount = 7;
    Info().SetCartItem(AsItem(print));
    EXPECT_EQ(Info().DocumentFile, QStringLiteral("/x/a2.ppd"));
    EXPECT_EQ(Info().PageCount, 7);

    Info().SetTemporaryDocument(false);
    // The change must reach the item itself through the installed setter, not just the record.
    EXPECT_FALSE(print.Temporary);

    // Another item without InitWithCartItem: repaired (the record starts over) outside debug mode.
    Info().SetCartItem(AsItem(book));
    EXPECT_EQ(Info().CartItem, AsItem(book));
    EXPECT_EQ(Info().PageCount, 0);
    EXPECT_EQ(Info().ProductId, "Books.Square.P24");
    EXPECT_TRUE(Info().IsProductCartItem());

    QTemporaryDir folder;
    // In debug mode the same misuse that was repaired above has to raise instead.
    test::LoadDebugConfigText(folder.path(), "DebugMode=1\n");
    // Stops here if the configuration was not taken, since the two checks that follow depend on
    // it.
    ASSERT_TRUE(IsDebugMode());
    EXPECT_THROW(Info().SetCartItem(AsItem(print)), std::logic_error);
    EXPECT_THROW(Info().SetCartItem(nullptr), std::logic_error);
    // A refused call must leave the attached item as it was.
    EXPECT_EQ(Info().CartItem, AsItem(book));
}

TEST_F(ActiveProductTest, TheDocumentsProductIdWinsAndADocumentWithoutOneTakesTheRecords)
{
    Info().InitWithProductId("Books.Square");
    TMultiPageDef document;
    // The new document has no id yet, so the id travels from the record to the document. Below,
    // where the document has its own, it travels the other way.
    Info().SyncWithDocument(document);
    EXPECT_EQ(document.ProductId, "Books.Square");
    EXPECT_EQ(Info().ProductId, "Books.Square");
    document.ProductId = "Books.Wide";
    Info().SyncWithDocument(document);
    EXPECT_EQ(Info().Product, Find("Books.Wide"));
    document.ProductId = "Books.Gone";
    EXPECT_THROW(Info().SyncWithDocument(document), EInvalidFormatException);
}

// Both setters accept null. For the current product that also empties the id, so no stale id is
// left behind.
TEST_F(ActiveProductTest, CurrentProductAndOrderInfoKeepTheFullId)
{
    SetCurrentProduct(Find("Books.Square"));
    EXPECT_EQ(GetCurrentProductId(), "Books.Square");
    SetProductOrderInfo(Find("Prints.10"));
    EXPECT_EQ(GetProductOrderInfo().FullId, "Prints.10");
    EXPECT_EQ(GetProductOrderInfo().Product, Find("Prints.10"));
    SetCurrentProduct(nullptr);
    SetProductOrderInfo(nullptr);
    EXPECT_TRUE(GetCurrentProductId().isEmpty());
}

TEST_F(ActiveProductTest, TheOrganizingViewSelectsTheGroupByItsEditKind)
{
    SetCurrentProduct(nullptr);
    SetProductOrderInfo(nullptr);
    QByteArrayList checked;
    bool accept = false;
    // Stands in for the cart check. It captures by reference, so changing "accept" later changes
    // its answer, and "checked" collects the ids it was asked about.
    const auto check = [&](TProductItem& product) {
        checked.append(product.GetFullId());
        return accept;
    };
    EXPECT_FALSE(SelectProductByFullId(m_app.Products.get(), "Prints", check)); // the cart refuses
    // The cart is asked before anything is selected, so a refusal leaves the current product
    // alone.
    EXPECT_EQ(GetCurrentProduct(), nullptr);
    accept = true;
    EXPECT_FALSE(SelectProductByFullId(m_app.Products.get(), "Posters", check)); // not in the catalogue
    EXPECT_FALSE(SelectProductByFullId(nullptr, "Prints", check));
    // The id names a product, but the selection falls on its group, "Prints". For this edit kind
    // the order information stays empty.
    EXPECT_TRUE(SelectProductByFullId(m_app.Products.get(), "prints.10", check));
    EXPECT_EQ(GetCurrentProductId(), "Prints");
    EXPECT_EQ(GetProductOrderInfo().Product, nullptr);
    EXPECT_TRUE(SelectProductByFullId(m_app.Products.get(), "Books.Square", check));
    // For the edit kind "books" it is the order information that receives the group.
    EXPECT_EQ(GetProductOrderInfo().FullId, "Books");
    // The check sees the product that was asked for, not the selected group. The unknown id and
    // the null catalogue do not appear because they fail before the check.
    EXPECT_EQ(checked, (QByteArrayList{"Prints", "Prints.10", "Books.Square"}));
    // Both would otherwise keep pointers into a catalogue that is destroyed together with this
    // test.
    SetCurrentProduct(nullptr);
    SetProductOrderInfo(nullptr);
}

} // namespace
} // namespace woc
