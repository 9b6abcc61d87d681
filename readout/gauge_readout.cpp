#include "readout/gauge_readout.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>
#include <system_error>

namespace {

// Widest number a float can give: 3.4e38 scaled by 100 has 41 integer digits; with
// sign, point and six decimals that is 49 characters. Prefixes and suffixes add at
// most 14.
constexpr std::size_t kTextBufferSize = 64;

// Builds one text in a char buffer and widens it into a string allocated once at
// its final size: appending char ranges to a u16string builds a temporary string
// per append, and a reserve guessed short regrows for long numbers.
class TextBuilder {
public:
    TextBuilder& Ascii(std::string_view ascii) {
        const auto room = static_cast<std::size_t>(std::end(m_buffer) - m_end);
        m_end = std::copy_n(ascii.begin(), std::min(ascii.size(), room), m_end);
        return *this;
    }
    // "%d": no padding, leading minus for negatives.
    TextBuilder& Integer(long value) {
        m_end = std::to_chars(m_end, std::end(m_buffer), value).ptr;
        return *this;
    }
    // "%f" in the "C" locale whatever the process locale; to_chars is exact and
    // writes "nan", "-nan", "inf", "-inf" as printf does.
    TextBuilder& Fixed(double value) {
        const auto result =
            std::to_chars(m_end, std::end(m_buffer), value, std::chars_format::fixed, 6);
        if (result.ec == std::errc{}) {  // always, for values widened from float
            m_end = result.ptr;
        }
        return *this;
    }
    std::u16string Text() const {
        std::u16string text(static_cast<std::size_t>(m_end - m_buffer), u'\0');
        std::transform(std::cbegin(m_buffer), static_cast<const char*>(m_end), text.begin(),
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
        return text;
    }

private:
    char m_buffer[kTextBufferSize];
    char* m_end = m_buffer;
};

std::u16string Fixed(std::string_view prefix, double value, std::string_view suffix) {
    return TextBuilder().Ascii(prefix).Fixed(value).Ascii(suffix).Text();
}

// Single-precision fields are widened first; the factor is a double constant and
// the product is rounded to double precision.
double Scaled(float value, double factor) {
    return static_cast<double>(value) * factor;
}

}  // namespace

GaugeReadout FormatGaugeReadout(const GaugePacket& packet) {
    using enum ReadoutLine;
    GaugeReadout readout;

    readout.Text(Time) = TextBuilder().Ascii("Time: ").Integer(packet.Time).Ascii(" ms").Text();

    std::u16string& car = readout.Text(Car);
    car.reserve(5 + packet.Car.size());
    car.append(u"Car: ").append(packet.Car);

    readout.Text(Gear) = TextBuilder().Ascii("Gear: ").Integer(packet.Gear).Text();

    readout.Text(Speed) = Fixed("Speed: ", Scaled(packet.Speed, 3.6), " kmh");
    readout.Text(Rpm) = Fixed("RPM: ", packet.RPM, "");
    readout.Text(Turbo) = Fixed("Turbo: ", packet.Turbo, " BAR");
    readout.Text(Fuel) = Fixed("Fuel: ", Scaled(packet.Fuel, 100.0), " %");
    readout.Text(EngineTemperature) = Fixed("Engine: ", packet.EngTemp, " C");
    readout.Text(OilPressure) = Fixed("Oil: ", packet.OilPress, " BAR");
    readout.Text(Throttle) = Fixed("Throttle: ", Scaled(packet.Throttle, 100.0), " %");
    readout.Text(Brake) = Fixed("Brake: ", Scaled(packet.Brake, 100.0), " %");
    readout.Text(Clutch) = Fixed("Clutch: ", Scaled(packet.Clutch, 100.0), " %");

    for (std::size_t i = 0; i < kMarkFlags.size(); ++i) {
        readout.Marks[i] = (packet.Flags & kMarkFlags[i]) != 0;
    }
    return readout;
}
