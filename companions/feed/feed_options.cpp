/*
 * Reads the feed's command line against one table of option rows, which also supplies the defaults
 * and the option list of the help text. Relay addresses and --also destinations have readers of
 * their own, and the relay's dotted IPv4 address is parsed here by hand. Once ReadOptions has
 * filled FeedOptions, ConflictAmong refuses combinations that contradict the chosen mode: relay,
 * replay or the synthetic feed. FeedUsage builds the help from the same table.
 */
#include "companions/feed/feed_options.h"

#include <limits>

#include "companions/common/number_option.h"
#include "companions/common/option_values.h"

namespace {

// 65535, the upper bound of every port option.
constexpr std::int64_t kHighestPort = std::numeric_limits<std::uint16_t>::max();

// The --profile text: a line for each profile from their table.
std::string ProfileHelp() {
    // Each name is padded to seven characters so that the summaries start in one column: "lap"
    // gets four spaces.
    std::string text = "what the datagrams describe:";
    for (const FeedProfileName& profile : kFeedProfiles) {
        std::string name(profile.name);
        name.resize(7, ' ');
        text += "\n  " + name + std::string(profile.summary);
    }
    return text;
}

// Defined before kOptionRows, so within this file it is initialized before the table that uses it.
const std::string kProfileHelp = ProfileHelp();

// "a.b.c.d" as four bytes, each part 0 to 255 in at most three digits.
std::optional<std::array<std::uint8_t, 4>> ParseDottedIPv4(std::string_view text) {
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // Each of the first three parts must end at a dot and the fourth must not: "1.2.3" fails
        // at its third part, "1.2.3.4.5" at its fourth. Empty parts, parts over three characters
        // and non-digits fail too.
        if ((dot == std::string_view::npos) != (i + 1 == octets.size()) || part.empty() ||
            part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (const char digit : part) {
            value = value * 10 + static_cast<unsigned>(digit - '0');
        }
        // Three digits can reach 999, so "256" passes the shape check and is refused here; "010"
        // is read as 10.
        if (value > 255) {
            return std::nullopt;
        }
        octets[i] = static_cast<std::uint8_t>(value);
        // Drops the part and its dot; after the fourth part the text is left empty.
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return octets;
}

// "[ADDRESS:]PORT", the address a local IPv4 one.
std::variant<RelayListenAddress, std::string> ReadRelayAddress(std::string_view name,
                                                               std::string_view text) {
    RelayListenAddress relay;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        relay.address = ParseDottedIPv4(text.substr(0, colon));
        if (!relay.address) {
            return std::string(name) + " needs [ADDRESS:]PORT with a local IPv4 address, got " +
                   Quoted(text);
        }
    }
    const std::string_view port = text.substr(colon == std::string_view::npos ? 0 : colon + 1);
    // A port that is not a number from 1 to 65535 yields the parser's message; otherwise it lands
    // in relay.port.
    if (auto fault = StoreParsed(ParseIntegerOption(name, port, 1, kHighestPort), relay.port)) {
        return std::move(*fault);
    }
    return relay;
}

// "HOST:PORT".
std::variant<HostAndPort, std::string> ReadHostAndPort(std::string_view name,
                                                       std::string_view text) {
    // Splitting at the last colon keeps any earlier colons in the host; a colon in first place
    // would leave the host empty and is refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::string(name) + " needs HOST:PORT, got " + Quoted(text);
    }
    HostAndPort destination{std::string(text.substr(0, colon))};
    const std::string_view port = text.substr(colon + 1);
    if (auto fault =
            StoreParsed(ParseIntegerOption(name, port, 1, kHighestPort), destination.port)) {
        return std::move(*fault);
    }
    return destination;
}

