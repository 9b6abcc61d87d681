#pragma once

// The sockets dashmere-check listens on. ReceivedDatagram::received is the time the
// datagram arrived at the socket where the system says so (Linux: SO_TIMESTAMP), so
// that datagrams still queued when the run stops are not stamped with the moment
// they were read.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "base/ipv4_endpoint.h"
#include "companions/common/owned_handle.h"

struct ReceivedDatagram {
    Ipv4Endpoint source;
    // The listener's port; the address {0,0,0,0} when the system does not say.
    Ipv4Endpoint destination;
    std::size_t size = 0;  // the whole datagram, even beyond the buffer
    std::chrono::system_clock::time_point received;
    // A datagram to the IPv6 port, which the window does not listen on: this is the
    // sender's address, `source` has only its port, and `destination` is empty.
    std::optional<std::array<std::uint8_t, 16>> sourceIPv6 = std::nullopt;
};

// The largest IPv4 UDP payload fits a buffer of this size.
inline constexpr std::size_t kListenerBufferSize = 64 * 1024;

// An IPv4 UDP socket bound to 0.0.0.0:port as the window's own receiver is bound
// (OpenBoundUdpSocket), so that binding fails when the window's would. On Windows
// it also asks to hold the port exclusively, which the window does not. Beside it,
// where the system lets it, an IPv6-only socket on [::]:port, to tell senders that
// aim at an IPv6 address (localhost as ::1) that the window does not hear them.
class UdpListener {
public:
    enum class Failure { PortInUse, Other };
    struct OpenError {
        Failure failure;
        std::string message;  // the system's reason, one line
    };

    static std::variant<UdpListener, OpenError> Open(std::uint16_t port);

    UdpListener(UdpListener&& other) noexcept = default;
    UdpListener& operator=(UdpListener&& other) noexcept = default;
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;
    ~UdpListener() = default;

    // Waits up to `timeout` for one datagram and copies it into `buffer`
    // (kListenerBufferSize bytes); `size` is the datagram's whole length. None on
    // timeout or when a signal or console event interrupts the wait. When both
    // sockets have datagrams waiting, they take turns: a flood on one does not hide
    // the other.
    std::optional<ReceivedDatagram> Receive(std::span<std::byte> buffer,
                                            std::chrono::milliseconds timeout);

    // Whether the IPv6 socket is there too.
    bool ListensOnIPv6() const { return m_handle6.Get() != Handle::kNone; }

private:
    UdpListener(std::intptr_t handle, std::uint16_t port);
    // Closes a handle of this system; defined beside the rest of the class.
    static void CloseHandleOf(std::intptr_t handle);
    // Opens the IPv6 socket beside the IPv4 one, or leaves it out.
    void OpenIPv6(std::uint16_t port);

    using Handle = OwnedHandle<&UdpListener::CloseHandleOf>;
    Handle m_handle;                  // a descriptor, or a SOCKET on Windows
    Handle m_handle6{Handle::kNone};  // the IPv6 one, or none
    std::uint16_t m_port;             // the port both are bound to
    bool m_ipv6Next = false;          // whose turn it is when both have datagrams
};
