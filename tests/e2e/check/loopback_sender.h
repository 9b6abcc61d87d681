#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "companions/common/owned_descriptor_linux.h"

// A UDP socket bound to a loopback address (127.0.0.1, 127.0.0.2...) and a port
// the system picked, sending to 127.0.0.1:40000, where the check listens.
class LoopbackSender {
public:
    explicit LoopbackSender(const std::string& address);
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;
    ~LoopbackSender() = default;

    bool Bound() const { return m_port != 0; }
    const std::string& Address() const { return m_address; }
    std::string Port() const { return std::to_string(m_port); }
    std::string Text() const { return m_address + ":" + Port(); }  // as the report writes it

    // False when the system refused the datagram.
    bool Send(std::span<const std::byte> datagram) const;

private:
    std::string m_address;
    int Descriptor() const { return static_cast<int>(m_socket.Get()); }

    OwnedDescriptor m_socket{OwnedDescriptor::kNone};
    std::uint16_t m_port = 0;
};
