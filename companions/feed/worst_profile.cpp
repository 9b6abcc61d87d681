#include "companions/feed/worst_profile.h"

#include <cstdint>
#include <limits>

#include "companions/feed/time_stamp.h"

namespace {

constexpr std::int64_t kSweepDatagrams = 1000;

// Even datagrams read in the lowest fifth of [low, high], odd ones in the highest
// fifth, each creeping inwards over kSweepDatagrams so that no two are alike.
struct Swing {
    double sweep;  // 0 to 0.2
    bool odd;

    float Between(double low, double high) const {
        const double span = high - low;
        return static_cast<float>(odd ? high - span * sweep : low + span * sweep);
    }
};

}  // namespace

GaugePacket WorstProfilePacket(const DatagramMoment& moment) {
    const std::int64_t index = moment.index;
    const bool odd = index % 2 != 0;
    const Swing swing{0.2 * static_cast<double>((index / 2) % kSweepDatagrams) /
                          static_cast<double>(kSweepDatagrams),
                      odd};

    GaugePacket packet;
    packet.Time = TimeStampOf(moment.Due());
    packet.Car = std::u16string(kWorstCarNames[odd ? 1 : 0]);
    packet.Gear = static_cast<std::uint8_t>(1 + index % 6);
    packet.Speed = swing.Between(1.0, 90.0);
    packet.RPM = swing.Between(900.0, 8000.0);
    packet.Turbo = swing.Between(-0.3, 1.5);
    packet.EngTemp = swing.Between(40.0, 120.0);
    packet.Fuel = swing.Between(0.02, 1.0);
    packet.OilPress = swing.Between(0.5, 7.0);
    packet.Throttle = swing.Between(0.0, 1.0);
    packet.Brake = swing.Between(0.0, 1.0);
    packet.Clutch = swing.Between(0.0, 1.0);
    packet.Flags = odd ? std::numeric_limits<std::uint16_t>::max() : std::uint16_t{0};
    return packet;
}
