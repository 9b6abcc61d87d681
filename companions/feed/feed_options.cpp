#include "companions/feed/feed_options.h"

#include <limits>
#include <vector>

#include "companions/common/command_line.h"
#include "companions/common/number_option.h"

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
    Relay,
    Also,
};

using Option = KnownOption<OptionId>;

// The --profile text: the default, then a line for each profile from their table.
std::string ProfileHelp() {
    std::string text =
        "what the datagrams describe (default " + std::string(kFeedProfiles.front().name) + "):";
    for (const FeedProfileName& profile : kFeedProfiles) {
        std::string name(profile.name);
        name.resize(7, ' ');
        text += "\n  " + name + std::string(profile.summary);
    }
    return text;
}

const std::string kProfileHelp = ProfileHelp();

const Option kKnownOptions[] = {
    {"--host", OptionId::Host, true, "HOST",
     "where to send, a name or IPv4 address (default 127.0.0.1)"},
    {"--port", OptionId::Port, true, "PORT", "UDP port to send to (default 40000)"},
    {"--rate", OptionId::Rate, true, "RATE", "datagrams per second, up to 100000 (default 60)"},
    {"--duration", OptionId::Duration, true, "SECS", "stop after this many seconds of datagrams"},
    {"--count", OptionId::Count, true, "N", "stop after N datagrams"},
    {"--size", OptionId::Size, true, "N",
     "send N-byte datagrams instead of 92: the datagram cut short\n"
     "or padded with zeros, 0 to 65507, to test rejection"},
    {"--profile", OptionId::Profile, true, "NAME", kProfileHelp},
    {"--replay", OptionId::Replay, true, "FILE",
     "send the datagrams of the pcap or pcapng capture FILE that\n"
     "went to UDP port 40000 over IPv4, in order, with the gaps\n"
     "between their time stamps; other packets are skipped and\n"
     "counted on standard error"},
    {"--capture-port", OptionId::CapturePort, true, "N",
     "replay the datagrams that went to port N instead"},
    {"--speed", OptionId::Speed, true, "F", "replay F times as fast as recorded (default 1)"},
    {"--max-gap", OptionId::MaxGap, true, "SECS",
     "wait at most SECS seconds between two datagrams (default 5)"},
    {"--relay", OptionId::Relay, true, "PORT",
     "relay instead of sending: take the datagrams that arrive\n"
     "at UDP PORT on every local IPv4 address (ADDRESS:PORT:\n"
     "on that one only) and pass the 92-byte ones on to --host\n"
     "and --port, paced so that the window shows the newest"},
    {"--also", OptionId::Also, true, "HOST:PORT",
     "with --relay: copy every datagram that arrives, of any\n"
     "size, unchanged and unpaced, to HOST:PORT as well; up to\n"
     "16 times"},
    {"-h", OptionId::Help, false},
    {"--help", OptionId::Help, false, {}, "show this help and exit"},
    {"--version", OptionId::Version, false, {}, "show the version and exit"},
};

constexpr FlagOption<OptionId, FeedOptions> kFlags[] = {
    {OptionId::Help, &FeedOptions::showHelp},
    {OptionId::Version, &FeedOptions::showVersion},
};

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

// The port of "...:PORT" or "PORT" for `name`, or why not.
std::variant<std::int64_t, std::string> ParsePort(std::string_view name, std::string_view text) {
    return ParseIntegerOption(name, text, 1, std::numeric_limits<std::uint16_t>::max());
}

