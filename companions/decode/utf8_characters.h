#pragma once

#include <cstddef>
#include <string_view>

#include "base/utf8_sequence.h"

// The characters of UTF-8 text one by one, for the row formats' escaping.

// Each character of UTF-8 `text` in turn, as its code (below 0xA0, for the
// controls' sake) and its bytes; a malformed byte is U+FFFD.
template <typename Each>
void ForEachCharacter(std::string_view text, Each each) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            each(0xFFFDu, kReplacement);
            text.remove_prefix(1);
            continue;
        }
        const std::string_view bytes = text.substr(0, length);
        const auto lead = static_cast<unsigned char>(bytes[0]);
        const unsigned code =
            length == 1   ? lead
            : length == 2 ? ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(bytes[1]) & 0x3Fu)
                          : 0xFFFFu;  // beyond the controls: only kept
        each(code, bytes);
        text.remove_prefix(length);
    }
}
