#pragma once
// A program a test runs beside itself (a server, a tool), started with posix_spawn.
//
// Not QProcess: QProcess starts its child through a vfork-style clone whose child runs on the
// parent's memory, and the ThreadSanitizer runtime treats that child as a fork of the parent.
// Its bookkeeping for the child then lands in the parent: the parent's lock history is lost
// (later accesses under one mutex are reported as races) and the parent is marked as forked,
// so its next thread start is refused. The C library's posix_spawn runs its child on internal
// calls the tool does not see, so the parent's state stays whole; the ordinary build is served
// by the same code.
//
// The child's standard input and output are pipes to the test; its error output is the test's.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace woc::test {

class TChildProcess {
public:
    // Starts `program` (a path, no search) with `arguments`; Started() tells whether it ran.
    TChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Closes the child's input and waits for its end; a child still running after `kEndLimit`
    // is killed.
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next line of the child's output without its '\n'; nothing when the output ended or
    // no whole line came within `limit`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
    // Ends the child's input (servers of the tests end on it).
    void CloseInput();
    // Closes the input and waits up to `limit` for the child's end. The exit code, 128 + the
    // signal for a child ended by a signal, -1 when it did not end in time (it still runs) or
    // never started.
    int Wait(std::chrono::milliseconds limit);

    static constexpr std::chrono::seconds kEndLimit{30};

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
    bool m_outputEnded = false;
    std::optional<int> m_exit;
};

} // namespace woc::test
