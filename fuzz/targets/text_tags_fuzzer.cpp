// Text tags in language texts and lab data ("{lang:...}", "{price:...}", ...).
#include "fuzz/fuzz_target.h"

#include "app/core/language_texts.h"

#include <exception>

WOC_FUZZ_TARGET(text_tags)
{
    woc::fuzz::EnsureFuzzEnvironment();
    if (size == 0)
        return 0;
    // The first byte picks the default tag; the rest is the text.
    const int tag = data[0] % (woc::ttBaseFee + 1);
    try {
        (void)woc::ExpandTextTagsBytes(reinterpret_cast<const char*>(data + 1), size - 1, tag);
    } catch (const std::exception&) {
        // a tag whose back-end reports a missing price or file
    }
    return 0;
}
