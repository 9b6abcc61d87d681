#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/ipv4_text.h"

// The dotted decimal text of an IPv4 address, "a.b.c.d", octets in network order.
// Written into `text`, whose storage is kept: the receiver writes its sender's
// address on every datagram.
void WriteDottedText(const std::array<std::uint8_t, 4>& octets, std::u16string& text);

// The same from the system's own address structure: its four bytes, in network order.
template <typename SystemAddress>
void WriteDottedText(const SystemAddress& address, std::u16string& text) {
    WriteDottedText(IPv4Octets(address), text);
}
