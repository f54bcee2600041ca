/*
 * Gives out the current date and time from a replaceable function, which runs under the same lock
 * that guards replacing it.
 */
#include "app/core/app_clock.h"

#include <mutex>

namespace woc {

namespace {
std::mutex g_clockLock;
std::function<QDateTime()> g_clock;
} // namespace

QDateTime AppNow()
{
    std::lock_guard guard(g_clockLock);
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void SetAppClock(std::function<QDateTime()> clock)
{
    std::lock_guard guard(g_clockLock);
    g_clock = std::move(clock);
}

} // namespace woc
