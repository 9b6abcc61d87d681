#pragma once

#include <string>
#include <string_view>

// `utf8` with every control character written out, so that bytes a sender chose
// cannot move the cursor, hide text or retitle the terminal: C0 controls and DEL
// as "\x1b", C1 controls (U+0080 to U+009F) as "\x9b". Everything else, malformed
// UTF-8 included, is kept as it is.
std::string EscapeControls(std::string_view utf8);
