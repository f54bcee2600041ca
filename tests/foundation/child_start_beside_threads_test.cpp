// A child started through QProcess while other threads of the process run and take a lock
// leaves the process whole: threads still start after it, and what the lock orders stays
// ordered. The ThreadSanitizer build failed exactly here (its runtime took the child, which runs
// on the parent's memory, for a fork of the whole process: the next thread start ended the
// process and the lock history was lost), so this test runs in that build as in every other.
#include "common/hang_guard.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace woc {
namespace {

TEST(ChildStartBesideThreads, ThreadsStartAndTheLockHoldsAfterEachChild)
{
    test::TWatchdog guard(60, "children started beside a busy thread");
    std::mutex lock;
    long busyRounds = 0;
    long laterRounds = 0;
    long seenBusyRounds = 0;
    std::atomic<bool> stop{false};
    // Takes the lock all the time, so every child starts while another thread holds or wants it.
    std::thread busy([&] {
        while (!stop.load()) {
            std::lock_guard hold(lock);
            ++busyRounds;
        }
    });

    // Each case: a child that ends by itself with this exit code.
    const struct {
        const char* script;
        int code;
    } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"read x; exit 3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QProcess child;
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.script)});
        const bool started = child.waitForStarted(-1);
        child.closeWriteChannel();
        EXPECT_TRUE(started && child.waitForFinished(-1));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.code);

        // A thread started after the child, handing its count over under the same lock.
        std::thread later([&] {
            std::lock_guard hold(lock);
            ++laterRounds;
        });
        later.join();
        std::lock_guard hold(lock);
        seenBusyRounds = busyRounds;
    }

    stop = true;
    busy.join();
    EXPECT_EQ(laterRounds, long(std::size(cases)));
    EXPECT_GE(busyRounds, seenBusyRounds);
}

} // namespace
} // namespace woc
