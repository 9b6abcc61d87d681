/*
 * Runs the relay mode from start to finish. It opens the window's destination and each --also
 * copy, refusing any that would send back to the relay's own listening address, and only then
 * opens the listening socket, so a usage failure never takes the port. It prints the start text
 * and hands the sockets, a fresh pacer and the progress callback to RunRelay, then prints the
 * report. Every failure goes out as one line through Fail with its exit status, and the port being
 * held gets its own status. If the reader of standard output goes away, the `written` latch ends
 * everything quietly with status 0.
 */
#include "companions/feed/relay_program.h"

#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "companions/common/address_text.h"
#include "companions/common/command_line.h"
#include "companions/common/live_line.h"
#include "companions/common/port_holder.h"
#include "companions/common/program_failure.h"
#include "companions/common/stop_signal.h"
#include "companions/common/terminal_text.h"
#include "companions/feed/relay_text.h"

namespace {

// How often the live line changes: the rates it shows are over this time.
constexpr auto kLiveLineEvery = std::chrono::seconds(1);

// Host names come from the command line, and the resolver's reasons quote them.
int FailSafely(const std::string& message, int status) {
    return Fail(EscapeControls(message), status);
}

std::string ListeningText(const RelayListenAddress& relay) {
    // With no listening address set, the text shows four zero bytes.
    return EndpointText({relay.address.value_or(std::array<std::uint8_t, 4>{}), relay.port});
}

// Whether what goes to `destination` comes back to the relay's own socket.
bool LoopsBack(const FeedSocket& destination, const RelayListenAddress& relay) {
    // Another port can never reach the relay's socket.
    if (destination.Destination().port != relay.port) {
        return false;
    }
    const auto& address = destination.Destination().address;
    // A relay bound to one address is reached by that address or by the zero address. One with no
    // address counts any address that IsLocalIPv4Address accepts.
    if (relay.address) {
        return address == *relay.address || address == std::array<std::uint8_t, 4>{};
    }
    return IsLocalIPv4Address(address);
}

std::string LoopMessage(const std::string& what, const FeedSocket& destination,
                        const RelayListenAddress& relay) {
    return what + " " + destination.DestinationText() + " is the relay's own address " +
           ListeningText(relay) + ": it would send its datagrams back to itself";
}

// Where the relay sends: the window, and the copies' destinations with their texts.
struct Destinations {
    FeedSocket window;
    std::vector<FeedSocket> copies;
    std::vector<std::string> copyTexts;
};

// The options' destinations opened, none of them the relay's own address; or the
// exit status, said.
std::variant<Destinations, int> OpenDestinations(const FeedOptions& options) {
    // Precondition: `options.relay` is set. This is only called for --relay.
    const RelayListenAddress& relay = *options.relay;
    auto openedWindow = FeedSocket::Open(options.host, options.port);
    if (const auto* error = std::get_if<std::string>(&openedWindow)) {
        return FailSafely(*error, kExitUsage);
    }
    // The window is moved in before the loop check because the check and its message read it
    // through the socket.
    Destinations destinations{std::move(std::get<FeedSocket>(openedWindow)), {}, {}};
    if (LoopsBack(destinations.window, relay)) {
        return Fail(
            LoopMessage("the window's address (--host, --port)", destinations.window, relay),
            kExitUsage);
    }
    // Copies are opened and checked in the order given, and the first that fails ends the whole
    // run with the usage status.
    for (const HostAndPort& also : options.also) {
        auto opened = FeedSocket::Open(also.host, also.port);
        if (const auto* error = std::get_if<std::string>(&opened)) {
            return FailSafely("--also: " + *error, kExitUsage);
        }
        // The reference is only used within this pass, before the next emplace_back can move the
        // vector's elements.
        const FeedSocket& copy =
            destinations.copies.emplace_back(std::move(std::get<FeedSocket>(opened)));
        if (LoopsBack(copy, relay)) {
            return Fail(LoopMessage("--also", copy, relay), kExitUsage);
        }
        // copyTexts stays index for index with copies, which the report pairs with the tally's
        // copies.
        destinations.copyTexts.push_back(copy.DestinationText());
    }
    return destinations;
}

// The relay's socket; or the exit status, said, with the port's holder where it is
// held.
std::variant<RelayListener, int> OpenListener(const RelayListenAddress& relay) {
    auto opened = RelayListener::Open(relay);
    if (const auto* error = std::get_if<RelayListener::OpenError>(&opened)) {
        // Only a port in use gets its own status and a line naming who holds it. Every other
        // failure is a usage failure.
        if (error->failure == RelayListener::Failure::PortInUse) {
            return Fail(FormatRelayPortHeld(relay.port, FindUdpPortHolder(relay.port)),
                        kExitRelayPortHeld);
        }
        return Fail("cannot listen on UDP " + ListeningText(relay) + ": " + error->message,
                    kExitUsage);
    }
    return std::move(std::get<RelayListener>(opened));
}

}  // namespace

int RunRelayProgram(const FeedOptions& options, const std::atomic<bool>& stopRequested) {
    const RelayListenAddress& relay = *options.relay;
    auto destinations = OpenDestinations(options);
    if (const int* status = std::get_if<int>(&destinations)) {
        return *status;
    }
    // The bindings refer into the variant, which lives until the function returns.
    const auto& [window, copies, copyTexts] = std::get<Destinations>(destinations);
    auto opened = OpenListener(relay);
    if (const int* status = std::get_if<int>(&opened)) {
        return *status;
    }
    auto& listener = std::get<RelayListener>(opened);

    // Whoever reads the output has gone (`| head -1`): end as after Ctrl+C, quietly.
    bool outputClosed = false;
    // The latch sets once a write fails and OutputClosed confirms the reader has gone. After that
    // it stays set, and every later call returns false.
    const auto written = [&outputClosed](bool ok) {
        outputClosed = outputClosed || (!ok && OutputClosed(stdout));
        return !outputClosed;
    };
    const std::string windowText = window.DestinationText();
    std::fputs(FormatRelayStart(ListeningText(relay), windowText, copyTexts).c_str(), stdout);
    // The start text is flushed and checked at once, so a closed pipe ends before any datagram is
    // relayed.
    if (!written(std::fflush(stdout) == 0 && std::ferror(stdout) == 0)) {
        return 0;
    }

    LiveLine liveLine(stdout, IsTerminal(stdout));
    RelayProgress progress;
    RelayTally before;
    // The live line is only set up on a terminal. Each show works out rates over the time since
    // the previous tally and then keeps this one, so every line covers just the last interval.
    if (liveLine.Live()) {
        progress.every = kLiveLineEvery;
        progress.show = [&](const RelayTally& now) {
            const bool shown = written(
                liveLine.Show(FormatRelayLiveLine(now, before, now.elapsed - before.elapsed)));
            before = now;
            return shown;
        };
        // The first line uses a zero interval, which PerSecond shows as 0/s.
        liveLine.Show(FormatRelayLiveLine(before, before, {}));
    }
    RelayPacer pacer;
    const RelayTally tally = RunRelay(listener, pacer, window, copies, progress, stopRequested);
    // With no reader left, neither the live line is cleared nor the report written.
    if (outputClosed) {
        return 0;
    }
    // The live line is cleared first so that the report starts on a clean line.
    liveLine.Clear();
    std::fputs(FormatRelayReport(tally, windowText, copyTexts).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}
