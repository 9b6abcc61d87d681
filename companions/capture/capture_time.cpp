#include "companions/capture/capture_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::uint8_t kLargestDecimalExponent = 19;  // 10^19 still fits in 64 bits
constexpr std::uint8_t kLargestBinaryExponent = 63;
constexpr double kExactSpanSeconds = 9e9;  // 9e18 nanoseconds still fit in 63 bits

std::uint64_t PowerOfTen(std::uint8_t exponent) {
    std::uint64_t power = 1;
    for (std::uint8_t i = 0; i < exponent; ++i) {
        power *= 10;
    }
    return power;
}

// (value * 10^9) >> shift, through a 128-bit product made of 32-bit halves.
std::uint64_t NanosecondsOfBinaryFraction(std::uint64_t value, unsigned shift) {
    const std::uint64_t low = (value & 0xFFFF'FFFFu) * kNanosecondsPerSecond;
    const std::uint64_t high = (value >> 32) * kNanosecondsPerSecond;
    // product = high * 2^32 + low
    const std::uint64_t productLow = low + (high << 32);
    const std::uint64_t carry = productLow < low ? 1 : 0;
    const std::uint64_t productHigh = (high >> 32) + carry;
    if (shift >= 128) {
        return 0;
    }
    if (shift >= 64) {
        return productHigh >> (shift - 64);
    }
    if (shift == 0) {
        return productLow;  // only reached with a fraction of zero
    }
    return (productHigh << (64 - shift)) | (productLow >> shift);
}

// `seconds` plus `offset`, exactly, held at the limits of 64 bits: a count beyond
// them may still be brought back within by an offset back.
std::int64_t AddSeconds(std::uint64_t seconds, std::int64_t offset) {
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (offset >= 0) {
        const std::uint64_t sum = seconds + static_cast<std::uint64_t>(offset);
        return sum < seconds || sum > kMost ? static_cast<std::int64_t>(kMost)
                                            : static_cast<std::int64_t>(sum);
    }
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(offset);  // up to 2^63
    if (seconds >= back) {
        const std::uint64_t rest = seconds - back;
        return static_cast<std::int64_t>(std::min(rest, kMost));
    }
    // A negative count of at most 2^63 seconds, which the conversion takes modulo 2^64.
    return static_cast<std::int64_t>(0 - (back - seconds));
}

}  // namespace

double SecondsBetween(CaptureTime from, CaptureTime to) {
    const double seconds = static_cast<double>(to.seconds) - static_cast<double>(from.seconds);
    const auto nanoseconds =
        static_cast<std::int64_t>(to.nanoseconds) - static_cast<std::int64_t>(from.nanoseconds);
    // Within about 290 years the difference is counted exactly in nanoseconds first.
    if (std::abs(seconds) < kExactSpanSeconds) {
        const std::int64_t span =
            (to.seconds - from.seconds) * static_cast<std::int64_t>(kNanosecondsPerSecond) +
            nanoseconds;
        return static_cast<double>(span) / static_cast<double>(kNanosecondsPerSecond);
    }
    return seconds + static_cast<double>(nanoseconds) / static_cast<double>(kNanosecondsPerSecond);
}

CaptureTime TimeOfUnits(std::uint64_t units, StampResolution resolution,
                        std::int64_t offsetSeconds) {
    std::uint64_t seconds = 0;
    std::uint64_t nanoseconds = 0;
    if (resolution.binary) {
        if (resolution.exponent <= kLargestBinaryExponent) {
            seconds = units >> resolution.exponent;
            const std::uint64_t fraction = units & ((std::uint64_t{1} << resolution.exponent) - 1);
            nanoseconds = NanosecondsOfBinaryFraction(fraction, resolution.exponent);
        } else {
            nanoseconds = NanosecondsOfBinaryFraction(units, resolution.exponent);
        }
    } else if (resolution.exponent <= kLargestDecimalExponent) {
        const std::uint64_t perSecond = PowerOfTen(resolution.exponent);
        seconds = units / perSecond;
        const std::uint64_t fraction = units % perSecond;
        nanoseconds = resolution.exponent <= 9 ? fraction * PowerOfTen(9 - resolution.exponent)
                                               : fraction / PowerOfTen(resolution.exponent - 9);
    } else {
        // Units finer than 10^-19 s: 64 bits of them are less than a second.
        nanoseconds = units;
        for (std::uint8_t i = 9; i < resolution.exponent && nanoseconds > 0; ++i) {
            nanoseconds /= 10;
        }
    }
    return {AddSeconds(seconds, offsetSeconds), static_cast<std::uint32_t>(nanoseconds)};
}
