#include "companions/check/check_options.h"

#include "companions/common/command_line.h"
#include "companions/common/number_option.h"
#include "telemetry/gauge_packet.h"

namespace {

enum class OptionId { Help, Version, Seconds, Record, Force, RecordLimit };

using Option = KnownOption<OptionId>;

constexpr Option kKnownOptions[] = {
    {"--seconds", OptionId::Seconds, true, "N",
     "listen for N seconds (default 10); 0: until Ctrl+C"},
    {"--record", OptionId::Record, true, "FILE",
     "also write every datagram received to FILE, as a classic\n"
     "pcap capture that tcpdump -r, tshark -r and\n"
     "dashmere-feed --replay read"},
    {"--force",
     OptionId::Force,
     false,
     {},
     "let --record replace an existing FILE when the run ends"},
    {"--record-limit", OptionId::RecordLimit, true, "SIZE",
     "stop recording when FILE would grow past SIZE bytes\n"
     "(K, M, G: KiB, MiB, GiB; default 1G); listening goes on"},
    {"--version", OptionId::Version, false, {}, "show the version and exit"},
    {"-h", OptionId::Help, false},
    {"--help", OptionId::Help, false, {}, "show this help and exit"},
};

constexpr FlagOption<OptionId, CheckOptions> kFlags[] = {
    {OptionId::Help, &CheckOptions::showHelp},
    {OptionId::Version, &CheckOptions::showVersion},
    {OptionId::Force, &CheckOptions::force},
};

// Stores `value` for `option`; returns an error message when it is not acceptable.
std::optional<std::string> Apply(CheckOptions& options, const Option& option,
                                 std::string_view value) {
    if (SetFlag<OptionId, CheckOptions>(options, kFlags, option.id)) {
        return std::nullopt;
    }
    switch (option.id) {
        case OptionId::Seconds:
            return StoreParsed(ParseDecimalOption(option.name, value, 0, kMaxCheckSeconds),
                               options.seconds);
        case OptionId::RecordLimit:
            return StoreParsed(
                ParseByteSizeOption(option.name, value, kMinRecordLimit, kMaxRecordLimit),
                options.recordLimit);
        case OptionId::Record:
            if (value.empty()) {
                return std::string(option.name) + " needs a file name";
            }
            options.recordPath = std::string(value);
            return std::nullopt;
        case OptionId::Help:
        case OptionId::Version:
        case OptionId::Force:
            return std::nullopt;  // flags, set above
    }
    return std::nullopt;
}

}  // namespace

CheckOptionsResult ParseCheckOptions(std::span<const std::string_view> arguments) {
    CheckOptions options;
    bool limitGiven = false;
    const auto error = ReadCommandLine<OptionId>(
        arguments, kKnownOptions, [&](const Option& option, std::string_view value) {
            limitGiven = limitGiven || option.id == OptionId::RecordLimit;
            return Apply(options, option, value);
        });
    if (error) {
        return CheckOptionsError{*error};
    }
    if (options.force && !options.recordPath) {
        return CheckOptionsError{"--force only applies to --record FILE"};
    }
    if (limitGiven && !options.recordPath) {
        return CheckOptionsError{"--record-limit only applies to --record FILE"};
    }
    return options;
}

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
           OptionList<OptionId>(kKnownOptions) +
           "\n"
           "Ctrl+C ends the listening early; the report follows as usual.\n"
           "Exit status: 0 when datagrams of 92 bytes arrived, 1 when datagrams arrived\n"
           "but the window would show none, 2 for a bad command line or a recording that\n"
           "cannot be written, 3 when nothing arrived, 4 when port " +
           port + " is held by\nanother program.\n";
}
