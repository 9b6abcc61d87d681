#pragma once

#include <string>
#include <string_view>

// A UTF-8 file name as the system's UTF-16.
std::wstring WideFromUtf8(std::string_view text);
