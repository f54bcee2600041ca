// Exchange articles and the queries on the catalogue: article values, pruning, lookups with
// fallback, delivery days, book page ranges, list positions and the definition files.
#include "app/catalogue/catalogue_price_source.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/app_clock.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(XchgTest, GroupIdMissingAttributesAndRegistry)
{
    struct Row {
        QByteArray id;
        QByteArray group;
    };
    // The group is the text before the first dot. An id without a dot is its own group, and an
    // empty id gives an empty group.
    for (const Row& row : std::vector<Row>{{"a.b.c", "a"}, {"abc", "abc"}, {"", ""}}) {
        SCOPED_TRACE(row.id.constData());
        EXPECT_EQ(TXchg::GroupIdOf(row.id), row.group);
    }
    auto article = test::MakeArticle(R"(<xchg id="Prints.10" type="xtci" width_mm="152"/>)");
    EXPECT_EQ(article->GroupId, "Prints");
    EXPECT_EQ(article->Type, "xtci");

    struct Missing {
        QByteArray xml;
        QString message;
    };
    for (const Missing& row : std::vector<Missing>{{R"(<xchg type="xtci"/>)", QStringLiteral("\"id\" not defined for xchg")},
                                                   {R"(<xchg id="a"/>)", QStringLiteral("\"type\" not defined for xchg")}}) {
        SCOPED_TRACE(row.xml.constData());
        try {
            test::MakeArticle(row.xml);
            // Reached only if the article was read without an exception, which would otherwise let
            // the row pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const EAppException& e) {
            EXPECT_EQ(e.Message, row.message);
            EXPECT_EQ(e.Category, 3);
        }
    }

    // Empties the registry and adds "xtci"; its destructor empties the registry again, so the
    // class does not leak into other tests.
    test::TTestXchgRegistration registration;
    // Names are compared without regard to case, so "XTCI" collides with the registered "xtci" and
    // "Xtci" finds it. An unknown name throws instead of giving back an empty factory.
    EXPECT_THROW(RegisterXchgClass("XTCI", [] { return std::make_unique<TXchg>(); }), EListError);
    EXPECT_TRUE(FindXchgClass("Xtci"));
    EXPECT_THROW(FindXchgClass("wipe"), EAppException);
}

// Shaped for the edge cases below: the default child of Prints is not its first product, Hidden
// stands between two visible groups, Posters has a product without an article, and Empty has no
// products.
const QByteArray kCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints">
    <subgroup name="Format" defchild="10"/>
    <product id="13"/>
    <product id="10"/>
    <product id="Pano"/>
  </group>
  <group id="Hidden" hidden="true"/>
  <group id="Books" edit="books">
    <subgroup name="Format" defchild="Square"/>
    <product id="Square">
      <subgroup name="Pages" defchild="P24"/>
      <item id="P24"/>
      <item id="P62"/>
      <item id="P102"/>
    </product>
  </group>
  <group id="Cards">
    <subgroup name="Cards" defchild="Folded"/>
    <product id="Folded" delivery_hours="0">
      <subgroup name="Motif" defchild="Red"/>
      <item id="Red"/>
      <item id="Blue"/>
    </product>
    <product id="Flat">
      <subgroup name="Motif" defchild="Green"/>
      <item id="Green"/>
    </product>
  </group>
  <group id="Posters">
    <subgroup name="Sizes" defchild="A2"/>
    <product id="A2"/>
  </group>
  <group id="Empty"/>
</productsdef>)";

// Prints.10 has to stay first, since one test erases the first article to take away that product.
// Books has articles on its items only and Folded on the product above its items.
// "Cards.Flat.Missing" names an item the catalogue does not have.
const QByteArray kArticles = R"(<xchgdef>
  <xchg id="Prints.10" type="xtci" width_mm="152" height_mm="102" dots_per_mm="12" delivery_hours="30"/>
  <xchg id="Prints.13" type="xtci" width_mm="178" height_mm="127"/>
  <xchg id="Prints.Pano" type="xtci" width_mm="200" width_range_min_mm="150" width_range_max_mm="300" height_mm="100"/>
  <xchg id="Books.Square.P24" type="xtci" min_pages="24" max_pages="60"/>
  <xchg id="Books.Square.P62" type="xtci" min_pages="62" max_pages="100"/>
  <xchg id="Books.Square.P102" type="xtci" min_pages="102" max_pages="140"/>
  <xchg id="Cards.Folded" type="xtci" width_mm="148" height_mm="105"/>
  <xchg id="Cards.Flat.Missing" type="xtci"/>
