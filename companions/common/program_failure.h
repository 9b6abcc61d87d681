#pragma once

#include <string_view>

// How a companion says that it cannot go on: "NAME: one line" on standard error,
// and an exit status its manual page lists. Each program sets its name once.

// A bad command line, in every companion.
inline constexpr int kExitUsage = 2;

void SetProgramName(std::string_view name);
std::string_view ProgramName();

// Writes "NAME: message" as one line to standard error, after what standard output
// holds so far.
void Tell(std::string_view message);

// Tell, then yields `status`.
int Fail(std::string_view message, int status);

// Fail for a bad command line: the message, then where to read more.
int FailUsage(std::string_view message);
