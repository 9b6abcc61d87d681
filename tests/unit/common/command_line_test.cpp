/*
 * Tests ReadOptions, which reads a program's arguments against a table of OptionRow entries. Each
 * row ties a long name, an optional short name and help to a member of the options struct through
 * a value reader such as DecimalValue or ChoiceValue. Reading starts from the rows' default texts,
 * read like arguments, then applies the arguments in order. It returns either OptionsRead, with
 * the options and the names given, or OptionsError with the first fault's message. DefaultOptions
 * gives the defaults alone, and OptionList lays out the rows' help.
 */
#include "companions/common/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companions/common/number_option.h"
#include "companions/common/option_values.h"

namespace {

// Values for the ChoiceValue row, matched only by the exact names in kColours, so "Red" is
// refused.
enum class Colour { Red, Green, Blue };

// A kind of value that ReadTag reads and RepeatedValue collects, rather than one of the built-in
// readers.
struct Tag {
    std::string text;

    friend bool operator==(const Tag&, const Tag&) = default;
};

// A program's options of every kind the rows take.
struct TestOptions {
    double seconds{};
    // Stays empty unless --file or -f is given, since the --file row has no default.
    std::optional<std::string> file{};
    bool force = false;
    bool help = false;
    std::int64_t count{};
    double rate{};
    std::uint64_t limit{};
    Colour colour{};
    std::vector<Tag> tags{};
    // Gets the plain words only when the test passes this member to ReadOptions.
    std::vector<std::string> others{};

    friend bool operator==(const TestOptions&, const TestOptions&) = default;
};

constexpr std::array<OptionChoice<Colour>, 3> kColours = {{
    {"red", Colour::Red},
    {"green", Colour::Green},
    {"blue", Colour::Blue},
}};

// A value of a program's own kind.
std::variant<Tag, std::string> ReadTag(std::string_view name, std::string_view text) {
    // The name passed in is the option as written, so "--tag=" gives "--tag needs a tag".
    if (text.empty()) {
        return std::string(name) + " needs a tag";
    }
    return Tag{std::string(text)};
}

// A row's default is text read as if it were given on the command line. --force and --tag have no
// help and so are not listed. --rate has neither a default nor help, so it stays 0 until given.
const OptionRow<TestOptions> kRows[] = {
    {.name = "--seconds",
     .valueName = "N",
     .help = "listen for N seconds\n0: until Ctrl+C",
     .defaultValue = "10",
     .value = DecimalValue(&TestOptions::seconds, 0, 1e7)},
    {.name = "--file",
     .shortName = "-f",
     .valueName = "FILE",
     .help = "write to FILE",
     .value = TextValue(&TestOptions::file, "a file name")},
    {.name = "--force", .value = FlagValue(&TestOptions::force)},  // not listed in --help
    {.name = "--count",
     .valueName = "N",
     .help = "stop after N",
     .value = IntegerValue(&TestOptions::count, 1, 100)},
    {.name = "--rate", .valueName = "RATE", .value = PositiveDecimalValue(&TestOptions::rate, 1e5)},
    {.name = "--limit",
     .valueName = "SIZE",
     .help = "at most SIZE bytes",
     .defaultValue = "1G",
     .value = ByteSizeValue(&TestOptions::limit, 4096, 1ull << 40)},
    {.name = "--colour",
     .valueName = "NAME",
     .help = "red, green or blue",
     .defaultValue = "green",
     .value = ChoiceValue(&TestOptions::colour, "colour", kColours, &OptionChoice<Colour>::value)},
    {.name = "--tag",
     .valueName = "TAG",
     .value = RepeatedValue(&TestOptions::tags, &ReadTag, 2, "tags")},
    {.name = "--help",
     .shortName = "-h",
     .help = "show this help",
     .value = FlagValue(&TestOptions::help)},
};

// The options with the rows' defaults, for the expected results.
TestOptions Defaults() {
    // These follow the rows' default texts: 10 seconds, 1G as 1 << 30 bytes, and green. Every
    // other member keeps its zero or empty value.
    return {.seconds = 10, .limit = 1ull << 30, .colour = Colour::Green};
}

struct ReadCase {
    std::string name;
    std::vector<std::string_view> arguments;
    bool takesOthers;
    std::variant<TestOptions, std::string> expected;  // the options, or the message
};

// Lets googletest print a case by its name alone.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

// The expected options differ from the defaults only in what change sets.
TestOptions With(auto change) {
    TestOptions options = Defaults();
    change(options);
    return options;
}

class ReadOptionsTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadOptionsTable, GivesTheOptionsOrTheFirstFault) {
    const ReadCase& c = GetParam();
    // When takesOthers is false, no member for plain words is passed, and any plain word is then
    // an error.
    const auto read = ReadOptions<TestOptions>(c.arguments, kRows,
                                               c.takesOthers ? &TestOptions::others : nullptr);
    if (const auto* expected = std::get_if<TestOptions>(&c.expected)) {
        const auto* options = std::get_if<OptionsRead<TestOptions>>(&read);
        // On a failed read the message is printed, to show which fault was met.
        ASSERT_NE(options, nullptr) << std::get<OptionsError>(read).message;
        EXPECT_TRUE(options->options == *expected);
    } else {
        const auto* error = std::get_if<OptionsError>(&read);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, std::get<std::string>(c.expected));
    }
}

