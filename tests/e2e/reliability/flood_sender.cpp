// reliability_flood_sender --count N [--seed S] [--port P]
//   N datagrams of random sizes (0 to 65,507 bytes) and random content, as fast as
//   the loopback takes them.
// reliability_flood_sender --marker TIME [--port P]
//   One well-formed datagram whose Time is TIME and every other field zero.
// Sends to 127.0.0.1, by default on kGaugePort, and prints what it sent on one line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "telemetry/gauge_datagram_writer.h"
#include "telemetry/gauge_packet.h"
#include "tests/support/udp_sender.h"

namespace {

constexpr std::size_t kMaxDatagram = 65507;
constexpr std::size_t kPoolSize = 1 << 20;

int Flood(UdpSender& socket, std::uint16_t port, long count, unsigned int seed) {
    std::mt19937_64 random(seed);
    // Random content without generating 6 GB of it: windows into a random pool,
    // with the first bytes of each datagram fresh so that no two are alike.
    std::vector<std::byte> pool(kPoolSize + kMaxDatagram);
    for (auto& byte : pool) {
        byte = static_cast<std::byte>(random());
    }
    std::uniform_int_distribution<std::size_t> sizeOf(0, kMaxDatagram);
    std::uniform_int_distribution<std::size_t> offsetOf(0, kPoolSize);
    long refused = 0;
    long long bytes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const std::size_t size = sizeOf(random);
        const std::span<std::byte> datagram(pool.data() + offsetOf(random), size);
        const std::uint64_t fresh = random();
        std::memcpy(datagram.data(), &fresh, std::min(size, sizeof fresh));
        if (socket.SendTo(port, datagram)) {
            bytes += static_cast<long long>(size);
        } else {
            ++refused;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("flood: sent %ld datagrams, %lld bytes, in %.2f s; refused %ld\n", count - refused,
                bytes, took.count(), refused);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<long> count;
    std::optional<std::int32_t> marker;
    unsigned int seed = 1;
    std::uint16_t port = kGaugePort;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--count") {
            count = std::atol(argv[i + 1]);
        } else if (name == "--marker") {
            marker = static_cast<std::int32_t>(std::atol(argv[i + 1]));
        } else if (name == "--seed") {
            seed = static_cast<unsigned int>(std::strtoul(argv[i + 1], nullptr, 0));
        } else if (name == "--port") {
            port = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
        } else {
            count.reset();
            marker.reset();
            break;
        }
    }
    if (count.has_value() == marker.has_value()) {
        std::fputs(
            "usage: reliability_flood_sender (--count N [--seed S] | --marker TIME)"
            " [--port P]\n",
            stderr);
        return 2;
    }
    UdpSender socket;
    if (!socket.IsOpen()) {
        std::perror("socket");
        return 1;
    }
    if (count) {
        return Flood(socket, port, *count, seed);
    }
    GaugePacket packet;
    packet.Time = *marker;
    if (!socket.SendTo(port, EncodeGaugeDatagram(packet))) {
        std::perror("sendto");
        return 1;
    }
    std::printf("marker: sent Time %d\n", *marker);
    return 0;
}
