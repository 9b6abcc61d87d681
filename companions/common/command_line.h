#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The command line of every companion, read from one table of options each: options
// written `--name value` or `--name=value` (a short name `-o value`), a later one
// overriding an earlier one; the other arguments, for a program that takes them,
// anywhere among the options and all after a `--` ("-" is one of them). A program
// that takes none allows `--` only last. Each row says what its value is, where it
// goes and what it is when not given; option_values.h and number_option.h make them.

struct OptionsError {
    std::string message;  // one line, without the program's name
};

template <typename Options>
using OptionsResult = std::variant<Options, OptionsError>;

// The member of the options that a row sets.
template <typename Options, typename Member>
using MemberOf = Member Options::*;

// Why a value is not acceptable; none when it is stored.
using OptionFault = std::optional<std::string>;

// How an option's value is read into the options. `store` gets the option's name as
// written, for its messages, and the value (empty for an option that takes none).
template <typename Options>
struct OptionValue {
    bool takesValue = false;
    std::function<OptionFault(Options&, std::string_view name, std::string_view value)> store;
};

template <typename Options>
struct OptionRow {
    std::string_view name;               // "--output"
    std::string_view shortName = {};     // "-o"
    std::string_view valueName = {};     // for --help: "FILE"
    std::string_view help = {};          // lines split by '\n'; none: not listed
    std::string_view defaultValue = {};  // read as if given first; --help shows it
    OptionValue<Options> value = {};
};

// `text` in single quotes, for messages.
std::string Quoted(std::string_view text);

// The options of one program's command line and what came with them.
template <typename Options>
struct OptionsRead {
    Options options;
    std::vector<std::string_view> given;  // the rows' names, in the order given

    bool Given(std::string_view name) const {
        return std::ranges::find(given, name) != given.end();
    }
};

namespace command_line_detail {

struct Syntax {
    std::string_view name;
    std::string_view shortName;
    bool takesValue = false;
};

inline constexpr std::size_t kOtherArgument = static_cast<std::size_t>(-1);

// Walks `arguments` by the grammar, handing each option's row (by its index in
// `syntax`), its name as written and its value to `take`, and each other argument
// with kOtherArgument when `takesOthers`; stops at the first fault, the grammar's
// or `take`'s.
OptionFault WalkArguments(std::span<const std::string_view> arguments,
                          std::span<const Syntax> syntax, bool takesOthers,
                          const std::function<OptionFault(std::size_t row, std::string_view name,
                                                          std::string_view value)>& take);

}  // namespace command_line_detail

// Reads `arguments` (the command line after the program's name) by `rows`: each
// row's default first, then what is given. The other arguments go, in order, to
// `others`; without it they are refused.
template <typename Options>
std::variant<OptionsRead<Options>, OptionsError> ReadOptions(
    std::span<const std::string_view> arguments, std::span<const OptionRow<Options>> rows,
    MemberOf<Options, std::vector<std::string>> others = nullptr) {
    OptionsRead<Options> read{};
    std::vector<command_line_detail::Syntax> syntax;
    for (const OptionRow<Options>& row : rows) {
        syntax.push_back({row.name, row.shortName, row.value.takesValue});
        if (!row.defaultValue.empty()) {
            if (auto fault = row.value.store(read.options, row.name, row.defaultValue)) {
                return OptionsError{"default of " + std::string(row.name) + ": " + *fault};
            }
        }
    }
    auto fault = command_line_detail::WalkArguments(
        arguments, syntax, others != nullptr,
        [&](std::size_t row, std::string_view name, std::string_view value) -> OptionFault {
            if (row == command_line_detail::kOtherArgument) {
                (read.options.*others).emplace_back(value);
                return std::nullopt;
            }
            read.given.push_back(rows[row].name);
            return rows[row].value.store(read.options, name, value);
        });
    if (fault) {
        return OptionsError{std::move(*fault)};
    }
    return read;
}

// The options when none is given, for a --help text that names a default in its
// prose. A default the row's own value refuses is a fault of the table, which the
// program's tests show.
template <typename Options>
Options DefaultOptions(std::span<const OptionRow<Options>> rows) {
    return std::get<OptionsRead<Options>>(ReadOptions<Options>({}, rows)).options;
}

// One entry of the option list of --help.
struct OptionHelpEntry {
    std::string names;  // "-h, --help", "--seconds N"
    std::string_view description;
    std::string_view defaultValue = {};
};

// The option list of --help: each entry's names, then its description in a column,
// continuation lines beneath it, and its default after it.
std::string FormatOptionList(std::span<const OptionHelpEntry> entries);

// The entries of `rows` for FormatOptionList, in the table's order; a row without
// help is not listed.
template <typename Options>
std::string OptionList(std::span<const OptionRow<Options>> rows) {
    std::vector<OptionHelpEntry> entries;
    for (const OptionRow<Options>& row : rows) {
        if (row.help.empty()) {
            continue;
        }
        const auto named = [&row](std::string_view name) {
            std::string text(name);
            if (!row.valueName.empty()) {
                text += " ";
                text += row.valueName;
            }
            return text;
        };
        std::string names = row.shortName.empty() ? "" : named(row.shortName) + ", ";
        entries.push_back({names + named(row.name), row.help, row.defaultValue});
    }
    return FormatOptionList(entries);
}
