#include "companions/feed/feed_socket.h"

#include <utility>

#include "companions/common/address_text.h"

FeedSocket::FeedSocket(Socket socket, const std::array<std::uint8_t, 4>& address,
                       std::uint16_t port)
    : m_socket(std::move(socket)), m_address(address), m_port(port) {}

std::string FeedSocket::DestinationText() const {
    return IPv4Text(m_address) + ":" + std::to_string(m_port);
}

std::string FeedSocket::IPv6OnlyMessage(const std::string& host, bool loopback) {
    const std::string instead =
        loopback ? "127.0.0.1 instead of " + host : "an IPv4 address of the machine it runs on";
    return "cannot send to '" + host +
           "' over IPv6: the Dashmere window listens on IPv4 only; aim at " + instead;
}
