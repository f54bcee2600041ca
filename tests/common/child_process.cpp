/*
 * Runs a program on two pipes and gives a test its output line by line and its exit code. The
 * constructor either fills the pid and both pipe ends or leaves them all at -1, which the other
 * methods take as not started. ReadLine gathers raw output in a buffer that outlives the call, and
 * Wait keeps the exit code once the child is reaped. The destructor goes through Wait first, so a
 * child that ends when its input closes is not killed.
 */
#include "common/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace woc::test {

namespace {

using Clock = std::chrono::steady_clock;

// Setting the descriptor to -1 makes a second call harmless: Wait and the destructor both close
// the input, and the number may belong to another file by then.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int ExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

TChildProcess::TChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    // Close-on-exec on every end: the child keeps only the two it gets as 0 and 1, and children
    // other threads start meanwhile inherit none.
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    // The members do not own the first pair yet, so it has to be closed by hand here.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }

    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of `words`, which must not change or grow until the spawn
    // is done. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

    // The child starts with no blocked signal and the default action for the ones the test
    // process may ignore (a server must still end on a broken pipe or a kill from the shell).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the spawn ignores the mask and the default set stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // The result is the error number itself, zero on success.
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    ::close(input[0]);
    ::close(output[1]);
    if (failed != 0) {
        ::close(input[1]);
        ::close(output[0]);
        return;
    }
    // Reached only after a successful spawn. The parent's copy of the child's output end is closed
    // by now; left open, it would keep ReadLine from ever seeing the end of the output.
    m_pid = pid;
    m_input = input[1];
    m_output = output[0];
}

TChildProcess::~TChildProcess()
{
    // Wait gives -1 for a child that still runs. The blocking waitpid after the kill reaps it, so
    // no zombie stays behind.
    if (Started() && Wait(kEndLimit) < 0 && !m_exit) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    CloseFd(m_input);
    CloseFd(m_output);
}

std::optional<std::string> TChildProcess::ReadLine(std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        // The buffer is searched before the clock is looked at, so a line already received is
        // returned even with a limit of zero. From "ab\ncd" the call returns "ab" and keeps "cd"
        // for the next one.
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        if (m_output < 0 || m_outputEnded)
            return std::nullopt;
        // Worked out anew each round, so partial reads and interrupted calls do not stretch the
        // limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{m_output, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::read(m_output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // An end or a read error is remembered and the loop goes round once more. An unfinished
        // last line stays in the buffer and is not returned.
        if (got <= 0) {
            m_outputEnded = true;
            continue;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

void TChildProcess::CloseInput()
{
    CloseFd(m_input);
}

int TChildProcess::Wait(std::chrono::milliseconds limit)
{
    CloseInput();
    // A reaped pid may be given to another process, so later calls answer from the stored code.
    if (m_exit)
        return *m_exit;
    if (!Started())
        return -1;
    // No wait with a limit exists for one child; a short poll of its state serves the test.
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_exit = ExitCode(status);
            return *m_exit;
        }
        if (ended < 0 && errno != EINTR)
            return -1;
        // Checked after waitpid, so even a limit of zero looks at the child once.
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace woc::test
