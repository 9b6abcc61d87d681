/*
 * Checks EncodeGaugeDatagram, which writes a GaugePacket into a datagram. The whole encoded sample
 * must equal RealisticDatagram byte for byte. Single fields are then checked at their offsets:
 * Speed 12, RPM 16, Turbo 20, Fuel 28, Throttle 48, Brake 52 and Clutch 56, each as a
 * little-endian IEEE float copied bit for bit. The car name goes into bytes 4 to 7, at most four
 * characters, zero-filled, one byte each.
 */
#include "telemetry/gauge_datagram_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "tests/support/sample_packet.h"

namespace {

// Takes byte values as plain ints, so expectations can be written as hex and character literals.
std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

std::vector<std::byte> Slice(std::span<const std::byte> bytes, std::size_t offset,
                             std::size_t length) {
    // subspan needs offset to lie within the datagram; the copy into a vector lets googletest
    // compare and print the result.
    const auto part = bytes.subspan(offset, length);
    return {part.begin(), part.end()};
}

TEST(GaugeDatagramWriter, WritesEveryFieldLittleEndianAtItsOffset) {
    const auto datagram = EncodeGaugeDatagram(RealisticPacket());
    const auto expected = RealisticDatagram();
    EXPECT_EQ(std::vector<std::byte>(datagram.begin(), datagram.end()),
              std::vector<std::byte>(expected.begin(), expected.end()));
}

// The sample's fuel and pedals are all 1.0: given values of their own, each lands at
// its own offset.
TEST(GaugeDatagramWriter, WritesTheSamplesAlikeFieldsEachAtItsOwnOffset) {
    GaugePacket packet = RealisticPacket();
    packet.Fuel = 0.5f;
    packet.Throttle = 0.25f;
    packet.Brake = 0.125f;
    packet.Clutch = 2.0f;

    const auto datagram = EncodeGaugeDatagram(packet);
    // 0.5f has the bits 0x3F000000, written low byte first. Likewise 0.25f is 0x3E800000, 0.125f
    // is 0x3E000000 and 2.0f is 0x40000000.
    EXPECT_EQ(Slice(datagram, 28, 4), Bytes({0x00, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(Slice(datagram, 48, 4), Bytes({0x00, 0x00, 0x80, 0x3E}));
    EXPECT_EQ(Slice(datagram, 52, 4), Bytes({0x00, 0x00, 0x00, 0x3E}));
    EXPECT_EQ(Slice(datagram, 56, 4), Bytes({0x00, 0x00, 0x00, 0x40}));
}

struct CarNameCase {
    std::string name;
    std::u16string car;
    std::vector<std::byte> expectedBytes;  // bytes 4..7
};

// googletest calls this to print a parameter in failure messages, and the case name is enough to
// identify it.
void PrintTo(const CarNameCase& c, std::ostream* out) {
    *out << c.name;
}

class GaugeDatagramWriterCarName : public testing::TestWithParam<CarNameCase> {};

TEST_P(GaugeDatagramWriterCarName, WritesUpToFourBytesZeroFilled) {
    GaugePacket packet;
    // Only Car is set; the other fields keep their defaults.
    packet.Car = GetParam().car;
    const auto datagram = EncodeGaugeDatagram(packet);
    EXPECT_EQ(Slice(datagram, 4, 4), GetParam().expectedBytes);
}

// Worked cases: longer names are cut to four bytes. U+00FF and U+00A0 become the single bytes 0xFF
// and 0xA0. U+0100, which needs more than one byte, becomes '?' and the characters after it keep
// their places.
INSTANTIATE_TEST_SUITE_P(
    Names, GaugeDatagramWriterCarName,
    testing::Values(CarNameCase{"Empty", u"", Bytes({0, 0, 0, 0})},
                    CarNameCase{"OneCharacter", u"A", Bytes({'A', 0, 0, 0})},
                    CarNameCase{"FourCharacters", u"ABCD", Bytes({'A', 'B', 'C', 'D'})},
                    CarNameCase{"LongerThanFour", u"ABCDEF", Bytes({'A', 'B', 'C', 'D'})},
                    CarNameCase{"HighBytes", u"\u00ff\u00a0", Bytes({0xFF, 0xA0, 0, 0})},
                    CarNameCase{"AboveOneByte", u"A\u0100B", Bytes({'A', '?', 'B', 0})}),
    [](const testing::TestParamInfo<CarNameCase>& testInfo) { return testInfo.param.name; });

TEST(GaugeDatagramWriter, WritesSpecialFloatsBitForBit) {
    GaugePacket packet;
    packet.Speed = std::bit_cast<float>(std::uint32_t{0x7FC00001});  // a NaN with a payload
    packet.RPM = -0.0f;
    packet.Turbo = -std::numeric_limits<float>::infinity();
    packet.Clutch = std::numeric_limits<float>::denorm_min();

    const auto datagram = EncodeGaugeDatagram(packet);
    // The NaN's payload bit survives as 01 00 C0 7F. -0.0 keeps its sign bit 0x80000000, -inf is
    // 0xFF800000, and denorm_min is the bit pattern 1.
    EXPECT_EQ(Slice(datagram, 12, 4), Bytes({0x01, 0x00, 0xC0, 0x7F}));
    EXPECT_EQ(Slice(datagram, 16, 4), Bytes({0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Slice(datagram, 20, 4), Bytes({0x00, 0x00, 0x80, 0xFF}));
    EXPECT_EQ(Slice(datagram, 56, 4), Bytes({0x01, 0x00, 0x00, 0x00}));
}

}  // namespace
