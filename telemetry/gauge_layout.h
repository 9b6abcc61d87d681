#pragma once

#include <cstddef>

// Where each field of the dashboard datagram sits; all multi-byte fields are
// little-endian. Bytes 11, 36-47 and 60-91 carry nothing the program reads.
namespace gauge_layout {
inline constexpr std::size_t kTimeOffset = 0;
inline constexpr std::size_t kCarOffset = 4;
inline constexpr std::size_t kCarLength = 4;
inline constexpr std::size_t kFlagsOffset = 8;
inline constexpr std::size_t kGearOffset = 10;
inline constexpr std::size_t kSpeedOffset = 12;
inline constexpr std::size_t kRpmOffset = 16;
inline constexpr std::size_t kTurboOffset = 20;
inline constexpr std::size_t kEngTempOffset = 24;
inline constexpr std::size_t kFuelOffset = 28;
inline constexpr std::size_t kOilPressOffset = 32;
inline constexpr std::size_t kThrottleOffset = 48;
inline constexpr std::size_t kBrakeOffset = 52;
inline constexpr std::size_t kClutchOffset = 56;
}  // namespace gauge_layout