// The last argument names each instance after its case. In the fault cases the expected message
// names the option as written and echoes the text as given. Only the first fault in argument order
// is reported.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ReadOptionsTable,
    testing::Values(
        ReadCase{"DefaultsOfTheRows", {}, false, Defaults()},
        ReadCase{"ValueApart", {"--seconds", "30"}, false, With([](auto& o) { o.seconds = 30; })},
        ReadCase{"ValueInline", {"--seconds=2.5"}, false, With([](auto& o) { o.seconds = 2.5; })},
        ReadCase{"ValueLooksLikeAnOption", {"--file", "--seconds"}, false, With([](auto& o) {
                     // The word after an option that needs a value is taken as that value, even
                     // when it starts with dashes.
                     o.file = "--seconds";
                 })},
        ReadCase{"ShortName", {"-h"}, false, With([](auto& o) { o.help = true; })},
        ReadCase{"ShortNameWithValue", {"-f", "x"}, false, With([](auto& o) { o.file = "x"; })},
        ReadCase{"LaterOverridesEarlier",
                 {"--seconds", "1", "--seconds=2", "--colour=red", "--colour", "blue"},
                 false,
                 With([](auto& o) {
                     // Each later value of the same option replaces the earlier one, whether it is
                     // written apart or after "=".
                     o.seconds = 2;
                     o.colour = Colour::Blue;
                 })},
        ReadCase{"RepeatedAddsUp", {"--tag", "a", "--tag=b"}, false, With([](auto& o) {
                     // A repeated option appends each value in order instead of replacing the
                     // last.
                     o.tags = {{"a"}, {"b"}};
                 })},
        ReadCase{"EndOfOptionsLast", {"--seconds", "5", "--"}, false, With([](auto& o) {
                     // A "--" at the very end ends the options, with nothing after it.
                     o.seconds = 5;
                 })},
        ReadCase{"RangeEdges",
                 {"--seconds", "10000000", "--count=1", "--limit", "4096"},
                 false,
                 With([](auto& o) {
                     // Both ends of each range are accepted: the highest seconds, and the lowest
                     // count and limit.
                     o.seconds = 1e7;
                     o.count = 1;
                     o.limit = 4096;
                 })},
        ReadCase{"OthersAnywhereAndAfterEndOfOptions",
                 {"a", "--force", "-", "-f", "-", "b", "--", "--seconds", "-"},
                 true,
                 With([](auto& o) {
                     // A lone "-" is a plain word, but after -f it is the file name. Everything
                     // after "--", "--seconds" included, is a plain word.
                     o.force = true;
                     o.file = "-";
                     o.others = {"a", "-", "b", "--seconds", "-"};
                 })},
        ReadCase{"UnknownOption", {"--port", "40001"}, false, "unknown option '--port'"},
        ReadCase{"UnknownInline", {"--secs=3"}, false, "unknown option '--secs'"},
        ReadCase{"UnknownShort", {"-p", "1"}, false, "unknown option '-p'"},
        ReadCase{"ShortNameTakesNoInlineValue", {"-f=x"}, false, "unknown option '-f=x'"},
        ReadCase{"UnknownAmongOthers", {"a", "--colour-x"}, true, "unknown option '--colour-x'"},
        ReadCase{"StrayWord", {"now"}, false, "unexpected argument 'now'"},
        ReadCase{"WordAfterEndOfOptions", {"--", "x"}, false, "unexpected argument 'x'"},
        ReadCase{"OptionAfterEndOfOptions",
                 {"--", "--seconds"},
                 false,
                 "unexpected argument '--seconds'"},
        ReadCase{"LoneDash", {"-"}, false, "unexpected argument '-'"},
        ReadCase{"MissingValue", {"--seconds"}, false, "option '--seconds' needs a value"},
        ReadCase{"FlagTakesNoValue", {"--force=yes"}, false, "option '--force' takes no value"},
        ReadCase{"ShortFlagTakesNoValue", {"--help=yes"}, false, "option '--help' takes no value"},
        ReadCase{"NotANumber", {"--seconds", "ten"}, false, "invalid number 'ten' for --seconds"},
        ReadCase{"TrailingText", {"--seconds=5s"}, false, "invalid number '5s' for --seconds"},
        ReadCase{"EmptyNumber", {"--seconds="}, false, "invalid number '' for --seconds"},
        ReadCase{"NotANumberEvenIfCalledOne",
                 {"--seconds", "nan"},
                 false,
                 "invalid number 'nan' for --seconds"},
        ReadCase{"NotFinite", {"--seconds", "inf"}, false, "invalid number 'inf' for --seconds"},
        ReadCase{"IntegerFraction", {"--count", "4.5"}, false, "invalid number '4.5' for --count"},
        ReadCase{
            "IntegerTrailingText", {"--count", "40k"}, false, "invalid number '40k' for --count"},
        ReadCase{"EmptyInteger", {"--count="}, false, "invalid number '' for --count"},
        ReadCase{
            "PositiveNotANumber", {"--rate", "fast"}, false, "invalid number 'fast' for --rate"},
        ReadCase{"PositiveOverflow",
                 {"--rate", "1e999"},
                 false,
                 "--rate must be above 0 and at most 100000, got 1e999"},
        ReadCase{"BelowTheRange",
                 {"--seconds", "-1"},
                 false,
                 "--seconds must be between 0 and 10000000, got -1"},
        ReadCase{"AboveTheRange",
                 {"--count", "101"},
                 false,
                 "--count must be between 1 and 100, got 101"},
        ReadCase{"Overflow",
                 {"--seconds", "1e999"},
                 false,
                 "--seconds must be between 0 and 10000000, got 1e999"},
        ReadCase{"SizeNotASize", {"--limit", "lots"}, false, "invalid number 'lots' for --limit"},
        ReadCase{"EmptyText", {"--file="}, false, "--file needs a file name"},
        ReadCase{"EmptyTextNamesTheShortName", {"-f", ""}, false, "-f needs a file name"},
        ReadCase{"UnknownChoice",
                 {"--colour", "Red"},
                 false,
                 "unknown colour 'Red' for --colour: red, green or blue"},
        ReadCase{"TooManyRepeats",
                 {"--tag", "a", "--tag", "b", "--tag", "c"},
                 false,
                 "at most 2 --tag tags"},
        ReadCase{"RepeatedValueRead", {"--tag="}, false, "--tag needs a tag"},
        ReadCase{"FirstFaultWins",
                 {"--seconds", "x", "--bogus"},
                 false,
                 "invalid number 'x' for --seconds"}),
    [](const testing::TestParamInfo<ReadCase>& row) { return row.param.name; });

