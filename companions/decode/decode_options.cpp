#include "companions/decode/decode_options.h"

#include <charconv>
#include <system_error>

#include "companions/common/command_line.h"

namespace {

enum class OptionId { Help, Version, Format, Output, Force, Port, AllLengths, Raw };

constexpr KnownOption<OptionId> kKnownOptions[] = {
    {"--help", OptionId::Help, false},
    {"-h", OptionId::Help, false},
    {"--version", OptionId::Version, false},
    {"--format", OptionId::Format, true},
    {"--output", OptionId::Output, true},
    {"-o", OptionId::Output, true},
    {"--force", OptionId::Force, false},
    {"--port", OptionId::Port, true},
    {"--all-lengths", OptionId::AllLengths, false},
    {"--raw", OptionId::Raw, false},
};

bool TakesValue(std::string_view argument) {
    for (const auto& option : kKnownOptions) {
        if (option.name == argument) {
            return option.takesValue;
        }
    }
    return false;
}

// The capture files apart from the options, which keep their order; the options'
// grammar is left to the shared reader.
struct Separated {
    std::vector<std::string_view> options;
    std::vector<std::string> captures;
};

Separated Separate(std::span<const std::string_view> arguments) {
    Separated separated;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {
            for (const std::string_view capture : arguments.subspan(i + 1)) {
                separated.captures.emplace_back(capture);
            }
            break;
        }
        if (!argument.starts_with("-") || argument == "-") {
            separated.captures.emplace_back(argument);
            continue;
        }
        separated.options.push_back(argument);
        // `--name value`: the value goes with its option, whatever it looks like.
        if (argument.find('=') == std::string_view::npos && TakesValue(argument) &&
            i + 1 < arguments.size()) {
            separated.options.push_back(arguments[++i]);
        }
    }
    return separated;
}

std::optional<std::string> Apply(DecodeOptions& options, const KnownOption<OptionId>& option,
                                 std::string_view value) {
    switch (option.id) {
        case OptionId::Help:
            options.showHelp = true;
            return std::nullopt;
        case OptionId::Version:
            options.showVersion = true;
            return std::nullopt;
        case OptionId::Force:
            options.force = true;
            return std::nullopt;
        case OptionId::AllLengths:
            options.allLengths = true;
            return std::nullopt;
        case OptionId::Raw:
            options.raw = true;
            return std::nullopt;
        case OptionId::Format:
            if (value == "csv") {
                options.format = OutputFormat::Csv;
            } else if (value == "jsonl") {
                options.format = OutputFormat::JsonLines;
            } else {
                return "unknown format " + Quoted(value) + " for --format: csv or jsonl";
            }
            return std::nullopt;
        case OptionId::Output:
            if (value.empty()) {
                return std::string(option.name) + " needs a file name";
            }
            options.outputPath = std::string(value);
            return std::nullopt;
        case OptionId::Port: {
            unsigned port = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), port);
            if (error != std::errc{} || end != value.data() + value.size() || port < 1 ||
                port > 65535) {
                return "--port must be a number from 1 to 65535, got " + Quoted(value);
            }
            options.port = static_cast<std::uint16_t>(port);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

DecodeOptionsResult ParseDecodeOptions(std::span<const std::string_view> arguments) {
    Separated separated = Separate(arguments);
    DecodeOptions options;
    const auto error = ReadCommandLine<OptionId>(
        separated.options, kKnownOptions,
        [&options](const KnownOption<OptionId>& option, std::string_view value) {
            return Apply(options, option, value);
        });
    if (error) {
        return DecodeOptionsError{*error};
    }
    if (options.showHelp || options.showVersion) {
        return options;
    }
    if (options.force && !options.outputPath) {
        return DecodeOptionsError{"--force only applies to --output FILE"};
    }
    for (const std::string& capture : separated.captures) {
        if (capture.empty()) {
            return DecodeOptionsError{"an empty capture file name"};
        }
    }
    if (separated.captures.empty()) {
        return DecodeOptionsError{"no capture file given"};
    }
    options.captures = std::move(separated.captures);
    return options;
}

std::string DecodeUsage(std::string_view programName) {
    const std::string port = std::to_string(kGaugePort);
    return "Usage: " + std::string(programName) +
           " [OPTION]... CAPTURE...\n"
           "Writes one row per 92-byte dashboard datagram to UDP port " +
           port +
           " found in the pcap or pcapng\n"
           "CAPTURE files (as dashmere-check --record, tcpdump or Wireshark save them):\n"
           "when and from whom it came, its thirteen fields in the window's units, and\n"
           "its twelve marks as 0/1 columns.\n"
           "\n"
           "  --format FORMAT    csv (the default: RFC 4180, UTF-8, a header row) or\n"
           "                     jsonl (one JSON object a line)\n"
           "  -o, --output FILE  write to FILE, which must not exist yet (default: the\n"
           "                     standard output)\n"
           "  --force            let --output replace an existing FILE\n"
           "  --port N           take the datagrams sent to UDP port N instead of " +
           port +
           "\n"
           "  --raw              the nine reals as received (m/s, fractions) instead of\n"
           "                     km/h and percent\n"
           "  --all-lengths      also a row, with its length and no fields, for each\n"
           "                     datagram of another length\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Not-a-number and infinities are written nan, inf and -inf (strings in JSON).\n"
           "Datagrams of other lengths are counted by size on the standard error.\n"
           "Exit status: 0 when datagrams of 92 bytes were found, 1 when none were, 2 for\n"
           "a bad command line, or a capture that cannot be read or is damaged.\n";
}
