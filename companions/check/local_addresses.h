#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// This machine's IPv4 addresses in dotted form, loopback excluded: where a sender
// on another machine can aim.
std::vector<std::string> LocalIPv4Addresses();

// Adds `octets` (network order) to `addresses` in dotted form, unless it is a
// loopback address or listed already.
void AddReachableAddress(std::vector<std::string>& addresses,
                         const std::array<std::uint8_t, 4>& octets);
