#include "companions/decode/decode_options.h"

#include <algorithm>

#include "companions/common/command_line.h"
#include "companions/common/number_option.h"

namespace {

enum class OptionId { Help, Version, Format, Output, Force, Port, AllLengths, Raw, TextAsSent };

constexpr KnownOption<OptionId> kKnownOptions[] = {
    {"--format", OptionId::Format, true, "FORMAT",
     "csv (the default: RFC 4180, UTF-8, a header row) or\njsonl (one JSON object a line)"},
    {"-o", OptionId::Output, true, "FILE"},
    {"--output", OptionId::Output, true, "FILE",
     "write to FILE, which must not exist yet (default:\nthe standard output)"},
    {"--force",
     OptionId::Force,
     false,
     {},
     "let --output replace an existing FILE, once all is\nwritten"},
    {"--port", OptionId::Port, true, "N",
     "take the datagrams sent to UDP port N instead of\n40000"},
    {"--raw",
     OptionId::Raw,
     false,
     {},
     "the nine reals as received (m/s, fractions) instead\nof km/h and percent"},
    {"--text-as-sent",
     OptionId::TextAsSent,
     false,
     {},
     "CSV: write a car or file name that begins with =, +,\n-, @, a tab or a CR as it is, without "
     "the ' put\nbefore it so that a spreadsheet shows it as text"},
    {"--all-lengths",
     OptionId::AllLengths,
     false,
     {},
     "also a row, with its length and no fields, for each\ndatagram of another length"},
    {"-h", OptionId::Help, false},
    {"--help", OptionId::Help, false, {}, "show this help and exit"},
    {"--version", OptionId::Version, false, {}, "show the version and exit"},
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

constexpr FlagOption<OptionId, DecodeOptions> kFlags[] = {
    {OptionId::Help, &DecodeOptions::showHelp}, {OptionId::Version, &DecodeOptions::showVersion},
    {OptionId::Force, &DecodeOptions::force},   {OptionId::AllLengths, &DecodeOptions::allLengths},
    {OptionId::Raw, &DecodeOptions::raw},       {OptionId::TextAsSent, &DecodeOptions::textAsSent},
};

std::optional<std::string> Apply(DecodeOptions& options, const KnownOption<OptionId>& option,
                                 std::string_view value) {
    if (SetFlag<OptionId, DecodeOptions>(options, kFlags, option.id)) {
        return std::nullopt;
    }
    switch (option.id) {
        case OptionId::Help:
        case OptionId::Version:
        case OptionId::Force:
        case OptionId::AllLengths:
        case OptionId::Raw:
        case OptionId::TextAsSent:
            return std::nullopt;  // flags, set above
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
        case OptionId::Port:
            // One message for every fault: the port's range says what a port is.
            if (StoreParsed(ParseIntegerOption(option.name, value, 1, 65535), options.port)) {
                return "--port must be a number from 1 to 65535, got " + Quoted(value);
            }
            return std::nullopt;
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
    if (std::count(separated.captures.begin(), separated.captures.end(), "-") > 1) {
        return DecodeOptionsError{"the standard input (-) can be read only once"};
    }
    options.captures = std::move(separated.captures);
    return options;
}

std::string DecodeUsage(std::string_view programName) {
    const std::string port = std::to_string(kGaugePort);
    return "Usage: " + std::string(programName) +
           " [OPTION]... CAPTURE...\n"
           "Writes a row for each 92-byte dashboard datagram sent to UDP port " +
           port +
           " in\n"
           "the pcap or pcapng CAPTURE files (as dashmere-check --record, tcpdump or\n"
           "Wireshark save them): when and from whom it came, its thirteen fields in the\n"
           "window's units, and its twelve marks as 0/1 columns. A CAPTURE of - is the\n"
           "standard input; pipes are read as they come. With several, a first column\n"
           "names each row's file, and the seconds count from each file's first row.\n"
           "\n" +
           OptionList<OptionId>(kKnownOptions) +
           "\n"
           "Not-a-number and infinities are written nan, inf and -inf (strings in JSON).\n"
           "Datagrams of other lengths are counted by size on the standard error.\n"
           "Exit status: 0 when datagrams of 92 bytes were found, 1 when none were, 2 for\n"
           "a bad command line, a capture that cannot be read or is damaged, an output\n"
           "that cannot be written, or an interruption; then a file that --output made\n"
           "is taken away again.\n";
}
