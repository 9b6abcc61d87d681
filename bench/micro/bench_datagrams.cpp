/*
 * Builds the shared benchmark set once from one fixed-seed generator. It interleaves 512 plausible
 * encoded packets with 512 random-byte datagrams, shuffles them, and then decodes each one so that
 * benchmarks can use either form.
 */
#include "bench/micro/bench_datagrams.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>

#include "telemetry/gauge_datagram_writer.h"

namespace {

using Datagram = std::array<std::byte, kGaugePacketSize>;

Datagram RandomBits(std::mt19937& random) {
    Datagram datagram;
    for (auto& byte : datagram) {
        // Only the low byte of each 32-bit draw is used.
        byte = static_cast<std::byte>(random() & 0xFF);
    }
    return datagram;
}

// Values a car on track sends.
Datagram Plausible(std::mt19937& random, std::int32_t time) {
    const auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    GaugePacket packet;
    packet.Time = time;
    // Car names are three or four uppercase letters.
    const std::size_t carLength = 3 + (random() & 1);
    for (std::size_t i = 0; i < carLength; ++i) {
        packet.Car.push_back(static_cast<char16_t>(u'A' + random() % 26));
    }
    // The mask keeps bits 0 to 9, 14 and 15 of a random draw.
    packet.Flags = static_cast<std::uint16_t>(random() & 0xC3FF);
    packet.Gear = static_cast<std::uint8_t>(random() % 8);
    packet.Speed = uniform(0.0F, 90.0F);
    packet.RPM = uniform(800.0F, 9000.0F);
    packet.Turbo = uniform(-1.0F, 2.0F);
    packet.EngTemp = uniform(60.0F, 120.0F);
    packet.Fuel = uniform(0.0F, 1.0F);
    packet.OilPress = uniform(0.0F, 8.0F);
    packet.Throttle = uniform(0.0F, 1.0F);
    packet.Brake = uniform(0.0F, 1.0F);
    packet.Clutch = uniform(0.0F, 1.0F);
    return EncodeGaugeDatagram(packet);
}

BenchDatagrams Build() {
    std::mt19937 random(20261216);
    BenchDatagrams set;
    set.datagrams.reserve(BenchDatagrams::kCount);
    for (std::size_t i = 0; i < BenchDatagrams::kCount / 2; ++i) {
        // Time steps by 16 for each plausible packet: 0, 16, 32 and so on.
        set.datagrams.push_back(Plausible(random, static_cast<std::int32_t>(i * 16)));
        set.datagrams.push_back(RandomBits(random));
    }
    // Shuffling with the same seeded generator gives the same order on every run.
    std::shuffle(set.datagrams.begin(), set.datagrams.end(), random);
    set.packets.reserve(set.datagrams.size());
    for (const Datagram& datagram : set.datagrams) {
        // value() relies on every datagram of kGaugePacketSize decoding, including the random-bit
        // ones.
        set.packets.push_back(DecodeGaugePacket(datagram).value());
    }
    return set;
}

}  // namespace

const BenchDatagrams& SharedBenchDatagrams() {
    static const BenchDatagrams set = Build();
    return set;
}