// given lists each option met, in order, under its row's long name with repeats included, so -h
// shows as --help and -f as --file.
TEST(ReadOptions, SaysWhichOptionsWereGivenUnderTheirRowsNames) {
    const std::string_view arguments[] = {"-h", "--seconds=1", "-f", "x", "--seconds", "2"};
    const auto read = ReadOptions<TestOptions>(arguments, kRows);
    ASSERT_TRUE(std::holds_alternative<OptionsRead<TestOptions>>(read));
    const auto& options = std::get<OptionsRead<TestOptions>>(read);
    EXPECT_EQ(options.given,
              (std::vector<std::string_view>{"--help", "--seconds", "--file", "--seconds"}));
    EXPECT_TRUE(options.Given("--file"));
    EXPECT_FALSE(options.Given("--limit"));  // a default is not given
}

TEST(ReadOptions, ADefaultItsRowRefusesIsTheTablesFault) {
    const OptionRow<TestOptions> rows[] = {
        {.name = "--count", .defaultValue = "0", .value = IntegerValue(&TestOptions::count, 1, 9)},
    };
    // Even with no arguments at all the default text is read, and its range error comes back
    // prefixed with the row it came from.
    const auto read = ReadOptions<TestOptions>({}, rows);
    ASSERT_TRUE(std::holds_alternative<OptionsError>(read));
    EXPECT_EQ(std::get<OptionsError>(read).message,
              "default of --count: --count must be between 1 and 9, got 0");
}

// The column follows the longest names that fit; longer ones get a line of their
// own. A default follows the description where it fits and goes beneath it where
// not; a row without help is not listed.
TEST(OptionList, GroupsNamesAlignsDescriptionsAndShowsDefaults) {
    // --force has no help, so its row is missing from the expected list.
    const OptionRow<TestOptions> rows[] = {
        kRows[0],
        kRows[1],
        kRows[2],
        {.name = "--a-very-long-option-name",
         .valueName = "VALUE",
         .help = "say less, in a description that fills the line",
         .defaultValue = "some",
         .value = TextValue(&TestOptions::file, "a value")},
        kRows[std::size(kRows) - 1],  // --help
    };
    // The description column starts at 24, two spaces after the longest names that fit ("-f FILE,
    // --file FILE"). A second help line and a default that fits stay in that column. A name too
    // long for it, and a default that will not fit on the help line, go on lines of their own.
    EXPECT_EQ(OptionList<TestOptions>(rows),
              "  --seconds N           listen for N seconds\n"
              "                        0: until Ctrl+C (default 10)\n"
              "  -f FILE, --file FILE  write to FILE\n"
              "  --a-very-long-option-name VALUE\n"
              "                        say less, in a description that fills the line\n"
              "                        (default some)\n"
              "  -h, --help            show this help\n");
}

TEST(DefaultOptions, AreTheRowsDefaults) {
    // DefaultOptions reads only the rows' default texts and must match the Defaults built by hand.
    EXPECT_TRUE(DefaultOptions<TestOptions>(kRows) == Defaults());
}

}  // namespace
