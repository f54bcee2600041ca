/*
 * Resets address records in place, leaving other user fields untouched.
 */
#include "app/core/woc_user.h"

namespace woc {

void ClearUserAddresses(TWOCUser& user)
{
    for (TWOCUserAddress& address : user.Addresses)
        address = TWOCUserAddress{};
}

} // namespace woc
