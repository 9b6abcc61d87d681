#pragma once

#include <array>
#include <cstddef>

#include "telemetry/gauge_packet.h"

// The sample datagram of the tests that need a realistic one: values a real drive
// gives, at the widest each field realistically gets (the speed's text is the widest
// line of the readout), with the pit limiter's bit clear.
GaugePacket RealisticPacket();

// The same datagram as it arrives, written out byte by byte.
std::array<std::byte, kGaugePacketSize> RealisticDatagram();
