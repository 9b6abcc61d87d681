/*
 * Converts between UTF-16 and UTF-8 with the system's converters, each measuring the result with
 * one call and filling it with a second. Also turns an error code into the system's text on a
 * single line.
 */
#include "companions/common/wide_text_win32.h"

#include <windows.h>

#include <memory>

std::string Utf8FromWide(const std::wstring& text) {
    // Empty input gives empty output without calling the system.
    if (text.empty()) {
        return {};
    }
    const int wideLength = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    // The input length is given explicitly, so no terminating NUL is counted or written; the
    // length is in bytes.
    std::string converted(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, converted.data(), length, nullptr,
                        nullptr);
    return converted;
}

std::string SystemErrorText(std::uint32_t error) {
    struct LocalFreer {
        void operator()(wchar_t* text) const { LocalFree(text); }
    };
    wchar_t* allocated = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast of that address.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&allocated), 0, nullptr);
    // It is owned before the length is checked, so the buffer is freed on every return.
    const std::unique_ptr<wchar_t, LocalFreer> owned(allocated);
    if (length == 0) {
        return "error " + std::to_string(error);
    }
    std::wstring text(allocated, length);
    // The system's texts end in a full stop and a line break; one line is wanted.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        // Trims from the end, so a text ending in ".\r\n" loses all three characters.
        text.pop_back();
    }
    // Line breaks left inside a longer text become spaces, keeping it to one line.
    for (wchar_t& c : text) {
        if (c == L'\r' || c == L'\n') {
            c = L' ';
        }
    }
    return Utf8FromWide(text);
}

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // This is the same measure-then-fill as Utf8FromWide, counting UTF-16 units.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}