</xchgdef>)";

class CatalogueQueriesTest : public ::testing::Test {
protected:
    // Articles are loaded but not attached. Attaching prunes the catalogue, so tests that need the
    // whole tree, such as the one on hidden items, work without it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ResetDebugConfig();
        const QString file = m_dir.filePath(QStringLiteral("Products.dat"));
        ASSERT_TRUE(test::WriteText(file, kCatalogue));
        m_list = ReadProductsXML(file);
        auto document = TXMLDocument::Parse(kArticles);
        const TXMLNode root = document->DocumentElement();
        for (int i = 0; i < root.ChildCount(); ++i) {
            auto article = std::make_unique<test::TTestXchg>();
            article->LoadFromXml(root.Child(i));
            m_articles.push_back(std::move(article));
        }
    }
    void TearDown() override
    {
        // The clock is shared by the whole program, so a test's fixed time must not outlive the
        // test.
        SetAppClock({});
        ResetDebugConfig();
    }

    TProductItem* Find(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(m_list->FindByFullId(id, product)) << id.constData();
        return product;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TProductItemList> m_list;
    TXchgList m_articles;
};

TEST_F(CatalogueQueriesTest, ProductsWithoutArticlesArePruned)
{
    AttachXchgData(*m_list, m_articles);
    QStringList ids;
    m_list->ListFullIds(ids, true);
    // Cards stays because of Folded alone. Flat goes although an article id begins with
    // "Cards.Flat", because that article matches no item and Green has none.
    EXPECT_EQ(ids, QStringList({QStringLiteral("Prints"), QStringLiteral("Books"), QStringLiteral("Cards")}));
    // A group's own article covers its products; a group whose products all lack one goes.
    EXPECT_NE(Find("Cards.Folded.Blue"), nullptr);
    TProductItem* flat = nullptr;
    EXPECT_FALSE(m_list->FindByFullId("Cards.Flat", flat));
    EXPECT_EQ(m_list->IndexOfId("Posters"), -1);
    EXPECT_EQ(m_list->IndexOfId("Empty"), -1);
    EXPECT_EQ(Find("Cards")->DefaultChild, Find("Cards.Folded"));
}

TEST_F(CatalogueQueriesTest, ADefaultChildPrunedAwayIsResolvedAgain)
{
    m_articles.erase(m_articles.begin()); // Prints.10, the group's default child
    AttachXchgData(*m_list, m_articles);
    // The default moves to 13, the first product left in the group, so it does not keep pointing
    // at the removed 10.
    EXPECT_EQ(Find("Prints")->DefaultChild, Find("Prints.13"));
}

TEST_F(CatalogueQueriesTest, ArticleValues)
{
    AttachXchgData(*m_list, m_articles);
    const TProductItem* pano = Find("Prints.Pano");
    // With a width range the lower bound of 150 is answered as the width, not the article's
    // nominal 200.
    EXPECT_EQ(pano->GetWidthMM(), 150);
    EXPECT_EQ(pano->GetMaxWidthMM(), 300);
    EXPECT_TRUE(pano->HasWidthRange());
    EXPECT_FALSE(Find("Prints.13")->HasWidthRange());
    // Height over width, rounded to three decimals: 127 / 178 = 0.71348 becomes 0.713.
    EXPECT_DOUBLE_EQ(Find("Prints.13")->GetAspectRatio(), 0.713);
    // A group answers the resolution of its first leaf.
    EXPECT_EQ(Find("Prints")->GetDotsPerMM(), 12);
    const TXchg& none = Find("Books")->GetXchg();
    // Books has no article of its own and answers with the shared default article. The addresses
    // are compared because an equal but separate object would not do.
    EXPECT_EQ(&none, &GetDefaultXchg());
    EXPECT_EQ(none.Width, 0);
    EXPECT_EQ(none.Height, 0);
    EXPECT_EQ(none.DotsPerMM, 0);
    // Red has no article, so the search climbs to the product above it.
    EXPECT_EQ(Find("Cards.Folded.Red")->FindXchgOwner(), Find("Cards.Folded"));
}

