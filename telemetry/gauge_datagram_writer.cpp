/*
 * Builds the 92-byte dashboard datagram from a GaugePacket, mirroring how DecodeGaugePacket reads
 * it. EncodeGaugeDatagram starts from a zeroed array and stores each numeric field little-endian
 * at its gauge_layout offset through one fixed-size view. WriteCarName narrows the car's UTF-16
 * characters to single bytes.
 */
#include "telemetry/gauge_datagram_writer.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/byte_order.h"
#include "telemetry/gauge_layout.h"

namespace {

using namespace gauge_layout;

// Characters up to this code keep their value as one byte, e.g. u'é' (0xE9) becomes byte 0xE9,
// while u'€' (0x20AC) becomes '?'.
constexpr char16_t kLargestByteCode = 0xFF;
constexpr std::byte kUnrepresentableCar{'?'};

using DatagramBytes = std::span<std::byte, kGaugePacketSize>;

void WriteCarName(DatagramBytes bytes, const std::u16string& car) {
    // Longer names are cut to their first kCarLength characters. With a shorter name, the
    // remaining car bytes keep the zero from the caller's array, and that zero ends the name when
    // it is decoded.
    const std::size_t length = std::min(car.size(), kCarLength);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t code = car[i];
        bytes[kCarOffset + i] =
            code <= kLargestByteCode ? static_cast<std::byte>(code) : kUnrepresentableCar;
    }
}

}  // namespace

std::array<std::byte, kGaugePacketSize> EncodeGaugeDatagram(const GaugePacket& packet) {
    // The braces zero every byte, and the stores below touch only the mapped fields. The gaps in
    // the layout and the unused car bytes therefore stay zero.
    std::array<std::byte, kGaugePacketSize> datagram{};
    const DatagramBytes bytes{datagram};
    StoreLittleEndianAt<kTimeOffset>(bytes, packet.Time);
    WriteCarName(bytes, packet.Car);
    StoreLittleEndianAt<kFlagsOffset>(bytes, packet.Flags);
    // Gear occupies a single byte, so byte order does not apply.
    bytes[kGearOffset] = static_cast<std::byte>(packet.Gear);
    StoreLittleEndianAt<kSpeedOffset>(bytes, packet.Speed);
    StoreLittleEndianAt<kRpmOffset>(bytes, packet.RPM);
    StoreLittleEndianAt<kTurboOffset>(bytes, packet.Turbo);
    StoreLittleEndianAt<kEngTempOffset>(bytes, packet.EngTemp);
    StoreLittleEndianAt<kFuelOffset>(bytes, packet.Fuel);
    StoreLittleEndianAt<kOilPressOffset>(bytes, packet.OilPress);
    StoreLittleEndianAt<kThrottleOffset>(bytes, packet.Throttle);
    StoreLittleEndianAt<kBrakeOffset>(bytes, packet.Brake);
    StoreLittleEndianAt<kClutchOffset>(bytes, packet.Clutch);
    return datagram;
}
