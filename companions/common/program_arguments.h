#pragma once

#include <string>
#include <vector>

// The command line after the program's name, as UTF-8: on Windows from the
// system's UTF-16 command line, since `argv` there is in the ANSI code page and
// loses what it cannot spell (a file name in another script, say).
std::vector<std::string> ProgramArguments(int argc, char** argv);
