/*
 * Builds everything the relay says: the start text, the live line, the final report and the line
 * for a port held by another process. Rates come from differences between two tallies divided by
 * the time between them. Skipped and other-size counts are shown as running totals. Failure
 * reasons and process names come from outside the program, so they pass through EscapeControls
 * before they are shown.
 */
#include "companions/feed/relay_text.h"

#include <array>
#include <cstdio>
#include <string>

#include "companions/common/terminal_text.h"

namespace {

// The rate is rounded to a whole number: 10 over 3 s gives 3.33, shown as "3/s". A zero or
// negative interval shows 0/s instead of dividing.
std::string PerSecond(std::int64_t count, std::chrono::steady_clock::duration over) {
    const double seconds = std::chrono::duration<double>(over).count();
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.0f/s",
                  seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
    return text.data();
}

std::string Datagrams(std::int64_t count) {
    // Only a count of exactly 1 is singular, so 0 reads "0 datagrams".
    return std::to_string(count) + (count == 1 ? " datagram" : " datagrams");
}

// With no failures the line is empty, so the report gains nothing. A missing reason leaves nothing
// after the colon.
std::string FailureLine(const RelayDelivery& delivery) {
    if (delivery.failed == 0) {
        return {};
    }
    return "  " + std::to_string(delivery.failed) +
           " more could not be sent: " + EscapeControls(delivery.lastFailure.value_or("")) + "\n";
}

}  // namespace

std::string FormatRelayStart(const std::string& listening, const std::string& window,
                             std::span<const std::string> copies) {
    std::string text = "Relaying UDP " + listening + " to the window at " + window + ".\n" +
                       "Only 92-byte datagrams go to the window, paced for its 10 ms poll.\n";
    for (const std::string& copy : copies) {
        text += "Copying every datagram to " + copy + ".\n";
    }
    return text + "Ctrl+C ends it.\n";
}

std::string FormatRelayLiveLine(const RelayTally& now, const RelayTally& before,
                                std::chrono::steady_clock::duration since) {
    // The two rates use differences between the tallies, while the skipped count is the running
    // total.
    std::string line = "in " + PerSecond(now.received - before.received, since) +
                       ", to the window " + PerSecond(now.window.sent - before.window.sent, since) +
                       ", " + std::to_string(now.skipped) + " skipped as older";
    // Other sizes are mentioned only once at least one has arrived.
    if (now.otherSizes > 0) {
        line += ", " + std::to_string(now.otherSizes) + " of other sizes";
    }
    return line;
}

std::string FormatRelayReport(const RelayTally& tally, const std::string& window,
                              std::span<const std::string> copies) {
    // Elapsed time is shown to a tenth of a second.
    std::array<char, 32> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.1f",
                  std::chrono::duration<double>(tally.elapsed).count());
    std::string text = "Relayed for " + std::string(seconds.data()) + " s: received " +
                       Datagrams(tally.received) + ".\n";
    text += "  " + std::to_string(tally.window.sent) + " passed to the window at " + window + "\n";
    text += FailureLine(tally.window);
    text += "  " + std::to_string(tally.skipped) +
            " skipped as older: a newer one came before the window could take them\n";
    text += "  " + std::to_string(tally.otherSizes) +
            " of other sizes than 92 bytes, not for the window\n";
    // Bounded by both sizes, so texts and tallies of different lengths are paired only as far as
    // both go.
    for (std::size_t i = 0; i < copies.size() && i < tally.copies.size(); ++i) {
        text += "  " + std::to_string(tally.copies[i].sent) + " copied to " + copies[i] + "\n";
        text += FailureLine(tally.copies[i]);
    }
    return text;
}

std::string FormatRelayPortHeld(std::uint16_t port, const std::optional<PortHolder>& holder) {
    const std::string held =
        "cannot relay from UDP port " + std::to_string(port) + ": it is held by ";
    const std::string instead = "; close it, or relay from another port";
    // With no holder found, the line still says the port is held, but names no one.
    if (!holder) {
        return held + "a process the system does not name" + instead;
    }
    // The two unnamed cases say why no name can be given. Named breaks out to the name and PID
    // below.
    switch (holder->seen) {
        case PortHolder::Seen::AnotherPidNamespace:
            return held + "a process in another PID namespace (a container, say)" + instead;
        case PortHolder::Seen::AnotherUser:
            return held + "another user's process (run as root to have it named)" + instead;
        case PortHolder::Seen::Named:
            break;
    }
    // An empty name falls back to "a process".
    const std::string name = holder->name.empty() ? "a process" : EscapeControls(holder->name);
    return held + name + " (PID " + std::to_string(holder->processId) + ")" + instead;
}
