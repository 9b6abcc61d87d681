#pragma once

#include <cstdint>

// The dashboard lights, one bit each of GaugePacket::Flags (bit 0 the least
// significant). Bits 10 to 13 are carried in the record but mean nothing shown.
namespace gauge_flags {
inline constexpr std::uint16_t kShiftLight = 1u << 0;
inline constexpr std::uint16_t kFullBeam = 1u << 1;
inline constexpr std::uint16_t kHandbrake = 1u << 2;
inline constexpr std::uint16_t kPitLimiter = 1u << 3;
inline constexpr std::uint16_t kTractionControl = 1u << 4;
inline constexpr std::uint16_t kHeadlights = 1u << 5;
inline constexpr std::uint16_t kSignalLeft = 1u << 6;
inline constexpr std::uint16_t kSignalRight = 1u << 7;
inline constexpr std::uint16_t kRedLine = 1u << 8;
inline constexpr std::uint16_t kOilWarning = 1u << 9;
inline constexpr std::uint16_t kKilometres = 1u << 14;
inline constexpr std::uint16_t kBar = 1u << 15;
}  // namespace gauge_flags
