#pragma once

#include <string>
#include <string_view>

// `text` fit for a terminal: control characters other than a line end (an escape
// sequence in a file name, say) are shown as \xNN, so that nothing from a file or
// the command line can steer the terminal.
std::string TerminalSafe(std::string_view text);
