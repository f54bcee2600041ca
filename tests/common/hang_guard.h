#pragma once
// The tests' guard against a hang: a test that is not done within its limit ends the whole
// process with a message naming it, so a deadlock fails the run instead of stalling it.
//
// The entry of every test executable arms one per test with a generous limit; a test that waits
// on a thread keeps one of its own with a limit that fits it. Limits are multiplied by the
// environment variable WOC_TEST_TIME_SCALE (a whole number, default 1) for slow builds such as
// the ThreadSanitizer one.
//
// A long test made of many short steps (the editor sweep) tells each step's start with
// ReportTestProgress(): its per-test guard then fires only when one stretch without progress
// passes the limit, so a loaded machine that makes the whole run slow is not taken for a hang.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace woc::test {

class TWatchdog {
public:
    // `what` names the guarded work in the message (default: the running test).
    explicit TWatchdog(std::chrono::seconds limit, std::string what = {});
    enum class TProgress { Ignored, Extends };
    // With TProgress::Extends, each ReportTestProgress() gives the guarded work its limit again.
    TWatchdog(std::chrono::seconds limit, TProgress progress);
    explicit TWatchdog(int seconds, std::string what = {}) : TWatchdog(std::chrono::seconds(seconds), std::move(what)) {}
    // Disarms the guard; returns once its thread has ended.
    ~TWatchdog();

    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

    // WOC_TEST_TIME_SCALE, at least 1.
    static int TimeScale();

private:
    void Watch(std::chrono::seconds limit);
    void Start(std::chrono::seconds limit);

    std::string m_what;
    TProgress m_progress = TProgress::Ignored;
    std::mutex m_lock;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    // Started in the constructor's body, once every member above exists.
    std::thread m_thread;
};

// Tells the per-test guards that opted in that the running test moved on.
void ReportTestProgress();

} // namespace woc::test
