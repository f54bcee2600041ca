// The stock backgrounds: merging with the group, checksums, the default background, the three
// filters with their caches, the child-file lookup and the size clamp of the active product.
#include "app/catalogue/active_product.h"
#include "app/catalogue/app_catalogue.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/stock_background.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/md5.h"
#include "foundation/files/path_macros.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Gives each test a fresh folder behind {Data} and an inventory whose four backgrounds differ in
// one respect each: file missing, checksum right, checksum wrong, bound to a product.
class StockBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dir.path());
        // Only a, b and c are written. The inventory also names missing.jpg, which must stay
        // absent for the tests of the default background.
        ASSERT_TRUE(test::WriteText(Path("a.jpg"), "picture a"));
        ASSERT_TRUE(test::WriteText(Path("b.jpg"), "picture b"));
        ASSERT_TRUE(test::WriteText(Path("c.jpg"), "picture c"));
        // Computed from the same bytes that were written to a.jpg, and needed before Inventory is
        // called, since the text is built around it.
        m_md5a = MD5DigestToHex(MD5OfBuffer("picture a")).toUpper();
    }
    void TearDown() override { ClearPathMacros(); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Group 1 (keywords Summer, usage "page", at most 800 x 600): a missing default, a picture
    // whose checksum matches (written in capitals), one whose checksum does not.
    // Group 2 (no keywords, only for products holding "B"): a second default with a child file.
    QByteArray Inventory() const
    {
        // The raw string is interrupted to splice in the checksum. The rest holds deliberate
        // irregularities: a decimal comma, blanks around values, a width that is no number, an
        // empty child file name and elements the reader has to pass over.
        return R"(<?xml version="1.0"?>
<!-- stock -->
<background_inventory>
  <group keywords="Summer" usage_filter="page" max_width="800" max_height="600">
    <background file="{Data}\missing.jpg" default="true" keywords=" Beach " pb_min_ratio="0,5" tile="1"/>
    <background file="{Data}\a.jpg" md5=")" + m_md5a + R"(" keywords="All" usage_filter="cover" thumb_area_x="0.25"/>
    <background file="{Data}\b.jpg" md5="00000000000000000000000000000000"/>
    <note file="x"/>
  </group>
  <other/>
  <group exclusive_product_ids=" B " max_width="x">
    <background file="{Data}\c.jpg" default="true"><thumb file="c_thumb.png"/><thumb file=""/><big/></background>
  </group>
</background_inventory>)";
    }

    // The document dies when this returns, so the list must not depend on it. A null filter takes
    // all groups, while an empty product id leaves the group without keywords unnamed.
    std::unique_ptr<TBackgroundList> MakeList(const QStringList* filter = nullptr, const QByteArray& productId = {})
    {
        auto document = TXMLDocument::Parse(Inventory());
        return std::make_unique<TBackgroundList>(*document, filter, productId);
    }

    QTemporaryDir m_dir;
    QByteArray m_md5a;
};

