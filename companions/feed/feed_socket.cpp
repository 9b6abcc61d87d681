/*
 * Holds a socket with the IPv4 endpoint it sends to, and words the refusal for a host that
 * resolves only to IPv6.
 */
#include "companions/feed/feed_socket.h"

#include <utility>

#include "companions/common/address_text.h"

FeedSocket::FeedSocket(Socket socket, const Ipv4Endpoint& destination)
    : m_socket(std::move(socket)), m_destination(destination) {}

std::string FeedSocket::DestinationText() const {
    return EndpointText(m_destination);
}

std::string FeedSocket::IPv6OnlyMessage(const std::string& host, bool loopback) {
    const std::string instead =
        loopback ? "127.0.0.1 instead of " + host : "an IPv4 address of the machine it runs on";
    return "cannot send to '" + host +
           "' over IPv6: the Dashmere window listens on IPv4 only; aim at " + instead;
}
