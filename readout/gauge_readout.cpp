/*
 * Turns one telemetry packet into a complete GaugeReadout: twelve texts and twelve marks. The
 * numeric lines are written by TextBuilder after unit conversion through readout_units.h. Each
 * mark is the test of one bit of Flags.
 */
#include "readout/gauge_readout.h"

#include <string_view>

#include "readout/readout_units.h"
#include "readout/text_builder.h"

namespace {

// Writes the value with six decimals between the prefix and the suffix; a turbo of 1.5 gives
// "Turbo: 1.500000 BAR".
std::u16string Fixed(std::string_view prefix, double value, std::string_view suffix) {
    return TextBuilder().Ascii(prefix).Fixed(value).Ascii(suffix).Text();
}

}  // namespace

GaugeReadout FormatGaugeReadout(const GaugePacket& packet) {
    using enum ReadoutLine;
    GaugeReadout readout;

    readout.Text(Time) = TextBuilder().Ascii("Time: ").Integer(packet.Time).Ascii(" ms").Text();

    std::u16string& car = readout.Text(Car);
    // The car name is copied as it comes, with no length limit. The 5 is the length of "Car: ", so
    // the string allocates once.
    car.reserve(5 + packet.Car.size());
    car.append(u"Car: ").append(packet.Car);

    readout.Text(Gear) = TextBuilder().Ascii("Gear: ").Integer(packet.Gear).Text();

    // The speed field is in metres per second; 10 m/s becomes "Speed: 36.000000 kmh".
    readout.Text(Speed) = Fixed("Speed: ", KilometresPerHour(packet.Speed), " kmh");
    readout.Text(Rpm) = Fixed("RPM: ", packet.RPM, "");
    readout.Text(Turbo) = Fixed("Turbo: ", packet.Turbo, " BAR");
    readout.Text(Fuel) = Fixed("Fuel: ", Percent(packet.Fuel), " %");
    readout.Text(EngineTemperature) = Fixed("Engine: ", packet.EngTemp, " C");
    readout.Text(OilPressure) = Fixed("Oil: ", packet.OilPress, " BAR");
    readout.Text(Throttle) = Fixed("Throttle: ", Percent(packet.Throttle), " %");
    readout.Text(Brake) = Fixed("Brake: ", Percent(packet.Brake), " %");
    readout.Text(Clutch) = Fixed("Clutch: ", Percent(packet.Clutch), " %");

    for (std::size_t i = 0; i < kMarkFlags.size(); ++i) {
        // Mark i is on exactly when bit kMarkFlags[i] of Flags is set.
        readout.Marks[i] = (packet.Flags & kMarkFlags[i]) != 0;
    }
    return readout;
}
