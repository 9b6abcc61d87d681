#include "tests/e2e/check/loopback_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackSender::LoopbackSender(const std::string& address) : m_address(address) {
    m_socket = OwnedDescriptor(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int descriptor = Descriptor();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    socklen_t length = sizeof local;
    auto* generic = reinterpret_cast<sockaddr*>(&local);
    // If creating the socket, bind or getsockname fails, m_port stays 0 and Bound() reports false.
    if (descriptor >= 0 && bind(descriptor, generic, length) == 0 &&
        getsockname(descriptor, generic, &length) == 0) {
        m_port = ntohs(local.sin_port);
    }
}

bool LoopbackSender::Send(std::span<const std::byte> datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(40000);
    // Success means the whole datagram was accepted; a short or failed send gives false.
    return sendto(Descriptor(), datagram.data(), datagram.size(), 0,
                  reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size());
}