TEST_F(CatalogueQueriesTest, DeliveryDaysCountFromTheClock)
{
    AttachXchgData(*m_list, m_articles);
    struct Row {
        int hour;
        int days;
    };
    // Calendar days are counted, not blocks of 24 hours. The article needs 30 hours: from 20:00 on
    // the 10th that ends at 02:00 on the 12th, 2 days on; from 1:00 it ends at 7:00 on the 11th, 1
    // day on.
    for (const Row& row : std::vector<Row>{{20, 2}, {1, 1}}) {
        SCOPED_TRACE(row.hour);
        SetAppClock([row] { return QDateTime(QDate(2026, 3, 10), QTime(row.hour, 0)); });
        EXPECT_EQ(Find("Prints.10")->GetDeliveryDays(), row.days);
    }
}

TEST_F(CatalogueQueriesTest, LookupWithFallbackFollowsDefaultChildren)
{
    struct Row {
        QByteArray id;
        QByteArray found; // empty: none
    };
    // An unknown part is replaced by the default child at its level, so "Round" leads to Square
    // and "P999" to P24. An unknown group has nothing above it to fall back on, and the lookup
    // fails. Ids match in any case but come back in the catalogue's spelling.
    const std::vector<Row> rows = {
        {"Books.Square.P62", "Books.Square.P62"},
        {"books.square.p62", "Books.Square.P62"},
        {"Books.Square.P999", "Books.Square.P24"},
        {"Books.Round.P24", "Books.Square.P24"},
        {"Nothing.At.All", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id.constData());
        TProductItem* product = nullptr;
        const bool found = m_list->FindByFullIdWithFallback(row.id, product);
        EXPECT_EQ(found, !row.found.isEmpty());
        EXPECT_EQ(found ? product->GetFullId() : QByteArray(), row.found);
    }
}

TEST_F(CatalogueQueriesTest, BookProductForPageCount)
{
    AttachXchgData(*m_list, m_articles);
    TProductItem* square = Find("Books.Square");
    // The smallest minimum and the largest maximum over the items of the product.
    EXPECT_EQ(GetBookPageRange(*square), std::make_pair(24, 140));
    struct Row {
        int pages;
        QByteArray id;
    };
    // Counts outside the range go to the nearest end: 10 to P24 and 500 to P102. 61 falls in the
    // gap between P24's maximum of 60 and P62's minimum of 62, and stays with the smaller book.
    // Upper bounds are inclusive, as 140 shows.
    for (const Row& row : std::vector<Row>{{10, "Books.Square.P24"}, {61, "Books.Square.P24"}, {80, "Books.Square.P62"},
                                           {140, "Books.Square.P102"}, {500, "Books.Square.P102"}}) {
        SCOPED_TRACE(row.pages);
        EXPECT_EQ(FindBookProductForPageCount(*square, row.pages)->GetFullId(), row.id);
    }
}

TEST_F(CatalogueQueriesTest, HiddenItemsCountInThePositionOfAnId)
{
    TProductNameList names;
    const int index = m_list->FillAndIndexOfId(names, "Books", false);
    // Prints is 0, Hidden 1 and Books 2, but Hidden is left out of the filled list, where Books
    // stands at 1. The returned position must not be used as an index into that list.
    EXPECT_EQ(index, 2);
    ASSERT_GT(names.Count(), 1);
    EXPECT_EQ(names.Strings[1], "");
    EXPECT_EQ(names.Objects[1], Find("Books"));
    EXPECT_EQ(m_list->FillAndIndexOfItem(names, Find("Books.Square.P62"), true), 1);
    EXPECT_EQ(names.Objects[1], Find("Books.Square.P24"));
}

