// The rules of the automatic layout modes: the picture limit of a layout request, the
// de-duplication of the library's results, and the switches a drop leaves.
#include "editor/photobook/layout_alternatives.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(PictureLimitTest, DroppedPhotosShareTheLimitWithTheFilledFrames)
{
    // The filled frames use up the limit first and the photos get what is left: limit 4 with 3
    // filled leaves 1 of 3 photos requested and 2 extra. Frames beyond the limit are counted as
    // removed, never as a negative request: 6 filled against 4 gives 0 requested and 2 removed.
    struct Case {
        const char* name;
        int limit, filled, dropped;
        int requested, extra, removed;
    } cases[] = {
        {"three frames and three photos against four", 4, 3, 3, 1, 2, 0},
        {"everything fits", 4, 1, 3, 3, 0, 0},
        {"the frames alone reach the limit", 4, 4, 2, 0, 2, 0},
        {"the frames alone exceed it", 4, 6, 1, 0, 1, 2},
        {"no photos dropped", 4, 2, 0, 0, 0, 0},
        {"an empty print area", 4, 0, 7, 4, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPictureLimitSplit split = SplitAtPictureLimit(c.limit, c.filled, c.dropped);
        EXPECT_EQ(split.Requested, c.requested);
        EXPECT_EQ(split.Extra, c.extra);
        EXPECT_EQ(split.RemovedFrames, c.removed);
    }
}

TEST(LayoutResultsTest, AnIdSeenBeforeGivesNoSecondAlternativeExceptZero)
{
    EXPECT_EQ(DistinctLayoutResults({0x101, 0x101}), (std::vector<int>{0}));
    EXPECT_EQ(DistinctLayoutResults({0, 0x101}), (std::vector<int>{0, 1}));
    EXPECT_EQ(DistinctLayoutResults({0, 0}), (std::vector<int>{0, 1}));
    // The answer holds positions in the input, not ids. The second 7 (position 2) and the second 9
    // (position 4) drop out, which leaves 0, 1, 3 and 5.
    EXPECT_EQ(DistinctLayoutResults({7, 9, 7, 0, 9, 11}), (std::vector<int>{0, 1, 3, 5}));
    EXPECT_TRUE(DistinctLayoutResults({}).empty());
}

TEST(LayoutModesTest, SwitchesAfterADropFollowTheFramesAndTheControlKey)
{
    // An empty optional means "leave the switches alone" and differs from false, which turns them
    // off. The two rows with 1 filled, count 2 and no control key show it: an automatic area is
    // switched off, a manual one gives std::nullopt.
    struct Case {
        const char* name;
        int filled, count;
        bool autoOn, ctrl;
        std::optional<bool> modes;
    } cases[] = {
        {"an empty area and one photo: off", 0, 1, true, false, false},
        {"one filled frame and nothing dropped: off", 1, 0, true, true, false},
        {"one photo with the control key: on", 1, 1, false, true, true},
        {"one photo on an automatic area without the key: off", 1, 2, true, false, false},
        {"one photo on a manual area without the key: unchanged", 1, 2, false, false, std::nullopt},
        {"several filled frames: unchanged", 3, 2, true, true, std::nullopt},
        {"an empty area and two photos: unchanged", 0, 2, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutModesAfterDrop(c.filled, c.count, c.autoOn, c.ctrl), c.modes);
    }
}

} // namespace
} // namespace woc
