/*
 * Checks how a selection list of grid cells keeps its members, marks and announcements in step,
 * and when a cell frees its picture. The fixture builds cells over fake pictures and hooks a
 * counter to the list; several tests set that counter back to zero after their preparations, so
 * that the next checks count what follows. A change outside a BeginUpdate/EndUpdate pair is
 * announced at once. Inside one it waits for the outermost end, where the picture names before and
 * after decide whether anything is announced.
 */
#include "browser/grid/image_info.h"
#include "grid_test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace woc {
namespace {

using test::FakePicture;

// Four cells showing "/p/a.jpg" … "/p/d.jpg", and a notifying selection that counts its
// announcements.
class SelectionListTest : public ::testing::Test {
protected:
    SelectionListTest()
    {
        const std::array<const char*, 4> names{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"};
        for (size_t i = 0; i < names.size(); ++i) {
            Pictures.push_back(std::make_unique<FakePicture>(QString::fromLatin1(names[i]), 400, 300));
            Cells.push_back(std::make_unique<TImageInfo>(Pictures.back().get()));
        }
        Selection.SetChangeHandler([this](TImageInfoSelectedList* sender) {
            EXPECT_EQ(sender, &Selection);
            ++Announced;
        });
    }
    // The index is not checked and must be 0 to 3.
    TImageInfo* Cell(int i) { return Cells[static_cast<size_t>(i)].get(); }

    // The order of these members matters: they are destroyed from the bottom up, so the list goes
    // before the cells it points to, and the cells before the pictures they borrow.
    std::vector<std::unique_ptr<FakePicture>> Pictures;
    std::vector<std::unique_ptr<TImageInfo>> Cells;
    TImageInfoSelectedList Selection{true};
    int Announced = 0;
};

TEST_F(SelectionListTest, AddingTwiceKeepsOneEntryAndAnnouncesOnce)
{
    EXPECT_EQ(Selection.Add(Cell(0)), 0);
    EXPECT_EQ(Selection.Add(Cell(1)), 1);
    // The repeated add returns the index of the existing entry and leaves the count of
    // announcements at the two real additions.
    EXPECT_EQ(Selection.Add(Cell(0)), 0);
    EXPECT_EQ(Selection.Count(), 2);
    EXPECT_EQ(Announced, 2);
    EXPECT_TRUE(Cell(0)->Selected);
    EXPECT_TRUE(Cell(1)->Selected);
}

TEST_F(SelectionListTest, RemovingAnAbsentCellGivesMinusOneAndClearsAStrayMark)
{
    Selection.Add(Cell(0));
    Cell(2)->Selected = true; // marked, but not a member
    Announced = 0;
    EXPECT_EQ(Selection.Remove(Cell(2)), -1);
    EXPECT_FALSE(Cell(2)->Selected);
    EXPECT_EQ(Selection.Remove(nullptr), -1);
    EXPECT_EQ(Announced, 0);

    EXPECT_EQ(Selection.Remove(Cell(0)), 0);
    EXPECT_FALSE(Cell(0)->Selected);
    EXPECT_EQ(Announced, 1);
    EXPECT_EQ(Selection.Count(), 0);
}

TEST_F(SelectionListTest, NestedBracketsAnnounceOnceAtTheOutermostEnd)
{
    Selection.BeginUpdate();
    Selection.Add(Cell(0));
    // The depth goes 1, 2, 1, 0 through this test; the inner end brings it back to 1, so the three
    // additions wait for the last end.
    Selection.BeginUpdate();
    Selection.Add(Cell(1));
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 0);
    Selection.Add(Cell(2));
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 1);
    // An unmatched end is ignored.
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 1);
    // The count stops at 0 rather than going to -1, so the next BeginUpdate opens an outermost
    // bracket again.
    EXPECT_EQ(Selection.UpdateCount(), 0);
}

