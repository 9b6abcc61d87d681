#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "telemetry/gauge_packet.h"

// The one set of datagrams every benchmark walks through: half with plausible
// driving values, half random bits (NaNs, infinities, huge and tiny numbers), in
// shuffled order so that the branch predictor cannot learn a pattern.
struct BenchDatagrams {
    static constexpr std::size_t kCount = 1024;  // a power of two: see NextIndex

    std::vector<std::array<std::byte, kGaugePacketSize>> datagrams;
    std::vector<GaugePacket> packets;  // datagrams[i] decoded

    static std::size_t NextIndex(std::size_t index) { return (index + 1) & (kCount - 1); }
};

// Built once, on first use, from a fixed seed.
const BenchDatagrams& SharedBenchDatagrams();
