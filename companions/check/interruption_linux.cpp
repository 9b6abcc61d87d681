#include "companions/check/interruption.h"

#include <csignal>

#include <unistd.h>

namespace {

std::atomic<bool>* g_stopRequested = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void RequestStop(int) {
    if (g_stopRequested != nullptr) {
        g_stopRequested->store(true);
    }
}

}  // namespace

void StopOnInterrupt(std::atomic<bool>& stopRequested) {
    g_stopRequested = &stopRequested;
    // Without SA_RESTART, so that a signal cuts the wait for the next datagram short.
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}
