// <winsock2.h> before <windows.h>, which would otherwise bring the older sockets header.
#include <winsock2.h>

#include <cstring>

#include "base/udp_socket.h"

std::variant<SystemSocket, SocketError> NewUdpSocket(bool nonBlocking) {
    // WSA_FLAG_NO_HANDLE_INHERIT keeps started programs from inheriting the socket; non-blocking
    // mode cannot be asked for here and is set afterwards with FIONBIO.
    const SOCKET socket =
        WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        return SocketError{WSAGetLastError(), false};
    }
    u_long on = 1;
    if (nonBlocking && ioctlsocket(socket, static_cast<long>(FIONBIO), &on) != 0) {
        // The error is read before the close, so the code returned is the one from the ioctlsocket
        // failure.
        const SocketError error{WSAGetLastError(), false};
        CloseSystemSocket(static_cast<SystemSocket>(socket));
        return error;
    }
    return static_cast<SystemSocket>(socket);
}

std::optional<SocketError> BindUdpSocket(SystemSocket socket, const Ipv4Endpoint& local) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The address bytes are copied as they stand because they are already in network order; only
    // the port is converted with htons.
    std::memcpy(&address.sin_addr, local.address.data(), local.address.size());
    address.sin_port = htons(local.port);
    if (bind(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr*>(&address),
             sizeof address) != 0) {
        const int error = WSAGetLastError();
        // A socket that holds the port exclusively refuses with WSAEACCES.
        return SocketError{error, error == WSAEADDRINUSE || error == WSAEACCES};
    }
    return std::nullopt;
}

void CloseSystemSocket(SystemSocket socket) {
    // closesocket may set an error of its own, so the saved error is restored afterwards and the
    // caller's error, such as a failed bind, stays readable.
    const int error = WSAGetLastError();
    closesocket(static_cast<SOCKET>(socket));
    WSASetLastError(error);
}
