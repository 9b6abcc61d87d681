#pragma once

#include <string>
#include <string_view>

// The program's UTF-16 texts and the system's wide strings hold the same code units
// in different character types.
inline std::wstring ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}
