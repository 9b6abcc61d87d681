#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "companions/common/command_line.h"

// What the command line says; ParseCheckOptions gives each member its option's
// default.
struct CheckOptions {
    double seconds{};  // how long to listen; 0: until interrupted
    std::optional<std::string> recordPath{};
    bool force = false;           // --record may replace an existing file
    std::uint64_t recordLimit{};  // the most bytes --record writes
    bool showHelp = false;
    bool showVersion = false;
};

inline constexpr double kMaxCheckSeconds = 10'000'000;  // about four months
// The smallest --record-limit holds the capture's header and one whole record.
inline constexpr std::uint64_t kMinRecordLimit = 4096;
// No file gets that large: the bound is a round 8 EiB, said as such.
inline constexpr std::uint64_t kMaxRecordLimit = 1ull << 63;

// Reads the command line after the program's name.
OptionsResult<CheckOptions> ParseCheckOptions(std::span<const std::string_view> arguments);

// The --help text.
std::string CheckUsage(std::string_view programName);
