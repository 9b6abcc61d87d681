/*
 * Starts a program through posix_spawnp with its standard output and error redirected into two
 * pipes, then lets a test read them without waiting past a deadline. The constructor leaves the
 * object holding the child's pid and the pipes' read ends. ReadSome polls both ends and appends
 * what arrives to m_outText and m_errText; WaitForOutput and Finish loop over it against a
 * steady-clock deadline, and Finish then reaps the child with wait4. The destructor kills and
 * reaps any child Finish did not reap, so a test that fails early leaves no process behind.
 */
#include "tests/support/running_program.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The child gets the test process's own environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Setting -1 makes a second call a no-op, so the error paths and the destructor can close the same
// descriptor without closing it twice.
void CloseIfOpen(int& descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

// Moves what is readable on `descriptor` into `text`; closes it at end of file.
void Drain(int& descriptor, std::string& text) {
    // One read of at most 4096 bytes per call; the caller polls again for more. A read of 0 is end
    // of file, and any error except EINTR also closes the descriptor so it is not polled again.
    std::array<char, 4096> buffer{};
    const ssize_t got = read(descriptor, buffer.data(), buffer.size());
    if (got > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        CloseIfOpen(descriptor);
    }
}

// Clamped at zero because poll treats a negative timeout as waiting forever; a deadline already
// passed becomes an immediate poll.
std::chrono::milliseconds Left(Clock::time_point deadline) {
    return std::max(0ms,
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program,
                               const std::vector<std::string>& arguments) {
    std::array<int, 2> outPipe{-1, -1};
    std::array<int, 2> errPipe{-1, -1};
    if (pipe2(outPipe.data(), O_CLOEXEC) != 0 || pipe2(errPipe.data(), O_CLOEXEC) != 0) {
        for (int* end : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]}) {
            CloseIfOpen(*end);
        }
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        m_pid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write ends. Until it does, the pipes never report end of file, so
    // ReadSome would never return false and Finish would wait out its whole timeout.
    CloseIfOpen(outPipe[1]);
    CloseIfOpen(errPipe[1]);
    m_out = outPipe[0];
    m_err = errPipe[0];
}

RunningProgram::~RunningProgram() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    CloseIfOpen(m_out);
    CloseIfOpen(m_err);
}

void RunningProgram::Signal(int signal) const {
    if (m_pid > 0) {
        kill(m_pid, signal);
    }
}

bool RunningProgram::ReadSome(std::chrono::milliseconds timeout) {
    if (m_out < 0 && m_err < 0) {
        return false;
    }
    // A descriptor already closed is -1, which poll skips.
    std::array<pollfd, 2> watched{{{m_out, POLLIN, 0}, {m_err, POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), static_cast<int>(timeout.count())) > 0) {
        if (m_out >= 0 && watched[0].revents != 0) {
            Drain(m_out, m_outText);
        }
        if (m_err >= 0 && watched[1].revents != 0) {
            Drain(m_err, m_errText);
        }
    }
    return true;
}

bool RunningProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (m_outText.find(text) == std::string::npos) {
        if (Left(deadline) == 0ms || !ReadSome(Left(deadline))) {
            return m_outText.find(text) != std::string::npos;
        }
    }
    return true;
}

RunningProgram::Result RunningProgram::Finish(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Left(deadline) > 0ms && ReadSome(Left(deadline))) {
    }
    Result result;
    // Both outputs closed means the program is ending; it has until the deadline.
    while (m_pid > 0) {
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(m_pid, &status, WNOHANG, &usage);
        if (done == m_pid) {
            m_pid = -1;
            result.peakResidentKiB = usage.ru_maxrss;
            if (WIFEXITED(status)) {
                result.exitCode = WEXITSTATUS(status);
            }
            break;
        }
        if (Left(deadline) == 0ms) {
            result.timedOut = true;
            break;  // the destructor kills it
        }
        poll(nullptr, 0, 5);
    }
    result.out = m_outText;
    result.err = m_errText;
    return result;
}

RunningProgram::Result RunToEnd(const std::string& program,
                                const std::vector<std::string>& arguments) {
    RunningProgram running(program, arguments);
    return running.Finish(60s);
}
