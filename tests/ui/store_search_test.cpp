/*
 * Tests the store search from its text helpers up to the whole page. The helpers parse the column
 * order, turn a store into a cache line and back, and track the clicked sort column. The page
 * tests put stores into the workflow and send the message that announces them, then look at the
 * listed ids, the selection and the questions asked. A chosen store travels on through the
 * workflow and the configuration, and the list through a cache file, so a second page can find
 * both again.
 */
#include "ui/pages/store_search.h"

#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/order/order_records.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "order_road_fixture.h"

#include <QFile>

#include <stdexcept>

namespace woc::test {
namespace {

TEST(StoreColumns, OnlyFourKnownNamesGiveAnOrder)
{
    // Spaces around a name and its case do not matter, but there must be exactly four known names:
    // a fifth is refused even when the first four are valid.
    const struct {
        const char* setting;
        std::optional<TBranchColumnOrder> order;
    } cases[] = {
        {"city, zip ,Street,NAME", TBranchColumnOrder{blcCity, blcZIP, blcStreet, blcName}},
        {"name,street,zip,city", TBranchColumnOrder{blcName, blcStreet, blcZIP, blcCity}},
        {"city,zip,street", std::nullopt},
        {"city,zip,street,phone", std::nullopt},
        {"city,zip,street,name,name", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(ParseStoreColumnOrder(QString::fromLatin1(c.setting)), c.order);
    }
}

TEST(StoreCache, LinesRoundTripAndALineOfOneFieldIsRefused)
{
    TWOCPickupStore store;
    store.locationID = "B-17";
    store.locationName = "Photo Corner";
    store.street = "Market Square 2";
    store.zipCode = "1010";
    store.city = "Wien";
    const QString line = StoreCacheLine(store);
    EXPECT_EQ(line, QStringLiteral("B-17\tPhoto Corner\tMarket Square 2\t1010\tWien"));
    const TWOCPickupStore back = ParseStoreCacheLine(line);
    EXPECT_EQ(back.locationID, store.locationID);
    EXPECT_EQ(back.city, store.city);
    // An id and a name are enough for a line; the fields after them stay empty.
    EXPECT_EQ(ParseStoreCacheLine(QStringLiteral("7\tOnly a name")).street, QByteArray());
    // Caught by hand rather than with a macro, because the exception's text is checked too.
    try {
        ParseStoreCacheLine(QStringLiteral("7"));
        ADD_FAILURE() << "a line of one field was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid argument");
    }
}

TEST(StoreSort, TheSameColumnTwiceReversesAndAThirdClickAscends)
{
    // Column 1 goes up, down and up again. After a click on column 2 it starts ascending once
    // more, so the direction is not remembered for a column that was left.
    TStoreListSort sort;
    const struct {
        int column;
        bool descending;
    } clicks[] = {{1, false}, {1, true}, {1, false}, {2, false}, {1, false}, {1, true}, {3, false}};
    for (const auto& c : clicks) {
        sort.Click(c.column);
        EXPECT_EQ(sort.Clicked, c.column);
        EXPECT_EQ(sort.Descending(), c.descending);
    }
}

// Street and zip code are the same for every store made here, so tests tell stores apart by id,
// name and city.
TWOCPickupStore Store(const char* id, const char* name, const char* city)
{
    TWOCPickupStore store;
    store.locationID = id;
    store.locationName = name;
    store.street = "Street";
    store.zipCode = "1000";
    store.city = city;
    return store;
}

class StoreSearchTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // The store cache lives in the per-user data folder: a temporary one here.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", TempPath("share").toUtf8());
        page = std::make_unique<TFrameStoreSearch>(App);
    }
    void TearDown() override
    {
        // The page goes while the workflow it was built on still exists, and the cache file is
        // removed before the variable is put back, while the data folder is still the temporary
        // one.
        page.reset();
        QFile::remove(Workflow->TempStoresFile());
        qputenv("XDG_DATA_HOME", m_oldDataHome);
        OrderRoadTest::TearDown();
    }
    // Plays the end of a search: the result must be in the workflow before the message, since the
    // message itself carries no stores.
    void Found(std::vector<TWOCPickupStore> stores)
    {
        Workflow->PickupStores = std::move(stores);
        Send(page.get(), kStoresFoundMessage);
    }

