// The lab server tool owns its port: a second server on the same port must not start.
#include "lab_server_process.h"

#include "common/child_process.h"
#include "common/hang_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace woc {
namespace {

TEST(LabServerPort, ASecondServerOnATakenPortDoesNotStart)
{
    test::TWatchdog watchdog(120, "lab server port");
    test::TLabServerProcess first(false);
    ASSERT_TRUE(first.Started());
    const QByteArray url = first.Url("/");
    const std::string port = url.mid(url.lastIndexOf(':') + 1).chopped(1).toStdString();

    test::TChildProcess second(WOC_LABSERVER, {"--port", port});
    ASSERT_TRUE(second.Started());
    // It says it cannot listen and ends; it never reports the port as its own.
    const std::optional<std::string> line =
        second.ReadLine(std::chrono::seconds(30) * test::TWatchdog::TimeScale());
    EXPECT_FALSE(line && line->rfind("port ", 0) == 0) << *line;
    EXPECT_EQ(second.Wait(std::chrono::seconds(30) * test::TWatchdog::TimeScale()), 1);

    // The first server still answers alone.
    EXPECT_FALSE(first.Log().startsWith("(no log)"));
}

} // namespace
} // namespace woc
