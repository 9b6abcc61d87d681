#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

// Builds one readout text in a char buffer and widens it into a string allocated
// once at its final size: appending char ranges to a u16string builds a temporary
// string per append, and a reserve guessed short regrows for long numbers.
// What does not fit is left out: an ASCII piece is cut short, a number is dropped
// whole rather than written in part.
class TextBuilder {
public:
    // Widest number a float can give: 3.4e38 scaled by 100 has 41 integer digits;
    // with sign, point and six decimals that is 49 characters. Prefixes and
    // suffixes add at most 14.
    static constexpr std::size_t kCapacity = 64;

    TextBuilder& Ascii(std::string_view ascii) {
        const std::size_t length = std::min(ascii.size(), Room());
        std::copy_n(ascii.begin(), length, End());
        m_length += length;
        return *this;
    }
    // "%d": no padding, leading minus for negatives.
    TextBuilder& Integer(long value) { return Written(std::to_chars(End(), Last(), value)); }
    // "%f" in the "C" locale whatever the process locale; to_chars is exact and
    // writes "nan", "-nan", "inf", "-inf" as printf does.
    TextBuilder& Fixed(double value) {
        return Written(std::to_chars(End(), Last(), value, std::chars_format::fixed, 6));
    }
    std::u16string Text() const {
        std::u16string text(m_length, u'\0');
        std::transform(m_buffer.begin(), m_buffer.begin() + m_length, text.begin(),
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
        return text;
    }

private:
    std::size_t Room() const { return kCapacity - m_length; }
    char* End() { return m_buffer.data() + m_length; }
    char* Last() { return m_buffer.data() + kCapacity; }
    TextBuilder& Written(std::to_chars_result result) {
        if (result.ec == std::errc{}) {
            m_length = static_cast<std::size_t>(result.ptr - m_buffer.data());
        }
        return *this;
    }

    // A length rather than a pointer into the buffer, so that a copy is whole.
    std::array<char, kCapacity> m_buffer;
    std::size_t m_length = 0;
};
