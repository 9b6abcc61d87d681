#include "companions/check/socket_queue.h"

#include <array>
#include <cstddef>

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/udp_socket.h"
#include "companions/common/owned_descriptor_linux.h"
#include "telemetry/gauge_packet.h"

namespace {

// A UDP socket on 127.0.0.1 and a port the system picks; none when there is none.
OwnedDescriptor LoopbackSocket(sockaddr_in& bound) {
    const auto opened = OpenBoundUdpSocket({{127, 0, 0, 1}, 0}, {.nonBlocking = true});
    const auto* made = std::get_if<SystemSocket>(&opened);
    if (made == nullptr) {
        return OwnedDescriptor(OwnedDescriptor::kNone);
    }
    OwnedDescriptor socket(*made);
    bound = {};
    socklen_t length = sizeof bound;
    if (getsockname(static_cast<int>(*made), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return OwnedDescriptor(OwnedDescriptor::kNone);
    }
    return socket;
}

}  // namespace

std::optional<std::int64_t> MeasureDefaultQueue() {
    sockaddr_in receiverAddress{};
    sockaddr_in senderAddress{};
    const OwnedDescriptor receiver = LoopbackSocket(receiverAddress);
    const OwnedDescriptor sender = LoopbackSocket(senderAddress);
    if (receiver.Get() == OwnedDescriptor::kNone || sender.Get() == OwnedDescriptor::kNone) {
        return std::nullopt;
    }
    // Loopback delivers at once: what the queue has no room for is dropped.
    const std::array<std::byte, kGaugePacketSize> datagram{};
    for (std::int64_t sent = 0; sent < kMostQueueProbes; ++sent) {
        if (sendto(static_cast<int>(sender.Get()), datagram.data(), datagram.size(), 0,
                   reinterpret_cast<const sockaddr*>(&receiverAddress),
                   sizeof receiverAddress) < 0) {
            break;
        }
    }
    std::int64_t queued = 0;
    std::array<std::byte, kGaugePacketSize + 1> received{};
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(static_cast<int>(receiver.Get()), received.data(), received.size(), 0,
                     reinterpret_cast<sockaddr*>(&from), &length) < 0) {
            break;
        }
        // Anyone may send to the port too: only the measure's own datagrams count.
        queued += from.sin_port == senderAddress.sin_port ? 1 : 0;
    }
    return queued > 0 ? std::optional<std::int64_t>(queued) : std::nullopt;
}