// "a.b.c.d" as four bytes, each part 0 to 255 in at most three digits.
std::optional<std::array<std::uint8_t, 4>> ParseDottedIPv4(std::string_view text) {
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if ((dot == std::string_view::npos) != (i + 1 == octets.size()) || part.empty() ||
            part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (const char digit : part) {
            value = value * 10 + static_cast<unsigned>(digit - '0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        octets[i] = static_cast<std::uint8_t>(value);
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return octets;
}

std::optional<std::string> ApplyRelay(FeedOptions& options, std::string_view name,
                                      std::string_view value) {
    RelayListenAddress relay;
    const std::size_t colon = value.rfind(':');
    if (colon != std::string_view::npos) {
        relay.address = ParseDottedIPv4(value.substr(0, colon));
        if (!relay.address) {
            return std::string(name) + " needs [ADDRESS:]PORT with a local IPv4 address, got " +
                   Quoted(value);
        }
    }
    const auto port =
        ParsePort(name, value.substr(colon == std::string_view::npos ? 0 : colon + 1));
    if (auto error = StoreParsed(port, relay.port)) {
        return error;
    }
    options.relay = relay;
    return std::nullopt;
}

std::optional<std::string> ApplyAlso(FeedOptions& options, std::string_view name,
                                     std::string_view value) {
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::string(name) + " needs HOST:PORT, got " + Quoted(value);
    }
    if (options.also.size() == kMaxRelayCopies) {
        return "at most " + std::to_string(kMaxRelayCopies) + " " + std::string(name) +
               " destinations";
    }
    HostAndPort destination{std::string(value.substr(0, colon))};
    if (auto error = StoreParsed(ParsePort(name, value.substr(colon + 1)), destination.port)) {
        return error;
    }
    options.also.push_back(std::move(destination));
    return std::nullopt;
}

// Stores `value` for `option`; returns an error message when it is not acceptable.
std::optional<std::string> Apply(FeedOptions& options, const Option& option,
                                 std::string_view value) {
    const std::string_view name = option.name;
    constexpr std::int64_t kHighestPort = std::numeric_limits<std::uint16_t>::max();
    if (SetFlag<OptionId, FeedOptions>(options, kFlags, option.id)) {
        return std::nullopt;
    }
    switch (option.id) {
        case OptionId::Help:
        case OptionId::Version:
            return std::nullopt;  // flags, set above
        case OptionId::Host:
            if (value.empty()) {
                return std::string(name) + " needs a host name or address";
            }
            options.host = std::string(value);
            return std::nullopt;
        case OptionId::Port:
            return StoreParsed(ParseIntegerOption(name, value, 1, kHighestPort), options.port);
        case OptionId::CapturePort:
            return StoreParsed(ParseIntegerOption(name, value, 1, kHighestPort),
                               options.capturePort);
        case OptionId::Rate:
            return StoreParsed(ParsePositiveDecimalOption(name, value, kMaxFeedRate), options.rate);
        case OptionId::Duration:
            return StoreParsed(ParsePositiveDecimalOption(name, value, kMaxFeedDuration),
                               options.duration);
        case OptionId::Count:
            return StoreParsed(
                ParseIntegerOption(name, value, 1, std::numeric_limits<std::int64_t>::max()),
                options.count);
        case OptionId::Profile: {
            const auto profile = FeedProfileNamed(value);
            if (!profile) {
                return "unknown profile " + Quoted(value) + " for " + std::string(name) + ": " +
                       ProfileNames();
            }
            options.profile = *profile;
            return std::nullopt;
        }
        case OptionId::Size:
            return StoreParsed(
                ParseIntegerOption(name, value, 0, static_cast<std::int64_t>(kMaxFeedDatagramSize)),
                options.size);
        case OptionId::Replay:
            if (value.empty()) {
                return std::string(name) + " needs a capture file";
            }
            options.replay = std::string(value);
            return std::nullopt;
        case OptionId::Speed:
            return StoreParsed(ParsePositiveDecimalOption(name, value, kMaxReplaySpeed),
                               options.speed);
        case OptionId::MaxGap:
            return StoreParsed(ParsePositiveDecimalOption(name, value, kMaxReplayGap),
                               options.maxGap);
        case OptionId::Relay:
            return ApplyRelay(options, name, value);
        case OptionId::Also:
            return ApplyAlso(options, name, value);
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
    if (options.relay) {
        for (const OptionId id :
             {OptionId::Replay, OptionId::Rate, OptionId::Size, OptionId::Profile, OptionId::Count,
              OptionId::Duration, OptionId::Speed, OptionId::CapturePort, OptionId::MaxGap}) {
            if (const Option* option = wasGiven(id)) {
                return std::string(option->name) +
                       " cannot be used with --relay: the sender gives the pace and the bytes";
            }
        }
        return std::nullopt;
    }
    if (const Option* also = wasGiven(OptionId::Also)) {
        return std::string(also->name) + " applies only to --relay";
    }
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
           "or replays the UDP datagrams of a capture file at their recorded pace,\n"
           "or relays a faster sender's datagrams to the window (--relay).\n"
           "\n" +
           OptionList<OptionId>(kKnownOptions) +
           "\n"
           "Without --duration or --count it runs until interrupted (Ctrl-C). On a terminal\n"
           "it shows the datagrams sent and the rate achieved; otherwise it prints nothing.\n"
           "A replay ends after the capture's last datagram; --count and --duration can end\n"
           "it sooner, and --rate, --size and --profile do not apply to it. --port is where\n"
           "it sends; --capture-port which datagrams of the capture it takes.\n"
           "\n"
           "The window takes one datagram every 10 ms, so a faster sender's datagrams queue\n"
           "up and are shown late. Aim such a sender at the relay's port instead: the relay\n"
           "passes every 92-byte datagram on at once while they come at up to about 60 a\n"
           "second, and otherwise the newest at 80 a second, skipping the older ones, so\n"
           "that the window stays on the newest. --host and --port say where the window\n"
           "listens (default 127.0.0.1:40000). On a terminal it shows the datagrams in and\n"
           "out each second; Ctrl-C ends it with a report. Exit status of --relay: 0 once\n"
           "interrupted, 2 for a bad command line or a loop (a destination that is the\n"
           "relay's own port), 4 when another program holds the relay's port.\n"
           "\n"
           "Exit status: 0 when done or interrupted (also when a capture ends in a cut\n"
           "record: the whole ones are sent), 1 when sending fails or a capture holds\n"
           "nothing to send, 2 for a bad command line, a host that does not resolve, or a\n"
           "capture that cannot be read or is damaged.\n";
}
