#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "base/ipv4_endpoint.h"

// IPv4 UDP sockets opened one way for every program here: the window's receiver,
// the check that listens in its place, and the relay bind alike, so that a port
// one of them cannot have is refused to the others too.

// A socket of the system: a descriptor, or a SOCKET on Windows.
using SystemSocket = std::intptr_t;

struct SocketError {
    int code = 0;            // errno, or the Windows Sockets error
    bool portInUse = false;  // another socket holds the address and port
};

// A new IPv4 UDP socket that started programs do not inherit.
std::variant<SystemSocket, SocketError> NewUdpSocket(bool nonBlocking);

// Binds `socket` to `local`: address {0, 0, 0, 0} is every address of the machine,
// port 0 one the system picks. No option to share the address is set, so the bind
// fails while any other socket holds the port. None when bound.
std::optional<SocketError> BindUdpSocket(SystemSocket socket, const Ipv4Endpoint& local);

// Closes `socket`, leaving the thread's last error as it was.
void CloseSystemSocket(SystemSocket socket);

struct UdpBindOptions {
    bool nonBlocking = false;
    // Sets what must be in place before the first datagram arrives: called between
    // making the socket and binding it. What it sets is the caller's to check.
    void (*beforeBind)(SystemSocket socket) = nullptr;
};

// A new IPv4 UDP socket (NewUdpSocket) bound to `local` (BindUdpSocket). On failure
// nothing is left open, and the error is the thread's last error too.
std::variant<SystemSocket, SocketError> OpenBoundUdpSocket(const Ipv4Endpoint& local,
                                                           UdpBindOptions options = {});
