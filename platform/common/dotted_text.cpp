#include "platform/common/dotted_text.h"

#include <charconv>

void WriteDottedText(const std::array<std::uint8_t, 4>& octets, std::u16string& text) {
    std::array<char, 16> buffer{};  // "255.255.255.255"
    char* end = buffer.data();
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i != 0) {
            *end++ = '.';
        }
        end = std::to_chars(end, buffer.data() + buffer.size(), octets[i]).ptr;
    }
    text.assign(buffer.data(), end);
}
