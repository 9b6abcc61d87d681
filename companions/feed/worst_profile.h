#pragma once

#include <array>
#include <string_view>

#include "companions/feed/datagram_moment.h"
#include "companions/feed/demo_car.h"
#include "telemetry/gauge_packet.h"

// The most a datagram can change on screen: every one of the twelve texts and
// every light differs from the previous datagram's at any rate up to 1000 a second.
// Each number swings between the low and the high end of its range, so that the
// texts change width too; the car name alternates, the gear steps through 1 to 6,
// and every bit of the lights flips.
inline constexpr std::array<std::u16string_view, 2> kWorstCarNames = {kDemoCarName, u"GT3"};

GaugePacket WorstProfilePacket(const DatagramMoment& moment);
