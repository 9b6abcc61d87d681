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
           "\n" +
           OptionList<OptionId>(kKnownOptions) +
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
