// The index rules of page drags in the page strip: where a drag may start, where a page may go,
// and which drops change nothing.
#include "editor/photobook/page_thumb_drops.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(PageThumbDropsTest, TheFirstTwoAndTheLastThumbnailsStartNoPageDrag)
{
    const int count = 6;
    // With six thumbnails, indexes 0, 1 and 5 are barred and 2 to 4 may start a drag.
    const bool starts[count] = {false, false, true, true, true, false};
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CanStartPageDrag(i, count, true), starts[i]);
        EXPECT_FALSE(CanStartPageDrag(i, count, false)) << "a page that may not move";
    }
    // An index below the list must give false even though the page may move.
    EXPECT_FALSE(CanStartPageDrag(-1, count, true));
}

TEST(PageThumbDropsTest, InsertionMarksKeepTheCoverAndTheEndsInPlace)
{
    struct Case {
        const char* name;
        int item;
        bool rightToLeft, movable;
        // The expected insertion index, or -1 for no mark. Of the six places, 2 and 5 are accepted
        // left to right, where 0 and 1 are not; right to left, 1 and 4 are accepted and 5 is not.
        int mark;
    } cases[] = {
        {"the cover", 0, false, true, -1},         {"the first inner page", 1, false, true, -1},
        {"the third page", 2, false, true, 2},     {"the last place", 5, false, true, 5},
        {"beyond the list", 6, false, true, -1},   {"right to left: the first inner page", 1, true, true, 1},
        {"right to left: the last place", 5, true, true, -1}, {"right to left: before it", 4, true, true, 4},
        {"a page that may not move", 3, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageInsertionIndex(c.item, 6, c.rightToLeft, c.movable), c.mark);
    }
}

TEST(PageThumbDropsTest, APageDroppedOnItsOwnPlaceMovesNothing)
{
    // The arguments are the mark, the dragged page and the reading direction. Marks 3 and 4 are
    // the two sides of page 3: taken out and put in before page 4, it lands on 3 again. Right to
    // left, the neighbouring mark that changes nothing is 2 instead of 4.
    EXPECT_FALSE(PageDropMoves(3, 3, false)) << "its own place";
    EXPECT_FALSE(PageDropMoves(4, 3, false)) << "right after itself";
    EXPECT_TRUE(PageDropMoves(2, 3, false));
    EXPECT_TRUE(PageDropMoves(5, 3, false));
    EXPECT_FALSE(PageDropMoves(2, 3, true)) << "right to left: right before itself";
    EXPECT_TRUE(PageDropMoves(4, 3, true));
    EXPECT_FALSE(PageDropMoves(-1, 3, false)) << "no insertion mark";
}

} // namespace
} // namespace woc
