#include "telemetry/gauge_datagram_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "telemetry/gauge_layout.h"

namespace {

using namespace gauge_layout;

constexpr char16_t kLargestByteCode = 0xFF;
constexpr std::byte kUnrepresentableCar{'?'};

using DatagramBytes = std::span<std::byte, kGaugePacketSize>;

// Writes `value` little-endian at `offset`, whatever the host's byte order.
template <typename T>
void WriteLittleEndian(DatagramBytes bytes, std::size_t offset, T value) {
    auto raw = std::bit_cast<std::array<std::byte, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(raw.begin(), raw.end());
    }
    std::memcpy(bytes.data() + offset, raw.data(), raw.size());
}

void WriteCarName(DatagramBytes bytes, const std::u16string& car) {
    const std::size_t length = std::min(car.size(), kCarLength);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t code = car[i];
        bytes[kCarOffset + i] =
            code <= kLargestByteCode ? static_cast<std::byte>(code) : kUnrepresentableCar;
    }
}

}  // namespace

std::array<std::byte, kGaugePacketSize> EncodeGaugeDatagram(const GaugePacket& packet) {
    std::array<std::byte, kGaugePacketSize> datagram{};
    const DatagramBytes bytes{datagram};
    WriteLittleEndian(bytes, kTimeOffset, packet.Time);
    WriteCarName(bytes, packet.Car);
    WriteLittleEndian(bytes, kFlagsOffset, packet.Flags);
    bytes[kGearOffset] = static_cast<std::byte>(packet.Gear);
    WriteLittleEndian(bytes, kSpeedOffset, packet.Speed);
    WriteLittleEndian(bytes, kRpmOffset, packet.RPM);
    WriteLittleEndian(bytes, kTurboOffset, packet.Turbo);
    WriteLittleEndian(bytes, kEngTempOffset, packet.EngTemp);
    WriteLittleEndian(bytes, kFuelOffset, packet.Fuel);
    WriteLittleEndian(bytes, kOilPressOffset, packet.OilPress);
    WriteLittleEndian(bytes, kThrottleOffset, packet.Throttle);
    WriteLittleEndian(bytes, kBrakeOffset, packet.Brake);
    WriteLittleEndian(bytes, kClutchOffset, packet.Clutch);
    return datagram;
}
