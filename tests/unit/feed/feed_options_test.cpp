/*
 * Tests ParseFeedOptions against a table of accepted argument lists, each compared field by field
 * with Defaults as changed by a lambda, and a table of rejected lists, each matched to its exact
 * error message. Options are given as --name value or --name=value. --speed, --capture-port and
 * --max-gap need --replay, while --rate, --size and --profile are refused beside it. FeedUsage is
 * checked for showing each default and for listing every entry of kFeedProfiles on a line of its
 * own, with no line over 80 columns.
 */
#include "companions/feed/feed_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/unit/feed/feed_options_cases.h"

namespace feed_options_test {
namespace {

// Every test goes through this one call, so the tables exercise the same parse.
OptionsResult<FeedOptions> Parse(const std::vector<std::string_view>& arguments) {
    return ParseFeedOptions(arguments);
}

// Fields are compared one by one so that a failure names the field that differs.
TEST_P(FeedOptionsAccepted, GivesTheseOptions) {
    const OptionsResult<FeedOptions> result = Parse(GetParam().arguments);
    const auto* options = std::get_if<FeedOptions>(&result);
    // The streamed message is only evaluated when the assertion fails, and at that point the
    // result holds an OptionsError.
    ASSERT_NE(options, nullptr) << std::get<OptionsError>(result).message;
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

// Each case starts from Defaults and changes only the fields its arguments set.
// "ProfileLapAfterAnother" shows that a later --profile overrides an earlier one, even when the
// later value is the default.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedOptionsAccepted,
    testing::Values(
        AcceptedCase{"Defaults", {}, Defaults(kUnchanged)},
        AcceptedCase{"HostName", {"--host", "dash.example"}, Defaults([](auto& o) {
                         o.host = "dash.example";
                     })},
        AcceptedCase{
            "HostInline", {"--host=10.1.2.3"}, Defaults([](auto& o) { o.host = "10.1.2.3"; })},
        AcceptedCase{"Port", {"--port", "40001"}, Defaults([](auto& o) { o.port = 40001; })},
        AcceptedCase{"PortLowest", {"--port=1"}, Defaults([](auto& o) { o.port = 1; })},
        AcceptedCase{"PortHighest", {"--port", "65535"}, Defaults([](auto& o) { o.port = 65535; })},
        AcceptedCase{"RateFraction", {"--rate", "2.5"}, Defaults([](auto& o) { o.rate = 2.5; })},
        AcceptedCase{"RateExponent", {"--rate=1e3"}, Defaults([](auto& o) { o.rate = 1000; })},
        AcceptedCase{
            "RateHighest", {"--rate", "100000"}, Defaults([](auto& o) { o.rate = 100000; })},
        AcceptedCase{
            "Duration", {"--duration", "1.5"}, Defaults([](auto& o) { o.duration = 1.5; })},
        AcceptedCase{"Count", {"--count=10"}, Defaults([](auto& o) { o.count = 10; })},
        AcceptedCase{"CountHighest", {"--count", "9223372036854775807"}, Defaults([](auto& o) {
                         // The largest 64-bit signed value is accepted; one more is rejected in
                         // the table below.
                         o.count = 9223372036854775807;
                     })},
        AcceptedCase{"DurationAndCount", {"--count", "5", "--duration", "2"}, Defaults([](auto& o) {
                         // --count and --duration can be given together; the feed then stops at
                         // whichever limit comes first.
                         o.duration = 2.0;
                         o.count = 5;
                     })},
        AcceptedCase{"SizeEmpty", {"--size", "0"}, Defaults([](auto& o) { o.size = 0; })},
        AcceptedCase{"SizeLargest", {"--size=65507"}, Defaults([](auto& o) { o.size = 65507; })},
        AcceptedCase{"ProfileDrive", {"--profile", "drive"}, Defaults([](auto& o) {
                         // The separate value form and the inline = form are both accepted for
                         // --profile.
                         o.profile = FeedProfile::Drive;
                     })},
        AcceptedCase{"ProfileWorstInline", {"--profile=worst"}, Defaults([](auto& o) {
                         o.profile = FeedProfile::Worst;
                     })},
        AcceptedCase{"ProfileLapAfterAnother",
                     {"--profile", "worst", "--profile", "lap"},
                     Defaults([](auto& o) { o.profile = FeedProfile::Lap; })},
        AcceptedCase{"Help", {"--help"}, Defaults([](auto& o) { o.showHelp = true; })},
        AcceptedCase{"Version", {"--version"}, Defaults([](auto& o) { o.showVersion = true; })},
        AcceptedCase{"Everything",
                     {"--host", "localhost", "--port=9", "--rate", "30", "--duration=4", "--count",
                      "7", "--size", "93"},
                     Defaults([](auto& o) {
                         o.host = "localhost";
                         o.port = 9;
                         o.rate = 30;
                         o.duration = 4.0;
                         o.count = 7;
                         // A size above the 92-byte packet is accepted; the feed then pads the
                         // datagram with zeros.
                         o.size = 93;
                     })},
        AcceptedCase{
            "Replay", {"--replay", "lap.pcap"}, Defaults([](auto& o) { o.replay = "lap.pcap"; })},
        AcceptedCase{"ReplayFaster", {"--replay=lap.pcap", "--speed", "2.5"}, Defaults([](auto& o) {
                         o.replay = "lap.pcap";
                         o.speed = 2.5;
                     })},
        AcceptedCase{
            "ReplaySpeedFirst", {"--speed=0.5", "--replay", "lap.pcap"}, Defaults([](auto& o) {
                // --speed given before --replay is still accepted, so the check that it needs
                // --replay only runs once every argument has been read.
                o.replay = "lap.pcap";
                o.speed = 0.5;
            })},
        AcceptedCase{"ReplayWithinLimits",
                     {"--replay", "lap.pcap", "--count", "3", "--duration=1", "--host", "::x",
                      "--port", "9"},
                     Defaults([](auto& o) {
                         // A host such as "::x" is kept as given; the only host these tables
                         // refuse is an empty one.
                         o.host = "::x";
                         o.port = 9;
                         o.duration = 1.0;
                         // --count and --duration can be used with --replay, unlike --rate, --size
                         // and --profile.
                         o.count = 3;
                         o.replay = "lap.pcap";
                     })},
        // Where it sends and which datagrams of the capture it takes are apart.
        AcceptedCase{"ReplayAnotherCapturedPort",
                     {"--replay", "lap.pcap", "--capture-port", "20777", "--port=40001"},
                     Defaults([](auto& o) {
                         // --port sets where datagrams are sent and --capture-port sets which
                         // captured port's datagrams are taken, so each keeps its own value.
                         o.port = 40001;
                         o.replay = "lap.pcap";
                         o.capturePort = 20777;
                     })},
        AcceptedCase{
            "ReplayShorterGaps", {"--replay", "lap.pcap", "--max-gap=0.25"}, Defaults([](auto& o) {
                o.replay = "lap.pcap";
                o.maxGap = 0.25;
            })}),
    [](const testing::TestParamInfo<AcceptedCase>& testInfo) { return testInfo.param.name; });

// The whole message is compared exactly, so any change to a message's wording has to be matched in
// the table.
TEST_P(FeedOptionsRejected, ExplainsWhy) {
    const OptionsResult<FeedOptions> result = Parse(GetParam().arguments);
    const auto* error = std::get_if<OptionsError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, GetParam().message);
}

// Messages repeat the value exactly as typed, such as 1e7, -5 or 9223372036854775808, rather than
// a reparsed number. Ranges are 1 to 65535 for ports, above 0 up to 100000 for rate, up to
// 10000000 for duration and max-gap, up to 1000000 for speed, 1 to the largest int64 for count,
// and 0 to 65507 for size. --rate is refused even when it comes before --replay, and --profile lap
// is refused with --replay although lap is the default, so what counts is giving the option at
// all.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedOptionsRejected,
    testing::Values(
        RejectedCase{"EmptyHost", {"--host="}, "--host needs a host name or address"},
        RejectedCase{"PortZero", {"--port", "0"}, "--port must be between 1 and 65535, got 0"},
        RejectedCase{
            "PortTooHigh", {"--port=65536"}, "--port must be between 1 and 65535, got 65536"},
        RejectedCase{
            "RateZero", {"--rate", "0"}, "--rate must be above 0 and at most 100000, got 0"},
        RejectedCase{
            "RateNegative", {"--rate=-5"}, "--rate must be above 0 and at most 100000, got -5"},
        RejectedCase{"RateTooHigh",
                     {"--rate", "100001"},
                     "--rate must be above 0 and at most 100000, got 100001"},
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
        RejectedCase{"ReplayEmpty", {"--replay="}, "--replay needs a capture file"},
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

// --help shows the defaults the options are read with, the window's too.
TEST(FeedUsage, ShowsTheDefaults) {
    const std::string usage = FeedUsage("dashmere-feed");
    for (const char* shown :
         {"IPv4 address (default 127.0.0.1)\n", "send to (default 40000)\n",
          "up to 100000 (default 60)\n", "test rejection (default 92)\n",
          "in every datagram\n                    (default lap)\n", "UDP port N (default 40000)\n",
          "as recorded (default 1)\n", "two datagrams (default 5)\n",
          "listens (default 127.0.0.1:40000)."}) {
        EXPECT_NE(usage.find(shown), std::string::npos) << shown << " in\n" << usage;
    }
}

TEST(FeedUsage, ListsEveryProfileOnALineOfItsOwnWithinEightyColumns) {
    const std::string usage = FeedUsage("dashmere-feed");
    std::vector<std::string> lines;
    // Splits the usage at each newline; once the last newline has been passed, start equals the
    // size and the loop ends without adding an empty line.
    for (std::size_t start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        lines.push_back(usage.substr(start, end - start));
    }
    for (const FeedProfileName& profile : kFeedProfiles) {
        // A line matches when, after its leading spaces, it starts with the profile name and a
        // space and ends with that profile's summary. Exactly one match per profile is required,
        // so a profile listed twice, or with its summary wrapped onto another line, fails.
        const auto listed = std::count_if(lines.begin(), lines.end(), [&](std::string_view line) {
            const std::size_t first = line.find_first_not_of(' ');
            return first != std::string_view::npos &&
                   line.substr(first).starts_with(std::string(profile.name) + " ") &&
                   line.ends_with(profile.summary);
        });
        EXPECT_EQ(listed, 1) << profile.name << " in\n" << usage;
    }
    // Every usage line must fit in 80 columns, the profile lines included.
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

}  // namespace
}  // namespace feed_options_test
