#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A UDP socket on 127.0.0.1 and a port the system picked.
class LoopbackReceiver {
public:
    LoopbackReceiver() {
        // Port 0 asks the system for a free port; getsockname writes the chosen one back into
        // address.
        m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (m_descriptor >= 0 && bind(m_descriptor, generic, length) == 0 &&
            getsockname(m_descriptor, generic, &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;
    ~LoopbackReceiver() {
        if (m_descriptor >= 0) {
            close(m_descriptor);
        }
    }

    std::string Port() const { return std::to_string(m_port); }
    bool Bound() const { return m_port != 0; }

    // The next datagram, or none if nothing arrives within `timeout`.
    std::optional<std::vector<std::byte>> Receive(std::chrono::milliseconds timeout) const {
        pollfd watched{m_descriptor, POLLIN, 0};
        // poll gives 0 on timeout and -1 on error; either means no datagram.
        if (poll(&watched, 1, static_cast<int>(timeout.count())) != 1) {
            return std::nullopt;
        }
        // 65536 bytes holds any UDP datagram whole. The vector is then cut to the length received,
        // so an empty datagram comes back as an empty vector, not as none.
        std::vector<std::byte> buffer(65536);
        const ssize_t got = recv(m_descriptor, buffer.data(), buffer.size(), 0);
        if (got < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(got));
        return buffer;
    }

private:
    int m_descriptor = -1;
    std::uint16_t m_port = 0;
};
