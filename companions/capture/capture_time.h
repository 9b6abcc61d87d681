#pragma once

#include <compare>
#include <cstdint>

// When a packet was captured, as the file says: whole seconds since 1970-01-01
// 00:00 UTC and the nanoseconds since that second. Finer stamps are cut to
// nanoseconds.
struct CaptureTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // 0 to 999'999'999

    friend auto operator<=>(const CaptureTime&, const CaptureTime&) = default;
};

// `to` minus `from`, in seconds; negative when `to` is the earlier.
double SecondsBetween(CaptureTime from, CaptureTime to);

// A resolution of pcapng interfaces: each unit of a time stamp is
// 10^-exponent seconds, or 2^-exponent when `binary`.
struct StampResolution {
    bool binary = false;
    std::uint8_t exponent = 6;  // microseconds, the default
};

// A 64-bit count of `resolution` units since 1970, plus `offsetSeconds`, as a
// CaptureTime; seconds beyond what 64 bits hold are held at the limit.
CaptureTime TimeOfUnits(std::uint64_t units, StampResolution resolution,
                        std::int64_t offsetSeconds = 0);
