// <winsock2.h> before <windows.h>, which would otherwise bring the older sockets header.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <array>

#include "base/udp_socket.h"
#include "base/windows_sockets_win32.h"
#include "companions/common/console_interrupt_win32.h"
#include "companions/common/deadline_wait_win32.h"
#include "companions/common/wide_text_win32.h"
#include "companions/feed/relay_listener.h"

namespace {

SOCKET Native(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// Exclusive: no later socket may share the port, whatever options it sets.
void HoldPort(SystemSocket socket) {
    const DWORD on = 1;
    setsockopt(Native(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
               sizeof on);
}

std::string LastErrorText() {
    return SystemErrorText(static_cast<std::uint32_t>(WSAGetLastError()));
}

}  // namespace

std::variant<RelayListener, RelayListener::OpenError> RelayListener::Open(
    const RelayListenAddress& where) {
    if (const std::uint32_t error = StartWindowsSockets(2, 2); error != 0) {
        return OpenError{Failure::Other, "cannot start Windows Sockets: " + SystemErrorText(error)};
    }
    const auto opened =
        OpenBoundUdpSocket({where.address.value_or(std::array<std::uint8_t, 4>{}), where.port},
                           {.beforeBind = HoldPort});
    if (const auto* error = std::get_if<SocketError>(&opened)) {
        return OpenError{error->portInUse ? Failure::PortInUse : Failure::Other,
                         SystemErrorText(static_cast<std::uint32_t>(error->code))};
    }
    RelayListener listener(std::get<SystemSocket>(opened));
    const SOCKET socket = Native(listener.m_socket.Get());
    // The event is set while a datagram waits; selecting it makes the socket
    // non-blocking too.
    const WSAEVENT readable = WSACreateEvent();
    if (readable == WSA_INVALID_EVENT || WSAEventSelect(socket, readable, FD_READ) != 0) {
        if (readable != WSA_INVALID_EVENT) {
            WSACloseEvent(readable);
        }
        return OpenError{Failure::Other, LastErrorText()};
    }
    listener.m_readable = Event(reinterpret_cast<std::intptr_t>(readable));
    return listener;
}

RelayListener::RelayListener(std::intptr_t handle)
    : m_socket(handle), m_room(kRelayBatch * kRelayDatagramRoom) {}

void RelayListener::CloseSocket(std::intptr_t handle) {
    closesocket(Native(handle));
}

void RelayListener::CloseEvent(std::intptr_t handle) {
    WSACloseEvent(reinterpret_cast<WSAEVENT>(handle));
}

std::size_t RelayListener::Receive(std::chrono::nanoseconds wait) {
    const SOCKET socket = Native(m_socket.Get());
    const auto readable = reinterpret_cast<HANDLE>(m_readable.Get());
    // Takes what waits, without waiting. A receive that finds nothing arms the event
    // again for the next datagram.
    const auto take = [&] {
        std::size_t taken = 0;
        while (taken < kRelayBatch) {
            char* room = reinterpret_cast<char*>(m_room.data() + taken * kRelayDatagramRoom);
            const int length = recv(socket, room, static_cast<int>(kRelayDatagramRoom), 0);
            if (length == SOCKET_ERROR) {
                // The room holds the largest IPv4 datagram; a "reset" is an ICMP
                // message about an earlier datagram, not one of these.
                const int error = WSAGetLastError();
                if (error == WSAECONNRESET || error == WSAEMSGSIZE) {
                    continue;
                }
                break;
            }
            m_sizes[taken++] = static_cast<std::size_t>(length);
        }
        return taken;
    };
    WSAResetEvent(readable);
    if (const std::size_t taken = take(); taken > 0) {
        return taken;
    }
    std::array<HANDLE, 2> handles{readable, static_cast<HANDLE>(ConsoleInterruptEvent())};
    const std::size_t count = handles[1] != nullptr ? 2 : 1;
    const auto woken = WaitUntilDeadline(
        std::span(handles.data(), count),
        std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait));
    if (woken != std::size_t{0}) {
        return 0;
    }
    return take();
}

bool IsLocalIPv4Address(const std::array<std::uint8_t, 4>& octets) {
    if (StartWindowsSockets(2, 2) != 0) {
        return false;
    }
    // The system lets a socket bind only to an address of its own.
    const auto opened = OpenBoundUdpSocket({octets, 0});
    if (const auto* socket = std::get_if<SystemSocket>(&opened)) {
        CloseSystemSocket(*socket);
        return true;
    }
    return false;
}
