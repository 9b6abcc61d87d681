#include "companions/common/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Id { Help, Seconds, Hidden, Quiet };

// Written as the companions write their tables: rows without help text keep working.
constexpr KnownOption<Id> kOptions[] = {
    {"-h", Id::Help, false},
    {"--help", Id::Help, false, {}, "show this help and exit"},
    {"--seconds", Id::Seconds, true, "N", "listen for N seconds\n0: until Ctrl+C"},
    {"--hidden", Id::Hidden, false},
    {"--a-very-long-option-name", Id::Quiet, true, "VALUE", "say less"},
};

// The column follows the longest names that fit; longer ones get a line of their own.
TEST(OptionList, GroupsNamesOfOneOptionAndAlignsTheDescriptions) {
    EXPECT_EQ(OptionList<Id>(kOptions),
              "  -h, --help   show this help and exit\n"
              "  --seconds N  listen for N seconds\n"
              "               0: until Ctrl+C\n"
              "  --a-very-long-option-name VALUE\n"
              "               say less\n");
}

TEST(ReadCommandLine, StillReadsTablesWithoutHelpText) {
    const std::string_view arguments[] = {"--seconds=5", "-h"};
    std::string seen;
    const auto error = ReadCommandLine<Id>(
        arguments, kOptions,
        [&](const KnownOption<Id>& option, std::string_view value) -> std::optional<std::string> {
            seen += std::string(option.name) + "=" + std::string(value) + ";";
            return std::nullopt;
        });
    EXPECT_FALSE(error);
    EXPECT_EQ(seen, "--seconds=5;-h=;");
}

}  // namespace
