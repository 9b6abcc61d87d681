#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "base/ipv4_endpoint.h"
#include "companions/common/owned_handle.h"

// An IPv4 UDP socket that sends every datagram to one destination.
class FeedSocket {
public:
    // Resolves `host` (a name or a dotted address) to its first IPv4 address and
    // opens the socket; on failure yields a one-line message. A host that is IPv6
    // only is refused with the address to aim at instead, as the window listens on
    // IPv4 only.
    static std::variant<FeedSocket, std::string> Open(const std::string& host, std::uint16_t port);

    // Sends one datagram, all of it or nothing; yields a message when the system refuses.
    std::optional<std::string> Send(std::span<const std::byte> datagram) const;

    // The destination as dotted address and port, e.g. "127.0.0.1:40000".
    std::string DestinationText() const;

    const Ipv4Endpoint& Destination() const { return m_destination; }

private:
    // Closes a socket of this system; defined beside the rest of the class.
    static void CloseSocket(std::intptr_t handle);
    using Socket = OwnedHandle<&FeedSocket::CloseSocket>;

    // Why `host`, which has IPv6 addresses only, cannot be sent to.
    static std::string IPv6OnlyMessage(const std::string& host, bool loopback);

    FeedSocket(Socket socket, const Ipv4Endpoint& destination);

    Socket m_socket;
    Ipv4Endpoint m_destination;
};
