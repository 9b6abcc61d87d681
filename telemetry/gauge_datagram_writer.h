#pragma once

#include <array>
#include <cstddef>

#include "telemetry/gauge_packet.h"

// Lays `packet` out as one dashboard datagram: every field little-endian at its
// fixed offset, the car name as up to four bytes zero-filled after the name, and
// every unused byte zero. Real fields are written bit for bit, NaN included.
// A car character above 0xFF has no byte of its own and is written as '?'.
// The program itself only reads datagrams; the demo sender, the tests and the
// benchmarks build theirs with this, the inverse of DecodeGaugePacket.
std::array<std::byte, kGaugePacketSize> EncodeGaugeDatagram(const GaugePacket& packet);
