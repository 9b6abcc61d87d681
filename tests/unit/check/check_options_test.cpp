/*
 * Tests ParseCheckOptions through tables. Accepted argument lists must give the expected
 * CheckOptions field by field, and rejected ones exactly one error message. Defaults builds the
 * expected value from the parser's defaults, 10 seconds and a 1 GiB record limit, changed by a
 * lambda. CheckUsage's text is checked for every option, the defaults it shows, each exit status
 * and its line width.
 */
#include "companions/check/check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

OptionsResult<CheckOptions> Parse(const std::vector<std::string_view>& arguments) {
    // OptionsResult holds either CheckOptions or an OptionsError; the tests tell which with
    // get_if.
    return ParseCheckOptions(arguments);
}

// What it runs with when no option is given, changed by `change`.
CheckOptions Defaults(auto change) {
    // 1ull << 30 is 1 GiB, the default the usage text shows as "1G".
    CheckOptions options{.seconds = 10, .recordLimit = 1ull << 30};
    change(options);
    return options;
}

// Passed to Defaults where a row expects no change at all.
const auto kUnchanged = [](CheckOptions&) {};

struct AcceptedCase {
    std::string name;
    std::vector<std::string_view> arguments;
    CheckOptions expected;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const AcceptedCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckOptionsAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(CheckOptionsAccepted, GivesTheseOptions) {
    const OptionsResult<CheckOptions> result = Parse(GetParam().arguments);
    const auto* options = std::get_if<CheckOptions>(&result);
    // If parsing failed, the OptionsError's message is printed instead.
    ASSERT_NE(options, nullptr) << std::get<OptionsError>(result).message;
    EXPECT_EQ(options->seconds, GetParam().expected.seconds);
    EXPECT_EQ(options->recordPath, GetParam().expected.recordPath);
    EXPECT_EQ(options->force, GetParam().expected.force);
    EXPECT_EQ(options->showHelp, GetParam().expected.showHelp);
    EXPECT_EQ(options->showVersion, GetParam().expected.showVersion);
    EXPECT_EQ(options->recordLimit, GetParam().expected.recordLimit);
}

// Each row's name becomes its test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckOptionsAccepted,
    testing::Values(
        AcceptedCase{"Defaults", {}, Defaults(kUnchanged)},
        AcceptedCase{"Seconds", {"--seconds", "30"}, Defaults([](auto& o) { o.seconds = 30; })},
        AcceptedCase{"SecondsZeroMeansUntilInterrupted", {"--seconds", "0"}, Defaults([](auto& o) {
                         o.seconds = 0;
                     })},
        AcceptedCase{"SecondsHighest", {"--seconds", "10000000"}, Defaults([](auto& o) {
                         // 10,000,000 is the highest accepted number of seconds; one more is
                         // rejected below.
                         o.seconds = 1e7;
                     })},
        AcceptedCase{"Record", {"--record", "run.pcap"}, Defaults([](auto& o) {
                         o.recordPath = "run.pcap";
                     })},
        AcceptedCase{
            "RecordInlineWithForce", {"--force", "--record=dir/run.pcap"}, Defaults([](auto& o) {
                o.recordPath = "dir/run.pcap";
                o.force = true;
            })},
        AcceptedCase{"Help", {"--help"}, Defaults([](auto& o) { o.showHelp = true; })},
        AcceptedCase{"Version", {"--version"}, Defaults([](auto& o) { o.showVersion = true; })},
        AcceptedCase{
            "RecordLimitDefault", {"--record", "r"}, Defaults([](auto& o) { o.recordPath = "r"; })},
        AcceptedCase{"RecordLimitInMebibytes",
                     {"--record", "r", "--record-limit", "200M"},
                     Defaults([](auto& o) {
                         o.recordPath = "r";
                         // 200M means mebibytes: 200 << 20 = 209,715,200 bytes.
                         o.recordLimit = 200ull << 20;
                     })},
        AcceptedCase{
            "RecordLimitSmallest", {"--record-limit=4096", "--record", "r"}, Defaults([](auto& o) {
                o.recordPath = "r";
                // 4096 bytes, 4 KiB, is the lowest limit accepted, and --record-limit may come
                // before --record.
                o.recordLimit = 4096;
            })},
        AcceptedCase{"RecordLimitHighest",
                     {"--record", "r", "--record-limit", "8589934592G"},
                     Defaults([](auto& o) {
                         o.recordPath = "r";
                         // 8589934592G = 2^33 × 2^30 = 2^63, the highest limit accepted.
                         o.recordLimit = 1ull << 63;
                     })}),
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
    const OptionsResult<CheckOptions> result = Parse(GetParam().arguments);
    const auto* error = std::get_if<OptionsError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, GetParam().message);
}

// 4095 and 1K (1,024 bytes) fall below 4 KiB, and 9223372036854775809 is 2^63 + 1. The message
// repeats the argument as typed, "1K" rather than 1024. --force and --record-limit are rejected
// without --record.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckOptionsRejected,
    testing::Values(
        RejectedCase{"SecondsNegative",
                     {"--seconds", "-1"},
                     "--seconds must be between 0 and 10000000, got -1"},
        RejectedCase{"SecondsTooMany",
                     {"--seconds", "10000001"},
                     "--seconds must be between 0 and 10000000, got 10000001"},
        RejectedCase{"RecordEmpty", {"--record="}, "--record needs a file name"},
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
                     "--record-limit must be between 4 KiB and 8 EiB, got 9223372036854775809"}),
    [](const testing::TestParamInfo<RejectedCase>& row) { return row.param.name; });

// --help shows the defaults the options are read with.
TEST(CheckUsage, NamesTheProgramEveryOptionAndEveryExitStatus) {
    // The program name passed in appears in the first usage line.
    const std::string usage = CheckUsage("dashmere-check");
    EXPECT_TRUE(usage.starts_with("Usage: dashmere-check [OPTION]...\n"));
    for (const char* option : {"--seconds N", "--record FILE", "--force", "--record-limit SIZE",
                               "--version", "-h, --help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // Each default is shown at the end of its option's line.
    for (const char* shown : {"Ctrl+C) (default 10)\n", "goes on (default 1G)\n"}) {
        EXPECT_NE(usage.find(shown), std::string::npos) << shown;
    }
    for (const char* status : {"0 when", "1 when", "2 for", "3 when", "4 when"}) {
        EXPECT_NE(usage.find(status), std::string::npos) << status;
    }
    // Every line, from start to its newline, must be at most 80 characters.
    for (std::size_t start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    }
}

}  // namespace
