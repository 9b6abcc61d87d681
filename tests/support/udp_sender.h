#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Sends datagrams to 127.0.0.1 from an unbound IPv4 UDP socket; used by the tests
// and benchmarks to put real datagrams in a receiver's queue.
class UdpSender {
public:
    UdpSender();
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    bool IsOpen() const { return m_socket >= 0; }

    // Returns false (and the test should fail) when the system refused the datagram.
    bool SendTo(std::uint16_t port, std::span<const std::byte> datagram);

private:
    int m_socket = -1;
};

// Waits, at most `timeoutMs`, until `socketHandle` has a datagram queued, so that a
// test never polls before the kernel has delivered what it sent.
bool WaitUntilReadable(int socketHandle, int timeoutMs);
