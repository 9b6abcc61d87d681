#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// The value of a numeric option, or the one-line message why it is none. The
// messages name the option: "invalid number 'x' for --seconds", "--seconds must
// be between 0 and 10000000, got 1e9".

// The whole of `text` as a finite decimal number in [low, high].
std::variant<double, std::string> ParseDecimalOption(std::string_view option, std::string_view text,
                                                     double low, double high);

// The whole of `text` as a finite decimal number above 0 and at most `high`: "--rate
// must be above 0 and at most 100000, got 0".
std::variant<double, std::string> ParsePositiveDecimalOption(std::string_view option,
                                                             std::string_view text, double high);

// The whole of `text` as a decimal integer in [low, high].
std::variant<std::int64_t, std::string> ParseIntegerOption(std::string_view option,
                                                           std::string_view text, std::int64_t low,
                                                           std::int64_t high);

// A size in bytes: a decimal integer, optionally followed by K, M or G (1024,
// 1024², 1024³; "KiB", "MiB", "GiB" as well), in [low, high] bytes.
std::variant<std::uint64_t, std::string> ParseByteSizeOption(std::string_view option,
                                                             std::string_view text,
                                                             std::uint64_t low, std::uint64_t high);

// `bytes` for people: "1 GiB", "64 MiB", "1500 bytes"; a whole unit where it is one.
std::string ByteSizeText(std::uint64_t bytes);

// Puts the value of `parsed` into `into`, converted to its type; yields the message
// instead when there is no value.
template <typename Value, typename Into>
std::optional<std::string> StoreParsed(std::variant<Value, std::string> parsed, Into& into) {
    if (auto* message = std::get_if<std::string>(&parsed)) {
        return std::move(*message);
    }
    into = static_cast<Into>(std::get<Value>(parsed));
    return std::nullopt;
}
