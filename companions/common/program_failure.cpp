/*
 * Keeps the name that every message begins with and writes failures as one line on standard error,
 * handing back the exit status to return.
 */
#include "companions/common/program_failure.h"

#include <cstdio>
#include <string>

namespace {

// This is the name used until SetProgramName is called. It is only a view, so the name given there
// must outlive every later message.
std::string_view g_programName = "dashmere";

}  // namespace

void SetProgramName(std::string_view name) {
    g_programName = name;
}

std::string_view ProgramName() {
    return g_programName;
}

void Tell(std::string_view message) {
    std::fflush(stdout);  // what was printed before comes first on a shared terminal
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(g_programName.size()),
                 g_programName.data(), static_cast<int>(message.size()), message.data());
}

int Fail(std::string_view message, int status) {
    Tell(message);
    return status;
}

int FailUsage(std::string_view message) {
    return Fail(std::string(message) + " (see --help)", kExitUsage);
}
