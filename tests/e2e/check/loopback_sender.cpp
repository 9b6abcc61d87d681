#include "tests/e2e/check/loopback_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackSender::LoopbackSender(const std::string& address) : m_address(address) {
    m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    socklen_t length = sizeof local;
    auto* generic = reinterpret_cast<sockaddr*>(&local);
    if (m_descriptor >= 0 && bind(m_descriptor, generic, length) == 0 &&
        getsockname(m_descriptor, generic, &length) == 0) {
        m_port = ntohs(local.sin_port);
    }
}

LoopbackSender::~LoopbackSender() {
    if (m_descriptor >= 0) {
        close(m_descriptor);
    }
}

bool LoopbackSender::Send(std::span<const std::byte> datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(40000);
    return sendto(m_descriptor, datagram.data(), datagram.size(), 0,
                  reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size());
}
