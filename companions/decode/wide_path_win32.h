#pragma once

#include <string>
#include <string_view>

// UTF-8 and the system's UTF-16, both ways.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
