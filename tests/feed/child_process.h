#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program run with its standard output and error captured. Every wait is bounded:
// a child still running when its time is up is killed.
class ChildProcess {
public:
    struct Result {
        std::optional<int> exitCode;  // none when killed by a signal or timed out
        bool timedOut = false;
        std::string out;
        std::string err;
    };

    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Started() const { return m_pid > 0; }
    void Signal(int signal) const;
    Result Wait(std::chrono::milliseconds timeout);

private:
    void KillAndReap();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};
