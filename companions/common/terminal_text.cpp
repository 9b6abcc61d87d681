/*
 * Writes each control byte as a backslash, an x and two lowercase hex digits, one byte at a time,
 * so that text from outside cannot drive the terminal.
 */
#include "companions/common/terminal_text.h"

#include <array>

namespace {

void AppendEscaped(unsigned code, std::string& out) {
    constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += "\\x";
    // The high and then the low four bits pick the digits: 0x1B gives "1b".
    out += kDigits[(code >> 4) & 0xF];
    out += kDigits[code & 0xF];
}

}  // namespace

std::string EscapeControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendEscaped(byte, out);
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            // For C2 9B only the second byte is shown, as "\x9b", and both bytes are consumed.
            if (next >= 0x80 && next <= 0x9F) {
                AppendEscaped(next, out);
                ++i;
                continue;
            }
        }
        out += static_cast<char>(byte);
    }
    return out;
}
