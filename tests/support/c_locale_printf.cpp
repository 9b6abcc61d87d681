#include "tests/support/c_locale_printf.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

std::string FormatInCLocale(const char* format, ...) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const locale_t previous = uselocale(cLocale);
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    uselocale(previous);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

std::u16string Widen(const std::string& ascii) {
    std::u16string wide;
    for (const char c : ascii) {
        wide.push_back(static_cast<unsigned char>(c));
    }
    return wide;
}
