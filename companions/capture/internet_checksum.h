#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The ones'-complement sum of big-endian 16-bit words that IPv4 and UDP headers
// carry, an odd last byte padded with zero. Sums of several spans chain (all but the
// last of even length): pass the previous result as `sum`, then fold the total with
// FinishInternetChecksum.
std::uint32_t AddToInternetChecksum(std::uint32_t sum, std::span<const std::byte> bytes);
std::uint16_t FinishInternetChecksum(std::uint32_t sum);
