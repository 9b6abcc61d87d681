#include "companions/feed/feed_options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include "companions/common/command_line.h"

namespace {

enum class OptionId {
    Help,
    Version,
    Host,
    Port,
    Rate,
    Duration,
    Count,
    Size,
    Profile,
    Replay,
    Speed,
    CapturePort,
    MaxGap,
};

using Option = KnownOption<OptionId>;

constexpr Option kKnownOptions[] = {
    {"--help", OptionId::Help, false},      {"-h", OptionId::Help, false},
    {"--host", OptionId::Host, true},       {"--port", OptionId::Port, true},
    {"--rate", OptionId::Rate, true},       {"--duration", OptionId::Duration, true},
    {"--count", OptionId::Count, true},     {"--size", OptionId::Size, true},
    {"--profile", OptionId::Profile, true}, {"--replay", OptionId::Replay, true},
    {"--speed", OptionId::Speed, true},     {"--capture-port", OptionId::CapturePort, true},
    {"--max-gap", OptionId::MaxGap, true},  {"--version", OptionId::Version, false},
};

std::string OutOfRange(std::string_view option, std::string_view low, std::string_view high,
                       std::string_view value) {
    return std::string(option) + " must be between " + std::string(low) + " and " +
           std::string(high) + ", got " + std::string(value);
}

std::string AboveZeroUpTo(std::string_view option, std::string_view high, std::string_view value) {
    return std::string(option) + " must be above 0 and at most " + std::string(high) + ", got " +
           std::string(value);
}

// The whole of `text` as a decimal integer in [low, high], or an error message.
std::variant<std::int64_t, std::string> ParseInteger(std::string_view option, std::string_view text,
                                                     std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool allDigits = !text.empty() && end == text.data() + text.size();
    if (error == std::errc::result_out_of_range && allDigits) {
        return OutOfRange(option, std::to_string(low), std::to_string(high), text);
    }
    if (error != std::errc{} || !allDigits) {
        return "invalid number " + Quoted(text) + " for " + std::string(option);
    }
    if (value < low || value > high) {
        return OutOfRange(option, std::to_string(low), std::to_string(high), text);
    }
    return value;
}

// The whole of `text` as a finite decimal number in (0, high], or an error message.
std::variant<double, std::string> ParsePositive(std::string_view option, std::string_view text,
                                                double high, std::string_view highText) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = !text.empty() && end == text.data() + text.size();
    if (error == std::errc::result_out_of_range && whole) {
        return AboveZeroUpTo(option, highText, text);
    }
    if (error != std::errc{} || !whole || !std::isfinite(value)) {
        return "invalid number " + Quoted(text) + " for " + std::string(option);
    }
    if (!(value > 0) || value > high) {
        return AboveZeroUpTo(option, highText, text);
    }
    return value;
}

// "lap, drive or worst".
std::string ProfileNames() {
    std::string names;
    for (std::size_t i = 0; i < kFeedProfiles.size(); ++i) {
        if (i > 0) {
            names += i + 1 == kFeedProfiles.size() ? " or " : ", ";
        }
        names += kFeedProfiles[i].name;
    }
    return names;
}

// The --profile lines of the usage text, one per profile.
std::string ProfileLines() {
    std::string lines;
    for (const FeedProfileName& profile : kFeedProfiles) {
        std::string name(profile.name);
        name.resize(7, ' ');
        lines += "                       " + name + std::string(profile.summary) + "\n";
    }
    return lines;
}

