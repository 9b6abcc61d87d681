/*
 * Formats a gauge packet's fields into one fixed readout line each with vsnprintf, then widens
 * each byte to a UTF-16 unit. ScopedCLocale makes the C locale the calling thread's locale until
 * it is destroyed. Any %f written while it lives therefore uses a point as the decimal separator.
 */
#include "tests/support/c_locale_printf.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Writes one text into its line's buffer; what does not fit is cut off.
__attribute__((format(printf, 3, 4))) void Print(PrintfTexts& texts, ReadoutLine line,
                                                 const char* format, ...) {
    const auto index = static_cast<std::size_t>(line);
    auto& buffer = texts.buffers[index];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text would have had, or a negative value on error.
    // Clamping to size - 1 gives the length actually written, or 0 on error.
    texts.lengths[index] =
        std::min(static_cast<std::size_t>(std::max(written, 0)), buffer.size() - 1);
}

double Wide(float value) {
    // A float passed to a variadic call is promoted to double anyway. This makes the conversion
    // explicit before the scaling.
    return static_cast<double>(value);
}

}  // namespace

ScopedCLocale::ScopedCLocale()
    : m_cLocale(newlocale(LC_ALL_MASK, "C", locale_t{})), m_previous(uselocale(m_cLocale)) {}

ScopedCLocale::~ScopedCLocale() {
    uselocale(m_previous);
    freelocale(m_cLocale);
}

void FormatWithPrintf(const GaugePacket& packet, PrintfTexts& texts) {
    // The car name holds at most four byte codes; snprintf wants them as a C string.
    char car[5] = {};
    for (std::size_t i = 0; i < packet.Car.size() && i < 4; ++i) {
        car[i] = static_cast<char>(packet.Car[i]);
    }
    using enum ReadoutLine;
    Print(texts, Time, "Time: %d ms", packet.Time);
    Print(texts, Car, "Car: %s", car);
    Print(texts, Gear, "Gear: %d", packet.Gear);
    // Multiplies by 3.6, so a Speed of 10 prints "Speed: 36.000000 kmh".
    Print(texts, Speed, "Speed: %f kmh", Wide(packet.Speed) * 3.6);
    Print(texts, Rpm, "RPM: %f", Wide(packet.RPM));
    Print(texts, Turbo, "Turbo: %f BAR", Wide(packet.Turbo));
    // %% prints a literal percent, so a Fuel of 0.5 prints "Fuel: 50.000000 %".
    Print(texts, Fuel, "Fuel: %f %%", Wide(packet.Fuel) * 100.0);
    Print(texts, EngineTemperature, "Engine: %f C", Wide(packet.EngTemp));
    Print(texts, OilPressure, "Oil: %f BAR", Wide(packet.OilPress));
    Print(texts, Throttle, "Throttle: %f %%", Wide(packet.Throttle) * 100.0);
    Print(texts, Brake, "Brake: %f %%", Wide(packet.Brake) * 100.0);
    Print(texts, Clutch, "Clutch: %f %%", Wide(packet.Clutch) * 100.0);
}

std::array<std::u16string, kReadoutLineCount> PrintfReadoutTexts(const GaugePacket& packet) {
    PrintfTexts narrow;
    FormatWithPrintf(packet, narrow);
    std::array<std::u16string, kReadoutLineCount> wide;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char* text = narrow.buffers[i].data();
        wide[i].resize(narrow.lengths[i]);
        std::transform(text, text + narrow.lengths[i], wide[i].begin(),
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    }
    return wide;
}
