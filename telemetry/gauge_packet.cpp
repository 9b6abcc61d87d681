#include "telemetry/gauge_packet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "telemetry/gauge_layout.h"

namespace {

using namespace gauge_layout;

// Reads an N-byte little-endian value at `offset`, whatever the host's byte order.
template <typename T>
T ReadLittleEndian(std::span<const std::byte, kGaugePacketSize> bytes, std::size_t offset) {
    std::array<std::byte, sizeof(T)> raw;
    std::memcpy(raw.data(), bytes.data() + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(raw.begin(), raw.end());
    }
    return std::bit_cast<T>(raw);
}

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
    const auto bytes = datagram.first<kGaugePacketSize>();
    GaugePacket packet;
    packet.Time = ReadLittleEndian<std::int32_t>(bytes, kTimeOffset);
    packet.Car = ReadCarName(bytes);
    packet.Flags = ReadLittleEndian<std::uint16_t>(bytes, kFlagsOffset);
    packet.Gear = std::to_integer<std::uint8_t>(bytes[kGearOffset]);
    packet.Speed = ReadLittleEndian<float>(bytes, kSpeedOffset);
    packet.RPM = ReadLittleEndian<float>(bytes, kRpmOffset);
    packet.Turbo = ReadLittleEndian<float>(bytes, kTurboOffset);
    packet.EngTemp = ReadLittleEndian<float>(bytes, kEngTempOffset);
    packet.Fuel = ReadLittleEndian<float>(bytes, kFuelOffset);
    packet.OilPress = ReadLittleEndian<float>(bytes, kOilPressOffset);
    packet.Throttle = ReadLittleEndian<float>(bytes, kThrottleOffset);
    packet.Brake = ReadLittleEndian<float>(bytes, kBrakeOffset);
    packet.Clutch = ReadLittleEndian<float>(bytes, kClutchOffset);
    return packet;
}
