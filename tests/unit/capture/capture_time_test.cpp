/*
 * Checks that TimeOfUnits turns a raw count of stamp units, at a decimal or binary resolution,
 * plus a whole-second offset, into seconds and nanoseconds. It also checks that SecondsBetween
 * keeps nanosecond differences between large stamps. Each table row runs under SCOPED_TRACE, so a
 * failure is named by its text.
 */
#include "companions/capture/capture_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(CaptureTime, CountsOfUnitsOfEachResolution) {
    // All 64 bits set, the largest count. With 10^-25 s units it is about 1.8446744e-6 s, which
    // truncates to 1'844 ns.
    constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
    struct Case {
        const char* name;
        std::uint64_t units;
        // The flag picks powers of two over powers of ten, and the number is the exponent: {false,
        // 6} is 10^-6 s and {true, 32} is 2^-32 s.
        StampResolution resolution;
        std::int64_t offsetSeconds;
        CaptureTime expected;
    };
    const Case cases[] = {
        {"microseconds", 1'700'000'000'123'456, {false, 6}, 0, {1'700'000'000, 123'456'000}},
        {"nanoseconds", 1'700'000'000'999'999'999, {false, 9}, 0, {1'700'000'000, 999'999'999}},
        {"whole seconds", 42, {false, 0}, 0, {42, 0}},
        {"picoseconds: cut to nanoseconds", 3'000'000'001'999, {false, 12}, 0, {3, 1}},
        {"10^-19 s, the finest that counts a second",
         15'000'000'000'000'000'000u,
         {false, 19},
         0,
         {1, 500'000'000}},
        {"10^-25 s: less than a second in all", kAllOnes, {false, 25}, 0, {0, 1'844}},
        {"2^-10 s", (5u << 10) | 512u, {true, 10}, 0, {5, 500'000'000}},
        {"2^-32 s", (std::uint64_t{7} << 32) | 0x4000'0000u, {true, 32}, 0, {7, 250'000'000}},
        {"2^-63 s", std::uint64_t{3} << 61, {true, 63}, 0, {0, 750'000'000}},
        {"2^-64 s", kAllOnes, {true, 64}, 0, {0, 999'999'999}},
        {"an offset forward", 1'500, {false, 3}, 100, {101, 500'000'000}},
        {"an offset back", 1'500, {false, 3}, -100, {-99, 500'000'000}},
        {"more seconds than 63 bits hold",
         kAllOnes,
         {false, 0},
         0,
         {std::numeric_limits<std::int64_t>::max(), 0}},
        {"an offset past the limit",
         std::uint64_t{1} << 62,
         {false, 0},
         std::numeric_limits<std::int64_t>::max(),
         {std::numeric_limits<std::int64_t>::max(), 0}},
        // An offset back is taken from the whole count, not from the count held at the limit.
        {"more seconds than 63 bits hold, an offset back",
         kAllOnes,
         {false, 0},
         std::numeric_limits<std::int64_t>::min(),
         {std::numeric_limits<std::int64_t>::max(), 0}},
        {"an offset back past the limit",
         5,
         {false, 0},
         std::numeric_limits<std::int64_t>::min(),
         {std::numeric_limits<std::int64_t>::min() + 5, 0}},
        {"an offset back to the limit",
         0,
         {false, 0},
         std::numeric_limits<std::int64_t>::min(),
         {std::numeric_limits<std::int64_t>::min(), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows show three rules. A fraction is truncated, not rounded: 3'000'000'001'999 ps
        // gives 3 s and 1 ns. Nanoseconds stay in 0..999'999'999 even below zero: 1.5 s - 100 s
        // gives -99 s and 500'000'000 ns. Seconds are clamped to the int64_t range only after the
        // offset is added.
        const CaptureTime time = TimeOfUnits(c.units, c.resolution, c.offsetSeconds);
        EXPECT_EQ(time.seconds, c.expected.seconds);
        EXPECT_EQ(time.nanoseconds, c.expected.nanoseconds);
    }
}

TEST(CaptureTime, SecondsBetweenKeepTheirNanosecondsAtLargeStamps) {
    // A double near 1.7e9 has a spacing of about 2.4e-7, so converting each stamp to double before
    // subtracting could not give 2e-9; the parts must be differenced first.
    EXPECT_DOUBLE_EQ(SecondsBetween({1'700'000'000, 999'999'999}, {1'700'000'001, 1}), 2e-9);
    // The result is the second stamp minus the first: 8 - 10.5 = -2.5.
    EXPECT_DOUBLE_EQ(SecondsBetween({10, 500'000'000}, {8, 0}), -2.5);
    EXPECT_DOUBLE_EQ(SecondsBetween({0, 0}, {100'000, 0}), 100'000);
}

}  // namespace
