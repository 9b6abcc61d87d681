/*
 * Checks ParseDecodeOptions on argument lists: the defaults, every option in both its spellings
 * mixed among capture names, help and version without a capture, and the exact one-line message
 * for each refused input. The result is a variant that holds either DecodeOptions or an
 * OptionsError carrying that message.
 */
#include "companions/decode/decode_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lets each case write its arguments as a braced list.
OptionsResult<DecodeOptions> Parse(std::vector<std::string_view> arguments) {
    return ParseDecodeOptions(arguments);
}

TEST(DecodeOptions, DefaultsAreCsvOfPort40000ToStandardOutput) {
    const auto parsed = Parse({"a.pcap"});
    ASSERT_TRUE(std::holds_alternative<DecodeOptions>(parsed));
    const auto& options = std::get<DecodeOptions>(parsed);
    EXPECT_EQ(options.format, OutputFormat::Csv);
    EXPECT_FALSE(options.outputPath);
    EXPECT_EQ(options.port, 40000);
    EXPECT_FALSE(options.raw || options.allLengths || options.force);
    EXPECT_EQ(options.captures, std::vector<std::string>{"a.pcap"});
    // The usage text must state the same defaults the parser applies.
    const std::string usage = DecodeUsage("dashmere-decode");
    for (const char* shown : {"a line) (default csv)\n", "port N (default 40000)\n"}) {
        EXPECT_NE(usage.find(shown), std::string::npos) << shown << " in\n" << usage;
    }
}

// Options may come before, between and after capture names; "-" is kept as a capture, and
// everything after "--" is a capture even when it starts with dashes.
TEST(DecodeOptions, TakesEveryOptionAndCapturesAnywhere) {
    const auto parsed = Parse({"one.pcapng", "--format", "jsonl", "--output=rows.jsonl", "--force",
                               "--port", "5000", "two.pcap", "--raw", "--all-lengths", "-",
                               "--text-as-sent", "-o", "--odd-name", "--", "--three"});
    ASSERT_TRUE(std::holds_alternative<DecodeOptions>(parsed))
        << std::get<OptionsError>(parsed).message;
    const auto& options = std::get<DecodeOptions>(parsed);
    EXPECT_EQ(options.format, OutputFormat::JsonLines);
    // "-o" takes the next argument as the file name even though it starts with dashes, and it
    // replaces the earlier "--output=rows.jsonl".
    EXPECT_EQ(options.outputPath, "--odd-name");  // a later option overrides
    EXPECT_TRUE(options.force && options.raw && options.allLengths && options.textAsSent);
    EXPECT_EQ(options.port, 5000);
    EXPECT_EQ(options.captures,
              (std::vector<std::string>{"one.pcapng", "two.pcap", "-", "--three"}));
}

// Each of these is accepted alone, although any other list with no capture is refused.
TEST(DecodeOptions, HelpAndVersionNeedNoCapture) {
    for (const std::string_view option : {"--help", "-h", "--version"}) {
        const auto parsed = Parse({option});
        ASSERT_TRUE(std::holds_alternative<DecodeOptions>(parsed)) << option;
        const auto& options = std::get<DecodeOptions>(parsed);
        EXPECT_TRUE(options.showHelp || options.showVersion) << option;
    }
}

struct ErrorCase {
    std::vector<std::string_view> arguments;
    std::string message;
};

// Each refused input gets exactly one message: a port must be plain digits within 1 to 65535,
// --force needs --output, and the standard input may be named only once.
TEST(DecodeOptions, RefusesWhatItCannotUseWithOneLine) {
    const ErrorCase cases[] = {
        {{}, "no capture file given"},
        {{"--raw"}, "no capture file given"},
        {{"a", "--format", "xml"}, "unknown format 'xml' for --format: csv or jsonl"},
        {{"a", "--port", "0"}, "--port must be a number from 1 to 65535, got '0'"},
        {{"a", "--port", "65536"}, "--port must be a number from 1 to 65535, got '65536'"},
        {{"a", "--port", "12x"}, "--port must be a number from 1 to 65535, got '12x'"},
        {{"a", "--port", "-1"}, "--port must be a number from 1 to 65535, got '-1'"},
        {{"a", "--force"}, "--force only applies to --output FILE"},
        {{"a", "--output="}, "--output needs a file name"},
        {{""}, "an empty capture file name"},
        {{"-", "a", "-"}, "the standard input (-) can be read only once"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.message);
        const auto parsed = Parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed));
        EXPECT_EQ(std::get<OptionsError>(parsed).message, c.message);
    }
}

}  // namespace
