#include <winsock2.h>

#include <array>
#include <cstddef>

#include "base/udp_socket.h"
#include "base/windows_sockets_win32.h"
#include "companions/check/socket_queue.h"
#include "companions/common/owned_handle.h"
#include "telemetry/gauge_packet.h"

namespace {

using OwnedSocket = OwnedHandle<&CloseSystemSocket>;

SOCKET Native(const OwnedSocket& socket) {
    return static_cast<SOCKET>(socket.Get());
}

// A non-blocking UDP socket on 127.0.0.1 and a port the system picks; none when
// there is none.
OwnedSocket LoopbackSocket(sockaddr_in& bound) {
    // Port 0 lets the system choose the port. Non-blocking matters: the read loop ends when
    // recvfrom fails on an empty queue instead of waiting.
    const auto opened = OpenBoundUdpSocket({{127, 0, 0, 1}, 0}, {.nonBlocking = true});
    const auto* made = std::get_if<SystemSocket>(&opened);
    if (made == nullptr) {
        return OwnedSocket(OwnedSocket::kNone);
    }
    OwnedSocket socket(*made);
    bound = {};
    int length = sizeof bound;
    // getsockname yields the chosen port. The receiver's port is the send target, and the sender's
    // port filters what is counted.
    if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return OwnedSocket(OwnedSocket::kNone);
    }
    return socket;
}

}  // namespace

std::optional<std::int64_t> MeasureDefaultQueue() {
    // Every sockets call below fails until Windows Sockets is started.
    if (StartWindowsSockets(2, 2) != 0) {
        return std::nullopt;
    }
    sockaddr_in receiverAddress{};
    sockaddr_in senderAddress{};
    const OwnedSocket receiver = LoopbackSocket(receiverAddress);
    const OwnedSocket sender = LoopbackSocket(senderAddress);
    if (receiver.Get() == OwnedSocket::kNone || sender.Get() == OwnedSocket::kNone) {
        return std::nullopt;
    }
    // Receiving is not interleaved with sending, so datagrams beyond the queue's room never reach
    // the count.
    const std::array<char, kGaugePacketSize> datagram{};
    // The first failed send ends the probing; the count still reflects whatever was queued.
    for (std::int64_t sent = 0; sent < kMostQueueProbes; ++sent) {
        if (sendto(Native(sender), datagram.data(), static_cast<int>(datagram.size()), 0,
                   reinterpret_cast<const sockaddr*>(&receiverAddress),
                   sizeof receiverAddress) == SOCKET_ERROR) {
            break;
        }
    }
    std::int64_t queued = 0;
    // The bytes read are never inspected; only the sender's address matters.
    std::array<char, kGaugePacketSize + 1> received{};
    for (;;) {
        sockaddr_in from{};
        int length = sizeof from;
        if (recvfrom(Native(receiver), received.data(), static_cast<int>(received.size()), 0,
                     reinterpret_cast<sockaddr*>(&from), &length) == SOCKET_ERROR) {
            break;
        }
        // Anyone may send to the port too: only the measure's own datagrams count.
        queued += from.sin_port == senderAddress.sin_port ? 1 : 0;
    }
    // A count of zero is reported as none, so callers never see an empty queue as a measure.
    return queued > 0 ? std::optional<std::int64_t>(queued) : std::nullopt;
}
