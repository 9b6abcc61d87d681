#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "companions/common/command_line.h"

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

// A decimal integer from `low` to `high` with one message for every fault, for a
// value whose range says what it is: "--port must be a number from 1 to 65535, got
// 'x'".
std::variant<std::int64_t, std::string> ParseNumberFromTo(std::string_view option,
                                                          std::string_view text, std::int64_t low,
                                                          std::int64_t high);

// The option rows' numeric values, each storing into `member` (converted to its type)
// what the parser above of its name makes of the text.

template <typename Options, typename Member>
OptionValue<Options> DecimalValue(MemberOf<Options, Member> member, double low, double high) {
    return {true, [=](Options& options, std::string_view name, std::string_view text) {
                return StoreParsed(ParseDecimalOption(name, text, low, high), options.*member);
            }};
}

template <typename Options, typename Member>
OptionValue<Options> PositiveDecimalValue(MemberOf<Options, Member> member, double high) {
    return {true, [=](Options& options, std::string_view name, std::string_view text) {
                return StoreParsed(ParsePositiveDecimalOption(name, text, high), options.*member);
            }};
}

template <typename Options, typename Member>
OptionValue<Options> IntegerValue(MemberOf<Options, Member> member, std::int64_t low,
                                  std::int64_t high) {
    return {true, [=](Options& options, std::string_view name, std::string_view text) {
                return StoreParsed(ParseIntegerOption(name, text, low, high), options.*member);
            }};
}

template <typename Options, typename Member>
OptionValue<Options> NumberFromToValue(MemberOf<Options, Member> member, std::int64_t low,
                                       std::int64_t high) {
    return {true, [=](Options& options, std::string_view name, std::string_view text) {
                return StoreParsed(ParseNumberFromTo(name, text, low, high), options.*member);
            }};
}

template <typename Options, typename Member>
OptionValue<Options> ByteSizeValue(MemberOf<Options, Member> member, std::uint64_t low,
                                   std::uint64_t high) {
    return {true, [=](Options& options, std::string_view name, std::string_view text) {
                return StoreParsed(ParseByteSizeOption(name, text, low, high), options.*member);
            }};
}
