/*
 * Checks how an arranger spreads clustered photos over photo book pages, using neither a real book
 * nor a layout engine. Photos built by Clustered go in as a list; the arranger forms clusters,
 * merges small ones, cuts large ones, may choose a book size and then splits the clusters into
 * pages. TFakeRun takes the book's place: a test sets its fields before arranging and reads the
 * recorded calls afterwards. Some tests call Arrange as a whole, others run single steps by hand,
 * in the order form, merge, split, choose.
 */
#include "editor/photobook/ostrevo_arrangement.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/small_helpers.h"

#include <gtest/gtest.h>

#include <QString>

#include <set>
#include <vector>

namespace woc {
namespace {

// A book run of fixed print areas and a layout engine that counts its calls: a page scores
// better the closer its photo count is to `Preferred`; pages of `Refused` photos have no layout.
class TFakeRun : public IArrangementTarget {
public:
    int Areas = 10;
    int Outside = 0;
    bool EndsBook = true;
    // Areas added by one GrowBook call; 0 plays a book that cannot grow.
    int GrowBy = 0;
    int GrowCalls = 0;
    int Preferred = 3;
    // No photo count equals -1, so by default a page of any size has a layout.
    int Refused = -1;
    std::vector<std::pair<int, int>> Sizes;
    // Keys of the rated pages in call order, each made of the ListIndex values of its photos; a
    // repeated key means that a page was rated twice.
    std::vector<std::vector<int>> Scored;
    struct TReport {
        int Done, Expected, Unplaced;
        bool Final;
    };
    std::vector<TReport> Reports;

