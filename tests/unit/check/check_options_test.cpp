#include "companions/check/check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

CheckOptionsResult Parse(const std::vector<std::string_view>& arguments) {
    return ParseCheckOptions(arguments);
}

struct AcceptedCase {
    std::string name;
    std::vector<std::string_view> arguments;
    CheckOptions expected;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckOptionsAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(CheckOptionsAccepted, GivesTheseOptions) {
    const CheckOptionsResult result = Parse(GetParam().arguments);
    const auto* options = std::get_if<CheckOptions>(&result);
    ASSERT_NE(options, nullptr) << std::get<CheckOptionsError>(result).message;
    EXPECT_EQ(options->seconds, GetParam().expected.seconds);
    EXPECT_EQ(options->recordPath, GetParam().expected.recordPath);
    EXPECT_EQ(options->force, GetParam().expected.force);
    EXPECT_EQ(options->showHelp, GetParam().expected.showHelp);
    EXPECT_EQ(options->showVersion, GetParam().expected.showVersion);
    EXPECT_EQ(options->recordLimit, GetParam().expected.recordLimit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckOptionsAccepted,
    testing::Values(
        AcceptedCase{"Defaults", {}, CheckOptions{.seconds = 10}},
        AcceptedCase{"Seconds", {"--seconds", "30"}, CheckOptions{.seconds = 30}},
        AcceptedCase{"SecondsInline", {"--seconds=2.5"}, CheckOptions{.seconds = 2.5}},
        AcceptedCase{
            "SecondsZeroMeansUntilInterrupted", {"--seconds", "0"}, CheckOptions{.seconds = 0}},
        AcceptedCase{"SecondsHighest", {"--seconds", "10000000"}, CheckOptions{.seconds = 1e7}},
        AcceptedCase{"Record", {"--record", "run.pcap"}, CheckOptions{.recordPath = "run.pcap"}},
        AcceptedCase{"RecordInlineWithForce",
                     {"--force", "--record=dir/run.pcap"},
                     CheckOptions{.recordPath = "dir/run.pcap", .force = true}},
        AcceptedCase{"RecordNameLooksLikeAnOption",
                     {"--record", "--seconds"},
                     CheckOptions{.recordPath = "--seconds"}},
        AcceptedCase{"Help", {"--help"}, CheckOptions{.showHelp = true}},
        AcceptedCase{"HelpShort", {"-h"}, CheckOptions{.showHelp = true}},
        AcceptedCase{"Version", {"--version"}, CheckOptions{.showVersion = true}},
        AcceptedCase{"RecordLimitDefault",
                     {"--record", "r"},
                     CheckOptions{.recordPath = "r", .recordLimit = 1ull << 30}},
        AcceptedCase{"RecordLimitInMebibytes",
                     {"--record", "r", "--record-limit", "200M"},
                     CheckOptions{.recordPath = "r", .recordLimit = 200ull << 20}},
        AcceptedCase{"RecordLimitSmallest",
                     {"--record-limit=4096", "--record", "r"},
                     CheckOptions{.recordPath = "r", .recordLimit = 4096}},
        AcceptedCase{"RecordLimitHighest",
                     {"--record", "r", "--record-limit", "8589934592G"},
                     CheckOptions{.recordPath = "r", .recordLimit = 1ull << 63}},
        AcceptedCase{
            "LaterOverridesEarlier", {"--seconds", "1", "--seconds=2"}, CheckOptions{.seconds = 2}},
        AcceptedCase{"EndOfOptions", {"--seconds", "5", "--"}, CheckOptions{.seconds = 5}}),
    [](const testing::TestParamInfo<AcceptedCase>& row) { return row.param.name; });

struct RejectedCase {
    std::string name;
    std::vector<std::string_view> arguments;
    std::string message;
};

void PrintTo(const RejectedCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckOptionsRejected : public testing::TestWithParam<RejectedCase> {};

TEST_P(CheckOptionsRejected, SaysWhatIsWrongInOneLine) {
    const CheckOptionsResult result = Parse(GetParam().arguments);
    const auto* error = std::get_if<CheckOptionsError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckOptionsRejected,
    testing::Values(
        RejectedCase{"UnknownOption", {"--port", "40001"}, "unknown option '--port'"},
        RejectedCase{"UnknownInline", {"--secs=3"}, "unknown option '--secs'"},
        RejectedCase{"StrayWord", {"now"}, "unexpected argument 'now'"},
        RejectedCase{"WordAfterEndOfOptions", {"--", "x"}, "unexpected argument 'x'"},
        RejectedCase{"LoneDash", {"-"}, "unexpected argument '-'"},
        RejectedCase{"SecondsMissing", {"--seconds"}, "option '--seconds' needs a value"},
        RejectedCase{
            "SecondsNotANumber", {"--seconds", "ten"}, "invalid number 'ten' for --seconds"},
        RejectedCase{"SecondsTrailingText", {"--seconds=5s"}, "invalid number '5s' for --seconds"},
        RejectedCase{"SecondsEmpty", {"--seconds="}, "invalid number '' for --seconds"},
        RejectedCase{
            "SecondsNotFinite", {"--seconds", "inf"}, "invalid number 'inf' for --seconds"},
        RejectedCase{"SecondsNegative",
                     {"--seconds", "-1"},
                     "--seconds must be between 0 and 10000000, got -1"},
        RejectedCase{"SecondsTooMany",
                     {"--seconds", "10000001"},
                     "--seconds must be between 0 and 10000000, got 10000001"},
        RejectedCase{"SecondsOverflow",
                     {"--seconds", "1e999"},
                     "--seconds must be between 0 and 10000000, got 1e999"},
        RejectedCase{"RecordMissing", {"--record"}, "option '--record' needs a value"},
        RejectedCase{"RecordEmpty", {"--record="}, "--record needs a file name"},
        RejectedCase{"ForceTakesNoValue",
                     {"--record", "f", "--force=yes"},
                     "option '--force' takes no value"},
        RejectedCase{"ForceWithoutRecord", {"--force"}, "--force only applies to --record FILE"},
        RejectedCase{"RecordLimitWithoutRecord",
                     {"--record-limit", "1G"},
                     "--record-limit only applies to --record FILE"},
        RejectedCase{"RecordLimitTooSmall",
                     {"--record", "r", "--record-limit", "4095"},
                     "--record-limit must be between 4 KiB and 8 EiB, got 4095"},
        RejectedCase{"RecordLimitInUnitsBelowItsRange",
                     {"--record", "r", "--record-limit", "1K"},
                     "--record-limit must be between 4 KiB and 8 EiB, got 1K"},
        RejectedCase{"RecordLimitAboveItsRange",
                     {"--record", "r", "--record-limit", "9223372036854775809"},
                     "--record-limit must be between 4 KiB and 8 EiB, got 9223372036854775809"},
        RejectedCase{"RecordLimitNotASize",
                     {"--record", "r", "--record-limit", "lots"},
                     "invalid number 'lots' for --record-limit"},
        RejectedCase{"VersionTakesNoValue", {"--version=2"}, "option '--version' takes no value"}),
    [](const testing::TestParamInfo<RejectedCase>& row) { return row.param.name; });

TEST(CheckUsage, NamesTheProgramEveryOptionAndEveryExitStatus) {
    const std::string usage = CheckUsage("dashmere-check");
    EXPECT_TRUE(usage.starts_with("Usage: dashmere-check [OPTION]...\n"));
    for (const char* option : {"--seconds N", "--record FILE", "--force", "--record-limit SIZE",
                               "--version", "-h, --help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    for (const char* status : {"0 when", "1 when", "2 for", "3 when", "4 when"}) {
        EXPECT_NE(usage.find(status), std::string::npos) << status;
    }
    for (std::size_t start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    }
}

}  // namespace
