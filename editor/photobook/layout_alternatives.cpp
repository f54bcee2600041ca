/*
 * Settles by plain counting what a drop or a layout request leads to; the three functions are
 * independent, keep no state and can be called in any order.
 */
#include "editor/photobook/layout_alternatives.h"

#include <algorithm>
#include <set>

namespace woc {

TPictureLimitSplit SplitAtPictureLimit(int limit, int filledFrames, int dropped)
{
    TPictureLimitSplit split;
    dropped = std::max(0, dropped);
    filledFrames = std::max(0, filledFrames);
    if (limit <= 0 || filledFrames + dropped <= limit) {
        split.Requested = dropped;
        return split;
    }
    if (filledFrames < limit) {
        // Limit 10 with 7 filled frames and 5 dropped photos: 3 are requested and 2 are extra.
        split.Requested = limit - filledFrames;
        split.Extra = dropped - split.Requested;
    } else {
        split.RemovedFrames = filledFrames - limit;
        split.Extra = dropped;
    }
    return split;
}

std::vector<int> DistinctLayoutResults(const std::vector<int32_t>& layoutIds)
{
    std::vector<int> kept;
    std::set<int32_t> seen;
    for (int i = 0; i < static_cast<int>(layoutIds.size()); ++i) {
        const int32_t id = layoutIds[static_cast<size_t>(i)];
        // insert reports false for an id already held, so the first position of an id wins.
        if (id != 0 && !seen.insert(id).second)
            continue;
        kept.push_back(i);
    }
    return kept;
}

std::optional<bool> LayoutModesAfterDrop(int filled, int count, bool autoLayoutOn, bool ctrlDown)
{
    if ((filled == 0 && count < 2) || (filled == 1 && count == 0))
        return false;
    if (filled == 1) {
        // Ctrl is tested first and so wins over automatic layout.
        if (ctrlDown)
            return true;
        if (autoLayoutOn)
            return false;
    }
    return std::nullopt;
}

} // namespace woc
