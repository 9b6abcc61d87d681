#include "companions/feed/feed_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

FeedOptionsResult Parse(const std::vector<std::string_view>& arguments) {
    return ParseFeedOptions(arguments);
}

struct AcceptedCase {
    std::string name;
    std::vector<std::string_view> arguments;
    FeedOptions expected;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedOptionsAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(FeedOptionsAccepted, GivesTheseOptions) {
    const FeedOptionsResult result = Parse(GetParam().arguments);
    const auto* options = std::get_if<FeedOptions>(&result);
    ASSERT_NE(options, nullptr) << std::get<FeedOptionsError>(result).message;
    EXPECT_EQ(options->host, GetParam().expected.host);
    EXPECT_EQ(options->port, GetParam().expected.port);
    EXPECT_EQ(options->rate, GetParam().expected.rate);
    EXPECT_EQ(options->duration, GetParam().expected.duration);
    EXPECT_EQ(options->count, GetParam().expected.count);
    EXPECT_EQ(options->size, GetParam().expected.size);
    EXPECT_EQ(options->showHelp, GetParam().expected.showHelp);
    EXPECT_EQ(options->profile, GetParam().expected.profile);
    EXPECT_EQ(options->replay, GetParam().expected.replay);
    EXPECT_EQ(options->speed, GetParam().expected.speed);
    EXPECT_EQ(options->capturePort, GetParam().expected.capturePort);
    EXPECT_EQ(options->maxGap, GetParam().expected.maxGap);
    EXPECT_EQ(options->showVersion, GetParam().expected.showVersion);
    EXPECT_EQ(options->relay, GetParam().expected.relay);
    EXPECT_EQ(options->also, GetParam().expected.also);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FeedOptionsAccepted,
    testing::Values(
        AcceptedCase{"Defaults", {}, FeedOptions{}},
        AcceptedCase{"HostName", {"--host", "dash.example"}, FeedOptions{.host = "dash.example"}},
        AcceptedCase{"HostInline", {"--host=10.1.2.3"}, FeedOptions{.host = "10.1.2.3"}},
        AcceptedCase{"Port", {"--port", "40001"}, FeedOptions{.port = 40001}},
        AcceptedCase{"PortLowest", {"--port=1"}, FeedOptions{.port = 1}},
        AcceptedCase{"PortHighest", {"--port", "65535"}, FeedOptions{.port = 65535}},
        AcceptedCase{"RateFraction", {"--rate", "2.5"}, FeedOptions{.rate = 2.5}},
        AcceptedCase{"RateExponent", {"--rate=1e3"}, FeedOptions{.rate = 1000}},
        AcceptedCase{"RateHighest", {"--rate", "100000"}, FeedOptions{.rate = 100000}},
        AcceptedCase{"Duration", {"--duration", "1.5"}, FeedOptions{.duration = 1.5}},
        AcceptedCase{"Count", {"--count=10"}, FeedOptions{.count = 10}},
        AcceptedCase{"CountHighest",
                     {"--count", "9223372036854775807"},
                     FeedOptions{.count = 9223372036854775807}},
        AcceptedCase{"DurationAndCount",
                     {"--count", "5", "--duration", "2"},
                     FeedOptions{.duration = 2.0, .count = 5}},
        AcceptedCase{"SizeEmpty", {"--size", "0"}, FeedOptions{.size = 0}},
        AcceptedCase{"SizeLargest", {"--size=65507"}, FeedOptions{.size = 65507}},
        AcceptedCase{
            "ProfileDrive", {"--profile", "drive"}, FeedOptions{.profile = FeedProfile::Drive}},
        AcceptedCase{
            "ProfileWorstInline", {"--profile=worst"}, FeedOptions{.profile = FeedProfile::Worst}},
        AcceptedCase{"ProfileLapAfterAnother",
                     {"--profile", "worst", "--profile", "lap"},
                     FeedOptions{.profile = FeedProfile::Lap}},
        AcceptedCase{"Help", {"--help"}, FeedOptions{.showHelp = true}},
        AcceptedCase{"HelpShort", {"-h"}, FeedOptions{.showHelp = true}},
        AcceptedCase{"Version", {"--version"}, FeedOptions{.showVersion = true}},
        AcceptedCase{"LaterOverridesEarlier", {"--port", "1", "--port=2"}, FeedOptions{.port = 2}},
        AcceptedCase{"ValueLooksLikeAnOption", {"--host", "--port"}, FeedOptions{.host = "--port"}},
        AcceptedCase{"EndOfOptions", {"--rate", "5", "--"}, FeedOptions{.rate = 5}},
        AcceptedCase{"Everything",
                     {"--host", "localhost", "--port=9", "--rate", "30", "--duration=4", "--count",
                      "7", "--size", "93"},
                     FeedOptions{.host = "localhost",
                                 .port = 9,
                                 .rate = 30,
                                 .duration = 4.0,
                                 .count = 7,
                                 .size = 93}},
        AcceptedCase{"Relay", {"--relay", "40001"}, FeedOptions{.relay = {{{}, 40001}}}},
        AcceptedCase{"RelayOnOneAddressToAnotherWindow",
                     {"--relay=192.168.1.5:40001", "--host", "10.0.0.2", "--port", "40000"},
                     FeedOptions{.host = "10.0.0.2",
                                 .port = 40000,
                                 .relay = {{std::array<std::uint8_t, 4>{192, 168, 1, 5}, 40001}}}},
        AcceptedCase{
            "RelayWithCopies",
            {"--also", "rig.local:20777", "--relay", "40001", "--also=127.0.0.1:1"},
            FeedOptions{.relay = {{{}, 40001}}, .also = {{"rig.local", 20777}, {"127.0.0.1", 1}}}},
        AcceptedCase{"Replay", {"--replay", "lap.pcap"}, FeedOptions{.replay = "lap.pcap"}},
        AcceptedCase{"ReplayFaster",
                     {"--replay=lap.pcap", "--speed", "2.5"},
                     FeedOptions{.replay = "lap.pcap", .speed = 2.5}},
        AcceptedCase{"ReplaySpeedFirst",
                     {"--speed=0.5", "--replay", "lap.pcap"},
                     FeedOptions{.replay = "lap.pcap", .speed = 0.5}},
        AcceptedCase{
            "ReplayWithinLimits",
            {"--replay", "lap.pcap", "--count", "3", "--duration=1", "--host", "::x", "--port",
             "9"},
            FeedOptions{
                .host = "::x", .port = 9, .duration = 1.0, .count = 3, .replay = "lap.pcap"}},
        // Where it sends and which datagrams of the capture it takes are apart.
        AcceptedCase{"ReplayAnotherCapturedPort",
                     {"--replay", "lap.pcap", "--capture-port", "20777", "--port=40001"},
                     FeedOptions{.port = 40001, .replay = "lap.pcap", .capturePort = 20777}},
        AcceptedCase{"ReplayShorterGaps",
                     {"--replay", "lap.pcap", "--max-gap=0.25"},
                     FeedOptions{.replay = "lap.pcap", .maxGap = 0.25}}),
    [](const testing::TestParamInfo<AcceptedCase>& testInfo) { return testInfo.param.name; });

struct RejectedCase {
    std::string name;
    std::vector<std::string_view> arguments;
    std::string message;
};

void PrintTo(const RejectedCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedOptionsRejected : public testing::TestWithParam<RejectedCase> {};

TEST_P(FeedOptionsRejected, ExplainsWhy) {
    const FeedOptionsResult result = Parse(GetParam().arguments);
    const auto* error = std::get_if<FeedOptionsError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FeedOptionsRejected,
    testing::Values(
        RejectedCase{
            "RelayPortZero", {"--relay", "0"}, "--relay must be between 1 and 65535, got 0"},
        RejectedCase{"RelayNoPort", {"--relay", "127.0.0.1:"}, "invalid number '' for --relay"},
        RejectedCase{
            "RelayHostName",
            {"--relay", "localhost:40001"},
            "--relay needs [ADDRESS:]PORT with a local IPv4 address, got 'localhost:40001'"},
        RejectedCase{"RelayAddressOutOfRange",
                     {"--relay", "127.0.0.256:40001"},
                     "--relay needs [ADDRESS:]PORT with a local IPv4 address, got "
                     "'127.0.0.256:40001'"},
        RejectedCase{"RelayAddressShort",
                     {"--relay", "127.1:40001"},
                     "--relay needs [ADDRESS:]PORT with a local IPv4 address, got '127.1:40001'"},
        RejectedCase{"AlsoWithoutPort",
                     {"--relay", "40001", "--also", "rig"},
                     "--also needs HOST:PORT, got 'rig'"},
        RejectedCase{"AlsoWithoutHost",
                     {"--relay", "40001", "--also", ":20777"},
                     "--also needs HOST:PORT, got ':20777'"},
        RejectedCase{
            "AlsoWithoutRelay", {"--also", "127.0.0.1:20777"}, "--also applies only to --relay"},
        RejectedCase{"SeventeenCopies",
                     {"--relay", "1",    "--also", "a:1",  "--also", "a:2",  "--also", "a:3",
                      "--also",  "a:4",  "--also", "a:5",  "--also", "a:6",  "--also", "a:7",
                      "--also",  "a:8",  "--also", "a:9",  "--also", "a:10", "--also", "a:11",
                      "--also",  "a:12", "--also", "a:13", "--also", "a:14", "--also", "a:15",
                      "--also",  "a:16", "--also", "a:17"},
                     "at most 16 --also destinations"},
        RejectedCase{"RelayWithRate",
                     {"--relay", "40001", "--rate", "100"},
                     "--rate cannot be used with --relay: the sender gives the pace and the bytes"},
        RejectedCase{"RelayWithReplay",
                     {"--replay", "a.pcap", "--relay", "40001"},
                     "--replay cannot be used with --relay: the sender gives the pace and the "
                     "bytes"},
        RejectedCase{"UnknownOption", {"--pace", "3"}, "unknown option '--pace'"},
        RejectedCase{"UnknownInline", {"--pace=3"}, "unknown option '--pace'"},
        RejectedCase{"UnknownShort", {"-p", "1"}, "unknown option '-p'"},
        RejectedCase{"Positional", {"127.0.0.1"}, "unexpected argument '127.0.0.1'"},
        RejectedCase{"LoneDash", {"-"}, "unexpected argument '-'"},
        RejectedCase{"AfterEndOfOptions", {"--", "--rate"}, "unexpected argument '--rate'"},
        RejectedCase{"MissingValue", {"--port"}, "option '--port' needs a value"},
        RejectedCase{"HelpWithValue", {"--help=yes"}, "option '--help' takes no value"},
        RejectedCase{"EmptyHost", {"--host="}, "--host needs a host name or address"},
        RejectedCase{"PortZero", {"--port", "0"}, "--port must be between 1 and 65535, got 0"},
        RejectedCase{
            "PortTooHigh", {"--port=65536"}, "--port must be between 1 and 65535, got 65536"},
        RejectedCase{"PortTrailingText", {"--port", "40k"}, "invalid number '40k' for --port"},
        RejectedCase{"PortEmpty", {"--port="}, "invalid number '' for --port"},
        RejectedCase{"PortFraction", {"--port", "4.5"}, "invalid number '4.5' for --port"},
        RejectedCase{
            "RateZero", {"--rate", "0"}, "--rate must be above 0 and at most 100000, got 0"},
        RejectedCase{
            "RateNegative", {"--rate=-5"}, "--rate must be above 0 and at most 100000, got -5"},
        RejectedCase{"RateTooHigh",
                     {"--rate", "100001"},
                     "--rate must be above 0 and at most 100000, got 100001"},
        RejectedCase{"RateHuge",
                     {"--rate", "1e999"},
                     "--rate must be above 0 and at most 100000, got 1e999"},
        RejectedCase{"RateNotANumber", {"--rate", "nan"}, "invalid number 'nan' for --rate"},
        RejectedCase{"RateInfinite", {"--rate", "inf"}, "invalid number 'inf' for --rate"},
        RejectedCase{"RateWord", {"--rate", "fast"}, "invalid number 'fast' for --rate"},
        RejectedCase{"DurationZero",
                     {"--duration", "0"},
                     "--duration must be above 0 and at most 10000000, got 0"},
        RejectedCase{"CountZero",
                     {"--count", "0"},
                     "--count must be between 1 and 9223372036854775807, got 0"},
        RejectedCase{"CountNegative",
                     {"--count", "-3"},
                     "--count must be between 1 and 9223372036854775807, got -3"},
        RejectedCase{"CountOverflow",
                     {"--count", "9223372036854775808"},
                     "--count must be between 1 and 9223372036854775807, got 9223372036854775808"},
        RejectedCase{
            "SizeTooLarge", {"--size", "65508"}, "--size must be between 0 and 65507, got 65508"},
        RejectedCase{"SizeNegative", {"--size=-1"}, "--size must be between 0 and 65507, got -1"},
        RejectedCase{"UnknownProfile",
                     {"--profile", "race"},
                     "unknown profile 'race' for --profile: lap, drive or worst"},
        RejectedCase{"ProfileNamesAreLowerCase",
                     {"--profile=Drive"},
                     "unknown profile 'Drive' for --profile: lap, drive or worst"},
        RejectedCase{"ProfileMissing", {"--profile"}, "option '--profile' needs a value"},
        RejectedCase{"FirstErrorWins", {"--port", "x", "--bogus"}, "invalid number 'x' for --port"},
        RejectedCase{"ReplayEmpty", {"--replay="}, "--replay needs a capture file"},
        RejectedCase{"ReplayMissing", {"--replay"}, "option '--replay' needs a value"},
        RejectedCase{"SpeedWithoutReplay", {"--speed", "2"}, "--speed applies only to --replay"},
        RejectedCase{"CapturePortWithoutReplay",
                     {"--capture-port", "40000"},
                     "--capture-port applies only to --replay"},
        RejectedCase{"MaxGapWithoutReplay", {"--max-gap=1"}, "--max-gap applies only to --replay"},
        RejectedCase{"CapturePortZero",
                     {"--replay", "a.pcap", "--capture-port", "0"},
                     "--capture-port must be between 1 and 65535, got 0"},
        RejectedCase{"MaxGapZero",
                     {"--replay", "a.pcap", "--max-gap", "0"},
                     "--max-gap must be above 0 and at most 10000000, got 0"},
        RejectedCase{"MaxGapWord",
                     {"--replay", "a.pcap", "--max-gap", "long"},
                     "invalid number 'long' for --max-gap"},
        RejectedCase{"VersionWithValue", {"--version=2"}, "option '--version' takes no value"},
        RejectedCase{"SpeedZero",
                     {"--replay", "a.pcap", "--speed", "0"},
                     "--speed must be above 0 and at most 1000000, got 0"},
        RejectedCase{"SpeedTooHigh",
                     {"--replay", "a.pcap", "--speed=1e7"},
                     "--speed must be above 0 and at most 1000000, got 1e7"},
        RejectedCase{"ReplayWithRate",
                     {"--rate", "60", "--replay", "a.pcap"},
                     "--rate cannot be used with --replay: the capture gives the pace and the "
                     "bytes"},
        RejectedCase{"ReplayWithSize",
                     {"--replay", "a.pcap", "--size=96"},
                     "--size cannot be used with --replay: the capture gives the pace and the "
                     "bytes"},
        RejectedCase{"ReplayWithProfile",
                     {"--replay", "a.pcap", "--profile", "lap"},
                     "--profile cannot be used with --replay: the capture gives the pace and the "
                     "bytes"}),
    [](const testing::TestParamInfo<RejectedCase>& testInfo) { return testInfo.param.name; });

TEST(FeedUsage, ListsEveryProfileOnALineOfItsOwnWithinEightyColumns) {
    const std::string usage = FeedUsage("dashmere-feed");
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        lines.push_back(usage.substr(start, end - start));
    }
    for (const FeedProfileName& profile : kFeedProfiles) {
        const auto listed = std::count_if(lines.begin(), lines.end(), [&](std::string_view line) {
            const std::size_t first = line.find_first_not_of(' ');
            return first != std::string_view::npos &&
                   line.substr(first).starts_with(std::string(profile.name) + " ") &&
                   line.ends_with(profile.summary);
        });
        EXPECT_EQ(listed, 1) << profile.name << " in\n" << usage;
    }
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

}  // namespace