// The options in help order. The default text of each row gives DefaultOptions its values, and
// rows without one leave the member at its initializer. For instance, duration, count, replay and
// relay stay empty unless given.
const OptionRow<FeedOptions> kOptionRows[] = {
    {.name = "--host",
     .valueName = "HOST",
     .help = "where to send, a name or IPv4 address",
     .defaultValue = "127.0.0.1",
     .value = TextValue(&FeedOptions::host, "a host name or address")},
    {.name = "--port",
     .valueName = "PORT",
     .help = "UDP port to send to",
     .defaultValue = "40000",
     .value = IntegerValue(&FeedOptions::port, 1, kHighestPort)},
    {.name = "--rate",
     .valueName = "RATE",
     .help = "datagrams per second, up to 100000",
     .defaultValue = "60",
     .value = PositiveDecimalValue(&FeedOptions::rate, kMaxFeedRate)},
    {.name = "--duration",
     .valueName = "SECS",
     .help = "stop after this many seconds of datagrams",
     .value = PositiveDecimalValue(&FeedOptions::duration, kMaxFeedDuration)},
    {.name = "--count",
     .valueName = "N",
     .help = "stop after N datagrams",
     .value = IntegerValue(&FeedOptions::count, 1, std::numeric_limits<std::int64_t>::max())},
    {.name = "--size",
     .valueName = "N",
     .help = "send N-byte datagrams: the datagram cut short or padded\n"
             "with zeros, 0 to 65507, to test rejection",
     .defaultValue = "92",
     .value = IntegerValue(&FeedOptions::size, 0, static_cast<std::int64_t>(kMaxFeedDatagramSize))},
    {.name = "--profile",
     .valueName = "NAME",
     .help = kProfileHelp,
     .defaultValue = "lap",
     .value =
         ChoiceValue(&FeedOptions::profile, "profile", kFeedProfiles, &FeedProfileName::profile)},
    {.name = "--replay",
     .valueName = "FILE",
     .help = "send the datagrams of the pcap or pcapng capture FILE that\n"
             "went over IPv4 to the UDP port of --capture-port, in order,\n"
             "with the gaps between their time stamps; other packets are\n"
             "skipped and counted on standard error",
     .value = TextValue(&FeedOptions::replay, "a capture file")},
    {.name = "--capture-port",
     .valueName = "N",
     .help = "replay the datagrams that went to UDP port N",
     .defaultValue = "40000",
     .value = IntegerValue(&FeedOptions::capturePort, 1, kHighestPort)},
    {.name = "--speed",
     .valueName = "F",
     .help = "replay F times as fast as recorded",
     .defaultValue = "1",
     .value = PositiveDecimalValue(&FeedOptions::speed, kMaxReplaySpeed)},
    {.name = "--max-gap",
     .valueName = "SECS",
     .help = "wait at most SECS seconds between two datagrams",
     .defaultValue = "5",
     .value = PositiveDecimalValue(&FeedOptions::maxGap, kMaxReplayGap)},
    {.name = "--relay",
     .valueName = "PORT",
     .help = "relay instead of sending: take the datagrams that arrive\n"
             "at UDP PORT on every local IPv4 address (ADDRESS:PORT:\n"
             "on that one only) and pass the 92-byte ones on to --host\n"
             "and --port, paced so that the window shows the newest",
     .value = ReadValue(&FeedOptions::relay, &ReadRelayAddress)},
    {.name = "--also",
     .valueName = "HOST:PORT",
     .help = "with --relay: copy every datagram that arrives, of any\n"
             "size, unchanged and unpaced, to HOST:PORT as well; up to\n"
             "16 times",
     .value = RepeatedValue(&FeedOptions::also, &ReadHostAndPort, kMaxRelayCopies, "destinations")},
    {.name = "--help",
     .shortName = "-h",
     .help = "show this help and exit",
     .value = FlagValue(&FeedOptions::showHelp)},
    {.name = "--version",
     .help = "show the version and exit",
     .value = FlagValue(&FeedOptions::showVersion)},
};

// The first of `options` that was given, if any.
std::optional<std::string_view> FirstGiven(const OptionsRead<FeedOptions>& read,
                                           std::initializer_list<std::string_view> options) {
    // The list's order decides which option the message names when several were given.
    for (const std::string_view option : options) {
        if (read.Given(option)) {
            return option;
        }
    }
    return std::nullopt;
}

// The options given that make no sense together, if any.
std::optional<std::string> ConflictAmong(const OptionsRead<FeedOptions>& read) {
    // Relay is checked first and returns on its own, so the replay rules below never apply to it,
    // and --also is only accepted here.
    if (read.options.relay) {
        if (const auto option =
                FirstGiven(read, {"--replay", "--rate", "--size", "--profile", "--count",
                                  "--duration", "--speed", "--capture-port", "--max-gap"})) {
            return std::string(*option) +
                   " cannot be used with --relay: the sender gives the pace and the bytes";
        }
        return std::nullopt;
    }
    // Reached only without --relay.
    if (read.Given("--also")) {
        return "--also applies only to --relay";
    }
    // With --replay the synthetic feed's options are refused; without it the replay-only ones are.
    if (read.options.replay) {
        if (const auto option = FirstGiven(read, {"--rate", "--size", "--profile"})) {
            return std::string(*option) +
                   " cannot be used with --replay: the capture gives the pace and the bytes";
        }
    } else if (const auto option = FirstGiven(read, {"--speed", "--capture-port", "--max-gap"})) {
        return std::string(*option) + " applies only to --replay";
    }
    return std::nullopt;
}

}  // namespace

OptionsResult<FeedOptions> ParseFeedOptions(std::span<const std::string_view> arguments) {
    // Every value has been read and range-checked before the conflicts are examined.
    auto parsed = ReadOptions<FeedOptions>(arguments, kOptionRows);
    if (auto* error = std::get_if<OptionsError>(&parsed)) {
        return std::move(*error);
    }
    const auto& read = std::get<OptionsRead<FeedOptions>>(parsed);
    if (auto conflict = ConflictAmong(read)) {
        return OptionsError{std::move(*conflict)};
    }
    return read.options;
}

std::string FeedUsage(std::string_view programName) {
    const FeedOptions defaults = DefaultOptions<FeedOptions>(kOptionRows);
    const std::string window = defaults.host + ":" + std::to_string(defaults.port);
    return "Usage: " + std::string(programName) +
           " [OPTION]...\n"
           "Sends synthetic dashboard datagrams over UDP, one every 1/RATE seconds,\n"
           "or replays the UDP datagrams of a capture file at their recorded pace,\n"
           "or relays a faster sender's datagrams to the window (--relay).\n"
           "\n" +
           OptionList<FeedOptions>(kOptionRows) +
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
           "listens (default " +
           window +
           "). On a terminal it shows the datagrams in and\n"
           "out each second; Ctrl-C ends it with a report. Exit status of --relay: 0 once\n"
           "interrupted, 2 for a bad command line or a loop (a destination that is the\n"
           "relay's own port), 4 when another program holds the relay's port.\n"
           "\n"
           "Exit status: 0 when done or interrupted (also when a capture ends in a cut\n"
           "record: the whole ones are sent), 1 when sending fails or a capture holds\n"
           "nothing to send, 2 for a bad command line, a host that does not resolve, or a\n"
           "capture that cannot be read or is damaged.\n";
}
