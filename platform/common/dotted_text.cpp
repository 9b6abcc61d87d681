#include "platform/common/dotted_text.h"

#include <charconv>

void WriteDottedText(const std::array<std::uint8_t, 4>& octets, std::u16string& text) {
    std::array<char, 16> buffer{};  // "255.255.255.255"
    char* const last = buffer.data() + buffer.size();
    char* end = buffer.data();
    for (std::size_t i = 0; i < octets.size(); ++i) {
        // Always room; the test lets the compiler see it too.
        if (i != 0 && end != last) {
            *end++ = '.';
        }
        end = std::to_chars(end, last, octets[i]).ptr;
    }
    text.assign(buffer.data(), end);
}
