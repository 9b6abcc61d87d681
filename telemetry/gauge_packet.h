#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One dashboard datagram as the simulator sent it. Real fields are kept exactly as
// received: no clamping, no unit conversion, NaN and infinities pass through.
struct GaugePacket {
    std::int32_t Time = 0;  // milliseconds
    std::u16string Car;     // up to four characters, each the code of one byte
    std::uint16_t Flags = 0;
    std::uint8_t Gear = 0;
    float Speed = 0;     // metres per second
    float RPM = 0;       // revolutions per minute
    float Turbo = 0;     // bar
    float EngTemp = 0;   // degrees Celsius
    float Fuel = 0;      // fraction, 0 to 1
    float OilPress = 0;  // bar
    float Throttle = 0;  // fraction, 0 to 1
    float Brake = 0;     // fraction, 0 to 1
    float Clutch = 0;    // fraction, 0 to 1

    friend bool operator==(const GaugePacket&, const GaugePacket&) = default;
};

// The only datagram length accepted, and the size of the receive buffer.
inline constexpr std::size_t kGaugePacketSize = 92;

// The UDP port the simulator sends its dashboard datagrams to.
inline constexpr std::uint16_t kGaugePort = 40000;

// Yields the decoded record for a datagram of exactly kGaugePacketSize bytes and
// nothing for any other length. Any 92 bytes decode: there is no magic number,
// checksum or range check in the format.
std::optional<GaugePacket> DecodeGaugePacket(std::span<const std::byte> datagram);
