/*
 * Opens a UDP socket and binds it, running the caller's hook in between; when the bind fails the
 * socket is closed before its error is returned.
 */
#include "base/udp_socket.h"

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
    if (const auto error = BindUdpSocket(*socket, local)) {
        // CloseSystemSocket restores the last error, so the bind's error is still the thread's
        // last error after the close.
        CloseSystemSocket(*socket);
        return *error;
    }
    return made;
}
