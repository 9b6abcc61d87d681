#include "companions/common/command_line.h"

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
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
