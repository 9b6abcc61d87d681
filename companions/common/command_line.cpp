/*
 * Supports command lines. Quoted wraps text in single quotes for messages. FormatOptionList lays
 * out help as a names column and a description column. WalkArguments matches arguments against a
 * Syntax table and hands each option or plain argument to a callback. It stops at the first fault
 * text that it or the callback produces.
 */
#include "companions/common/command_line.h"

#include <algorithm>

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

namespace {

// The description's lines, the default after the last one when it fits in the
// width, on a line of its own when not.
std::vector<std::string> DescriptionLines(const OptionHelpEntry& entry, std::size_t room) {
    std::vector<std::string> lines;
    std::string_view rest = entry.description;
    for (;;) {
        const std::size_t end = rest.find('\n');
        // Runs at least once, so an empty description still yields one line and lines.back() below
        // is valid.
        lines.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    if (!entry.defaultValue.empty()) {
        const std::string said = "(default " + std::string(entry.defaultValue) + ")";
        // Sizes are bytes. room is the width left after the names column.
        if (lines.back().size() + 1 + said.size() <= room) {
            lines.back() += " " + said;
        } else {
            lines.push_back(said);
        }
    }
    return lines;
}

}  // namespace

std::string FormatOptionList(std::span<const OptionHelpEntry> entries) {
    // The description column starts after the longest names, within reason.
    constexpr std::size_t kIndent = 2, kGap = 2, kWidest = 22, kWidth = 80;
    std::size_t column = 0;
    for (const OptionHelpEntry& entry : entries) {
        // Names wider than kWidest do not widen the column; those entries get a line of their own.
        // Example: longest fitting names of 14 give a column of 18 and a room of 62.
        if (entry.names.size() <= kWidest) {
            column = std::max(column, entry.names.size());
        }
    }
    column += kIndent + kGap;
    std::string list;
    for (const OptionHelpEntry& entry : entries) {
        std::string line = std::string(kIndent, ' ') + entry.names;
        // The column is at most 26, so kWidth - column cannot underflow.
        for (const std::string& piece : DescriptionLines(entry, kWidth - column)) {
            // Names too long to leave the gap go alone on their line, and the description starts
            // below at the column. Cleared lines pad later pieces from nothing.
            if (line.size() + kGap > column) {
                list += line + "\n";
                line.clear();
            }
            line.resize(column, ' ');
            list += line;
            list += piece;
            list += '\n';
            line.clear();
        }
    }
    return list;
}

namespace command_line_detail {

namespace {

// The row named `name`, long or short, or none.
std::optional<std::size_t> RowNamed(std::span<const Syntax> syntax, std::string_view name) {
    for (std::size_t row = 0; row < syntax.size(); ++row) {
        if (syntax[row].name == name ||
            (!syntax[row].shortName.empty() && syntax[row].shortName == name)) {
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace

OptionFault WalkArguments(std::span<const std::string_view> arguments,
                          std::span<const Syntax> syntax, bool takesOthers,
                          const std::function<OptionFault(std::size_t row, std::string_view name,
                                                          std::string_view value)>& take) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Everything after "--" is a plain argument, passed with kOtherArgument and an empty name,
        // even when it starts with '-'.
        if (argument == "--") {
            for (const std::string_view other : arguments.subspan(i + 1)) {
                if (!takesOthers) {
                    return "unexpected argument " + Quoted(other);
                }
                if (auto fault = take(kOtherArgument, {}, other)) {
                    return fault;
                }
            }
            return std::nullopt;
        }
        // A lone "-" counts as a plain argument.
        if (!argument.starts_with("-") || argument == "-") {
            if (!takesOthers) {
                return "unexpected argument " + Quoted(argument);
            }
            if (auto fault = take(kOtherArgument, {}, argument)) {
                return fault;
            }
            continue;
        }
        // Only long options split at '='; a short one such as "-x=1" is looked up whole.
        const std::size_t equals =
            argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        const std::string_view name = argument.substr(0, equals);
        // The name keeps its dashes, so Syntax names must include them to match.
        const std::optional<std::size_t> row = RowNamed(syntax, name);
        if (!row) {
            return "unknown option " + Quoted(name);
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            if (!syntax[*row].takesValue) {
                return "option " + Quoted(name) + " takes no value";
            }
            value = argument.substr(equals + 1);
        } else if (syntax[*row].takesValue) {
            if (i + 1 >= arguments.size()) {
                return "option " + Quoted(name) + " needs a value";
            }
            // The next argument is taken as the value even when it starts with '-'.
            value = arguments[++i];
        }
        // value is empty for options that take none.
        if (auto fault = take(*row, name, value)) {
            return fault;
        }
    }
    return std::nullopt;
}

}  // namespace command_line_detail
