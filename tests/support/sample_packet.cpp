/*
 * Provides the shared sample reading twice: as a GaugePacket with its fields set, and as the raw
 * datagram bytes that should decode to it, so tests can check encoder and decoder against the same
 * values.
 */
#include "tests/support/sample_packet.h"

GaugePacket RealisticPacket() {
    GaugePacket packet;
    packet.Time = 12345678;
    packet.Car = u"ABCD";
    packet.Flags = 0x4021;  // shift light, headlights, KM
    packet.Gear = 255;
    packet.Speed = 79.90398F;  // 287.654315 km/h
    packet.RPM = 18000.0F;
    packet.Turbo = -0.953125F;
    packet.EngTemp = 104.25F;
    packet.Fuel = 1.0F;
    packet.OilPress = 10.5F;
    packet.Throttle = 1.0F;
    packet.Brake = 1.0F;
    packet.Clutch = 1.0F;
    return packet;
}

namespace {

// Shortens each table entry so that a row holds one field.
constexpr std::byte B(unsigned value) {
    return static_cast<std::byte>(value);
}

}  // namespace

// Multi-byte fields are written lowest byte first, at the offsets in the comments, and every byte
// that is not read is zero. The array's size is kGaugePacketSize, so an extra entry does not
// compile.
std::array<std::byte, kGaugePacketSize> RealisticDatagram() {
    // clang-format off
    return {
        B(0x4E), B(0x61), B(0xBC), B(0x00),   //  0 Time      12345678
        B(0x41), B(0x42), B(0x43), B(0x44),   //  4 Car       "ABCD"
        B(0x21), B(0x40),                     //  8 Flags     0x4021
        B(0xFF),                              // 10 Gear      255
        B(0x00),                              // 11 not read
        B(0xD6), B(0xCE), B(0x9F), B(0x42),   // 12 Speed     79.90398
        B(0x00), B(0xA0), B(0x8C), B(0x46),   // 16 RPM       18000.0
        B(0x00), B(0x00), B(0x74), B(0xBF),   // 20 Turbo     -0.953125
        B(0x00), B(0x80), B(0xD0), B(0x42),   // 24 EngTemp   104.25
        B(0x00), B(0x00), B(0x80), B(0x3F),   // 28 Fuel      1.0
        B(0x00), B(0x00), B(0x28), B(0x41),   // 32 OilPress  10.5
        B(0), B(0), B(0), B(0), B(0), B(0),   // 36 not read
        B(0), B(0), B(0), B(0), B(0), B(0),
        B(0x00), B(0x00), B(0x80), B(0x3F),   // 48 Throttle  1.0
        B(0x00), B(0x00), B(0x80), B(0x3F),   // 52 Brake     1.0
        B(0x00), B(0x00), B(0x80), B(0x3F),   // 56 Clutch    1.0
        // 60..91 not read
        B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0),
        B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0),
    };
    // clang-format on
}
