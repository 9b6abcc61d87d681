/*
 * Reads option values as numbers (decimal, integer or byte size), each into its value or into a
 * one-line message naming the option and the text as given. Every parser runs std::from_chars over
 * the whole text. Text that is no number is reported as invalid. A number the type cannot hold is
 * reported with the bounds. Only after that are the bounds checked. Decimal bounds are written
 * with %.15g, and byte bounds by ByteSizeText.
 */
#include "companions/common/number_option.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "companions/common/command_line.h"

namespace {

std::string Invalid(std::string_view option, std::string_view text) {
    return "invalid number " + Quoted(text) + " for " + std::string(option);
}

std::string NumberText(double value) {
    std::array<char, 32> text{};
    // Up to 15 significant digits, with trailing zeros dropped: 0.5 prints as 0.5 and 1e6 as
    // 1000000.
    std::snprintf(text.data(), text.size(), "%.15g", value);
    return text.data();
}

std::string OutOfRange(std::string_view option, const std::string& low, const std::string& high,
                       std::string_view text) {
    return std::string(option) + " must be between " + low + " and " + high + ", got " +
           std::string(text);
}

std::string AboveZeroUpTo(std::string_view option, const std::string& high, std::string_view text) {
    return std::string(option) + " must be above 0 and at most " + high + ", got " +
           std::string(text);
}

// The whole of `text` as a finite number, or why not: out of range when it is a
// number too large or too small to hold.
std::variant<double, std::string> ParseFinite(std::string_view option, std::string_view text,
                                              const std::string& outOfRange) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A prefix that parses, as in 12abc, or an empty text counts as invalid, not as a number.
    const bool whole = !text.empty() && end == text.data() + text.size();
    if (error == std::errc::result_out_of_range && whole) {
        return outOfRange;
    }
    // from_chars takes inf and nan, so isfinite is what refuses them.
    if (error != std::errc{} || !whole || !std::isfinite(value)) {
        return Invalid(option, text);
    }
    return value;
}

struct Unit {
    std::string_view suffix;
    std::uint64_t bytes;
};
// A value's suffix is matched case-sensitively against these in turn; a text with none is in
// bytes.
constexpr Unit kUnits[] = {
    {"KiB", 1ull << 10}, {"MiB", 1ull << 20}, {"GiB", 1ull << 30},
    {"K", 1ull << 10},   {"M", 1ull << 20},   {"G", 1ull << 30},
};

}  // namespace

std::variant<double, std::string> ParseDecimalOption(std::string_view option, std::string_view text,
                                                     double low, double high) {
    // Built before parsing, so a number beyond double and one beyond the bounds give the same
    // message.
    const std::string outOfRange = OutOfRange(option, NumberText(low), NumberText(high), text);
    auto parsed = ParseFinite(option, text, outOfRange);
    if (const double* value = std::get_if<double>(&parsed);
        value && (*value < low || *value > high)) {
        return outOfRange;
    }
    return parsed;
}

std::variant<double, std::string> ParsePositiveDecimalOption(std::string_view option,
                                                             std::string_view text, double high) {
    const std::string outOfRange = AboveZeroUpTo(option, NumberText(high), text);
    auto parsed = ParseFinite(option, text, outOfRange);
    // Written as a negated range so that 0 and every negative number are refused.
    if (const double* value = std::get_if<double>(&parsed);
        value && !(*value > 0 && *value <= high)) {
        return outOfRange;
    }
    return parsed;
}

std::variant<std::int64_t, std::string> ParseIntegerOption(std::string_view option,
                                                           std::string_view text, std::int64_t low,
                                                           std::int64_t high) {
    std::int64_t value = 0;
    // Base 10; a leading minus is read, a leading plus or space is not.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = !text.empty() && end == text.data() + text.size();
    if (error == std::errc::result_out_of_range && whole) {
        return OutOfRange(option, std::to_string(low), std::to_string(high), text);
    }
    if (error != std::errc{} || !whole) {
        return Invalid(option, text);
    }
    if (value < low || value > high) {
        return OutOfRange(option, std::to_string(low), std::to_string(high), text);
    }
    return value;
}

std::variant<std::int64_t, std::string> ParseNumberFromTo(std::string_view option,
                                                          std::string_view text, std::int64_t low,
                                                          std::int64_t high) {
    auto parsed = ParseIntegerOption(option, text, low, high);
    if (std::holds_alternative<std::string>(parsed)) {
        // Any failure, invalid text or out of range alike, becomes this one message with the
        // bounds.
        return std::string(option) + " must be a number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", got " + Quoted(text);
    }
    return parsed;
}

std::variant<std::uint64_t, std::string> ParseByteSizeOption(std::string_view option,
                                                             std::string_view text,
                                                             std::uint64_t low,
                                                             std::uint64_t high) {
    std::string_view digits = text;
    std::uint64_t unit = 1;
    for (const Unit& candidate : kUnits) {
        if (digits.ends_with(candidate.suffix)) {
            // Only one suffix is removed: 64K leaves 64 with a unit of 1024, giving 65536 bytes.
            digits.remove_suffix(candidate.suffix.size());
            unit = candidate.bytes;
            break;
        }
    }
    std::uint64_t value = 0;
    // For an unsigned value a minus sign is no digit, so -1 is invalid.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    const bool whole = !digits.empty() && end == digits.data() + digits.size();
    const std::string range = OutOfRange(option, ByteSizeText(low), ByteSizeText(high), text);
    if (error == std::errc::result_out_of_range && whole) {
        return range;
    }
    if (error != std::errc{} || !whole) {
        return Invalid(option, text);
    }
    // Checked before multiplying: 2^40 with GiB would pass 2^64, so it is reported as out of range
    // instead of wrapping.
    if (value > std::numeric_limits<std::uint64_t>::max() / unit) {
        return range;
    }
    value *= unit;
    if (value < low || value > high) {
        return range;
    }
    return value;
}

std::string ByteSizeText(std::uint64_t bytes) {
    // Beyond the units an option takes, the larger ones that bounds reach.
    constexpr Unit kTextUnits[] = {{"EiB", 1ull << 60}, {"PiB", 1ull << 50}, {"TiB", 1ull << 40},
                                   kUnits[2],           kUnits[1],           kUnits[0]};
    // The units run largest first, so each bound is written in the largest unit that divides it
    // exactly.
    for (const Unit& unit : kTextUnits) {
        // 3145728 is exactly 3 MiB; 1536 divides by no unit and is written as 1536 bytes, and 0 as
        // 0 bytes.
        if (bytes >= unit.bytes && bytes % unit.bytes == 0) {
            return std::to_string(bytes / unit.bytes) + " " + std::string(unit.suffix);
        }
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}
