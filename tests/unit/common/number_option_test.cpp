/*
 * Tests the number readers used for options. Each takes the option's name, its text and its
 * bounds, and returns either the value or a message naming the option. Text that is not a number
 * of the kind asked is called invalid. A number outside the bounds, including one too large to
 * hold, is reported with the bounds and the text exactly as given. ByteSizeText writes a byte
 * count back in units.
 */
#include "companions/common/number_option.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

namespace {

// One row for a decimal reader: the text in, the value expected when it is accepted, and the
// message when it is not.
struct DecimalCase {
    std::string text;
    double value;         // when accepted
    std::string message;  // empty: accepted
};

// Checks that the result holds the value when the row expects acceptance, and the message
// otherwise.
void ExpectParsed(const std::variant<double, std::string>& parsed, const DecimalCase& c) {
    if (c.message.empty()) {
        ASSERT_TRUE(std::holds_alternative<double>(parsed));
        EXPECT_EQ(std::get<double>(parsed), c.value);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.message);
    }
}

// The bounds 0 and 1e7 are inclusive. "nan" and "inf" are refused as numbers before any range
// check, whereas 1e999, too large to hold, gets the range message.
TEST(ParseDecimalOption, AcceptsTheRangeAndNamesTheOptionOtherwise) {
    const DecimalCase cases[] = {
        {"0", 0, ""},
        {"2.5", 2.5, ""},
        {"10000000", 1e7, ""},
        {"10000001", 0, "--seconds must be between 0 and 10000000, got 10000001"},
        {"-1", 0, "--seconds must be between 0 and 10000000, got -1"},
        {"1e999", 0, "--seconds must be between 0 and 10000000, got 1e999"},
        {"", 0, "invalid number '' for --seconds"},
        {"5s", 0, "invalid number '5s' for --seconds"},
        {"nan", 0, "invalid number 'nan' for --seconds"},
        {"inf", 0, "invalid number 'inf' for --seconds"},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectParsed(ParseDecimalOption("--seconds", c.text, 0, 1e7), c);
    }
}

// Zero is refused, and so is a value too small to hold, which reads as zero.
TEST(ParsePositiveDecimalOption, AcceptsAboveZeroUpToTheHighest) {
    const DecimalCase cases[] = {
        {"0.001", 0.001, ""},
        {"100000", 1e5, ""},
        {"0", 0, "--rate must be above 0 and at most 100000, got 0"},
        {"-0", 0, "--rate must be above 0 and at most 100000, got -0"},
        {"1e-999", 0, "--rate must be above 0 and at most 100000, got 1e-999"},
        {"100000.5", 0, "--rate must be above 0 and at most 100000, got 100000.5"},
        {"1e999", 0, "--rate must be above 0 and at most 100000, got 1e999"},
        {"fast", 0, "invalid number 'fast' for --rate"},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectParsed(ParsePositiveDecimalOption("--rate", c.text, 1e5), c);
    }
}

// A number of 20 digits, past what an int64 holds, still gets the range message, while a text with
// an exponent, as in 4e4, is not a whole number.
TEST(ParseIntegerOption, AcceptsWholeNumbersInTheRangeOnly) {
    EXPECT_EQ(std::get<std::int64_t>(ParseIntegerOption("--port", "40000", 1, 65535)), 40000);
    EXPECT_EQ(std::get<std::string>(ParseIntegerOption("--port", "0", 1, 65535)),
              "--port must be between 1 and 65535, got 0");
    EXPECT_EQ(std::get<std::string>(ParseIntegerOption("--port", "99999999999999999999", 1, 65535)),
              "--port must be between 1 and 65535, got 99999999999999999999");
    EXPECT_EQ(std::get<std::string>(ParseIntegerOption("--port", "4e4", 1, 65535)),
              "invalid number '4e4' for --port");
}

struct SizeCase {
    std::string text;
    std::uint64_t bytes;  // when accepted
    std::string message;  // empty: accepted
};

// K, M and G, each with or without iB, multiply by 1024, 1024² and 1024³, so 64K is 65536. The
// bounds in a message are written in units, and a size whose product overflows gets the range
// message. T, a fraction or a minus sign make the text invalid.
TEST(ParseByteSizeOption, TakesBinaryUnitsAndRefusesWhatOverflows) {
    const SizeCase cases[] = {
        {"4096", 4096, ""},
        {"64K", 64 << 10, ""},
        {"64KiB", 64 << 10, ""},
        {"3M", 3 << 20, ""},
        {"1G", 1ull << 30, ""},
        {"5GiB", 5ull << 30, ""},
        {"100", 0, "--limit must be between 4 KiB and 8 GiB, got 100"},
        {"9G", 0, "--limit must be between 4 KiB and 8 GiB, got 9G"},
        {"18446744073709551615G", 0,
         "--limit must be between 4 KiB and 8 GiB, got "
         "18446744073709551615G"},
        {"99999999999999999999999", 0,
         "--limit must be between 4 KiB and 8 GiB, got "
         "99999999999999999999999"},
        {"G", 0, "invalid number 'G' for --limit"},
        {"1T", 0, "invalid number '1T' for --limit"},
        {"-1K", 0, "invalid number '-1K' for --limit"},
        {"1.5G", 0, "invalid number '1.5G' for --limit"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseByteSizeOption("--limit", c.text, 4096, 8ull << 30);
        if (c.message.empty()) {
            ASSERT_TRUE(std::holds_alternative<std::uint64_t>(parsed));
            EXPECT_EQ(std::get<std::uint64_t>(parsed), c.bytes);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_EQ(std::get<std::string>(parsed), c.message);
        }
    }
}

// A size is written in the largest unit that divides it exactly. 1536 is 1.5 KiB and so stays in
// bytes, and 1 takes the singular.
TEST(ByteSizeText, UsesTheLargestWholeUnit) {
    EXPECT_EQ(ByteSizeText(1ull << 30), "1 GiB");
    EXPECT_EQ(ByteSizeText(3ull << 20), "3 MiB");
    EXPECT_EQ(ByteSizeText(1536), "1536 bytes");
    EXPECT_EQ(ByteSizeText(2048), "2 KiB");
    EXPECT_EQ(ByteSizeText(1), "1 byte");
    EXPECT_EQ(ByteSizeText(0), "0 bytes");
}

}  // namespace
