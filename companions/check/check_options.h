#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct CheckOptions {
    double seconds = 10;  // how long to listen; 0: until interrupted
    std::optional<std::string> recordPath{};
    bool force = false;  // --record may replace an existing file
    bool showHelp = false;
};

inline constexpr double kMaxCheckSeconds = 10'000'000;  // about four months

struct CheckOptionsError {
    std::string message;  // one line, without the program's name
};

using CheckOptionsResult = std::variant<CheckOptions, CheckOptionsError>;

// Reads the command line after the program's name. Options may be written
// `--name value` or `--name=value`; a later option overrides an earlier one.
CheckOptionsResult ParseCheckOptions(std::span<const std::string_view> arguments);

// The --help text.
std::string CheckUsage(std::string_view programName);
