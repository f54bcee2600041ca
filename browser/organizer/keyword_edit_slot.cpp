/*
 * Keeps one process-wide pointer and hands it out by reference for replacing.
 */
#include "browser/organizer/keyword_edit_slot.h"

namespace woc {

IKeywordEditTaker*& OrganizingKeywordTaker()
{
    static IKeywordEditTaker* taker = nullptr;
    return taker;
}

} // namespace woc
