#include "companions/feed/feed_socket.h"

#include <utility>

#include "companions/common/address_text.h"

FeedSocket::FeedSocket(Socket socket, const std::array<std::uint8_t, 4>& address,
                       std::uint16_t port)
    : m_socket(std::move(socket)), m_address(address), m_port(port) {}

std::string FeedSocket::DestinationText() const {
    return IPv4Text(m_address) + ":" + std::to_string(m_port);
}
