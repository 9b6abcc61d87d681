#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program started with its standard output and error captured, which a test can
// watch while it runs. Every wait is bounded; a program still running when the
// object goes is killed.
class RunningProgram {
public:
    struct Result {
        std::optional<int> exitCode;  // none when killed by a signal or timed out
        bool timedOut = false;
        std::string out;
        std::string err;
        long peakResidentKiB = 0;  // the program's largest resident set, once reaped
    };

    RunningProgram(const std::string& program, const std::vector<std::string>& arguments);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    bool Started() const { return m_pid > 0; }
    void Signal(int signal) const;

    // Reads standard output until it holds `text`; false if it does not within `timeout`.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);

    // What the program has written so far, for a failure's message.
    std::string OutputSoFar() const { return m_outText + m_errText; }

    // Reads to the end of both outputs and reaps the program.
    Result Finish(std::chrono::milliseconds timeout);

private:
    // Reads what is there within `timeout`; false once both outputs are closed.
    bool ReadSome(std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outText;
    std::string m_errText;
};

// Runs `program` to its end.
RunningProgram::Result RunToEnd(const std::string& program,
                                const std::vector<std::string>& arguments);
