/*
 * Packs a GaugePacket into a datagram of kGaugePacketSize bytes. The array starts zeroed, and each
 * field is then written at its fixed offset: numbers little-endian whatever the host's byte order,
 * the gear as one byte, and the car name as up to four one-byte codes. Any byte that no field is
 * written to stays zero, including the unused car-name bytes of a name shorter than four.
 */
#include "tools/feed/gauge_datagram_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

constexpr std::size_t kTimeOffset = 0;
constexpr std::size_t kCarOffset = 4;
constexpr std::size_t kCarLength = 4;
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kGearOffset = 10;
constexpr std::size_t kSpeedOffset = 12;
constexpr std::size_t kRpmOffset = 16;
constexpr std::size_t kTurboOffset = 20;
constexpr std::size_t kEngTempOffset = 24;
constexpr std::size_t kFuelOffset = 28;
constexpr std::size_t kOilPressOffset = 32;
constexpr std::size_t kThrottleOffset = 48;
constexpr std::size_t kBrakeOffset = 52;
constexpr std::size_t kClutchOffset = 56;

// Characters up to 0xFF are written as that byte, for example u'é' (0xE9) becomes 0xE9; any higher
// character becomes '?'.
constexpr char16_t kLargestByteCode = 0xFF;
constexpr std::byte kUnrepresentableCar{'?'};

using DatagramBytes = std::span<std::byte, kGaugePacketSize>;

// Writes `value` little-endian at `offset`, whatever the host's byte order.
template <typename T>
void WriteLittleEndian(DatagramBytes bytes, std::size_t offset, T value) {
    // bit_cast yields the value's bytes in host order. Reversing them on a big-endian host gives
    // the same layout as a little-endian one, for example 0x01020304 becomes bytes 04 03 02 01.
    auto raw = std::bit_cast<std::array<std::byte, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(raw.begin(), raw.end());
    }
    std::memcpy(bytes.data() + offset, raw.data(), raw.size());
}

void WriteCarName(DatagramBytes bytes, const std::u16string& car) {
    // Names longer than four characters are cut to four.
    const std::size_t length = std::min(car.size(), kCarLength);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t code = car[i];
        bytes[kCarOffset + i] =
            code <= kLargestByteCode ? static_cast<std::byte>(code) : kUnrepresentableCar;
    }
}

}  // namespace

std::array<std::byte, kGaugePacketSize> EncodeGaugeDatagram(const GaugePacket& packet) {
    // Value-initialised, so every byte not written below is zero.
    std::array<std::byte, kGaugePacketSize> datagram{};
    const DatagramBytes bytes{datagram};
    WriteLittleEndian(bytes, kTimeOffset, packet.Time);
    WriteCarName(bytes, packet.Car);
    WriteLittleEndian(bytes, kFlagsOffset, packet.Flags);
    // A single byte, so no byte-order handling is needed.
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
