#include "readout/gauge_readout.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace {

// Widest text a float can give: 3.4e38 scaled by 100 has 41 integer digits; with
// sign, point and six decimals that is 49 characters.
constexpr std::size_t kNumberBufferSize = 64;

void AppendAscii(std::u16string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

// "%d": no padding, leading minus for negatives.
void AppendInteger(std::u16string& out, long value) {
    char buffer[kNumberBufferSize];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    AppendAscii(out, std::string_view(buffer, result.ptr));
}

// "%f": six decimals, every integer digit, and always a point whatever the process
// locale (the toolkit sets the C library's locale from the user's environment, so
// printf would write commas under some locales). std::to_chars is exact and writes
// NaN and infinities as printf does in the "C" locale: "nan", "-nan", "inf", "-inf".
void AppendFixed(std::u16string& out, double value) {
    char buffer[kNumberBufferSize];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc{}) {
        return;  // unreachable for values widened from float; see kNumberBufferSize
    }
    AppendAscii(out, std::string_view(buffer, result.ptr));
}

std::u16string Fixed(std::string_view prefix, double value, std::string_view suffix) {
    std::u16string text;
    text.reserve(prefix.size() + suffix.size() + 16);
    AppendAscii(text, prefix);
    AppendFixed(text, value);
    AppendAscii(text, suffix);
    return text;
}

// Single-precision fields are widened first; the factor is a double constant and
// the product is rounded to double precision.
double Scaled(float value, double factor) { return static_cast<double>(value) * factor; }

}  // namespace

GaugeReadout FormatGaugeReadout(const GaugePacket& packet) {
    GaugeReadout readout;
    auto& texts = readout.Texts;

    texts[0] = u"Time: ";
    AppendInteger(texts[0], packet.Time);
    AppendAscii(texts[0], " ms");

    texts[1] = u"Car: " + packet.Car;

    texts[2] = u"Gear: ";
    AppendInteger(texts[2], packet.Gear);

    texts[3] = Fixed("Speed: ", Scaled(packet.Speed, 3.6), " kmh");
    texts[4] = Fixed("RPM: ", packet.RPM, "");
    texts[5] = Fixed("Turbo: ", packet.Turbo, " BAR");
    texts[6] = Fixed("Fuel: ", Scaled(packet.Fuel, 100.0), " %");
    texts[7] = Fixed("Engine: ", packet.EngTemp, " C");
    texts[8] = Fixed("Oil: ", packet.OilPress, " BAR");
    texts[9] = Fixed("Throttle: ", Scaled(packet.Throttle, 100.0), " %");
    texts[10] = Fixed("Brake: ", Scaled(packet.Brake, 100.0), " %");
    texts[11] = Fixed("Clutch: ", Scaled(packet.Clutch, 100.0), " %");

    for (std::size_t i = 0; i < kIndicatorMasks.size(); ++i) {
        readout.Indicators[i] = (packet.Flags & kIndicatorMasks[i]) != 0;
    }
    return readout;
}
