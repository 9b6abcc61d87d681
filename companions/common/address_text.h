#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/ipv4_endpoint.h"

// Internet addresses as people write them, from their bytes as on the wire.

// "192.168.1.5".
std::string IPv4Text(const std::array<std::uint8_t, 4>& address);

// "192.168.1.5:40000".
std::string EndpointText(const Ipv4Endpoint& endpoint);

// "2001:db8::5", "::1": lower-case groups, the longest run of two or more zero
// groups written "::".
std::string IPv6Text(const std::array<std::uint8_t, 16>& address);