// Values of a background come first and those of its group are appended, as in "cover" and "page"
// giving "cover,page"; blanks at the ends are trimmed.
TEST_F(StockBackgroundTest, BackgroundsTakeTheirGroupsValuesAndTheirChecksums)
{
    auto list = MakeList(nullptr, "A.B");
    ASSERT_EQ(list->Count(), 4);
    const TStockBackground& missing = *list->Items(0);
    EXPECT_EQ(missing.Keywords, QStringLiteral("Beach,Summer"));
    EXPECT_EQ(missing.UsageFilter, QStringLiteral("page"));
    EXPECT_EQ(missing.ExpandedFileName, Path("missing.jpg"));
    EXPECT_FLOAT_EQ(missing.MinRatio, 0.5f);
    EXPECT_TRUE(missing.Tile);
    EXPECT_TRUE(missing.Valid); // no checksum to test
    EXPECT_EQ(missing.MaxWidth, 800);
    EXPECT_FALSE(missing.ChildFiles.has_value());
    EXPECT_EQ(list->Items(1)->UsageFilter, QStringLiteral("cover,page"));
    EXPECT_FLOAT_EQ(list->Items(1)->ThumbAreaX, 0.25f);
    EXPECT_TRUE(list->Items(1)->Valid);
    EXPECT_FALSE(list->Items(2)->Valid);
    const TStockBackground& own = *list->Items(3);
    // The group has no keywords, so the product id given to the list, marked with #, takes their
    // place.
    EXPECT_EQ(own.Keywords, QStringLiteral("#A.B"));
    EXPECT_EQ(own.ExclusiveProductIds, QStringLiteral("B"));
    // A width that cannot be read as a number becomes 0.
    EXPECT_EQ(own.MaxWidth, 0);
    EXPECT_EQ(own.ChildFiles, QStringList{QStringLiteral("c_thumb.png")});

    // Each keyword is listed once, in order of first appearance. Usage filters are collected as
    // whole texts, so "cover,page" remains one entry.
    EXPECT_EQ(list->AllKeywords, (QStringList{"Beach", "Summer", "All", "#A.B"}));
    EXPECT_EQ(list->AllUsageFilters, (QStringList{"page", "cover,page"}));
    EXPECT_EQ(list->AllExclusiveIds, QStringList{"B"});
    // Only a listed file with a wrong checksum is refused; a file the inventory does not know
    // passes. Paths are compared ignoring case.
    EXPECT_FALSE(list->IsValidFile(Path("B.JPG")));
    EXPECT_TRUE(list->IsValidFile(Path("a.jpg")));
    EXPECT_TRUE(list->IsValidFile(Path("unknown.jpg")));
    EXPECT_EQ(list->FindByFile(Path("C.jpg")), list->Items(3));
}

// The default flag counts only for the first background that carries it. When that file is
// missing, the first existing file in list order is taken, so a.jpg wins over the flagged c.jpg.
// With no file left the default is null.
TEST_F(StockBackgroundTest, AMissingDefaultGivesWayToTheFirstExistingFileNotToTheSecondDefault)
{
    auto list = MakeList();
    EXPECT_EQ(list->DefaultBackground, list->Items(1));
    QFile::remove(Path("a.jpg"));
    QFile::remove(Path("b.jpg"));
    auto second = MakeList();
    EXPECT_EQ(second->DefaultBackground, second->Items(3));
    QFile::remove(Path("c.jpg"));
    EXPECT_EQ(MakeList()->DefaultBackground, nullptr);
}

