#pragma once

#include <string>

// Standard output takes the rows byte for byte (no newline translation on Windows),
// and a Windows console shows them as UTF-8.
void PrepareStandardOutput();

// Whether the rows go to a terminal or a console, where the text a sender chose is
// shown with its control characters written out.
bool StandardOutputIsTerminal();

// Why the last write to the standard output failed, in the system's words.
std::string StandardOutputErrorText();
