#include "bench/micro/bench_datagrams.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

using Datagram = std::array<std::byte, kGaugePacketSize>;

// Where the receiver reads each field (little-endian).
constexpr std::size_t kTimeOffset = 0;
constexpr std::size_t kCarOffset = 4;
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kGearOffset = 10;
constexpr std::size_t kSpeedOffset = 12;
constexpr std::size_t kRpmOffset = 16;
constexpr std::size_t kTurboOffset = 20;
constexpr std::size_t kEngTempOffset = 24;
constexpr std::size_t kFuelOffset = 28;
constexpr std::size_t kOilPressOffset = 32;
constexpr std::size_t kThrottleOffset = 48;
constexpr std::size_t kBrakeOffset = 52;
constexpr std::size_t kClutchOffset = 56;

template <typename T>
void PutLittleEndian(Datagram& datagram, std::size_t offset, T value) {
    auto raw = std::bit_cast<std::array<std::byte, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(raw.begin(), raw.end());
    }
    std::memcpy(datagram.data() + offset, raw.data(), raw.size());
}

Datagram RandomBits(std::mt19937& random) {
    Datagram datagram;
    for (auto& byte : datagram) {
        byte = static_cast<std::byte>(random() & 0xFF);
    }
    return datagram;
}

// Values a car on track sends; the unread stretches keep their random bytes.
Datagram Plausible(std::mt19937& random, std::int32_t time) {
    const auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    Datagram datagram = RandomBits(random);
    PutLittleEndian(datagram, kTimeOffset, time);
    const std::size_t carLength = 3 + (random() & 1);  // three letters and a NUL, or four
    for (std::size_t i = 0; i < 4; ++i) {
        const auto letter = static_cast<std::uint8_t>('A' + random() % 26);
        datagram[kCarOffset + i] = std::byte{i < carLength ? letter : std::uint8_t{0}};
    }
    PutLittleEndian(datagram, kFlagsOffset, static_cast<std::uint16_t>(random() & 0xC3FF));
    datagram[kGearOffset] = static_cast<std::byte>(random() % 8);
    PutLittleEndian(datagram, kSpeedOffset, uniform(0.0F, 90.0F));
    PutLittleEndian(datagram, kRpmOffset, uniform(800.0F, 9000.0F));
    PutLittleEndian(datagram, kTurboOffset, uniform(-1.0F, 2.0F));
    PutLittleEndian(datagram, kEngTempOffset, uniform(60.0F, 120.0F));
    PutLittleEndian(datagram, kFuelOffset, uniform(0.0F, 1.0F));
    PutLittleEndian(datagram, kOilPressOffset, uniform(0.0F, 8.0F));
    PutLittleEndian(datagram, kThrottleOffset, uniform(0.0F, 1.0F));
    PutLittleEndian(datagram, kBrakeOffset, uniform(0.0F, 1.0F));
    PutLittleEndian(datagram, kClutchOffset, uniform(0.0F, 1.0F));
    return datagram;
}

BenchDatagrams Build() {
    std::mt19937 random(20261216);
    BenchDatagrams set;
    set.datagrams.reserve(BenchDatagrams::kCount);
    for (std::size_t i = 0; i < BenchDatagrams::kCount / 2; ++i) {
        set.datagrams.push_back(Plausible(random, static_cast<std::int32_t>(i * 16)));
        set.datagrams.push_back(RandomBits(random));
    }
    std::shuffle(set.datagrams.begin(), set.datagrams.end(), random);
    set.packets.reserve(set.datagrams.size());
    for (const Datagram& datagram : set.datagrams) {
        set.packets.push_back(DecodeGaugePacket(datagram).value());
    }
    return set;
}

}  // namespace

const BenchDatagrams& SharedBenchDatagrams() {
    static const BenchDatagrams set = Build();
    return set;
}