    std::unique_ptr<TFrameStoreSearch> page;

private:
    QByteArray m_oldDataHome;
};

TEST_F(StoreSearchTest, TheStoreChosenLastIsPreselectedOnTheNextEntry)
{
    Found({Store("A1", "Alpha", "Linz"), Store("B2", "Beta", "Graz"), Store("C3", "Gamma", "Wien")});
    EXPECT_EQ(page->SelectedStoreId(), QStringLiteral("A1"));
    // Row 1 is B2, a choice other than the preselected first row, so its return on the next visit
    // must come from the stored id.
    page->BranchListView->setCurrentItem(page->BranchListView->topLevelItem(1));
    page->NextButtonClick();
    EXPECT_EQ(Actions, QStringList{"14"});
    EXPECT_EQ(Workflow->StoreLocation.locationID, QByteArray("B2"));
    EXPECT_EQ(App.RegConfig->GetElement("SelectedStoreID", {}), QByteArray("B2"));

    // A new visit reads the cache file the search left.
    auto again = std::make_unique<TFrameStoreSearch>(App);
    // With the workflow's list empty, the stores shown next can come from the cache file alone.
    Workflow->PickupStores.clear();
    Send(again.get(), kPageRefreshMessage);
    EXPECT_EQ(again->ListedStoreIds(), QStringList({"A1", "B2", "C3"}));
    EXPECT_EQ(again->SelectedStoreId(), QStringLiteral("B2"));
}

TEST_F(StoreSearchTest, AnEmptyAnswerKeepsTheListAndSaysSo)
{
    Found({Store("A1", "Alpha", "Linz"), Store("B2", "Beta", "Graz")});
    Asked.clear();
    Found({});
    EXPECT_EQ(page->ListedStoreIds(), QStringList({"A1", "B2"}));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QString::fromLatin1(kNoStoreFoundText));
}

TEST_F(StoreSearchTest, ColumnClicksSortIgnoringCaseAndReverse)
{
    // The stores arrive as 1, 2, 3, which is neither the ascending order 2, 1, 3 nor the
    // descending 3, 1, 2, so each click has a visible effect.
    Found({Store("1", "beta", "x"), Store("2", "Alpha", "y"), Store("3", "gamma", "z")});
    page->BranchListViewColumnClick(0);
    EXPECT_EQ(page->ListedStoreIds(), QStringList({"2", "1", "3"}));
    page->BranchListViewColumnClick(0);
    EXPECT_EQ(page->ListedStoreIds(), QStringList({"3", "1", "2"}));
    page->BranchListViewColumnClick(0);
    EXPECT_EQ(page->ListedStoreIds(), QStringList({"2", "1", "3"}));
}

TEST_F(StoreSearchTest, TheConfiguredColumnOrderShowsTheFieldsInThatOrder)
{
    Set("store_list_column_order", "city,zip,street,name");
    // The page was built in SetUp, before the setting changed; the refresh makes it take the new
    // order.
    Send(page.get(), kPageRefreshMessage);
    Found({Store("1", "Alpha", "Linz")});
    QTreeWidgetItem* header = page->BranchListView->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("City"));
    EXPECT_EQ(header->text(3), QStringLiteral("Branch"));
    EXPECT_EQ(page->BranchListView->topLevelItem(0)->text(0), QStringLiteral("Linz"));
    EXPECT_EQ(page->BranchListView->topLevelItem(0)->text(3), QStringLiteral("Alpha"));
}

// The columns speak the lab's words: its texts name the zip code column as its customers say it.
TEST_F(StoreSearchTest, TheColumnCaptionsComeFromTheLabsTexts)
{
    // The texts are loaded before a page of its own is built, as the fixture's page already has
    // its captions.
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    auto worded = std::make_unique<TFrameStoreSearch>(App);
    QStringList captions;
    for (int i = 0; i < worded->BranchListView->columnCount(); ++i)
        captions << worded->BranchListView->headerItem()->text(i);
    ClearLanguageTexts();
    EXPECT_EQ(captions, QStringList({"Branch", "Street", "Postcode", "City"}));
}

} // namespace
} // namespace woc::test
