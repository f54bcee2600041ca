/*
 * Maps action names to handlers in one process-wide table without a lock, so registration must end
 * before concurrent lookups begin.
 */
#include "wipe_actions.h"

#include <map>

namespace woc::labserver {

namespace {

std::map<std::string, TWIPEAction>& Actions()
{
    static std::map<std::string, TWIPEAction> actions;
    return actions;
}

} // namespace

// Registering a name again replaces its handler in place, so a pointer handed out earlier by
// FindWIPEAction then reaches the new one.
void RegisterWIPEAction(const std::string& action, TWIPEAction handler) { Actions()[action] = std::move(handler); }

const TWIPEAction* FindWIPEAction(const std::string& action)
{
    const auto it = Actions().find(action);
    return it == Actions().end() ? nullptr : &it->second;
}

std::string WIPEErrorAnswer(long code, const std::string& message)
{
    TWireWriter out;
    out.Open("wipeResponse").Open("TError");
    out.Field("errorCode", code).Field("errorMessage", message).Field("wipeVersion", "1.4");
    out.Close().Close();
    return out.Text();
}

} // namespace woc::labserver