TEST_F(SelectionListTest, ClearAndReAddInsideABracketIsSilentOneMoreAnnouncesOnce)
{
    Selection.Add(Cell(0));
    Selection.Add(Cell(1));
    Announced = 0;

    // The members before and after are the same two in another order, and order does not count as
    // a change.
    Selection.BeginUpdate();
    Selection.Clear();
    EXPECT_FALSE(Cell(0)->Selected);
    Selection.Add(Cell(1));
    Selection.Add(Cell(0));
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 0);
    EXPECT_TRUE(Cell(0)->Selected);

    Selection.BeginUpdate();
    Selection.Clear();
    Selection.Add(Cell(0));
    Selection.Add(Cell(1));
    Selection.Add(Cell(2));
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 1);

    // A clear outside a bracket is one bracket of its own: one announcement.
    Selection.Clear();
    EXPECT_EQ(Announced, 2);
    EXPECT_EQ(Selection.Count(), 0);
}

TEST_F(SelectionListTest, ReorderingAndSwappingForACellOfTheSameNameAreSilent)
{
    Selection.Add(Cell(0));
    Selection.Add(Cell(1));
    Announced = 0;
    Selection.BeginUpdate();
    Selection.Exchange(0, 1);
    // Even an explicit Changed() announces nothing when the bracket ends with the members it began
    // with.
    Selection.Changed();
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 0);

    // Another cell showing a picture of the same name counts as the same member.
    FakePicture twin(QStringLiteral("/p/a.jpg"), 10, 10);
    TImageInfo twinCell(&twin);
    Selection.BeginUpdate();
    Selection.Remove(Cell(0));
    Selection.Add(&twinCell);
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 0);

    // A name differing only in case is a different picture.
    FakePicture upper(QStringLiteral("/p/A.jpg"), 10, 10);
    TImageInfo upperCell(&upper);
    Selection.BeginUpdate();
    Selection.Remove(&twinCell);
    Selection.Add(&upperCell);
    Selection.EndUpdate();
    EXPECT_EQ(Announced, 1);
}

TEST_F(SelectionListTest, ANonNotifyingListLeavesTheMarksAndAnnouncesNothing)
{
    // Built with false, the list neither sets nor clears Selected: cell 0 stays unmarked after
    // being added, and the mark set by hand on cell 1 outlasts both Remove and Clear.
    TImageInfoSelectedList drawn(false);
    int calls = 0;
    drawn.SetChangeHandler([&calls](TImageInfoSelectedList*) { ++calls; });
    Cell(1)->Selected = true;
    drawn.Add(Cell(0));
    drawn.Add(Cell(1));
    EXPECT_FALSE(Cell(0)->Selected);
    drawn.BeginUpdate();
    drawn.Remove(Cell(1));
    drawn.EndUpdate();
    drawn.Clear();
    EXPECT_TRUE(Cell(1)->Selected);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(drawn.Count(), 0);
}

TEST(ImageInfoTest, AnOwningCellFreesItsPictureAnOtherLeavesIt)
{
    // The flags are declared before the shared picture, which holds a pointer to one of them, so
    // they outlive it.
    bool ownedFreed = false;
    bool sharedFreed = false;
    FakePicture shared(QStringLiteral("/p/s.jpg"), 10, 10, &sharedFreed);
    {
        TImageInfoList cells;
        cells.Add(std::make_unique<TImageInfo>(std::make_unique<FakePicture>(QStringLiteral("/p/o.jpg"), 10, 10, &ownedFreed)));
        cells.Add(std::make_unique<TImageInfo>(&shared));
        EXPECT_TRUE(cells.Get(0)->OwnsImage());
        EXPECT_FALSE(cells.Get(1)->OwnsImage());
        EXPECT_FALSE(cells.Get(0)->Delivered);
        EXPECT_EQ(cells.Get(0)->GetImageData()->GetName(), QStringLiteral("/p/o.jpg"));
        // An index past the last cell gives null instead of failing.
        EXPECT_EQ(cells.Get(2), nullptr);
    }
    EXPECT_TRUE(ownedFreed);
    EXPECT_FALSE(sharedFreed);
}

} // namespace
} // namespace woc
