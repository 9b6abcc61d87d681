#pragma once

#include <string>

// printf-style formatting in the "C" locale whatever the process locale is: the
// reference the readout texts are held against.
std::string FormatInCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::u16string Widen(const std::string& ascii);
