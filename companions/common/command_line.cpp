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

std::string FormatOptionList(std::span<const OptionHelpEntry> entries) {
    // The description column starts after the longest names, within reason.
    constexpr std::size_t kIndent = 2, kGap = 2, kWidest = 22;
    std::size_t column = 0;
    for (const OptionHelpEntry& entry : entries) {
        if (entry.names.size() <= kWidest) {
            column = std::max(column, entry.names.size());
        }
    }
    column += kIndent + kGap;
    std::string list;
    for (const OptionHelpEntry& entry : entries) {
        std::string line = std::string(kIndent, ' ') + entry.names;
        std::string_view rest = entry.description;
        for (;;) {
            const std::size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            if (line.size() + kGap > column) {
                list += line + "\n";
                line.clear();
            }
            line.resize(column, ' ');
            list += line;
            list += piece;
            list += '\n';
            line.clear();
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
    }
    return list;
}

namespace command_line_detail {

std::variant<Split, std::string> SplitArgument(std::string_view argument,
                                               std::span<const std::string_view> rest) {
    if (argument == "--") {
        if (!rest.empty()) {
            return "unexpected argument " + Quoted(rest.front());
        }
        return Split{};
    }
    if (!argument.starts_with("-") || argument == "-") {
        return "unexpected argument " + Quoted(argument);
    }
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string_view::npos) {
        return Split{argument.substr(0, equals), argument.substr(equals + 1), true};
    }
    return Split{argument, {}, false};
}

}  // namespace command_line_detail
