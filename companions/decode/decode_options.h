#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "companions/common/command_line.h"
#include "companions/decode/row_format.h"

// What the command line says; ParseDecodeOptions gives each member its option's
// default.
struct DecodeOptions {
    OutputFormat format{};
    std::optional<std::string> outputPath{};
    bool force = false;  // --output may replace an existing file
    std::uint16_t port{};
    bool allLengths = false;  // rows for datagrams of other lengths too
    bool raw = false;         // the reals as received
    bool textAsSent = false;  // no guard before a car name a spreadsheet would compute
    bool showHelp = false;
    bool showVersion = false;
    std::vector<std::string> captures{};
};

// Reads the command line after the program's name: the options, and the capture
// files anywhere among them or after a `--`; "-" is the standard input, once at most.
OptionsResult<DecodeOptions> ParseDecodeOptions(std::span<const std::string_view> arguments);

// The --help text.
std::string DecodeUsage(std::string_view programName);
