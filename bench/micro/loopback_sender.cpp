#include "bench/micro/loopback_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackSender::LoopbackSender() : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

LoopbackSender::~LoopbackSender() {
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

bool LoopbackSender::SendTo(std::uint16_t port, std::span<const std::byte> datagram) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    const ssize_t sent = ::sendto(m_socket, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // A short send counts as a failure, as well as -1.
    return sent == static_cast<ssize_t>(datagram.size());
}
