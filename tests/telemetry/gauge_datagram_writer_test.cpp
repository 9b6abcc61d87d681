/*
 * Checks EncodeGaugeDatagram byte by byte. One test fixes every field's offset and byte order
 * across the whole datagram. A parameterised test covers how the car name is cut, filled and
 * narrowed to four bytes, and a third checks that special float values keep their exact bits.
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

namespace {

// Takes ints so that hex values and character literals can sit in the same list.
std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

// Copies into a vector so that EXPECT_EQ can compare it with Bytes' result and print both on
// failure.
std::vector<std::byte> Slice(std::span<const std::byte> bytes, std::size_t offset,
                             std::size_t length) {
    const auto part = bytes.subspan(offset, length);
    return {part.begin(), part.end()};
}

// Each field gets a value with distinct bytes, so a field at the wrong offset or in the wrong byte
// order shows up.
TEST(GaugeDatagramWriter, WritesEveryFieldLittleEndianAtItsOffset) {
    GaugePacket packet;
    packet.Time = 0x12345678;
    packet.Car = u"R\u00e98";  // a byte above 0x7F, and one zero byte of fill
    packet.Flags = 0x8123;
    packet.Gear = 3;
    packet.Speed = 1.5f;
    packet.RPM = 6500.0f;
    packet.Turbo = -0.25f;
    packet.EngTemp = 90.0f;
    packet.Fuel = 0.75f;
    packet.OilPress = 4.5f;
    packet.Throttle = 1.0f;
    packet.Brake = 0.5f;
    packet.Clutch = 0.125f;

    // clang-format off
    const std::vector<std::byte> expected = Bytes({
        0x78, 0x56, 0x34, 0x12,  //  0 Time 0x12345678
        0x52, 0xE9, 0x38, 0x00,  //  4 Car R, 0xE9, 8, then zero fill
        0x23, 0x81,              //  8 Flags 0x8123
        0x03,                    // 10 Gear 3
        0x00,                    // 11 unused
        0x00, 0x00, 0xC0, 0x3F,  // 12 Speed 1.5
        0x00, 0x20, 0xCB, 0x45,  // 16 RPM 6500
        0x00, 0x00, 0x80, 0xBE,  // 20 Turbo -0.25
        0x00, 0x00, 0xB4, 0x42,  // 24 EngTemp 90
        0x00, 0x00, 0x40, 0x3F,  // 28 Fuel 0.75
        0x00, 0x00, 0x90, 0x40,  // 32 OilPress 4.5
        0x00, 0x00, 0x00, 0x00,  // 36 unused
        0x00, 0x00, 0x00, 0x00,  // 40 unused
        0x00, 0x00, 0x00, 0x00,  // 44 unused
        0x00, 0x00, 0x80, 0x3F,  // 48 Throttle 1
        0x00, 0x00, 0x00, 0x3F,  // 52 Brake 0.5
        0x00, 0x00, 0x00, 0x3E,  // 56 Clutch 0.125
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 60 unused
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 68 unused
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 76 unused
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 84 unused
    });
    // clang-format on
    ASSERT_EQ(expected.size(), kGaugePacketSize);

    // Comparing the full datagram also checks that every unused byte is zero.
    const auto datagram = EncodeGaugeDatagram(packet);
    EXPECT_EQ(std::vector<std::byte>(datagram.begin(), datagram.end()), expected);
}

struct CarNameCase {
    std::string name;
    std::u16string car;
    std::vector<std::byte> expectedBytes;  // bytes 4..7
};

// Makes gtest print the case's name instead of dumping its members.
void PrintTo(const CarNameCase& c, std::ostream* out) {
    *out << c.name;
}

class GaugeDatagramWriterCarName : public testing::TestWithParam<CarNameCase> {};

// Only bytes 4..7 are compared; the rest of the packet keeps its defaults.
TEST_P(GaugeDatagramWriterCarName, WritesUpToFourBytesZeroFilled) {
    GaugePacket packet;
    packet.Car = GetParam().car;
    const auto datagram = EncodeGaugeDatagram(packet);
    EXPECT_EQ(Slice(datagram, 4, 4), GetParam().expectedBytes);
}

// The last argument names each instance after its case, so names must stay unique and be valid
// identifiers. Characters above 0xFF become '?', 0x80..0xFF pass as one byte, and names longer
// than four characters are cut.
INSTANTIATE_TEST_SUITE_P(
    Names, GaugeDatagramWriterCarName,
    testing::Values(CarNameCase{"Empty", u"", Bytes({0, 0, 0, 0})},
                    CarNameCase{"OneCharacter", u"A", Bytes({'A', 0, 0, 0})},
                    CarNameCase{"FourCharacters", u"ABCD", Bytes({'A', 'B', 'C', 'D'})},
                    CarNameCase{"LongerThanFour", u"ABCDEF", Bytes({'A', 'B', 'C', 'D'})},
                    CarNameCase{"HighBytes", u"\u00ff\u00a0", Bytes({0xFF, 0xA0, 0, 0})},
                    CarNameCase{"AboveOneByte", u"A\u0100B", Bytes({'A', '?', 'B', 0})}),
    [](const testing::TestParamInfo<CarNameCase>& testInfo) { return testInfo.param.name; });

// The float bits are copied, not converted: a NaN keeps its payload, -0 keeps its sign bit, and
// the smallest denormal keeps its single set low bit. Each value lands lowest byte first, so
// 0x7FC00001 appears as 01 00 C0 7F.
TEST(GaugeDatagramWriter, WritesSpecialFloatsBitForBit) {
    GaugePacket packet;
    packet.Speed = std::bit_cast<float>(std::uint32_t{0x7FC00001});  // a NaN with a payload
    packet.RPM = -0.0f;
    packet.Turbo = -std::numeric_limits<float>::infinity();
    packet.Clutch = std::numeric_limits<float>::denorm_min();

    const auto datagram = EncodeGaugeDatagram(packet);
    EXPECT_EQ(Slice(datagram, 12, 4), Bytes({0x01, 0x00, 0xC0, 0x7F}));
    EXPECT_EQ(Slice(datagram, 16, 4), Bytes({0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Slice(datagram, 20, 4), Bytes({0x00, 0x00, 0x80, 0xFF}));
    EXPECT_EQ(Slice(datagram, 56, 4), Bytes({0x01, 0x00, 0x00, 0x00}));
}

}  // namespace
