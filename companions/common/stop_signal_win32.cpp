#include "companions/common/stop_signal.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "companions/common/console_interrupt_win32.h"

namespace {

std::atomic<bool>* g_stopRequested = nullptr;
HANDLE g_interruptEvent = nullptr;
bool g_endOnRepeat = false;

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI RequestStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;  // closing the console or logging off: the system's default
    }
    if (g_stopRequested->exchange(true) && g_endOnRepeat) {
        return FALSE;  // the system's default: the process ends
    }
    SetEvent(g_interruptEvent);
    return TRUE;
}

}  // namespace

void* ConsoleInterruptEvent() {
    return g_interruptEvent;
}

void StopOnInterrupt(std::atomic<bool>& stopRequested, RepeatedStop repeated) {
    g_stopRequested = &stopRequested;
    g_endOnRepeat = repeated == RepeatedStop::EndsProcess;
    if (g_interruptEvent == nullptr) {
        // Manual reset: it stays set for every wait after the interruption.
        g_interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(RequestStop, TRUE);
    }
}

bool IsTerminal(std::FILE* stream) {
    // A console that takes the live line's control sequences: the console output
    // set-up turns them on where the console can. A file, a pipe or the NUL device is
    // no console, whatever _isatty says of the last.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool OutputClosed(std::FILE* stream) {
    // The runtime names every system error it has no errno for EINVAL, and a write
    // that wrote only part too: only the system's own code tells a reader that went
    // away. Wine reports a Unix pipe without a reader as not connected.
    if (std::ferror(stream) == 0 || (errno != EPIPE && errno != EINVAL)) {
        return false;
    }
    const unsigned long error = _doserrno;
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

bool OutputReaderGone(std::FILE* /*stream*/) {
    return false;  // noticed at the next write instead
}