TEST_F(CatalogueQueriesTest, DefinitionFilesCarryTheProductAndProgram)
{
    // Keeps the written definitions as plain text, which the parsing and the text search below
    // depend on; it has to be loaded before the first write.
    test::LoadDebugConfigText(m_dir.path(), "DisableEncrypting=1\n");
    AttachXchgData(*m_list, m_articles);
    const QString file = m_dir.filePath(QStringLiteral("definition.xml"));
    struct Row {
        bool calendar;
        QByteArray root;
        uint8_t productMode;
        QString mode;
    };
    for (const Row& row : std::vector<Row>{{false, "productitem", 0, QStringLiteral("3")},
                                           {true, "calendar", 2, QStringLiteral("2")}}) {
        SCOPED_TRACE(row.root.constData());
        const TProductItem* product = Find("Prints.10");
        if (row.calendar)
            product->WriteCalendarDefinition(file, m_dir.path(), 2, row.productMode, 102, 152, false, true, nullptr);
        else
            product->WriteProductDefinition(file, m_dir.path(), 3, row.productMode, 102, 152, false, true, nullptr);
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        auto document = TXMLDocument::Parse(text);
        const TXMLNode root = document->DocumentElement();
        EXPECT_EQ(root.NodeName(), row.root);
        EXPECT_EQ(root.GetAttribute("id"), u"Prints.10");
        EXPECT_EQ(root.GetAttribute("dimension_calculation_mode"), row.mode);
        // Only the calendar form carries a start month; the remaining attributes checked here are
        // common to both forms.
        EXPECT_EQ(root.HasAttribute("startMonth"), row.calendar);
        EXPECT_FALSE(root.FindChild("app_info").IsNull());
        EXPECT_TRUE(root.FindChild("page_def").IsNull());
    }
    // Without extents the size-bound modes fall back to mode 1.
    Find("Books")->WriteProductDefinition(file, m_dir.path(), 3, 0, 0, 0, false, true, nullptr);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("dimension_calculation_mode=\"1\""));
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// Prices by product id, for the price side of the catalogue's price source.
class TIdPrices : public IPriceSource {
public:
    // The catalogue questions are answered with nothing on purpose: a product found in the test
    // can only have come from the list given to TCataloguePriceSource.
    bool HasCatalogue() const override { return false; }
    const TProductItem* FindByFullId(const QByteArray&) const override { return nullptr; }
    const TProductItem* GetTopGroup(const TProductItem*) const override { return nullptr; }
    std::vector<const TProductItem*> GetChildList(const TProductItem*) const override { return {}; }
    std::optional<float> GetQuantityPrice(const TProductItem* product, int32_t count) override
    {
        // A price for id "10" only, 0.25 a piece, so 4 pieces give 1.0. Other products have no
        // quantity price, which is different from a price of 0.
        return product->Id == "10" ? std::optional<float>(0.25f * float(count)) : std::nullopt;
    }
    TPriceListEntries GetPriceList(const TProductItem* product) override { return GetEffectivePriceList(product); }
    TPriceListEntries GetEffectivePriceList(const TProductItem* product) override
    {
        if (product->Id == "10")
            return {{1, 0.25f}};
        if (product->Id == "13")
            return {{1, 0.39f}};
        // An empty list means no price. Pano ends up here, and the cheapest price of Prints is
        // still found among 10 and 13.
        return {};
    }
    std::vector<TShippingChargeEntry> GetShippingChargesList() override { return {}; }
    double GetBaseFee(int32_t, const QByteArray&) override { return 0; }
};

TEST_F(CatalogueQueriesTest, PriceTextsFindProductsInTheCatalogue)
{
    TIdPrices prices;
    TCataloguePriceSource source(m_list.get());
    SetPriceSource(&source);
    // The product exists, but without a price side the text is the placeholder and not a zero
    // price.
    EXPECT_EQ(FormatQuantityPrice("Prints.10", 4), u"???"); // no price side yet
    source.SetPrices(&prices);
    EXPECT_EQ(FormatQuantityPrice("prints.10", 4), FormatPrice(false, false, 1.0f));
    // A level-1 product is its own top group; a group answers its cheapest product.
    EXPECT_EQ(FormatCheapestPrice("Prints.13", true, false), FormatPrice(false, false, 0.39f));
    EXPECT_EQ(FormatCheapestPrice("Prints", false, false), FormatPrice(false, false, 0.25f));
    // The top group is the level-1 product above the item, not the catalogue's outermost group
    // Books.
    EXPECT_EQ(source.GetTopGroup(Find("Books.Square.P24")), Find("Books.Square"));
    // The source and its prices are locals of this test, so the global pointer must be cleared
    // before they go.
    SetPriceSource(nullptr);
}

} // namespace
} // namespace woc
