/*
 * Checks ReadLittleEndian. A 16-bit read takes the low byte first at any offset and gives no value
 * unless both bytes lie inside the span. Signed and float values come from the same bytes. The
 * fixed-size form takes its offset as a template argument.
 */
#include "platform/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

constexpr std::array<std::byte, 5> kBytes = {std::byte{0x01}, std::byte{0x02}, std::byte{0x03},
                                             std::byte{0x04}, std::byte{0xFF}};

struct Case {
    const char* name;
    std::size_t offset;
    std::optional<std::uint16_t> expected;
};

TEST(LittleEndianTest, ReadsTheLowByteFirstAndNothingPastTheEnd) {
    const Case cases[] = {
        {"the first two bytes", 0, 0x0201}, {"an odd offset", 1, 0x0302},
        {"the last two bytes", 3, 0xFF04},  {"one byte left", 4, std::nullopt},
        {"at the end", 5, std::nullopt},    {"past the end", 6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadLittleEndian<std::uint16_t>(kBytes, c.offset), c.expected);
    }
}

TEST(LittleEndianTest, SignedAndFloatingValuesAndFixedSizeRecords) {
    const std::array<std::byte, 8> record = {std::byte{0xFE}, std::byte{0xFF}, std::byte{0xFF},
                                             std::byte{0xFF}, std::byte{0x00}, std::byte{0x00},
                                             std::byte{0xC0}, std::byte{0x3F}};
    // The first four bytes, read low byte first, give 0xFFFFFFFE, which as a signed 32-bit value
    // is -2.
    EXPECT_EQ(ReadLittleEndian<std::int32_t>(record, 0), -2);
    EXPECT_EQ(ReadLittleEndian<float>(record, 4), 1.5f);
    // The record's form: the place is checked when compiled, the value is the same.
    const std::span<const std::byte, 8> fixed(record);
    // The extra parentheses stop the template argument list's comma from splitting the macro's
    // arguments.
    EXPECT_EQ((ReadLittleEndian<std::int32_t, 0>(fixed)), -2);
    EXPECT_EQ((ReadLittleEndian<float, 4>(fixed)), 1.5f);
}

}  // namespace
