/*
 * Declares the decoder's command-line options once, as a table whose rows each bind an option's
 * names, help text and default to a member of DecodeOptions. ReadOptions fills a DecodeOptions
 * from the arguments by that table, putting the arguments that are not options into `captures`.
 * ParseDecodeOptions then adds the checks that span several options, and DecodeUsage builds the
 * --help text from the same table, so the listed options and the defaults cannot drift apart from
 * what is parsed.
 */
#include "companions/decode/decode_options.h"

#include <algorithm>
#include <array>

#include "companions/common/number_option.h"
#include "companions/common/option_values.h"

namespace {

// The words --format accepts; ChoiceValue looks the given word up here and stores its
// OutputFormat.
constexpr std::array<OptionChoice<OutputFormat>, 2> kFormats = {{
    {"csv", OutputFormat::Csv},
    {"jsonl", OutputFormat::JsonLines},
}};

// One table serves the parsing, the defaults that DefaultOptions reads, and the option list that
// OptionList writes into the usage text.
const OptionRow<DecodeOptions> kOptionRows[] = {
    {.name = "--format",
     .valueName = "FORMAT",
     .help = "csv (RFC 4180, UTF-8, a header row) or\njsonl (one JSON object a line)",
     .defaultValue = "csv",
     .value = ChoiceValue(&DecodeOptions::format, "format", kFormats,
                          &OptionChoice<OutputFormat>::value)},
    {.name = "--output",
     .shortName = "-o",
     .valueName = "FILE",
     .help = "write to FILE, which must not exist yet (default:\nthe standard output)",
     .value = TextValue(&DecodeOptions::outputPath, "a file name")},
    {.name = "--force",
     .help = "let --output replace an existing FILE, once all is\nwritten",
     .value = FlagValue(&DecodeOptions::force)},
    // One message for every fault: the port's range says what a port is.
    {.name = "--port",
     .valueName = "N",
     .help = "take the datagrams sent to UDP port N",
     .defaultValue = "40000",
     .value = NumberFromToValue(&DecodeOptions::port, 1, 65535)},
    {.name = "--raw",
     .help = "the nine reals as received (m/s, fractions) instead\nof km/h and percent",
     .value = FlagValue(&DecodeOptions::raw)},
    {.name = "--text-as-sent",
     .help = "CSV: write a car or file name that begins with =, +,\n-, @, a tab or a CR as it "
             "is, without the ' put\nbefore it so that a spreadsheet shows it as text",
     .value = FlagValue(&DecodeOptions::textAsSent)},
    {.name = "--all-lengths",
     .help = "also a row, with its length and no fields, for each\ndatagram of another length",
     .value = FlagValue(&DecodeOptions::allLengths)},
    {.name = "--help",
     .shortName = "-h",
     .help = "show this help and exit",
     .value = FlagValue(&DecodeOptions::showHelp)},
    {.name = "--version",
     .help = "show the version and exit",
     .value = FlagValue(&DecodeOptions::showVersion)},
};

// Why the capture files given cannot be read, if they cannot.
std::optional<std::string> CapturesFault(const std::vector<std::string>& captures) {
    // A list holding only "" is not empty, yet names nothing that can be opened, so this is
    // checked by itself.
    if (std::ranges::find(captures, "") != captures.end()) {
        return "an empty capture file name";
    }
    if (captures.empty()) {
        return "no capture file given";
    }
    // The standard input is read once, front to back, so a second "-" would find nothing left.
    if (std::ranges::count(captures, "-") > 1) {
        return "the standard input (-) can be read only once";
    }
    return std::nullopt;
}

}  // namespace

OptionsResult<DecodeOptions> ParseDecodeOptions(std::span<const std::string_view> arguments) {
    // The result is either an OptionsError or the options read; the last argument names the member
    // that collects the capture files.
    auto parsed = ReadOptions<DecodeOptions>(arguments, kOptionRows, &DecodeOptions::captures);
    if (auto* error = std::get_if<OptionsError>(&parsed)) {
        return std::move(*error);
    }
    const DecodeOptions& options = std::get<OptionsRead<DecodeOptions>>(parsed).options;
    // Help and version skip the remaining checks, so `--help` alone, with no capture, is accepted.
    if (options.showHelp || options.showVersion) {
        return options;
    }
    // For example, `--force a.pcap` is refused, since there is no output file for --force to
    // replace.
    if (options.force && !options.outputPath) {
        return OptionsError{"--force only applies to --output FILE"};
    }
    if (auto fault = CapturesFault(options.captures)) {
        return OptionsError{std::move(*fault)};
    }
    return options;
}

std::string DecodeUsage(std::string_view programName) {
    // The port comes from the --port row's default ("40000"), so the usage text follows that row.
    const std::string port = std::to_string(DefaultOptions<DecodeOptions>(kOptionRows).port);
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
           OptionList<DecodeOptions>(kOptionRows) +
           "\n"
           "Not-a-number and infinities are written nan, inf and -inf (strings in JSON).\n"
           "Datagrams of other lengths are counted by size on the standard error.\n"
           "Exit status: 0 when datagrams of 92 bytes were found, 1 when none were, 2 for\n"
           "a bad command line, a capture that cannot be read or is damaged, an output\n"
           "that cannot be written, or an interruption; then a file that --output made\n"
           "is taken away again.\n";
}
