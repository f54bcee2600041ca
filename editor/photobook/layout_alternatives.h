#pragma once
// The rules of the automatic layout modes that decide before the layout library is asked: how
// dropped photos share the library's picture limit with the frames a print area holds already,
// which of the library's results become alternatives, and how a print area's collage and
// automatic layout switches follow a drop.

#include <cstdint>
#include <optional>
#include <vector>

namespace woc {

// How the photos of a layout request meet the library's largest picture count.
struct TPictureLimitSplit {
    // Dropped photos that go into the request.
    int Requested = 0;
    // Dropped photos set aside: they become extra frames next to the layout.
    int Extra = 0;
    // Filled frames beyond the limit taken out of the request: their photos become frames again.
    int RemovedFrames = 0;
};

// With `filledFrames` filled frames and `dropped` photos against the picture limit: below the
// limit everything is requested; over it, the room the frames leave goes to the first dropped
// photos and the others are extra; when the frames alone reach the limit, the frames beyond it
// leave the request and every dropped photo is extra.
TPictureLimitSplit SplitAtPictureLimit(int limit, int filledFrames, int dropped);

// The results (by position) that become layout alternatives: a layout id seen before is passed
// over, except the id 0, which names no layout of the database.
std::vector<int> DistinctLayoutResults(const std::vector<int32_t>& layoutIds);

// What a drop of `count` photos on a print area with `filled` filled frames does to its collage
// and automatic layout switches (both take the same value), none when they stay.
std::optional<bool> LayoutModesAfterDrop(int filled, int count, bool autoLayoutOn, bool ctrlDown);

} // namespace woc
