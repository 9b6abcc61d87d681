#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the Windows sources of this program share: the system's UTF-16 text as the
// UTF-8 that the program writes, and the system's reason for an error code.

std::string Utf8FromWide(const std::wstring& text);

// The UTF-16 of UTF-8 text, a file name from the command line, say.
std::wstring WideFromUtf8(std::string_view text);

// The system's one-line text for a Windows or Windows Sockets error code, without
// its closing full stop; "error N" where the system has none.
std::string SystemErrorText(std::uint32_t error);
