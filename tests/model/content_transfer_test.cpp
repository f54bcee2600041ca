// Photos and texts moved into a new layout: positions kept while there is room, packed into the
// last slots when there is not.

#include "model/documents/content_transfer.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Checks how content is matched to the slots of a new layout, first as a plan of index pairs and
// then on real print areas. The plan takes a flag for each source that has content and the number
// of slots. The second test fills frames 0 and 2 of three, transfers them into two frames, and
// expects the photos to be moved, not copied.
TEST(ContentTransfer, Plan)
{
    using Moves = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        std::vector<bool> sources;
        int slots;
        // Each pair is a source index and the slot it goes to.
        Moves expected;
    };
    // With room for all sources the empty one keeps its place, so 2 stays in slot 2; with too few
    // slots it is skipped and 2 moves up to slot 1.
    const Case cases[] = {
        {"three sources, middle empty, into two slots", {true, false, true}, 2, {{0, 0}, {2, 1}}},
        {"the same into five slots", {true, false, true}, 5, {{0, 0}, {1, 1}, {2, 2}}},
        {"no slots", {true}, 0, {}},
        {"nothing to move", {false, false}, 1, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlanContentTransfer(c.sources, c.slots), c.expected);
    }
}

TEST(ContentTransfer, FramesMoveTheirPhotos)
{
    TPrintDef source(nullptr), target(nullptr);
    for (int i = 0; i < 3; ++i)
        source.InsertPictureDef(nullptr, -1);
    for (int i = 0; i < 2; ++i)
        target.InsertPictureDef(nullptr, -1);
    for (int i : {0, 2}) {
        TPhotoDef* photo = source.PictureDefs.GetItem(i)->Photo.get();
        photo->File = QStringLiteral("/photos/%1.jpg").arg(i);
        photo->OriginalFileName = photo->File;
        photo->Valid = true;
    }
    TransferPicturesFromPair(&target, &source, nullptr);
    EXPECT_EQ(target.PictureDefs.GetItem(0)->Photo->OriginalFileName, QStringLiteral("/photos/0.jpg"));
    EXPECT_EQ(target.PictureDefs.GetItem(1)->Photo->OriginalFileName, QStringLiteral("/photos/2.jpg"));
    EXPECT_FALSE(source.PictureDefs.GetItem(0)->Photo->Valid);
    EXPECT_FALSE(source.PictureDefs.GetItem(2)->Photo->Valid);
}

} // namespace
} // namespace woc
