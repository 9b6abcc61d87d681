#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "companions/common/command_line.h"
#include "companions/common/program_arguments.h"
#include "companions/common/program_failure.h"
#include "companions/common/program_version.h"
#include "companions/common/terminal_text.h"

// The start of every companion's main(): takes the program's name for its messages,
// reads the command line with `parse`, and answers --help (with `usage`) and
// --version. Yields the options to run with, or the exit status once it is done.
// The arguments may hold anything, so a message that quotes one is escaped.
template <typename Options>
std::variant<Options, int> StartProgram(
    std::string_view name, int argc, char** argv,
    OptionsResult<Options> (*parse)(std::span<const std::string_view>),
    std::string (*usage)(std::string_view)) {
    SetProgramName(name);
    const std::vector<std::string> given = ProgramArguments(argc, argv);
    const std::vector<std::string_view> arguments(given.begin(), given.end());
    OptionsResult<Options> parsed = parse(arguments);
    if (const OptionsError* error = std::get_if<OptionsError>(&parsed)) {
        return FailUsage(EscapeControls(error->message));
    }
    Options& options = std::get<Options>(parsed);
    if (options.showHelp || options.showVersion) {
        const std::string text = options.showHelp ? usage(name) : VersionText(name);
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    return std::move(options);
}
