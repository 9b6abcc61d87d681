#include "companions/feed/feed_socket.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

std::variant<FeedSocket, std::string> FeedSocket::Open(const std::string& host,
                                                       std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0) {
        const char* reason = status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
        return "cannot resolve host '" + host + "': " + reason;
    }
    const std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);

    sockaddr_in destination{};
    std::memcpy(&destination, addresses->ai_addr, sizeof destination);
    destination.sin_port = htons(port);

    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return std::string("cannot open a UDP socket: ") + std::strerror(errno);
    }
    return FeedSocket(descriptor, destination);
}

FeedSocket::FeedSocket(int descriptor, const sockaddr_in& destination)
    : m_descriptor(descriptor), m_destination(destination) {}

FeedSocket::FeedSocket(FeedSocket&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_destination(other.m_destination) {}

FeedSocket& FeedSocket::operator=(FeedSocket&& other) noexcept {
    if (this != &other) {
        if (m_descriptor >= 0) {
            close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_destination = other.m_destination;
    }
    return *this;
}

FeedSocket::~FeedSocket() {
    if (m_descriptor >= 0) {
        close(m_descriptor);
    }
}

std::optional<std::string> FeedSocket::Send(std::span<const std::byte> datagram) const {
    // The socket is left unconnected, so a receiver that is not listening yet does
    // not turn later sends into "connection refused".
    const auto* address = reinterpret_cast<const sockaddr*>(&m_destination);
    for (;;) {
        const ssize_t sent = sendto(m_descriptor, datagram.data(), datagram.size(), 0, address,
                                    sizeof m_destination);
        if (sent >= 0) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            return "cannot send to " + DestinationText() + ": " + std::strerror(errno);
        }
    }
}

std::string FeedSocket::DestinationText() const {
    std::array<char, INET_ADDRSTRLEN> text{};
    inet_ntop(AF_INET, &m_destination.sin_addr, text.data(), text.size());
    return std::string(text.data()) + ":" + std::to_string(ntohs(m_destination.sin_port));
}
