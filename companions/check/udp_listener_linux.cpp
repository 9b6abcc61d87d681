/*
 * Implements UdpListener on Linux. Open binds the IPv4 socket through OpenBoundUdpSocket, asking
 * before the bind for IP_PKTINFO and SO_TIMESTAMP, then tries to add an IPv6-only socket on the
 * same port. Receive polls one or both descriptors, picks one, and reads without blocking, passing
 * MSG_TRUNC so the size is the datagram's full length. IPv4 datagrams take their destination
 * address and kernel arrival time from control messages. IPv6 ones carry only the sender and size,
 * stamped with the time they were read.
 */
#include "companions/check/udp_listener.h"

#include <cstring>
#include <utility>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/ipv4_text.h"
#include "base/udp_socket.h"

namespace {

// A datagram to the IPv6 socket: only its sender and size matter.
std::optional<ReceivedDatagram> ReceiveIPv6(int descriptor, std::span<std::byte> buffer) {
    sockaddr_in6 sender{};
    socklen_t senderLength = sizeof sender;
    // MSG_DONTWAIT keeps this read from blocking if the readiness poll reported no longer holds.
    const ssize_t length =
        recvfrom(descriptor, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                 reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (length < 0) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> source{};
    std::memcpy(source.data(), &sender.sin6_addr, source.size());
    // The IPv4 source address stays zero and only the port is kept; the destination is left empty,
    // as ReceivedDatagram describes for the IPv6 port.
    return ReceivedDatagram{{{}, ntohs(sender.sin6_port)},
                            {},
                            static_cast<std::size_t>(length),
                            std::chrono::system_clock::now(),
                            source};
}

// The destination address and the arrival time ride along with each datagram.
void AskForAddressAndTime(SystemSocket socket) {
    const int on = 1;
    const int descriptor = static_cast<int>(socket);
    setsockopt(descriptor, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    setsockopt(descriptor, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
}

}  // namespace

std::variant<UdpListener, UdpListener::OpenError> UdpListener::Open(std::uint16_t port) {
    // The address {} binds 0.0.0.0. No nonBlocking flag is passed here; each read passes
    // MSG_DONTWAIT instead.
    const auto opened = OpenBoundUdpSocket({{}, port}, {.beforeBind = AskForAddressAndTime});
    // The message is strerror of the system error code.
    if (const auto* error = std::get_if<SocketError>(&opened)) {
        return OpenError{error->portInUse ? Failure::PortInUse : Failure::Other,
                         std::strerror(error->code)};
    }
    UdpListener listener(std::get<SystemSocket>(opened), port);
    // A missing IPv6 socket does not fail Open; ListensOnIPv6 reports it.
    listener.OpenIPv6(port);
    return listener;
}

void UdpListener::OpenIPv6(std::uint16_t port) {
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started by exec.
    const int descriptor = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return;  // no IPv6 here: nobody can aim at it either
    }
    // From here the handle owns the descriptor. If the option or the bind fails, it is dropped and
    // m_handle6 stays none.
    Handle handle(descriptor);
    const int on = 1;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(port);
    // IPV6_V6ONLY must precede bind, so the socket neither claims the IPv4 port already bound nor
    // takes IPv4 traffic.
    if (setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0 &&
        bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        m_handle6 = std::move(handle);
    }
}

UdpListener::UdpListener(std::intptr_t handle, std::uint16_t port)
    : m_handle(handle), m_port(port) {}

void UdpListener::CloseHandleOf(std::intptr_t handle) {
    close(static_cast<int>(handle));
}

std::optional<ReceivedDatagram> UdpListener::Receive(std::span<std::byte> buffer,
                                                     std::chrono::milliseconds timeout) {
    const int descriptor = static_cast<int>(m_handle.Get());
    std::array<pollfd, 2> watched{
        {{descriptor, POLLIN, 0}, {static_cast<int>(m_handle6.Get()), POLLIN, 0}}};
    // Without an IPv6 socket only the first entry is polled, so the none handle in the second is
    // never watched.
    const nfds_t count = ListensOnIPv6() ? 2 : 1;
    // A signal ends the wait with EINTR: the caller looks at its stop flag.
    if (poll(watched.data(), count, static_cast<int>(timeout.count())) < 1) {
        return std::nullopt;
    }
    const bool ipv4Ready = (watched[0].revents & POLLIN) != 0;
    const bool ipv6Ready = count == 2 && (watched[1].revents & POLLIN) != 0;
    // IPv6 is read when only it is ready, or when both are ready and it is its turn. Example: both
    // ready with m_ipv6Next false reads IPv4 and sets the flag; the next call with both ready
    // reads IPv6 and clears it.
    if (ipv6Ready && (!ipv4Ready || m_ipv6Next)) {
        m_ipv6Next = false;
        return ReceiveIPv6(watched[1].fd, buffer);
    }
    // Set on every IPv4 read, even when IPv6 had nothing, so IPv6 goes first the next time both
    // are ready.
    m_ipv6Next = true;

    sockaddr_in sender{};
    iovec data{buffer.data(), buffer.size()};
    // Room for both control messages; the alignment suits the CMSG macros' header access.
    alignas(cmsghdr)
        std::array<std::byte, CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(timeval))>
            control{};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    // MSG_TRUNC: the datagram's whole length, even where it did not fit.
    const ssize_t length = recvmsg(descriptor, &message, MSG_TRUNC | MSG_DONTWAIT);
    if (length < 0) {
        return std::nullopt;
    }

    // The defaults stand when a control message is missing: port only for the destination, and the
    // read time for arrival.
    ReceivedDatagram datagram{{IPv4Octets(sender.sin_addr), ntohs(sender.sin_port)},
                              {{}, m_port},
                              static_cast<std::size_t>(length),
                              std::chrono::system_clock::now()};
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            // Copied out because CMSG_DATA need not be aligned for the struct.
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            datagram.destination.address = IPv4Octets(info.ipi_addr);
        } else if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SO_TIMESTAMP) {
            timeval stamp{};
            std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
            // Seconds plus microseconds since the epoch become a system_clock point. Example:
            // tv_sec 10, tv_usec 500 gives 10000500 microseconds, cast to the clock's own tick.
            datagram.received = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(stamp.tv_sec) + std::chrono::microseconds(stamp.tv_usec)));
        }
    }
    return datagram;
}
