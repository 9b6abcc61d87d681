/*
 * Implements RelayListener on Linux. Open binds a non-blocking UDP socket to the requested address
 * and port, keeping a port held elsewhere apart from other failures. Receive waits with ppoll
 * until the socket is readable, then takes up to kRelayBatch datagrams in one recvmmsg call into
 * fixed slots of m_room, recording each length in m_sizes for Datagram to read. IsLocalIPv4Address
 * tests an address by trying to bind to it.
 */
#include "companions/feed/relay_listener.h"

#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/udp_socket.h"

std::variant<RelayListener, RelayListener::OpenError> RelayListener::Open(
    const RelayListenAddress& where) {
    const auto opened = OpenBoundUdpSocket(
        {where.address.value_or(std::array<std::uint8_t, 4>{}), where.port}, {.nonBlocking = true});
    if (const auto* error = std::get_if<SocketError>(&opened)) {
        // PortInUse is kept apart so the caller can word that case on its own.
        return OpenError{error->portInUse ? Failure::PortInUse : Failure::Other,
                         std::strerror(error->code)};
    }
    return RelayListener(std::get<SystemSocket>(opened));
}

RelayListener::RelayListener(std::intptr_t handle)
    : m_socket(handle), m_room(kRelayBatch * kRelayDatagramRoom) {}

void RelayListener::CloseSocket(std::intptr_t handle) {
    close(static_cast<int>(handle));
}

// Linux needs no event handle, so there is nothing to close.
void RelayListener::CloseEvent(std::intptr_t) {}

std::size_t RelayListener::Receive(std::chrono::nanoseconds wait) {
    const int descriptor = static_cast<int>(m_socket.Get());
    pollfd watched{descriptor, POLLIN, 0};
    // The wait is split into whole seconds and the rest in nanoseconds, e.g. 1.25 s becomes {1,
    // 250000000}.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec timeout{static_cast<std::time_t>(seconds.count()),
                           static_cast<long>((wait - seconds).count())};
    // A signal ends the wait with EINTR: the caller looks at its stop flag.
    if (ppoll(&watched, 1, &timeout, nullptr) < 1) {
        // Covers both a timeout (0) and a failed or interrupted wait (-1).
        return 0;
    }
    std::array<iovec, kRelayBatch> data{};
    std::array<mmsghdr, kRelayBatch> messages{};
    for (std::size_t i = 0; i < kRelayBatch; ++i) {
        // Slot i starts at i times kRelayDatagramRoom, the same arithmetic Datagram uses, so no
        // two datagrams overlap.
        data[i] = {m_room.data() + i * kRelayDatagramRoom, kRelayDatagramRoom};
        messages[i].msg_hdr.msg_iov = &data[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    // MSG_DONTWAIT takes only what is already queued, returning without waiting for the batch to
    // fill.
    const int taken = recvmmsg(descriptor, messages.data(), kRelayBatch, MSG_DONTWAIT, nullptr);
    if (taken < 0) {
        // A failed receive counts as none taken, and the caller's loop simply waits again.
        return 0;
    }
    for (int i = 0; i < taken; ++i) {
        // Only the first `taken` sizes are valid; the later slots keep values from earlier
        // batches.
        m_sizes[static_cast<std::size_t>(i)] = messages[static_cast<std::size_t>(i)].msg_len;
    }
    return static_cast<std::size_t>(taken);
}

bool IsLocalIPv4Address(const std::array<std::uint8_t, 4>& octets) {
    // The system lets a socket bind only to an address of its own.
    const auto opened = OpenBoundUdpSocket({octets, 0});
    if (const auto* socket = std::get_if<SystemSocket>(&opened)) {
        CloseSystemSocket(*socket);
        return true;
    }
    return false;
}
