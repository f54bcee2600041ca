#pragma once
// Remote methods of the WIPE side that live in files of their own (the order routes): the side
// checks the envelope and the session, then hands the request container to the action's
// handler. Registered once at start, read by the side's handlers afterwards.

#include "wipe_wire.h"

#include <functional>
#include <string>

namespace woc::labserver {

// The answer envelope for a request container of a valid session; `customer` is the address of
// the customer logged in on that session (empty when none is).
using TWIPEAction =
    std::function<std::string(const TWireNode& payload, const std::string& sessionID, const std::string& customer)>;

void RegisterWIPEAction(const std::string& action, TWIPEAction handler);
// The handler of the action; none when no file registered it.
const TWIPEAction* FindWIPEAction(const std::string& action);

// The "TError" answer with WIPE's code and message.
std::string WIPEErrorAnswer(long code, const std::string& message);

} // namespace woc::labserver
