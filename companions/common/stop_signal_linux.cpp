#include "companions/common/stop_signal.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <poll.h>
#include <unistd.h>

namespace {

std::atomic<bool>* g_stopRequested = nullptr;
bool g_endOnRepeat = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void RequestStop(int signal) {
    if (g_stopRequested != nullptr && g_stopRequested->exchange(true) && g_endOnRepeat) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

void StopOnInterrupt(std::atomic<bool>& stopRequested, RepeatedStop repeated) {
    g_stopRequested = &stopRequested;
    g_endOnRepeat = repeated == RepeatedStop::EndsProcess;
    // Without SA_RESTART, so that a signal cuts the wait for the next datagram short.
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(stop, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

bool OutputClosed(std::FILE* stream) {
    return std::ferror(stream) != 0 && errno == EPIPE;
}

bool OutputReaderGone(std::FILE* stream) {
    // The writing end of a pipe without a reader polls as an error.
    pollfd output{fileno(stream), 0, 0};
    return poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
}