// Stores `value` for `option`; returns an error message when it is not acceptable.
std::optional<std::string> Apply(FeedOptions& options, const Option& option,
                                 std::string_view value) {
    const std::string_view name = option.name;
    switch (option.id) {
        case OptionId::Help:
            options.showHelp = true;
            return std::nullopt;
        case OptionId::Version:
            options.showVersion = true;
            return std::nullopt;
        case OptionId::Host:
            if (value.empty()) {
                return std::string(name) + " needs a host name or address";
            }
            options.host = std::string(value);
            return std::nullopt;
        case OptionId::Port:
        case OptionId::CapturePort: {
            auto parsed = ParseInteger(name, value, 1, std::numeric_limits<std::uint16_t>::max());
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            const auto port = static_cast<std::uint16_t>(std::get<std::int64_t>(parsed));
            (option.id == OptionId::Port ? options.port : options.capturePort) = port;
            return std::nullopt;
        }
        case OptionId::Rate: {
            auto parsed = ParsePositive(name, value, kMaxFeedRate, "100000");
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            options.rate = std::get<double>(parsed);
            return std::nullopt;
        }
        case OptionId::Duration: {
            auto parsed = ParsePositive(name, value, kMaxFeedDuration, "10000000");
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            options.duration = std::get<double>(parsed);
            return std::nullopt;
        }
        case OptionId::Count: {
            auto parsed = ParseInteger(name, value, 1, std::numeric_limits<std::int64_t>::max());
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            options.count = std::get<std::int64_t>(parsed);
            return std::nullopt;
        }
        case OptionId::Profile: {
            const auto profile = FeedProfileNamed(value);
            if (!profile) {
                return "unknown profile " + Quoted(value) + " for " + std::string(name) + ": " +
                       ProfileNames();
            }
            options.profile = *profile;
            return std::nullopt;
        }
        case OptionId::Size: {
            auto parsed =
                ParseInteger(name, value, 0, static_cast<std::int64_t>(kMaxFeedDatagramSize));
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            options.size = static_cast<std::size_t>(std::get<std::int64_t>(parsed));
            return std::nullopt;
        }
        case OptionId::Replay:
            if (value.empty()) {
                return std::string(name) + " needs a capture file";
            }
            options.replay = std::string(value);
            return std::nullopt;
        case OptionId::Speed: {
            auto parsed = ParsePositive(name, value, kMaxReplaySpeed, "1000000");
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            options.speed = std::get<double>(parsed);
            return std::nullopt;
        }
        case OptionId::MaxGap: {
            auto parsed = ParsePositive(name, value, kMaxReplayGap, "10000000");
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            options.maxGap = std::get<double>(parsed);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The options given that make no sense together, if any.
std::optional<std::string> ConflictAmong(const FeedOptions& options,
                                         std::span<const Option* const> given) {
    const auto wasGiven = [given](OptionId id) {
        for (const Option* option : given) {
            if (option->id == id) {
                return option;
            }
        }
        return static_cast<const Option*>(nullptr);
    };
    if (options.replay) {
        for (const OptionId id : {OptionId::Rate, OptionId::Size, OptionId::Profile}) {
            if (const Option* option = wasGiven(id)) {
                return std::string(option->name) +
                       " cannot be used with --replay: the capture gives the pace and the bytes";
            }
        }
    } else {
        for (const OptionId id : {OptionId::Speed, OptionId::CapturePort, OptionId::MaxGap}) {
            if (const Option* option = wasGiven(id)) {
                return std::string(option->name) + " applies only to --replay";
            }
        }
    }
    return std::nullopt;
}

}  // namespace

FeedOptionsResult ParseFeedOptions(std::span<const std::string_view> arguments) {
    FeedOptions options;
    std::vector<const Option*> given;
    const auto error = ReadCommandLine<OptionId>(arguments, kKnownOptions,
                                                 [&](const Option& option, std::string_view value) {
                                                     given.push_back(&option);
                                                     return Apply(options, option, value);
                                                 });
    if (error) {
        return FeedOptionsError{*error};
    }
    if (auto conflict = ConflictAmong(options, given)) {
        return FeedOptionsError{*conflict};
    }
    return options;
}

std::string FeedUsage(std::string_view programName) {
    return "Usage: " + std::string(programName) +
           " [OPTION]...\n"
           "Sends synthetic dashboard datagrams over UDP, one every 1/RATE seconds,\n"
           "or replays the UDP datagrams of a capture file at their recorded pace.\n"
           "\n"
           "  --host HOST        where to send, a name or IPv4 address (default 127.0.0.1)\n"
           "  --port PORT        UDP port to send to (default " +
           std::to_string(kGaugePort) +
           ")\n"
           "  --rate RATE        datagrams per second, up to 100000 (default 60)\n"
           "  --duration SECS    stop after this many seconds of datagrams\n"
           "  --count N          stop after N datagrams\n"
           "  --size N           send N-byte datagrams instead of 92: the datagram cut short\n"
           "                     or padded with zeros, 0 to 65507, to test rejection\n"
           "  --profile NAME     what the datagrams describe (default " +
           std::string(kFeedProfiles.front().name) + "):\n" + ProfileLines() +
           "  --replay FILE      send the datagrams of the pcap or pcapng capture FILE that\n"
           "                     went to UDP port 40000 over IPv4, in order, with the gaps\n"
           "                     between their time stamps; other packets are skipped and\n"
           "                     counted on standard error\n"
           "  --capture-port N   replay the datagrams that went to port N instead\n"
           "  --speed F          replay F times as fast as recorded (default 1)\n"
           "  --max-gap SECS     wait at most SECS seconds between two datagrams (default 5)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Without --duration or --count it runs until interrupted (Ctrl-C). On a terminal\n"
           "it shows the datagrams sent and the rate achieved; otherwise it prints nothing.\n"
           "A replay ends after the capture's last datagram; --count and --duration can end\n"
           "it sooner, and --rate, --size and --profile do not apply to it. --port is where\n"
           "it sends; --capture-port which datagrams of the capture it takes.\n"
           "Exit status: 0 when done or interrupted (also when a capture ends in a cut\n"
           "record: the whole ones are sent), 1 when sending fails or a capture holds\n"
           "nothing to send, 2 for a bad command line, a host that does not resolve, or a\n"
           "capture that cannot be read or is damaged.\n";
}