    int RunAreaCount() const override { return Areas; }
    int AreasOutsideRun() const override { return Outside; }
    bool RunEndsTheBook() const override { return EndsBook; }
    int GrowBook() override
    {
        // The attempt is counted even when no area is added, so a test can tell a growth that gave
        // nothing from one that was not tried.
        ++GrowCalls;
        Areas += GrowBy;
        return GrowBy;
    }
    int SidesOf(int areas) const override { return areas; }
    bool ScorePage(const TPhotoFileListEx& photos, float& score) override
    {
        std::vector<int> key;
        for (int i = 0; i < photos.Count(); ++i)
            key.push_back(photos.GetItem(i)->ListIndex);
        // Recorded before the refusal below, so pages without a layout count as rated too.
        Scored.push_back(key);
        if (photos.Count() == Refused)
            return false;
        // Lower is better: with Preferred at 3, a page of 3 scores 10, pages of 2 or 4 score 15
        // and a page of 5 scores 20.
        score = 10.0f + 5.0f * float(std::abs(photos.Count() - Preferred));
        return true;
    }
    std::vector<std::pair<int, int>> BookSizes() const override { return Sizes; }
    void Progress(int done, int expected, int unplaced, bool final) override
    {
        Reports.push_back({done, expected, unplaced, final});
    }
    void PostProgress(int) override {}
};

// Photos "p0", "p1", ... in clusters of the given sizes, each numbered in order, with an even
// gap ratio (so only single-photo pages pay the gap penalty).
std::unique_ptr<TPhotoFileListEx> Clustered(const std::vector<int>& sizes)
{
    auto list = std::make_unique<TPhotoFileListEx>(nullptr);
    int ordinal = 0;
    for (size_t c = 0; c < sizes.size(); ++c) {
        for (int k = 0; k < sizes[c]; ++k) {
            TPhotoFileDataEx entry;
            entry.FileName = QStringLiteral("p%1").arg(ordinal);
            entry.ClusterNumber = int(c);
            entry.GapRatio = 0.5L;
            // The index runs on across clusters and matches the number in the file name, so it
            // identifies a photo and shows whether the order was kept.
            entry.ListIndex = ordinal++;
            list->AddCopy(entry);
        }
    }
    return list;
}

std::vector<int> Counts(const TPhotoBookArrangement& arrangement)
{
    std::vector<int> counts;
    for (int i = 0; i < arrangement.Count(); ++i)
        counts.push_back(arrangement.Item(i)->Count());
    return counts;
}

std::vector<int> PageCounts(const TPhotoBookArrangement& arrangement)
{
    // PageCount is the number of pages planned for a cluster; it stays 0 when no book size was
    // chosen.
    std::vector<int> counts;
    for (int i = 0; i < arrangement.Count(); ++i)
        counts.push_back(arrangement.Item(i)->PageCount);
    return counts;
}

TEST(OstrevoArithmeticTest, RoundingGoesHalfWayToEvenAndFixesTheLargestCluster)
{
    // The halves tell this rule apart from rounding away from zero, which would turn 0.5 into 1
    // and 2.5 into 3.
    const std::pair<double, int> rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {13.5, 14},
                                             {2.4, 2}, {2.6, 3}, {-0.5, 0}, {-1.5, -2}, {7.0, 7}};
    for (const auto& [value, expected] : rounds)
        EXPECT_EQ(RoundToInt(value), expected) << value;
    // (min + max) / 2 x 3, half-way to even.
    const std::tuple<int, int, int> sizes[] = {{2, 4, 9}, {1, 2, 4}, {3, 4, 10}, {4, 5, 14}};
    // For 1..2 the product is 4.5 and becomes 4, for 4..5 it is 13.5 and becomes 14; both go to
    // the even neighbour.
    for (const auto& [low, high, expected] : sizes)
        EXPECT_EQ(TPhotoBookArrangementItem(low, high).MaxClusterSize, expected) << low << ".." << high;
}

TEST(OstrevoArithmeticTest, CompositionSearchListsSequencesInLexicographicOrder)
{
    using V = std::vector<std::vector<int>>;
    struct TCase {
        int Total, Low, High;
        bool First;
        int Parts;
        V Expected;
    };
    // Parts of 0 allows any number of parts, and First stops after one sequence. A total of 0 has
    // exactly one answer, the empty sequence, unless a part is demanded. 7 in 4..5 has none, since
    // one part reaches at most 5 and two parts need at least 8.
    const TCase cases[] = {
        {5, 2, 3, false, 0, V{{2, 3}, {3, 2}}},
        {5, 2, 3, false, 1, V{}},
        {0, 2, 3, false, 0, V{{}}},
        {0, 2, 3, false, 1, V{}},
        {6, 2, 3, false, 0, V{{2, 2, 2}, {3, 3}}},
        {6, 2, 3, true, 0, V{{2, 2, 2}}},
        {6, 2, 4, false, 2, V{{2, 4}, {3, 3}, {4, 2}}},
        {7, 4, 5, false, 0, V{}},
        // A low bound of 0 is taken as 1.
        {2, 0, 2, false, 0, V{{1, 1}, {2}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindCompositions(c.Total, c.Low, c.High, c.First, c.Parts), c.Expected)
            << c.Total << " in " << c.Low << ".." << c.High << " parts " << c.Parts;
}

TEST(OstrevoArithmeticTest, LocatePhotoCountsTheItemsAsOneStream)
{
    TFakeRun run;
    TOstrevoArranger arranger(run, 2, 4);
    // The temporary list dies at the end of this statement, so an arranger that kept pointers into
    // it would be left with dangling ones.
    arranger.FormClusters(*Clustered({2, 3, 1}));
    int item = 0, index = 0;
    // Counting starts at item 1, which holds offsets 0 to 2; offset 3 is therefore the first photo
    // of item 2.
    ASSERT_TRUE(arranger.Clusters.LocatePhoto(1, 3, item, index));
    EXPECT_EQ(std::make_pair(item, index), std::make_pair(2, 0));
    // Only four photos follow from item 1 on, so offset 4 is past the end, and both outputs are
    // reset to -1.
    EXPECT_FALSE(arranger.Clusters.LocatePhoto(1, 4, item, index));
    EXPECT_EQ(std::make_pair(item, index), std::make_pair(-1, -1));
    EXPECT_EQ(arranger.Clusters.PhotosFrom(1), 4);
    EXPECT_EQ(arranger.Clusters.PhotosFrom(5), 0);
}

TEST(OstrevoClusterTest, SmallClustersAreMergedAndLargeOnesCutEvenly)
{
    struct TCase {
        const char* Name;
        int Min, Max;
        std::vector<int> Sizes;
        std::vector<int> Expected;
    };
    // At 2..4 a cluster is small below 2 and large above 9. Both limits are inclusive, which is
    // why 3, 2, 9 stays as it is. Nineteen needs three parts, since two of 9 hold only 18; 7 + 7
    // leaves 5.
    const TCase cases[] = {
        {"ten at 2..4 cut in halves", 2, 4, {10}, {5, 5}},
        {"small first absorbs the next, later small ones join the one before", 2, 4, {1, 4, 1, 3}, {6, 3}},
        {"a merged cluster too large is cut", 2, 4, {1, 9}, {5, 5}},
        {"nineteen: the last part takes the rest", 2, 4, {19}, {7, 7, 5}},
        {"nothing to do", 2, 4, {3, 2, 9}, {3, 2, 9}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeRun run;
        TOstrevoArranger arranger(run, c.Min, c.Max);
        arranger.FormClusters(*Clustered(c.Sizes));
        // Merging has to come before the cut: 1 and 9 exceed the limit only once they are joined
        // to 10.
        arranger.MergeSmallClusters();
        arranger.SplitLargeClusters();
        EXPECT_EQ(Counts(arranger.Clusters), c.Expected);
    }
}

TEST(OstrevoCacheTest, EachPhotoSequenceIsStoredByItsExactKey)
{
    TOstrevoCacheTree tree;
    float score = 0;
    EXPECT_FALSE(tree.Lookup({1, 2, 3}, score));
    tree.StoreScore({1, 2, 3}, 7.5f);
    ASSERT_TRUE(tree.Lookup({1, 2, 3}, score));
    EXPECT_EQ(score, 7.5f);
    // A prefix has a node but no score; another order is another page.
    EXPECT_FALSE(tree.Lookup({1, 2}, score));
    EXPECT_FALSE(tree.Lookup({2, 1, 3}, score));
    EXPECT_FALSE(tree.Lookup({1, 2, 3, 4}, score));
    // Giving the prefix its own score and adding a sibling branch must leave the score of 1, 2, 3
    // untouched.
    tree.StoreScore({1, 2}, 3.0f);
    tree.StoreScore({1, 2, 4}, 9.0f);
    ASSERT_TRUE(tree.Lookup({1, 2}, score));
    EXPECT_EQ(score, 3.0f);
    ASSERT_TRUE(tree.Lookup({1, 2, 3}, score));
    EXPECT_EQ(score, 7.5f);
    ASSERT_TRUE(tree.Lookup({1, 2, 4}, score));
    EXPECT_EQ(score, 9.0f);
}

TEST(OstrevoArrangeTest, EveryPageIsRatedOnceAndTheBestMeanSplitWins)
{
    TFakeRun run;
    run.Preferred = 3;
    TOstrevoArranger arranger(run, 2, 4);
    const auto clustered = Clustered({6, 4});
    arranger.Arrange(*clustered, false, clustered->Count());
    // Six photos as 3 + 3; four as 2 + 2, which rates as well as one page of 4 and comes first.
    EXPECT_EQ(Counts(arranger.Result), (std::vector<int>{3, 3, 2, 2}));
    // A set drops duplicates, so equal sizes prove that no sequence was rated a second time.
    std::set<std::vector<int>> distinct(run.Scored.begin(), run.Scored.end());
    EXPECT_EQ(distinct.size(), run.Scored.size()) << "a photo sequence was rated twice";
    EXPECT_EQ(arranger.ScoreCalls, int(run.Scored.size()));
    ASSERT_FALSE(run.Reports.empty());
    EXPECT_TRUE(run.Reports.back().Final);
    EXPECT_EQ(run.Reports.back().Unplaced, 0);
    // The photos stay in order over the pages.
    int ordinal = 0;
    for (int p = 0; p < arranger.Result.Count(); ++p)
        for (int k = 0; k < arranger.Result.Item(p)->Count(); ++k)
            EXPECT_EQ(arranger.Result.Item(p)->Photos.GetItem(k)->ListIndex, ordinal++);
}

TEST(OstrevoArrangeTest, AClusterWithoutLayoutsBorrowsFromTheNext)
{
    // Three photos have no layout: the first cluster of 3 takes one photo of the next.
    TFakeRun run;
    // At 2..4 three photos fit only on one page of 3, because 2 + 1 breaks the minimum; refusing 3
    // leaves the cluster without any split.
    run.Refused = 3;
    run.Preferred = 4;
    TOstrevoArranger arranger(run, 2, 4);
    arranger.Arrange(*Clustered({3, 5}), false, 8);
    EXPECT_EQ(Counts(arranger.Result), (std::vector<int>{4, 4}));
}

TEST(OstrevoArrangeTest, ALastClusterThatCannotBeComposedPutsTheRestOnItsLastPage)
{
    TFakeRun run;
    // Seven cannot be made from pages of 4 or 5, so the single page ends up above the maximum of
    // 5.
    run.Preferred = 7;
    TOstrevoArranger arranger(run, 4, 5);
    arranger.Arrange(*Clustered({7}), false, 7);
    EXPECT_EQ(Counts(arranger.Result), (std::vector<int>{7}));
}

TEST(OstrevoArrangeTest, AnEmptyNameListGivesNoPagesAndRatesNothing)
{
    TFakeRun run;
    TOstrevoArranger arranger(run, 2, 4);
    // The book size choice is requested here, yet with no photos none is made.
    arranger.Arrange(*Clustered({}), true, 0);
    EXPECT_EQ(arranger.Result.Count(), 0);
    EXPECT_TRUE(run.Scored.empty());
    EXPECT_FALSE(arranger.BookSizeChosen);
}

TEST(OstrevoArrangeTest, TheRunGrowsAtTheBooksEndAndOtherwiseStopsReportingTheRest)
{
    struct TCase {
        const char* Name;
        bool EndsBook;
        int GrowBy;
        int GrowCalls;
        int Pages;
        int Unplaced;
    };
    // Twelve photos in clusters of 4 want three pages of 4; the run holds two print areas.
    const TCase cases[] = {
        {"grows at the end", true, 2, 1, 3, 0},
        {"cannot grow", true, 0, 1, 3, 4},
        {"inside the book", false, 2, 0, 3, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeRun run;
        run.Areas = 2;
        run.Preferred = 4;
        run.EndsBook = c.EndsBook;
        run.GrowBy = c.GrowBy;
        TOstrevoArranger arranger(run, 2, 4);
        // With growth the run goes from 2 to 4 areas in one call, enough for the third page.
        // Without it the third page's four photos are reported as unplaced, but that page still
        // stays in Result.
        arranger.Arrange(*Clustered({4, 4, 4}), false, 12);
        EXPECT_EQ(run.GrowCalls, c.GrowCalls);
        EXPECT_EQ(arranger.Result.Count(), c.Pages);
        ASSERT_FALSE(run.Reports.empty());
        EXPECT_EQ(run.Reports.back().Unplaced, c.Unplaced);
    }
}

TEST(OstrevoArrangeTest, TheBookSizeChoiceFollowsTheClosestSizeAndTheLaterOnTies)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, int>> Sizes;
        bool Chosen;
        std::vector<int> PageCounts;
    };
    // Twelve photos at 2..4 are cut into 6 + 6; 3 and 6 pages are equally far from 3 per page.
    const TCase cases[] = {
        {"tie: the later size", {{2, 3}, {4, 6}}, true, {3, 3}},
        {"tie the other way round", {{4, 6}, {2, 3}}, true, {2, 1}},
        {"a size enclosing the needed range stays", {{2, 7}}, true, {3, 4}},
        {"no size meets the range", {{20, 40}}, false, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeRun run;
        run.Sizes = c.Sizes;
        TOstrevoArranger arranger(run, 2, 4);
        // The steps are run by hand so that the page counts can be read right after the choice,
        // before any page is built.
        arranger.FormClusters(*Clustered({12}));
        arranger.MergeSmallClusters();
        arranger.SplitLargeClusters();
        // Twelve photos need 3 to 6 pages. Three pages mean 4 photos each and six mean 2, both one
        // away from the middle of 3. The counts add up to the chosen size: 3 + 3 for six pages, 2
        // + 1 for three.
        arranger.ChooseBookSize();
        EXPECT_EQ(arranger.BookSizeChosen, c.Chosen);
        EXPECT_EQ(PageCounts(arranger.Clusters), c.PageCounts);
    }
}

TEST(OstrevoArrangeTest, ChosenPageCountsShapeTheSplit)
{
    TFakeRun run;
    run.Sizes = {{2, 3}, {4, 6}};
    TOstrevoArranger arranger(run, 2, 4);
    arranger.Arrange(*Clustered({12}), true, 12);
    EXPECT_TRUE(arranger.BookSizeChosen);
    // Six pages are chosen, three for each cluster of 6, so 2 + 2 + 2 wins although 3 + 3 would
    // score better.
    EXPECT_EQ(Counts(arranger.Result), (std::vector<int>{2, 2, 2, 2, 2, 2}));
}

} // namespace
} // namespace woc
