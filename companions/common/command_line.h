#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The command-line grammar the companions share: options written `--name value`
// or `--name=value` (short ones `-h value`), no positional arguments, and `--`
// allowed only last. Which options exist and what their values mean is each
// program's own business.

template <typename Id>
struct KnownOption {
    std::string_view name;
    Id id;
    bool takesValue;
};

// `text` in single quotes, for messages.
std::string Quoted(std::string_view text);

namespace command_line_detail {
// The option named `argument` (or `--name=value`), or the one-line message why not.
struct Split {
    std::string_view name;
    std::string_view inlineValue;
    bool hasInlineValue = false;
};
std::variant<Split, std::string> SplitArgument(std::string_view argument,
                                               std::span<const std::string_view> rest);
}  // namespace command_line_detail

// Hands each option of `arguments` with its value (empty for an option that takes
// none) to `apply`, in the order given, until `apply` or the grammar finds
// something wrong; yields that one-line message, or none when all is well.
// `apply` is called as std::optional<std::string>(const KnownOption<Id>&, value).
template <typename Id, typename Apply>
std::optional<std::string> ReadCommandLine(std::span<const std::string_view> arguments,
                                           std::span<const KnownOption<Id>> known, Apply apply) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        auto split = command_line_detail::SplitArgument(arguments[i], arguments.subspan(i + 1));
        if (auto* message = std::get_if<std::string>(&split)) {
            return std::move(*message);
        }
        const auto& [name, inlineValue, hasInlineValue] =
            std::get<command_line_detail::Split>(split);
        if (name.empty()) {
            break;  // a final "--"
        }
        const KnownOption<Id>* option = nullptr;
        for (const KnownOption<Id>& candidate : known) {
            if (candidate.name == name) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            return "unknown option " + Quoted(name);
        }
        std::string_view value;
        if (hasInlineValue) {
            if (!option->takesValue) {
                return "option " + Quoted(name) + " takes no value";
            }
            value = inlineValue;
        } else if (option->takesValue) {
            if (i + 1 >= arguments.size()) {
                return "option " + Quoted(name) + " needs a value";
            }
            value = arguments[++i];
        }
        if (auto message = apply(*option, value)) {
            return message;
        }
    }
    return std::nullopt;
}
