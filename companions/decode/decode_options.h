#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companions/decode/row_format.h"
#include "telemetry/gauge_packet.h"

struct DecodeOptions {
    OutputFormat format = OutputFormat::Csv;
    std::optional<std::string> outputPath{};
    bool force = false;  // --output may replace an existing file
    std::uint16_t port = kGaugePort;
    bool allLengths = false;  // rows for datagrams of other lengths too
    bool raw = false;         // the reals as received
    bool textAsSent = false;  // no guard before a car name a spreadsheet would compute
    bool showHelp = false;
    bool showVersion = false;
    std::vector<std::string> captures{};
};

struct DecodeOptionsError {
    std::string message;  // one line, without the program's name
};

using DecodeOptionsResult = std::variant<DecodeOptions, DecodeOptionsError>;

// Reads the command line after the program's name: options as the other companions
// take them (`--name value` or `--name=value`), and the capture files, anywhere
// among them or after a `--`; "-" is the standard input, once at most.
DecodeOptionsResult ParseDecodeOptions(std::span<const std::string_view> arguments);

// The --help text.
std::string DecodeUsage(std::string_view programName);
