/*
 * Checks DecodeGaugePacket against the shared sample. Each table row patches bytes of
 * RealisticDatagram and applies the matching edits to RealisticPacket. Whole packets are compared,
 * so every field a row does not touch is also checked unchanged. NaNs are tested apart by their
 * bits, and the last test accepts only inputs of exactly 92 bytes.
 */
#include "telemetry/gauge_packet.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "tests/support/sample_packet.h"

namespace {

using Datagram = std::array<std::byte, kGaugePacketSize>;

constexpr std::byte B(unsigned value) {
    return static_cast<std::byte>(value);
}

// at() throws std::out_of_range for an offset past the datagram, so a wrong offset fails the row
// instead of writing out of bounds.
void Put(Datagram& datagram, std::size_t offset, std::initializer_list<unsigned> bytes) {
    for (const unsigned value : bytes) {
        datagram.at(offset++) = B(value);
    }
}

struct DecodeCase {
    const char* name;
    std::function<void(Datagram&)> change;
    std::function<void(GaugePacket&)> expect;
};

// One row per case, each change and its expectation side by side.
// clang-format off
const DecodeCase kDecodeCases[] = {
    {"the sample as written", [](Datagram&) {}, [](GaugePacket&) {}},
    {"time all ones is -1", [](Datagram& d) { Put(d, 0, {0xFF, 0xFF, 0xFF, 0xFF}); },
     [](GaugePacket& p) { p.Time = -1; }},
    {"time is little-endian and signed",
     [](Datagram& d) { Put(d, 0, {0x00, 0x00, 0x00, 0x80}); },
     [](GaugePacket& p) { p.Time = std::numeric_limits<std::int32_t>::min(); }},
    {"four-character car name takes nothing after it",
     [](Datagram& d) { Put(d, 4, {0x57, 0x58, 0x59, 0x5A, 0x21}); },
     [](GaugePacket& p) {
         // Bytes 4 to 7 are the name, and the 0x21 placed at byte 8 combines with the sample's
         // high byte of Flags.
         p.Car = u"WXYZ";
         p.Flags = 0x4021;  // byte 8 is Flags' low byte, not a fifth character
     }},
    {"first car byte zero is an empty name", [](Datagram& d) { Put(d, 4, {0x00, 0x42}); },
     [](GaugePacket& p) { p.Car = u""; }},
    {"car byte E9 is U+00E9", [](Datagram& d) { Put(d, 4, {0xE9, 0x00}); },
     [](GaugePacket& p) { p.Car = u"\u00E9"; }},
    {"car bytes after a zero are not taken", [](Datagram& d) { Put(d, 4, {0x41, 0x00, 0x43, 0x44}); },
     [](GaugePacket& p) { p.Car = u"A"; }},
    {"flags are little-endian, bits 10-13 carried",
     [](Datagram& d) { Put(d, 8, {0x00, 0x3C}); }, [](GaugePacket& p) { p.Flags = 0x3C00; }},
    {"gear 0", [](Datagram& d) { Put(d, 10, {0x00}); }, [](GaugePacket& p) { p.Gear = 0; }},
    {"unread bytes hold anything without effect",
     [](Datagram& d) {
         // Bytes 11, 36 to 47 and 60 to 91 are not decoded, so filling them must leave the packet
         // equal to the sample.
         d[11] = B(0xAA);
         for (std::size_t i = 36; i < 48; ++i) d[i] = B(0xFF);
         for (std::size_t i = 60; i < 92; ++i) d[i] = B(0x5A);
     },
     [](GaugePacket&) {}},
    {"each real field at its own offset",
     [](Datagram& d) {
         Put(d, 16, {0x00, 0x00, 0x80, 0x3F});  // RPM 1
         Put(d, 32, {0x00, 0x00, 0x00, 0x40});  // OilPress 2
         Put(d, 56, {0x00, 0x00, 0x40, 0x40});  // Clutch 3
     },
     [](GaugePacket& p) {
         p.RPM = 1.0F;
         p.OilPress = 2.0F;
         p.Clutch = 3.0F;
     }},
    {"the sample's alike fields each at its own offset",
     [](Datagram& d) {
         Put(d, 28, {0x00, 0x00, 0x80, 0x40});  // Fuel 4
         Put(d, 48, {0x00, 0x00, 0xA0, 0x40});  // Throttle 5
         Put(d, 52, {0x00, 0x00, 0xC0, 0x40});  // Brake 6
     },
     [](GaugePacket& p) {
         p.Fuel = 4.0F;
         p.Throttle = 5.0F;
         p.Brake = 6.0F;
     }},
    {"infinities pass through",
     [](Datagram& d) {
         // 0x7F800000 is +inf and 0xFF800000 is -inf, at the Speed and Turbo offsets.
         Put(d, 12, {0x00, 0x00, 0x80, 0x7F});
         Put(d, 20, {0x00, 0x00, 0x80, 0xFF});
     },
     [](GaugePacket& p) {
         p.Speed = std::numeric_limits<float>::infinity();
         p.Turbo = -std::numeric_limits<float>::infinity();
     }},
};
// clang-format on

TEST(DecodeGaugePacketTest, DecodesEveryFieldAtItsOffset) {
    for (const DecodeCase& testCase : kDecodeCases) {
        SCOPED_TRACE(testCase.name);
        // Each row starts from a fresh copy of the sample, so earlier rows cannot leak into later
        // ones.
        Datagram datagram = RealisticDatagram();
        testCase.change(datagram);
        GaugePacket expected = RealisticPacket();
        testCase.expect(expected);

        const std::optional<GaugePacket> decoded = DecodeGaugePacket(datagram);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, expected);
    }
}

// A NaN never equals itself under ==, so these fields are compared by their bit patterns instead.
TEST(DecodeGaugePacketTest, NanPassesThroughBitForBit) {
    Datagram datagram = RealisticDatagram();
    Put(datagram, 28, {0x01, 0x00, 0xC0, 0xFF});  // negative quiet NaN with a payload
    // Exponent all ones with the quiet bit clear: the decoder must pass the signalling NaN on
    // unchanged, not turn it into a quiet one.
    Put(datagram, 48, {0x01, 0x00, 0x80, 0x7F});  // signalling NaN
    const std::optional<GaugePacket> decoded = DecodeGaugePacket(datagram);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(std::isnan(decoded->Fuel));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded->Fuel), 0xFFC00001U);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded->Throttle), 0x7F800001U);
}

TEST(DecodeGaugePacketTest, OnlyExactlyNinetyTwoBytesDecode) {
    std::vector<std::byte> bytes(200, B(0x41));
    // Lengths below, just above and well above 92 are all refused, so a longer buffer is not cut
    // down to its first 92 bytes.
    for (const std::size_t length : {0U, 1U, 91U, 93U, 96U, 200U}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(DecodeGaugePacket(std::span(bytes).first(length)).has_value());
    }
    EXPECT_TRUE(DecodeGaugePacket(std::span(bytes).first(92)).has_value());
}

}  // namespace
