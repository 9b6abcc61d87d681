#pragma once

#include <cstdint>

#include "companions/feed/datagram_moment.h"
#include "telemetry/gauge_packet.h"

// A car lapping a short circuit in which every numeric text of the readout changes
// from one datagram to the next at any rate up to 1000 a second: a 15 s lap of
// acceleration up through the gears and braking back down, a gear change every
// 1.5 s, both turn signals flashing at 1.5 Hz and the other lights steady.
inline constexpr std::int64_t kDriveGearStepMs = 1500;
inline constexpr double kDriveSignalBlinkHz = 1.5;

GaugePacket DriveProfilePacket(const DatagramMoment& moment);
