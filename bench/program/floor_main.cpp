// dashmere-floor: what the design costs with no window at all. Every 10 ms it
// polls the dashboard receiver once and decodes and formats what it took, exactly
// as the main window's timer does, and draws nothing. Ends on SIGTERM or SIGINT.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "readout/gauge_readout.h"
#include "telemetry/gauge_receiver.h"

namespace {

constexpr long kTickNs = 10'000'000;
constexpr long kSecondNs = 1'000'000'000;

std::atomic<bool> g_stop{false};

extern "C" void RequestStop(int) {
    g_stop.store(true);
}

// Keeps the readout observable so that the compiler cannot drop the formatting.
template <typename T>
void KeepAlive(const T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

timespec After(timespec time, long ns) {
    time.tv_nsec += ns;
    while (time.tv_nsec >= kSecondNs) {
        time.tv_nsec -= kSecondNs;
        ++time.tv_sec;
    }
    return time;
}

}  // namespace

int main() {
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    CAsyncSocket socket;
    OpenGaugeReceiver(socket);  // like the window: a dead receiver just shows nothing
    std::u16string senderAddress;
    unsigned int senderPort = 0;

    // Absolute deadlines, so that the work of one tick does not shift the next.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (!g_stop.load()) {
        deadline = After(deadline, kTickNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            if (g_stop.load()) {
                return 0;
            }
        }
        if (const auto packet = PollGaugePacket(socket, senderAddress, senderPort)) {
            const GaugeReadout readout = FormatGaugeReadout(*packet);
            KeepAlive(readout);
        }
    }
    return 0;
}
