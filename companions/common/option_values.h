#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "companions/common/command_line.h"
#include "companions/common/list_text.h"

// The values of the option rows that are not numbers (number_option.h has those):
// each names the member of the options it sets.

// An option that takes no value and switches `member` on (--help, --force).
template <typename Options>
OptionValue<Options> FlagValue(MemberOf<Options, bool> member) {
    return {false, [member](Options& options, std::string_view, std::string_view) -> OptionFault {
                options.*member = true;
                return std::nullopt;
            }};
}

// Any text but an empty one, which is refused as "--record needs `what`".
template <typename Options, typename Member>
OptionValue<Options> TextValue(MemberOf<Options, Member> member, std::string_view what) {
    return {true,
            [member, what](Options& options, std::string_view name,
                           std::string_view value) -> OptionFault {
                if (value.empty()) {
                    return std::string(name) + " needs " + std::string(what);
                }
                options.*member = std::string(value);
                return std::nullopt;
            }};
}

// One of the names of `choices`, whose entries have a `name` and a `value` member:
// "unknown `what` 'xml' for --format: csv or jsonl" for any other. The row keeps
// `choices` by reference: a table that lasts as long as the program.
template <typename Options, typename Value, typename Entry, std::size_t N>
OptionValue<Options> ChoiceValue(MemberOf<Options, Value> member, std::string_view what,
                                 const std::array<Entry, N>& choices,
                                 MemberOf<Entry, Value> value) {
    const std::span<const Entry> all(choices);
    return {true,
            [=](Options& options, std::string_view name, std::string_view text) -> OptionFault {
                std::vector<std::string> names;
                for (const Entry& choice : all) {
                    if (choice.name == text) {
                        options.*member = choice.*value;
                        return std::nullopt;
                    }
                    names.emplace_back(choice.name);
                }
                return "unknown " + std::string(what) + " " + Quoted(text) + " for " +
                       std::string(name) + ": " + Listed(names, " or ");
            }};
}

// A name and what it stands for, for ChoiceValue.
template <typename Value>
struct OptionChoice {
    std::string_view name;
    Value value;
};

// What `read` makes of the text (given the option's name for its message), or why
// not: for values of a program's own kind ("--relay [ADDRESS:]PORT").
template <typename Value>
using ValueReader = std::variant<Value, std::string> (*)(std::string_view name,
                                                         std::string_view text);

template <typename Options, typename Member, typename Value>
OptionValue<Options> ReadValue(MemberOf<Options, Member> member, ValueReader<Value> read) {
    return {true,
            [member, read](Options& options, std::string_view name,
                           std::string_view text) -> OptionFault {
                auto parsed = read(name, text);
                if (auto* fault = std::get_if<std::string>(&parsed)) {
                    return std::move(*fault);
                }
                options.*member = std::get<Value>(std::move(parsed));
                return std::nullopt;
            }};
}

// An option given again and again, each value read by `read` and added to `member`,
// up to `most` of them: "at most 16 --also `what`".
template <typename Options, typename Value>
OptionValue<Options> RepeatedValue(MemberOf<Options, std::vector<Value>> member,
                                   ValueReader<Value> read, std::size_t most,
                                   std::string_view what) {
    return {true,
            [=](Options& options, std::string_view name, std::string_view text) -> OptionFault {
                auto parsed = read(name, text);
                if (auto* fault = std::get_if<std::string>(&parsed)) {
                    return std::move(*fault);
                }
                std::vector<Value>& values = options.*member;
                if (values.size() == most) {
                    return "at most " + std::to_string(most) + " " + std::string(name) + " " +
                           std::string(what);
                }
                values.push_back(std::get<Value>(std::move(parsed)));
                return std::nullopt;
            }};
}
