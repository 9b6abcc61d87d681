#include "companions/check/check_options.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "companions/common/command_line.h"
#include "telemetry/gauge_packet.h"

namespace {

enum class OptionId { Help, Seconds, Record, Force };

constexpr KnownOption<OptionId> kKnownOptions[] = {
    {"--help", OptionId::Help, false},      {"-h", OptionId::Help, false},
    {"--seconds", OptionId::Seconds, true}, {"--record", OptionId::Record, true},
    {"--force", OptionId::Force, false},
};

// The whole of `text` as a finite decimal number in [0, kMaxCheckSeconds], or an
// error message.
std::variant<double, std::string> ParseSeconds(std::string_view option, std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = !text.empty() && end == text.data() + text.size();
    const std::string range =
        std::string(option) + " must be between 0 and 10000000, got " + std::string(text);
    if (error == std::errc::result_out_of_range && whole) {
        return range;
    }
    if (error != std::errc{} || !whole || !std::isfinite(value)) {
        return "invalid number " + Quoted(text) + " for " + std::string(option);
    }
    if (value < 0 || value > kMaxCheckSeconds) {
        return range;
    }
    return value;
}

// Stores `value` for `option`; returns an error message when it is not acceptable.
std::optional<std::string> Apply(CheckOptions& options, const KnownOption<OptionId>& option,
                                 std::string_view value) {
    switch (option.id) {
        case OptionId::Help:
            options.showHelp = true;
            return std::nullopt;
        case OptionId::Force:
            options.force = true;
            return std::nullopt;
        case OptionId::Seconds: {
            auto parsed = ParseSeconds(option.name, value);
            if (auto* message = std::get_if<std::string>(&parsed)) {
                return *message;
            }
            options.seconds = std::get<double>(parsed);
            return std::nullopt;
        }
        case OptionId::Record:
            if (value.empty()) {
                return std::string(option.name) + " needs a file name";
            }
            options.recordPath = std::string(value);
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

CheckOptionsResult ParseCheckOptions(std::span<const std::string_view> arguments) {
    CheckOptions options;
    const auto error = ReadCommandLine<OptionId>(
        arguments, kKnownOptions,
        [&options](const KnownOption<OptionId>& option, std::string_view value) {
            return Apply(options, option, value);
        });
    if (error) {
        return CheckOptionsError{*error};
    }
    if (options.force && !options.recordPath) {
        return CheckOptionsError{"--force only applies to --record FILE"};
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
           "\n"
           "  --seconds N        listen for N seconds (default 10); 0: until Ctrl+C\n"
           "  --record FILE      also write every datagram received to FILE, as a classic\n"
           "                     pcap capture that tcpdump -r, tshark -r and\n"
           "                     dashmere-feed --replay read\n"
           "  --force            let --record replace an existing FILE\n"
           "  -h, --help         show this help and exit\n"
           "\n"
           "Ctrl+C ends the listening early; the report follows as usual.\n"
           "Exit status: 0 when datagrams of 92 bytes arrived, 1 when datagrams arrived\n"
           "but none of 92 bytes, 2 for a bad command line or a recording that cannot be\n"
           "written, 3 when nothing arrived, 4 when port " +
           port + " is held by another program.\n";
}
