/*
 * Checks the byte-order helpers in base/byte_order.h against known bytes. Fixed-width loads in
 * both orders are proven at compile time. Loads at an offset come back empty when the value would
 * run past the end. Signed and floating values and compile-time offsets into fixed-size spans are
 * read. Store and Load, with the order chosen at run time, are round-tripped against the exact
 * bytes each order writes.
 */
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace {

// The 0xFF last byte makes the final whole read show a high byte unlike the low ones, and the odd
// length leaves one byte at offset 4.
constexpr std::array<std::byte, 5> kBytes = {std::byte{0x01}, std::byte{0x02}, std::byte{0x03},
                                             std::byte{0x04}, std::byte{0xFF}};

// Known when compiled: both orders read the bytes as written, whatever the host.
static_assert(LoadLittleEndian<std::uint32_t>(std::span(kBytes).first<4>()) == 0x04030201u);
static_assert(LoadBigEndian<std::uint32_t>(std::span(kBytes).first<4>()) == 0x01020304u);

// One row per offset. `expected` is the little-endian uint16 found there, or nullopt where fewer
// than two bytes remain.
struct BoundsCase {
    const char* name;
    std::size_t offset;
    std::optional<std::uint16_t> expected;
};

TEST(ByteOrder, ReadsTheLowByteFirstAndNothingPastTheEnd) {
    // Traced for offset 3: bytes 0x04 then 0xFF, low byte first, give 0xFF04. Offsets 4, 5 and 6
    // leave one, zero and no bytes, so each must yield nullopt rather than read past kBytes.
    const BoundsCase cases[] = {
        {"the first two bytes", 0, 0x0201}, {"an odd offset", 1, 0x0302},
        {"the last two bytes", 3, 0xFF04},  {"one byte left", 4, std::nullopt},
        {"at the end", 5, std::nullopt},    {"past the end", 6, std::nullopt},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLittleEndianAt<std::uint16_t>(kBytes, c.offset), c.expected);
    }
}

TEST(ByteOrder, SignedAndFloatingValuesAndFixedSizeRecords) {
    // Bytes 0 to 3 read little-endian are 0xFFFFFFFE, which is -2 in two's complement. Bytes 4 to
    // 7 are 0x3FC00000, the IEEE-754 single-precision pattern of 1.5.
    const std::array<std::byte, 8> record = {std::byte{0xFE}, std::byte{0xFF}, std::byte{0xFF},
                                             std::byte{0xFF}, std::byte{0x00}, std::byte{0x00},
                                             std::byte{0xC0}, std::byte{0x3F}};
    EXPECT_EQ(LoadLittleEndianAt<std::int32_t>(record, 0), -2);
    EXPECT_EQ(LoadLittleEndianAt<float>(record, 4), 1.5f);
    // The record's form: the place is checked when compiled, the value is the same.
    const std::span<const std::byte, 8> fixed(record);
    // The extra parentheses stop the comma between template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((LoadLittleEndianAt<std::int32_t, 0>(fixed)), -2);
    EXPECT_EQ((LoadLittleEndianAt<float, 4>(fixed)), 1.5f);
}

// Each order writes the bytes it reads back, in its own order; a value read in the
// other order comes back reversed.
TEST(ByteOrder, StoresInEitherOrderWhatLoadReadsBack) {
    struct Case {
        std::endian order;
        std::array<std::byte, 4> bytes;
    };
    const Case cases[] = {
        {std::endian::little, {std::byte{0x78}, std::byte{0x56}, std::byte{0x34}, std::byte{0x12}}},
        {std::endian::big, {std::byte{0x12}, std::byte{0x34}, std::byte{0x56}, std::byte{0x78}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order == std::endian::little ? "little" : "big");
        std::array<std::byte, 4> written{};
        // 0x12345678 stored little-endian puts its low byte 0x78 first; stored big-endian it puts
        // 0x12 first, as the two rows of cases expect.
        Store<std::uint32_t>(written, 0x12345678u, c.order);
        EXPECT_EQ(written, c.bytes);
        EXPECT_EQ(Load<std::uint32_t>(written, c.order), 0x12345678u);
        const std::endian other =
            c.order == std::endian::little ? std::endian::big : std::endian::little;
        EXPECT_EQ(Load<std::uint32_t>(written, other), 0x78563412u);
        // The middle of the value is the middle of its bytes, in either order.
        EXPECT_EQ(LoadAt<std::uint16_t>(written, 1, c.order), 0x3456u);
    }
    std::array<std::byte, 8> record{};
    // -2 as an int16 is 0xFFFE, written low byte first at bytes 2 and 3. subspan<4, 2> gives a
    // fixed two-byte span for the big-endian 0xABCD at bytes 4 and 5, and every other byte stays
    // zero.
    StoreLittleEndianAt<2>(std::span(record), std::int16_t{-2});
    StoreBigEndian<std::uint16_t>(std::span(record).subspan<4, 2>(), 0xABCD);
    EXPECT_EQ(record, (std::array<std::byte, 8>{std::byte{0}, std::byte{0}, std::byte{0xFE},
                                                std::byte{0xFF}, std::byte{0xAB}, std::byte{0xCD},
                                                std::byte{0}, std::byte{0}}));
    EXPECT_EQ(LoadBigEndian<std::uint16_t>(std::span<const std::byte>(record).subspan<4, 2>()),
              0xABCD);
}

}  // namespace
