/*
 * Declares the check program's command-line options as one table: each row gives the name, the
 * help text, the default and a reader that stores into a CheckOptions member. The same table
 * drives parsing in ReadOptions and the option list in the --help text. ParseCheckOptions adds the
 * one rule that spans options: --force and --record-limit only make sense with --record.
 */
#include "companions/check/check_options.h"

#include "companions/common/number_option.h"
#include "companions/common/option_values.h"
#include "telemetry/gauge_packet.h"

namespace {

// Each reader enforces its own range: --seconds from 0 to kMaxCheckSeconds, and --record-limit
// from kMinRecordLimit to kMaxRecordLimit. A row's defaultValue also appears in the help list that
// OptionList prints.
const OptionRow<CheckOptions> kOptionRows[] = {
    {.name = "--seconds",
     .valueName = "N",
     .help = "listen for N seconds (0: until Ctrl+C)",
     .defaultValue = "10",
     .value = DecimalValue(&CheckOptions::seconds, 0, kMaxCheckSeconds)},
    {.name = "--record",
     .valueName = "FILE",
     .help = "also write every datagram received to FILE, as a classic\n"
             "pcap capture that tcpdump -r, tshark -r and\n"
             "dashmere-feed --replay read",
     .value = TextValue(&CheckOptions::recordPath, "a file name")},
    {.name = "--force",
     .help = "let --record replace an existing FILE when the run ends",
     .value = FlagValue(&CheckOptions::force)},
    {.name = "--record-limit",
     .valueName = "SIZE",
     .help = "stop recording when FILE would grow past SIZE bytes\n"
             "(K, M, G: KiB, MiB, GiB); listening goes on",
     .defaultValue = "1G",
     .value = ByteSizeValue(&CheckOptions::recordLimit, kMinRecordLimit, kMaxRecordLimit)},
    {.name = "--version",
     .help = "show the version and exit",
     .value = FlagValue(&CheckOptions::showVersion)},
    {.name = "--help",
     .shortName = "-h",
     .help = "show this help and exit",
     .value = FlagValue(&CheckOptions::showHelp)},
};

}  // namespace

OptionsResult<CheckOptions> ParseCheckOptions(std::span<const std::string_view> arguments) {
    auto parsed = ReadOptions<CheckOptions>(arguments, kOptionRows);
    if (auto* error = std::get_if<OptionsError>(&parsed)) {
        return std::move(*error);
    }
    const auto& read = std::get<OptionsRead<CheckOptions>>(parsed);
    // Given() tells an option typed on the command line from one filled in by default, so the 1G
    // default of --record-limit does not trip this check. The first offending option found is the
    // one reported.
    if (!read.options.recordPath) {
        for (const std::string_view option : {"--force", "--record-limit"}) {
            if (read.Given(option)) {
                return OptionsError{std::string(option) + " only applies to --record FILE"};
            }
        }
    }
    return read.options;
}

// The exit statuses listed here must match kExitGaugeDatagrams, kExitOtherSizesOrIPv6Only and
// kExitNothing from CheckExitStatus, and the statuses the program returns for errors and a held
// port.
std::string CheckUsage(std::string_view programName) {
    const std::string port = std::to_string(kGaugePort);
    return "Usage: " + std::string(programName) +
           " [OPTION]...\n"
           "Listens on UDP port " +
           port +
           " as the Dashmere window does, then says what\n"
           "arrived, from whom, and whether the window would show it; or, when nothing\n"
           "arrived, what to check. Run it with the window closed.\n"
           "\n" +
           OptionList<CheckOptions>(kOptionRows) +
           "\n"
           "Ctrl+C ends the listening early; the report follows as usual.\n"
           "Exit status: 0 when datagrams of 92 bytes arrived, 1 when datagrams arrived\n"
           "but the window would show none, 2 for a bad command line or a recording that\n"
           "cannot be written, 3 when nothing arrived, 4 when port " +
           port + " is held by\nanother program.\n";
}
