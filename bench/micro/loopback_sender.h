#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// An unbound IPv4 UDP socket that sends datagrams to 127.0.0.1.
class LoopbackSender {
public:
    LoopbackSender();
    ~LoopbackSender();
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;

    bool IsOpen() const { return m_socket >= 0; }

    // False when the system refused the datagram.
    bool SendTo(std::uint16_t port, std::span<const std::byte> datagram);

private:
    int m_socket = -1;
};
