#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The command-line grammar the companions share: options written `--name value`
// or `--name=value` (short ones `-h value`), no positional arguments, and `--`
// allowed only last. Which options exist and what their values mean is each
// program's own business.

template <typename Id>
struct KnownOption {
    std::string_view name;
    Id id;
    bool takesValue;
    // For --help: what the value is called ("N", "FILE") and what the option does,
    // lines split by '\n'. Options of one id share the last one's text and are
    // listed together ("-h, --help"); an option without a description is not listed.
    std::string_view valueName = {};
    std::string_view description = {};
};

// An option that takes no value and only switches one member of a program's
// options on (--help, --force).
template <typename Id, typename Options>
struct FlagOption {
    using Member = bool Options::*;
    Id id;
    Member flag;
};

// Switches on the member that `id` stands for among `flags`; false when `id` is none
// of them.
template <typename Id, typename Options>
bool SetFlag(Options& options, std::span<const FlagOption<Id, Options>> flags, Id id) {
    for (const FlagOption<Id, Options>& candidate : flags) {
        if (candidate.id == id) {
            options.*candidate.flag = true;
            return true;
        }
    }
    return false;
}

// `text` in single quotes, for messages.
std::string Quoted(std::string_view text);

// One entry of the option list of --help.
struct OptionHelpEntry {
    std::string names;  // "-h, --help", "--seconds N"
    std::string_view description;
};

// The option list of --help: each entry's names, then its description in a
// column, continuation lines beneath it.
std::string FormatOptionList(std::span<const OptionHelpEntry> entries);

// The entries of `known` for FormatOptionList, in the table's order.
template <typename Id>
std::string OptionList(std::span<const KnownOption<Id>> known) {
    std::vector<OptionHelpEntry> entries;
    std::vector<Id> ids;
    for (std::size_t i = 0; i < known.size(); ++i) {
        const KnownOption<Id>& option = known[i];
        std::string names(option.name);
        if (option.takesValue && !option.valueName.empty()) {
            names += " ";
            names += option.valueName;
        }
        bool listed = false;
        for (std::size_t j = 0; j < ids.size(); ++j) {
            if (ids[j] == option.id) {
                entries[j].names += ", " + names;
                if (!option.description.empty()) {
                    entries[j].description = option.description;
                }
                listed = true;
            }
        }
        if (!listed) {
            ids.push_back(option.id);
            entries.push_back({std::move(names), option.description});
        }
    }
    std::erase_if(entries, [](const OptionHelpEntry& entry) { return entry.description.empty(); });
    return FormatOptionList(entries);
}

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
