#include "base/ipv4_text.h"

#include <charconv>

DottedIPv4::DottedIPv4(const std::array<std::uint8_t, 4>& octets) {
    char* const last = m_text.data() + m_text.size();
    char* end = m_text.data();
    for (std::size_t i = 0; i < octets.size(); ++i) {
        // Always room; the test lets the compiler see it too.
        if (i != 0 && end != last) {
            *end++ = '.';
        }
        end = std::to_chars(end, last, octets[i]).ptr;
    }
    m_size = static_cast<std::size_t>(end - m_text.data());
}
