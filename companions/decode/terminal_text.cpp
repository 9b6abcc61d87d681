/*
 * Copies text byte by byte, writing each C0 control except the line feed, and DEL, as backslash, x
 * and two lowercase hex digits.
 */
#include "companions/decode/terminal_text.h"

std::string TerminalSafe(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            safe += "\\x";
            // The high nibble comes first: 0x1B becomes \x1b.
            safe += kHex[byte >> 4];
            safe += kHex[byte & 0xF];
        } else {
            safe += c;
        }
    }
    return safe;
}
