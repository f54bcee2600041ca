// The tests' starter of the lab server and other programs.
#include "common/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

namespace woc::test {
namespace {

constexpr std::chrono::seconds kLimit{60};

TEST(ChildProcess, HandsOverItsOutputLineByLineAndEndsWhenItsInputCloses)
{
    TChildProcess child("/bin/sh", {"-c", "echo first; printf 'sec'; printf 'ond\\n'; read x; echo \"after:$x\"; exit 3"});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.ReadLine(kLimit), "first");
    EXPECT_EQ(child.ReadLine(kLimit), "second");

    child.CloseInput();
    EXPECT_EQ(child.ReadLine(kLimit), "after:");
    EXPECT_EQ(child.Wait(kLimit), 3);
    EXPECT_EQ(child.ReadLine(kLimit), std::nullopt) << "the output ended with the child";
    EXPECT_EQ(child.Wait(kLimit), 3) << "the exit code is kept";
}

TEST(ChildProcess, AProgramThatCannotRunIsNotStarted)
{
    TChildProcess child("/nonexistent/program", {});
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(child.ReadLine(kLimit), std::nullopt);
    EXPECT_EQ(child.Wait(kLimit), -1);
}

// A test process that ignores a broken pipe must not hand that on: a server must still end on it.
TEST(ChildProcess, StartsWithTheDefaultActionOfSignalsTheTestIgnores)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    TChildProcess child("/bin/sh", {"-c", "kill -PIPE $$; echo survived"});
    ::sigaction(SIGPIPE, &before, nullptr);

    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.ReadLine(kLimit), std::nullopt);
    EXPECT_EQ(child.Wait(kLimit), 128 + SIGPIPE);
}

} // namespace
} // namespace woc::test
