/*
 * Turns a received datagram into a GaugePacket. DecodeGaugePacket rejects any length other than
 * kGaugePacketSize and takes a fixed-extent view of the bytes. It then loads each numeric field
 * little-endian from its gauge_layout offset and leaves the car name to ReadCarName.
 */
#include "telemetry/gauge_packet.h"

#include "base/byte_order.h"
#include "telemetry/gauge_layout.h"

namespace {

using namespace gauge_layout;

// Each byte becomes one char16_t of the same value, and the first zero byte ends the name. A name
// that fills all four bytes has no terminator and stops at kCarLength. Example: bytes
// 'A','B',0,'C' give u"AB", and the 'C' after the zero is dropped.
std::u16string ReadCarName(std::span<const std::byte, kGaugePacketSize> bytes) {
    std::u16string name;
    for (std::size_t i = 0; i < kCarLength; ++i) {
        const auto code = std::to_integer<char16_t>(bytes[kCarOffset + i]);
        if (code == 0) {
            break;
        }
        name.push_back(code);
    }
    return name;
}

}  // namespace

std::optional<GaugePacket> DecodeGaugePacket(std::span<const std::byte> datagram) {
    if (datagram.size() != kGaugePacketSize) {
        return std::nullopt;
    }
    // first<N> needs at least N elements, which the length check above guarantees. The fixed
    // extent is the form ReadCarName and the loads take.
    const auto bytes = datagram.first<kGaugePacketSize>();
    GaugePacket packet;
    packet.Time = LoadLittleEndianAt<std::int32_t, kTimeOffset>(bytes);
    packet.Car = ReadCarName(bytes);
    packet.Flags = LoadLittleEndianAt<std::uint16_t, kFlagsOffset>(bytes);
    // The gear byte is taken as an unsigned value, 0 to 255.
    packet.Gear = std::to_integer<std::uint8_t>(bytes[kGearOffset]);
    packet.Speed = LoadLittleEndianAt<float, kSpeedOffset>(bytes);
    packet.RPM = LoadLittleEndianAt<float, kRpmOffset>(bytes);
    packet.Turbo = LoadLittleEndianAt<float, kTurboOffset>(bytes);
    packet.EngTemp = LoadLittleEndianAt<float, kEngTempOffset>(bytes);
    packet.Fuel = LoadLittleEndianAt<float, kFuelOffset>(bytes);
    packet.OilPress = LoadLittleEndianAt<float, kOilPressOffset>(bytes);
    packet.Throttle = LoadLittleEndianAt<float, kThrottleOffset>(bytes);
    packet.Brake = LoadLittleEndianAt<float, kBrakeOffset>(bytes);
    packet.Clutch = LoadLittleEndianAt<float, kClutchOffset>(bytes);
    return packet;
}
