#include "common/hang_guard.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace woc;

namespace {

// Blocks for good: nothing ever wakes it.
void HangForever()
{
    std::mutex lock;
    std::condition_variable never;
    std::unique_lock guard(lock);
    never.wait(guard, [] { return false; });
}

} // namespace

TEST(HangGuardDeathTest, StopsABodyThatHangs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            test::TWatchdog watchdog(1, "the hanging body");
            HangForever();
        },
        "hang guard: the hanging body did not finish within [0-9]+ s");
}