// A group is taken or left as a whole: "summer" brings its three backgrounds, "#A.B" only the one
// of the group without keywords, and "#anyproduct" brings both groups.
TEST_F(StockBackgroundTest, GroupsAreTakenByTheProductsKeywords)
{
    struct Row {
        QStringList filter;
        int count;
    };
    const std::vector<Row> rows{
        {{"#A.B"}, 1},          // the group without keywords stands for the product
        {{"summer"}, 3},        // compared ignoring case
        {{"#anyproduct"}, 4},
        {{"Winter", "#A.C"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter.join(u',').toStdString());
        EXPECT_EQ(MakeList(&row.filter, "A.B")->Count(), row.count);
    }
    const QStringList filter{"#A.B"};
    EXPECT_EQ(MakeList(&filter, "A.B")->AllKeywords, QStringList{"#A.B"});
}

// "All " with its blank is the entry for everything, while "All" is an ordinary keyword that only
// a.jpg has. Unlike the group filter, keywords are matched with case here, so "summer" finds
// nothing. An exclusive id matches a part of the dotted product id, as B does in A.B.C. The absent
// missing.jpg is still offered, because it has no checksum to fail.
TEST_F(StockBackgroundTest, FiltersOfferOnlyValidBackgroundsMeantForTheProduct)
{
    auto list = MakeList(nullptr, "A.B");
    struct Row {
        int type;
        QString value;
        QByteArray product;
        QStringList files;
    };
    const std::vector<Row> rows{
        {bftKeywords, "All ", "A.B.C", {Path("missing.jpg"), Path("a.jpg"), Path("c.jpg")}},
        {bftKeywords, "All ", "C.D", {Path("missing.jpg"), Path("a.jpg")}},
        {bftKeywords, "All", "A.B.C", {Path("a.jpg")}},
        {bftKeywords, "Summer", "C.D", {Path("missing.jpg"), Path("a.jpg")}}, // b.jpg: wrong checksum
        {bftKeywords, "summer", "C.D", {}},
        {bftUsage, "page", "X", {Path("missing.jpg"), Path("a.jpg")}},
        {bftUsage, "cover", "X", {Path("a.jpg")}},
        {bftExclusiveIds, "B", "A.B.C", {Path("c.jpg")}},
        {bftExclusiveIds, "B", "C.D", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString(QString::number(row.type) + u'/' + row.value + u'/' + QString::fromUtf8(row.product)).toStdString());
        EXPECT_EQ(list->GetFilteredBackgrounds(row.type, row.value, row.product), row.files);
    }
    // A stray comma in the product ids opens the background to no other product.
    list->Items(3)->ExclusiveProductIds = QStringLiteral("B, ");
    // The rows above already cached these results, so the changed ids would not be seen without
    // clearing.
    list->ClearCaches();
    EXPECT_EQ(list->GetFilteredBackgrounds(bftKeywords, "All ", "C.D"), (QStringList{Path("missing.jpg"), Path("a.jpg")}));
    EXPECT_EQ(list->GetFilteredBackgrounds(bftKeywords, "All ", "A.B.C").size(), 3);
}

// Changing a background does not refresh results already handed out for the same product. Code
// that edits backgrounds has to call ClearCaches, or filters keep returning the old files.
TEST_F(StockBackgroundTest, FilterResultsAreCachedUntilCleared)
{
    auto list = MakeList();
    const QStringList first = list->GetFilteredBackgrounds(bftKeywords, "Beach", "P");
    ASSERT_EQ(first, QStringList{Path("missing.jpg")});
    list->Items(1)->Keywords = QStringLiteral("Beach");
    EXPECT_EQ(list->GetFilteredBackgrounds(bftKeywords, "Beach", "P"), first);
    // Another product is another result.
    EXPECT_EQ(list->GetFilteredBackgrounds(bftKeywords, "Beach", "Q").size(), 2);
    list->ClearCaches();
    EXPECT_EQ(list->GetFilteredBackgrounds(bftKeywords, "Beach", "P").size(), 2);
}

TEST_F(StockBackgroundTest, AnUnknownFilterTypeRaises)
{
    auto list = MakeList();
    // The values just outside the valid types 0 to 2.
    for (int type : {-1, 3}) {
        SCOPED_TRACE(type);
        EXPECT_THROW(list->GetFilteredBackgrounds(type, "All ", "P"), EWOCException);
        EXPECT_THROW(list->GetFilterValues(type), EWOCException);
        EXPECT_THROW(list->Items(0)->GetFilterText(type), EWOCException);
    }
    try {
        list->GetFilteredBackgrounds(7, "x", "P");
    } catch (const EWOCException& e) {
        EXPECT_TRUE(e.Message().contains("Background-filter-type is invalid"));
    }
    // Compares addresses: the caller gets the list's own member, not a copy.
    EXPECT_EQ(&list->GetFilterValues(bftUsage), &list->AllUsageFilters);
}

// Only the part after the last slash or backslash is compared, ignoring case. The result is the
// parent background's name as the inventory writes it, with its macro unexpanded. A background is
// not its own child, so c.jpg is not found.
TEST_F(StockBackgroundTest, ChildFilesAreFoundByTheirFilePart)
{
    auto list = MakeList();
    QString file;
    EXPECT_TRUE(list->FindByChildFile(QStringLiteral("/elsewhere/C_THUMB.png"), file));
    EXPECT_EQ(file, QStringLiteral("{Data}\\c.jpg"));
    file.clear();
    EXPECT_TRUE(list->FindByChildFile(QStringLiteral("D:\\x\\c_thumb.png"), file));
    EXPECT_FALSE(list->FindByChildFile(QStringLiteral("c.jpg"), file));
}

// The product's group carries the keyword Summer, like the backgrounds limited to 800 x 600. 1600
// x 900 is halved to 800 x 450. For 900 x 1600 the height decides: 600 / 1600 = 0.375 gives a
// width of 337.5, cut to 337. Smaller sizes are not enlarged, and a zero side leaves both values
// alone.
TEST_F(StockBackgroundTest, TheClampKeepsTheRatioOfTheGivenSize)
{
    TWOCApp app;
    auto document = TXMLDocument::Parse(R"(<productsdef version="1.0">
      <group id="Books" keywords="Summer,Extra"><subgroup name="Format" defchild="Square"/>
        <product id="Square"/></group></productsdef>)");
    SetAppCatalogue(app, ReadProductsDocument(*document, QStringLiteral("Products.dat")));
    auto list = MakeList();
    // The active product is shared by the whole process, so it is cleared before and after.
    ActiveProductInfo().Clear();
    int32_t width = 1600;
    int32_t height = 900;
    list->ClampToBackgroundMaxSize(width, height); // no active product
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 900);

    ActiveProductInfo().InitWithProductId("Books.Square");
    struct Row {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    for (const Row& row : std::vector<Row>{{1600, 900, 800, 450},
                                           {900, 1600, 337, 600},
                                           {400, 300, 400, 300},
                                           {0, 900, 0, 900},
                                           {1600, 0, 1600, 0}}) {
        SCOPED_TRACE(row.width * 10000 + row.height);
        width = row.width;
        height = row.height;
        list->ClampToBackgroundMaxSize(width, height);
        EXPECT_EQ(width, row.expectedWidth);
        EXPECT_EQ(height, row.expectedHeight);
    }
    ActiveProductInfo().Clear();
}

TEST_F(StockBackgroundTest, TheShippedInventoryIsReadAndItsChecksumsHold)
{
    QString folder;
    // Points {Data} away from the fixture's folder to the demo data, before the list is read and
    // its file names are expanded.
    RegisterPathMacro(folder, QStringLiteral("{Data}"), test::DemoDataPath());
    auto list = ReadBackgroundList(test::DemoDataPath(QStringLiteral("Backgrounds.dat")));
    // An empty list would let the loop pass without checking anything.
    ASSERT_GT(list->Count(), 0);
    for (int i = 0; i < list->Count(); ++i) {
        SCOPED_TRACE(list->Items(i)->FileName.toStdString());
        EXPECT_TRUE(list->Items(i)->Valid);
        EXPECT_TRUE(QFile::exists(list->Items(i)->ExpandedFileName));
    }
    ASSERT_NE(list->DefaultBackground, nullptr);
    // The language's "All " text keeps its blank; the calendar background is for calendars only.
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    EXPECT_EQ(TranslateText("All "), QStringLiteral("All "));
    const QStringList books = list->GetFilteredBackgrounds(bftKeywords, QStringLiteral("All "), "PhotoBooks.Square21");
    const QStringList calendars = list->GetFilteredBackgrounds(bftKeywords, QStringLiteral("All "), "Calendars.Desk");
    EXPECT_EQ(books.size() + 1, calendars.size());
    ClearLanguageTexts();
    TWOCApp app;
    // The move hands the list over and leaves the local pointer null, so everything read from it
    // has to come earlier. Passing null later removes the list from the app again.
    SetBackgroundList(app, std::move(list));
    EXPECT_NE(app.Backgrounds, nullptr);
    SetBackgroundList(app, nullptr);
    EXPECT_EQ(app.Backgrounds, nullptr);
}

} // namespace
} // namespace woc
