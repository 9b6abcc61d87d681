// dashmere-bench-latency --window ID [--count N] [--port P] [--seed S] [--raw FILE]
// Measures how long after a datagram's send the window's pixels change: it sends
// datagrams whose Time differs from the one shown, each at a random phase of the
// receiver's 10 ms tick, and waits for the X server's damage report on the window.
// Prints one line: latency_ms p50=... p99=... max=... count=... missed=...
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "telemetry/gauge_datagram_writer.h"
#include "tests/support/udp_sender.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kExitUsage = 2;
constexpr auto kTick = std::chrono::milliseconds(10);
// Long enough for the previous update to have been drawn before the next send.
constexpr auto kSettle = std::chrono::milliseconds(25);
constexpr auto kGiveUp = std::chrono::milliseconds(1000);

struct Options {
    Window window = 0;
    int count = 500;
    std::uint16_t port = kGaugePort;
    unsigned int seed = 1;
    std::string rawPath;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--window") {
            options.window = std::strtoul(value, nullptr, 0);
        } else if (name == "--count") {
            options.count = std::atoi(value);
        } else if (name == "--port") {
            options.port = static_cast<std::uint16_t>(std::atoi(value));
        } else if (name == "--seed") {
            options.seed = static_cast<unsigned int>(std::strtoul(value, nullptr, 0));
        } else if (name == "--raw") {
            options.rawPath = value;
        } else {
            return std::nullopt;
        }
    }
    if (options.window == 0 || options.count <= 0 || argc % 2 == 0) {
        return std::nullopt;
    }
    return options;
}

class DamageWatch {
public:
    DamageWatch(Display* display, Window window, int eventBase)
        : m_display(display),
          m_eventBase(eventBase),
          m_damage(XDamageCreate(display, window, XDamageReportNonEmpty)) {}
    ~DamageWatch() { XDamageDestroy(m_display, m_damage); }
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    // Marks everything repaired and drops the reports already queued.
    void Reset() {
        XDamageSubtract(m_display, m_damage, None, None);
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // The moment the next damage report arrives, if one does before `deadline`.
    std::optional<Clock::time_point> WaitForDamage(Clock::time_point deadline) {
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == m_eventBase + XDamageNotify) {
                    return Clock::now();
                }
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd connection{XConnectionNumber(m_display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()));
        }
    }

private:
    Display* m_display;
    int m_eventBase;
    Damage m_damage;
};

// The datagram for one sample: only its time stamp changes, so only the time text
// repaints.
std::array<std::byte, kGaugePacketSize> DatagramWithTime(std::int32_t time) {
    GaugePacket packet;
    packet.Time = time;
    return EncodeGaugeDatagram(packet);
}

double Percentile(std::vector<double> sorted, double fraction) {
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest sample at or above `fraction` of them.
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fputs(
            "usage: dashmere-bench-latency --window ID [--count N] [--port P] [--seed S]"
            " [--raw FILE]\n",
            stderr);
        return kExitUsage;
    }
    Display* display = XOpenDisplay(nullptr);
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &eventBase, &errorBase)) {
        std::fputs("dashmere-bench-latency: no display with the DAMAGE extension\n", stderr);
        return kExitUsage;
    }

    std::vector<double> samples;
    int missed = 0;
    {
        DamageWatch damage(display, options->window, eventBase);
        UdpSender sender;
        std::mt19937 random(options->seed);
        std::uniform_int_distribution<long> phaseUs(0,
                                                    std::chrono::microseconds(kTick).count() - 1);

        // The first datagram replaces every template text; it is not counted.
        for (int i = 0; i <= options->count; ++i) {
            std::this_thread::sleep_for(kSettle + std::chrono::microseconds(phaseUs(random)));
            damage.Reset();
            const Clock::time_point sent = Clock::now();
            if (!sender.SendTo(options->port, DatagramWithTime(1000 + i))) {
                std::fputs("dashmere-bench-latency: the datagram was refused\n", stderr);
                return 1;
            }
            const auto drawn = damage.WaitForDamage(sent + kGiveUp);
            if (i == 0) {
                continue;
            }
            if (drawn) {
                samples.push_back(Milliseconds(*drawn - sent).count());
            } else {
                ++missed;
            }
        }
    }
    XCloseDisplay(display);

    if (!options->rawPath.empty()) {
        if (FILE* raw = std::fopen(options->rawPath.c_str(), "w")) {
            for (const double sample : samples) {
                std::fprintf(raw, "%.3f\n", sample);
            }
            std::fclose(raw);
        }
    }
    if (samples.empty()) {
        std::printf("latency_ms p50=nan p99=nan max=nan count=0 missed=%d\n", missed);
        return 1;
    }
    std::printf("latency_ms p50=%.3f p99=%.3f max=%.3f count=%zu missed=%d\n",
                Percentile(samples, 0.50), Percentile(samples, 0.99),
                *std::max_element(samples.begin(), samples.end()), samples.size(), missed);
    return 0;
}
