/*
 * Rebuilds the arguments from the system's UTF-16 command line, drops the first one (the program's
 * name) and converts the rest to UTF-8.
 */
#include "companions/common/program_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "companions/common/wide_text_win32.h"

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // A command line that cannot be split gives no arguments.
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i]));
    }
    // Freed only after every argument has been converted.
    LocalFree(wide);
    return arguments;
}
