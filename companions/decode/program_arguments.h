#pragma once

#include <string>
#include <vector>

// The command line after the program's name, as UTF-8: on Windows from the
// system's UTF-16 command line, since `argv` there is in the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output takes the rows byte for byte (no newline translation on Windows),
// and a Windows console shows them as UTF-8.
void PrepareStandardStreams();
