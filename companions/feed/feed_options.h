#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companions/common/command_line.h"
#include "companions/feed/feed_profile.h"
#include "telemetry/gauge_packet.h"

// Where the relay listens: every local IPv4 address, or only `address`.
struct RelayListenAddress {
    std::optional<std::array<std::uint8_t, 4>> address{};  // as on the wire; none: any
    std::uint16_t port = 0;

    friend bool operator==(const RelayListenAddress&, const RelayListenAddress&) = default;
};

// A destination written HOST:PORT, the host a name or an IPv4 address.
struct HostAndPort {
    std::string host;
    std::uint16_t port = 0;

    friend bool operator==(const HostAndPort&, const HostAndPort&) = default;
};

// What the command line says; ParseFeedOptions gives each member its option's
// default.
struct FeedOptions {
    std::string host{};
    std::uint16_t port{};
    double rate{};                     // datagrams per second
    std::optional<double> duration{};  // seconds; none: no time limit
    std::optional<std::int64_t> count{};
    std::size_t size{};  // bytes per datagram, cut short or zero-padded
    FeedProfile profile{};
    std::optional<std::string> replay{};  // a capture file whose payloads are sent instead
    double speed{};                       // how much faster than recorded a replay runs
    std::uint16_t capturePort{};          // a replay sends the datagrams to this port
    double maxGap{};  // seconds: the longest wait between two replayed datagrams
    bool showHelp = false;
    bool showVersion = false;
    // Relays what arrives at this address to the window instead of sending.
    std::optional<RelayListenAddress> relay{};
    std::vector<HostAndPort> also{};  // where the relay copies every datagram
};

inline constexpr double kMaxFeedRate = 100000;
inline constexpr double kMaxFeedDuration = 10'000'000;  // seconds, about four months
inline constexpr double kMaxReplaySpeed = 1'000'000;
inline constexpr double kMaxReplayGap = 10'000'000;  // seconds
inline constexpr std::size_t kMaxRelayCopies = 16;   // --also destinations
// The largest payload of one IPv4 UDP datagram.
inline constexpr std::size_t kMaxFeedDatagramSize = 65507;

// Reads the command line after the program's name. --replay takes the pace and the bytes from the
// capture, so --rate, --size and
// --profile are refused beside it, and --speed, --capture-port and --max-gap
// without it. --relay passes on what a sender sends, so every option of the
// sender's own is refused beside it, and --also without it.
OptionsResult<FeedOptions> ParseFeedOptions(std::span<const std::string_view> arguments);

// The --help text.
std::string FeedUsage(std::string_view programName);
