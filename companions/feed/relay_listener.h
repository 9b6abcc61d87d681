#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "companions/common/owned_handle.h"
#include "companions/feed/feed_options.h"

// Datagrams taken from the system in one go, and the room for each: the largest
// IPv4 UDP payload, so that every copy goes out whole.
inline constexpr std::size_t kRelayBatch = 32;
inline constexpr std::size_t kRelayDatagramRoom = 64 * 1024;

// The relay's UDP socket on its port, bound as the window's own is
// (OpenBoundUdpSocket): binding fails while another program holds the port.
class RelayListener {
public:
    enum class Failure { PortInUse, Other };
    struct OpenError {
        Failure failure;
        std::string message;  // the system's reason, one line
    };

    static std::variant<RelayListener, OpenError> Open(const RelayListenAddress& address);

    RelayListener(RelayListener&&) noexcept = default;
    RelayListener& operator=(RelayListener&&) noexcept = default;
    RelayListener(const RelayListener&) = delete;
    RelayListener& operator=(const RelayListener&) = delete;
    ~RelayListener() = default;

    // Waits up to `wait` for a datagram, in the system, and takes those that wait, up
    // to kRelayBatch; yields how many. None when the time is up or a stop request (a
    // signal, a console interrupt) cut the wait short.
    std::size_t Receive(std::chrono::nanoseconds wait);

    // The bytes of datagram `index` of the last Receive, whole.
    std::span<const std::byte> Datagram(std::size_t index) const {
        return {m_room.data() + index * kRelayDatagramRoom, m_sizes[index]};
    }

private:
    explicit RelayListener(std::intptr_t handle);
    // Close a handle of this system; defined beside the rest of the class.
    static void CloseSocket(std::intptr_t handle);
    static void CloseEvent(std::intptr_t handle);

    using Socket = OwnedHandle<&RelayListener::CloseSocket>;
    using Event = OwnedHandle<&RelayListener::CloseEvent>;
    Socket m_socket;
    Event m_readable{Event::kNone};  // Windows: set while a datagram waits
    std::vector<std::byte> m_room;   // kRelayBatch datagrams' room
    std::array<std::size_t, kRelayBatch> m_sizes{};
};

// Whether `address` is one of this machine's own IPv4 addresses, where a datagram
// sent to it comes back to this machine (0.0.0.0 and 127.0.0.0/8 among them).
bool IsLocalIPv4Address(const std::array<std::uint8_t, 4>& address);
