#include "common/hang_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// A long test of short steps reports each step: its guard fires only when one step hangs, not
// when all of them together take longer than the limit.
TEST(HangGuardDeathTest, AGuardThatFollowsProgressStopsOnlyAStepThatHangs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using namespace std::chrono_literals;
    const auto limit = 2s;
    {
        test::TWatchdog watchdog(limit, test::TWatchdog::TProgress::Extends);
        const auto end = std::chrono::steady_clock::now() + limit * test::TWatchdog::TimeScale() + 1s;
        while (std::chrono::steady_clock::now() < end) {
            test::ReportTestProgress();
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_DEATH(
        {
            test::TWatchdog watchdog(limit, test::TWatchdog::TProgress::Extends);
            test::ReportTestProgress();
            HangForever();
        },
        "hang guard: .* did not finish within [0-9]+ s of its last progress");
    // A guard that does not follow progress keeps its whole limit.
    EXPECT_DEATH(
        {
            test::TWatchdog watchdog(1, "the sequence");
            for (;;) {
                test::ReportTestProgress();
                std::this_thread::sleep_for(100ms);
            }
        },
        "hang guard: the sequence did not finish within [0-9]+ s");
}
