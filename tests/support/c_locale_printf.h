#pragma once

#include <locale.h>

#include <array>
#include <cstddef>
#include <string>

#include "readout/gauge_readout.h"

// The yardstick for FormatGaugeReadout: the twelve texts as the C library's
// snprintf writes them from the readout's printf templates. Callers hold a
// ScopedCLocale while formatting, so that the reference is the "C" locale's
// whatever the process locale is.

// Makes the calling thread format in the "C" locale for its lifetime.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_cLocale;
    locale_t m_previous;
};

// The texts as snprintf leaves them, indexed by ReadoutLine: NUL-terminated bytes,
// nothing allocated.
struct PrintfTexts {
    // The longest text is 61 characters ("Throttle: " and 3.4e40 in full).
    static constexpr std::size_t kBufferSize = 64;

    std::array<std::array<char, kBufferSize>, kReadoutLineCount> buffers;
    std::array<std::size_t, kReadoutLineCount> lengths;
};

void FormatWithPrintf(const GaugePacket& packet, PrintfTexts& texts);

// The same texts widened one byte to one UTF-16 unit, as the readout holds them.
std::array<std::u16string, kReadoutLineCount> PrintfReadoutTexts(const GaugePacket& packet);
