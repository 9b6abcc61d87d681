/*
 * Words the line printed when listening starts and the progress line rewritten while listening
 * goes on, built from the time elapsed and the tally so far.
 */
#include "companions/check/progress_text.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "companions/check/wrapped_text.h"
#include "companions/common/list_text.h"
#include "telemetry/gauge_packet.h"

namespace {

std::string WholeSeconds(double seconds) {
    std::array<char, 32> text{};
    // %.0f rounds to the nearest whole number, so callers pass values they have already rounded.
    std::snprintf(text.data(), text.size(), "%.0f s", seconds);
    return text.data();
}

}  // namespace

std::string FormatListeningLine(std::optional<std::chrono::duration<double>> listenFor) {
    const std::string where = "Listening on 0.0.0.0:" + std::to_string(kGaugePort);
    if (!listenFor) {
        return where + " until Ctrl+C.";
    }
    std::array<char, 32> seconds{};
    // %g drops trailing zeros, so 30 shows as "30 s" and 2.5 as "2.5 s".
    std::snprintf(seconds.data(), seconds.size(), "%g s", listenFor->count());
    return where + " for " + seconds.data() + "; Ctrl+C ends it early.";
}

std::string FormatProgressLine(const CheckProgress& progress,
                               std::optional<std::chrono::duration<double>> listenFor) {
    const std::chrono::duration<double> elapsed = progress.elapsed;
    // With a limit, the seconds left are rounded up and never go below 0: a 30 s limit with 12.4 s
    // elapsed gives "18 s left". Without a limit, the elapsed time is rounded down.
    const std::string when =
        listenFor
            ? WholeSeconds(std::max(0.0, std::ceil(listenFor->count() - elapsed.count()))) + " left"
            : WholeSeconds(std::floor(elapsed.count()));
    const SenderTally& tally = progress.tally;
    // Counts the senders listed one by one plus those counted only in total.
    const auto senders = static_cast<std::int64_t>(tally.Senders().size()) + tally.OtherSenders();
    const std::int64_t ipv6 = tally.IPv6().count;
    const std::string from = " from " + Counted(senders, "sender", "senders");
    const std::string counts = ", " + std::to_string(tally.GaugeCount()) + " of 92 bytes" +
                               (ipv6 > 0 ? "; " + std::to_string(ipv6) + " over IPv6" : "");
    const std::string datagrams = when + ": " + Counted(tally.Total(), "datagram", "datagrams");
    // A line wider than the terminal would wrap, and its rewriting in place with it.
    const std::string line = datagrams + from + counts;
    // When the full line is too wide, the sender part is the one dropped.
    return line.size() <= kReportWidth ? line : datagrams + counts;
}
