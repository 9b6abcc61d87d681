#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence at the start of `text` (no overlong
// form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view text);

// Whether all of `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);
