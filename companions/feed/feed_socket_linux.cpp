/*
 * Implements FeedSocket on Linux. Open resolves the host for IPv4 through getaddrinfo and wraps a
 * new unbound UDP socket, keeping the first IPv4 address with the given port. When IPv4 lookup
 * fails, a second IPv6 lookup serves only to word the refusal. Send rebuilds the sockaddr_in from
 * the stored octets on each call and hands it to sendto.
 */
#include "companions/feed/feed_socket.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/ipv4_text.h"
#include "base/udp_socket.h"

namespace {

// Lets unique_ptr free the resolver's list with freeaddrinfo on every return path of Open.
struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// The addresses of `family` that `host` resolves to, or the resolver's status.
std::variant<AddressList, int> Resolve(const std::string& host, int family) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // No service is given, so the port in ai_addr is not used; Open takes the port from its
    // argument instead.
    const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0) {
        return status;
    }
    return AddressList(found);
}

}  // namespace

std::variant<FeedSocket, std::string> FeedSocket::Open(const std::string& host,
                                                       std::uint16_t port) {
    auto resolved = Resolve(host, AF_INET);
    if (const int* status = std::get_if<int>(&resolved)) {
        // Taken before the IPv6 lookup, which may overwrite errno; EAI_SYSTEM means the reason
        // lies in errno rather than in the resolver's own messages.
        const char* reason = *status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(*status);
        // Asked only after IPv4 failed, to tell a host with IPv6 addresses only apart from one
        // that does not resolve at all.
        const auto ipv6 = Resolve(host, AF_INET6);
        if (const auto* addresses = std::get_if<AddressList>(&ipv6)) {
            sockaddr_in6 first{};
            // Only the first IPv6 address decides whether the message speaks of loopback.
            std::memcpy(&first, (*addresses)->ai_addr, sizeof first);
            return IPv6OnlyMessage(host, IN6_IS_ADDR_LOOPBACK(&first.sin6_addr));
        }
        return "cannot resolve host '" + host + "': " + reason;
    }
    const AddressList& addresses = std::get<AddressList>(resolved);
    sockaddr_in destination{};
    // A successful getaddrinfo yields at least one entry, and with AF_INET it is a sockaddr_in;
    // only the first entry is used.
    std::memcpy(&destination, addresses->ai_addr, sizeof destination);

    const auto made = NewUdpSocket(false);
    if (const auto* error = std::get_if<SocketError>(&made)) {
        return std::string("cannot open a UDP socket: ") + std::strerror(error->code);
    }
    return FeedSocket(Socket(std::get<SystemSocket>(made)),
                      {IPv4Octets(destination.sin_addr), port});
}

void FeedSocket::CloseSocket(std::intptr_t handle) {
    close(static_cast<int>(handle));
}

std::optional<std::string> FeedSocket::Send(std::span<const std::byte> datagram) const {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    std::memcpy(&destination.sin_addr, m_destination.address.data(), m_destination.address.size());
    destination.sin_port = htons(m_destination.port);
    // The socket is left unconnected, so a receiver that is not listening yet does
    // not turn later sends into "connection refused".
    const auto* address = reinterpret_cast<const sockaddr*>(&destination);
    // A send cut short by a signal (EINTR) is tried again; any other failure ends the call with
    // the system's reason.
    for (;;) {
        const ssize_t sent = sendto(static_cast<int>(m_socket.Get()), datagram.data(),
                                    datagram.size(), 0, address, sizeof destination);
        if (sent >= 0) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            return "cannot send to " + DestinationText() + ": " + std::strerror(errno);
        }
    }
}
