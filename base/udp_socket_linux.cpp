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

std::variant<SystemSocket, SocketError> OpenBoundUdpSocket(const Ipv4Endpoint& local,
                                                           UdpBindOptions options) {
    auto made = NewUdpSocket(options.nonBlocking);
    const auto* socket = std::get_if<SystemSocket>(&made);
    if (socket == nullptr) {
        return made;
    }
    if (options.beforeBind != nullptr) {
        options.beforeBind(*socket);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr, local.address.data(), local.address.size());
    address.sin_port = htons(local.port);
    const int descriptor = static_cast<int>(*socket);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return SocketError{error, error == EADDRINUSE};
    }
    return made;
}

void CloseSystemSocket(SystemSocket socket) {
    ::close(static_cast<int>(socket));
}
