/*
 * Reference formatting with snprintf for the benchmarks. A scoped switch puts the thread into the
 * C locale. Twelve texts are written into fixed char buffers, each with its length kept. Those
 * texts are then widened byte by byte into u16strings.
 */
#include "bench/micro/c_locale_reference.h"

#include <algorithm>
#include <cstdio>

namespace {

std::size_t LengthWritten(std::array<char, CharTexts::kBufferSize>& buffer, int written) {
    // snprintf returns the length it wanted, or a negative value on error; a negative value
    // becomes 0 and a truncated text is capped at the buffer size less its terminator, so 40
    // wanted from a 32-byte buffer gives 31.
    return std::min(static_cast<std::size_t>(std::max(written, 0)), buffer.size() - 1);
}

double Wide(float value) {
    // %f takes a double, so the float is widened explicitly before it is passed through the
    // varargs.
    return static_cast<double>(value);
}

}  // namespace

// uselocale puts the C locale in effect for this thread only and returns the locale that was in
// effect; the destructor restores that locale before it frees the C one.
ScopedCLocale::ScopedCLocale()
    : m_cLocale(newlocale(LC_ALL_MASK, "C", locale_t{})), m_previous(uselocale(m_cLocale)) {}

ScopedCLocale::~ScopedCLocale() {
    uselocale(m_previous);
    freelocale(m_cLocale);
}

void FormatCharTexts(const GaugePacket& packet, CharTexts& texts) {
    // The car name holds at most four byte codes; snprintf wants them as a C string.
    char car[5] = {};
    // Each char16_t is narrowed to one byte, at most four are copied, and car[4] stays the
    // terminator.
    for (std::size_t i = 0; i < packet.Car.size() && i < 4; ++i) {
        car[i] = static_cast<char>(packet.Car[i]);
    }

    auto& b = texts.buffers;
    auto& n = texts.lengths;
    constexpr std::size_t kSize = CharTexts::kBufferSize;
    n[0] = LengthWritten(b[0], std::snprintf(b[0].data(), kSize, "Time: %d ms", packet.Time));
    n[1] = LengthWritten(b[1], std::snprintf(b[1].data(), kSize, "Car: %s", car));
    n[2] = LengthWritten(b[2], std::snprintf(b[2].data(), kSize, "Gear: %d", packet.Gear));
    // Speed is multiplied by 3.6, so 25 becomes 90.000000 kmh.
    n[3] = LengthWritten(
        b[3], std::snprintf(b[3].data(), kSize, "Speed: %f kmh", Wide(packet.Speed) * 3.6));
    n[4] = LengthWritten(b[4], std::snprintf(b[4].data(), kSize, "RPM: %f", Wide(packet.RPM)));
    n[5] =
        LengthWritten(b[5], std::snprintf(b[5].data(), kSize, "Turbo: %f BAR", Wide(packet.Turbo)));
    // Fractions are shown as percentages, so a Fuel of 0.5 prints as 50.000000 %.
    n[6] = LengthWritten(
        b[6], std::snprintf(b[6].data(), kSize, "Fuel: %f %%", Wide(packet.Fuel) * 100.0));
    n[7] = LengthWritten(b[7],
                         std::snprintf(b[7].data(), kSize, "Engine: %f C", Wide(packet.EngTemp)));
    n[8] = LengthWritten(b[8],
                         std::snprintf(b[8].data(), kSize, "Oil: %f BAR", Wide(packet.OilPress)));
    n[9] = LengthWritten(
        b[9], std::snprintf(b[9].data(), kSize, "Throttle: %f %%", Wide(packet.Throttle) * 100.0));
    n[10] = LengthWritten(
        b[10], std::snprintf(b[10].data(), kSize, "Brake: %f %%", Wide(packet.Brake) * 100.0));
    n[11] = LengthWritten(
        b[11], std::snprintf(b[11].data(), kSize, "Clutch: %f %%", Wide(packet.Clutch) * 100.0));
}

std::array<std::u16string, kReadoutLineCount> FormatWideTexts(const GaugePacket& packet) {
    CharTexts narrow;
    FormatCharTexts(packet, narrow);
    std::array<std::u16string, kReadoutLineCount> wide;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char* text = narrow.buffers[i].data();
        // Each narrow byte becomes a char16_t of the same value, so a byte 0xE9 becomes U+00E9.
        wide[i].resize(narrow.lengths[i]);
        std::transform(text, text + narrow.lengths[i], wide[i].begin(),
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    }
    return wide;
}
