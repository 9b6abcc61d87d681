/*
 * The Linux side of the shared UDP socket functions: a descriptor made close-on-exec, and
 * non-blocking if asked, in one socket call; IPv4 binds from an Ipv4Endpoint; and a close that
 * leaves errno as it was.
 */
#include "base/udp_socket.h"

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::variant<SystemSocket, SocketError> NewUdpSocket(bool nonBlocking) {
    const int descriptor =
        ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (descriptor < 0) {
        return SocketError{errno, false};
    }
    return SystemSocket{descriptor};
}

std::optional<SocketError> BindUdpSocket(SystemSocket socket, const Ipv4Endpoint& local) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The address bytes are already in network order, so they are copied as they stand; only the
    // port needs htons.
    std::memcpy(&address.sin_addr, local.address.data(), local.address.size());
    address.sin_port = htons(local.port);
    if (::bind(static_cast<int>(socket), reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != 0) {
        // EADDRINUSE is the case in which another socket holds the address and port.
        return SocketError{errno, errno == EADDRINUSE};
    }
    return std::nullopt;
}

void CloseSystemSocket(SystemSocket socket) {
    const int error = errno;
    ::close(static_cast<int>(socket));
    errno = error;
}
