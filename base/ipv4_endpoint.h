#pragma once

#include <array>
#include <compare>
#include <cstdint>

// One end of a UDP exchange over IPv4: an address and a port.
struct Ipv4Endpoint {
    std::array<std::uint8_t, 4> address{};  // as on the wire, e.g. {127, 0, 0, 1}
    std::uint16_t port = 0;                 // in host order

    friend auto operator<=>(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};
