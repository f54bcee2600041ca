#include "common/hang_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace woc::test {

namespace {

std::atomic<std::uint64_t> g_progress{0};

} // namespace

void ReportTestProgress()
{
    g_progress.fetch_add(1, std::memory_order_relaxed);
}

TWatchdog::TWatchdog(std::chrono::seconds limit, std::string what) : m_what(std::move(what))
{
    Start(limit);
}

TWatchdog::TWatchdog(std::chrono::seconds limit, TProgress progress) : m_progress(progress)
{
    Start(limit);
}

void TWatchdog::Start(std::chrono::seconds limit)
{
    if (m_what.empty()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_what = info ? std::string(info->test_suite_name()) + '.' + info->name() : std::string("the test");
    }
    // Not in the initializer list: the thread reads the members, so it starts after all of them.
    // The scale is read here, not on the thread: tests change the environment while the guard
    // watches, and reading it beside a change is a race.
    const std::chrono::seconds scaled = limit * TimeScale();
    m_thread = std::thread([this, scaled] { Watch(scaled); });
}

TWatchdog::~TWatchdog()
{
    {
        std::lock_guard guard(m_lock);
        m_done = true;
    }
    m_doneChanged.notify_all();
    m_thread.join();
}

int TWatchdog::TimeScale()
{
    // Read once, at the first guard, before any test changes the environment.
    static const int scale = [] {
        const char* text = std::getenv("WOC_TEST_TIME_SCALE");
        const int value = text ? std::atoi(text) : 1;
        return value > 1 ? value : 1;
    }();
    return scale;
}

void TWatchdog::Watch(std::chrono::seconds limit)
{
    std::unique_lock guard(m_lock);
    std::uint64_t seen = g_progress.load(std::memory_order_relaxed);
    for (;;) {
        if (m_doneChanged.wait_for(guard, limit, [this] { return m_done; }))
            return;
        const std::uint64_t now = g_progress.load(std::memory_order_relaxed);
        if (m_progress == TProgress::Ignored || now == seen)
            break;
        seen = now;
    }
    std::fprintf(stderr, "hang guard: %s did not finish within %lld s%s\n", m_what.c_str(),
                 static_cast<long long>(limit.count()),
                 m_progress == TProgress::Extends ? " of its last progress" : "");
    std::fflush(stderr);
    std::abort();
}

} // namespace woc::test
