#pragma once

#include <cstddef>
#include <span>

#include "base/ipv4_endpoint.h"

// A UDP datagram over IPv4: who sent it, where it went, and its payload, a view into
// bytes held elsewhere (a capture's frame, a receive buffer).
struct UdpDatagramView {
    Ipv4Endpoint source;
    Ipv4Endpoint destination;  // address {0, 0, 0, 0} where the receiving system does not say
    std::span<const std::byte> payload;
};
