/*
 * Keeps the maker in a function-local static, constructed on first use; setting it again replaces
 * the earlier one.
 */
#include "browser/organizer/slide_control_bar.h"

#include <utility>

namespace woc {

namespace {
TSlideControlBarMaker& Slot()
{
    static TSlideControlBarMaker maker;
    return maker;
}
} // namespace

void SetSlideControlBarClass(TSlideControlBarMaker maker) { Slot() = std::move(maker); }

const TSlideControlBarMaker& SlideControlBarClass() { return Slot(); }

} // namespace woc
