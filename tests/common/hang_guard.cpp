#include "common/hang_guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace woc::test {

TWatchdog::TWatchdog(std::chrono::seconds limit, std::string what) : m_what(std::move(what))
{
    if (m_what.empty()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_what = info ? std::string(info->test_suite_name()) + '.' + info->name() : std::string("the test");
    }
    // Not in the initializer list: the thread reads the members, so it starts after all of them.
    m_thread = std::thread([this, limit] { Watch(limit * TimeScale()); });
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
    const char* text = std::getenv("WOC_TEST_TIME_SCALE");
    const int scale = text ? std::atoi(text) : 1;
    return scale > 1 ? scale : 1;
}

void TWatchdog::Watch(std::chrono::seconds limit)
{
    std::unique_lock guard(m_lock);
    if (m_doneChanged.wait_for(guard, limit, [this] { return m_done; }))
        return;
    std::fprintf(stderr, "hang guard: %s did not finish within %lld s\n", m_what.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::abort();
}

} // namespace woc::test
