// <winsock2.h> before <windows.h>, which would otherwise bring the older sockets header.
#include <winsock2.h>

#include <mswsock.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "base/ipv4_text.h"
#include "base/udp_socket.h"
#include "base/windows_sockets_win32.h"
#include "companions/check/udp_listener.h"
#include "companions/common/console_interrupt_win32.h"
#include "companions/common/wide_text_win32.h"

namespace {

SOCKET Native(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// WSARecvMsg is an extension of the sockets provider, reached through the socket;
// null where the provider has none.
LPFN_WSARECVMSG FindReceiveMessage(SOCKET socket) {
    GUID id = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG function = nullptr;
    DWORD returned = 0;
    if (WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &function,
                 sizeof function, &returned, nullptr, nullptr) != 0) {
        return nullptr;
    }
    return function;
}

struct EventCloser {
    void operator()(void* event) const { WSACloseEvent(event); }
};

enum class Wait { Ready, TimedOut, Interrupted };

// Waits until one of the sockets has a datagram (INVALID_SOCKET: no second one),
// the time is up or the console is interrupted.
Wait WaitForDatagram(SOCKET socket, SOCKET socket6, std::chrono::milliseconds timeout) {
    const std::unique_ptr<void, EventCloser> readable(WSACreateEvent());
    // Data already waiting sets the event at once, so nothing arriving since the last
    // receive is missed.
    if (!readable || WSAEventSelect(socket, readable.get(), FD_READ) != 0) {
        return Wait::TimedOut;
    }
    if (socket6 != INVALID_SOCKET) {
        WSAEventSelect(socket6, readable.get(), FD_READ);
    }
    HANDLE events[] = {readable.get(), ConsoleInterruptEvent()};
    const DWORD count = events[1] != nullptr ? 2 : 1;
    const auto milliseconds = static_cast<DWORD>(std::max<std::int64_t>(timeout.count(), 0));
    const DWORD woken = WaitForMultipleObjects(count, events, FALSE, milliseconds);
    // The sockets stay non-blocking without the event.
    WSAEventSelect(socket, nullptr, 0);
    if (socket6 != INVALID_SOCKET) {
        WSAEventSelect(socket6, nullptr, 0);
    }
    if (woken == WAIT_OBJECT_0) {
        return Wait::Ready;
    }
    return woken == WAIT_OBJECT_0 + 1 ? Wait::Interrupted : Wait::TimedOut;
}

// Takes one datagram from the IPv6 socket without waiting: only its sender and
// size matter.
std::optional<ReceivedDatagram> TakeIPv6Datagram(SOCKET socket, std::span<std::byte> buffer) {
    sockaddr_in6 sender{};
    int senderLength = sizeof sender;
    int length =
        recvfrom(socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                 reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (length == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEMSGSIZE) {
            return std::nullopt;
        }
        length = static_cast<int>(buffer.size());
    }
    std::array<std::uint8_t, 16> source{};
    std::memcpy(source.data(), &sender.sin6_addr, source.size());
    return ReceivedDatagram{{{}, ntohs(sender.sin6_port)},
                            {},
                            static_cast<std::size_t>(length),
                            std::chrono::system_clock::now(),
                            source};
}

// One receive without waiting, with the destination address where the provider
// gives it: 0 or SOCKET_ERROR, as the system's calls return.
int ReceiveOnce(SOCKET socket, WSABUF& data, sockaddr_in& sender, DWORD& length,
                std::array<std::uint8_t, 4>& destination) {
    static const LPFN_WSARECVMSG receiveMessage = FindReceiveMessage(socket);
    destination = {};
    if (receiveMessage == nullptr) {
        int senderLength = sizeof sender;
        const int received = recvfrom(socket, data.buf, static_cast<int>(data.len), 0,
                                      reinterpret_cast<sockaddr*>(&sender), &senderLength);
        length = received == SOCKET_ERROR ? 0 : static_cast<DWORD>(received);
        return received == SOCKET_ERROR ? SOCKET_ERROR : 0;
    }
    alignas(WSACMSGHDR) std::array<char, WSA_CMSG_SPACE(sizeof(IN_PKTINFO))> control{};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&sender);
    message.namelen = sizeof sender;
    message.lpBuffers = &data;
    message.dwBufferCount = 1;
    message.Control = WSABUF{static_cast<ULONG>(control.size()), control.data()};
    const int status = receiveMessage(socket, &message, &length, nullptr, nullptr);
    for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); status == 0 && header != nullptr;
         header = WSA_CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            IN_PKTINFO info{};
            std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
            destination = IPv4Octets(info.ipi_addr);
        }
    }
    return status;
}

// Takes one datagram without waiting.
std::optional<ReceivedDatagram> TakeDatagram(SOCKET socket, std::uint16_t port,
                                             std::span<std::byte> buffer) {
    WSABUF data{static_cast<ULONG>(buffer.size()), reinterpret_cast<char*>(buffer.data())};
    sockaddr_in sender{};
    DWORD length = 0;
    ReceivedDatagram datagram{};
    datagram.destination.port = port;
    if (ReceiveOnce(socket, data, sender, length, datagram.destination.address) != 0) {
        // A datagram longer than the buffer is cut, and the system does not say by how
        // much. The buffer holds the largest IPv4 datagram, so this is for smaller ones.
        if (WSAGetLastError() != WSAEMSGSIZE) {
            return std::nullopt;
        }
        length = data.len;
    }
    datagram.source = {IPv4Octets(sender.sin_addr), ntohs(sender.sin_port)};
    datagram.size = length;
    // The system gives no arrival time here: the moment it was taken stands for it.
    datagram.received = std::chrono::system_clock::now();
    return datagram;
}

void HoldPortAndAskForAddress(SystemSocket socket) {
    const DWORD on = 1;
    const auto* option = reinterpret_cast<const char*>(&on);
    // Exclusive: no later socket may share the port, whatever options it sets.
    setsockopt(Native(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, option, sizeof on);
    // The destination address rides along with each datagram.
    setsockopt(Native(socket), IPPROTO_IP, IP_PKTINFO, option, sizeof on);
}

}  // namespace

std::variant<UdpListener, UdpListener::OpenError> UdpListener::Open(std::uint16_t port) {
    if (const std::uint32_t error = StartWindowsSockets(2, 2); error != 0) {
        return OpenError{Failure::Other, "cannot start Windows Sockets: " + SystemErrorText(error)};
    }
    const auto opened = OpenBoundUdpSocket(
        {{}, port}, {.nonBlocking = true, .beforeBind = HoldPortAndAskForAddress});
    if (const auto* error = std::get_if<SocketError>(&opened)) {
        return OpenError{error->portInUse ? Failure::PortInUse : Failure::Other,
                         SystemErrorText(static_cast<DWORD>(error->code))};
    }
    UdpListener listener(std::get<SystemSocket>(opened), port);
    listener.OpenIPv6(port);
    return listener;
}

void UdpListener::OpenIPv6(std::uint16_t port) {
    const SOCKET socket =
        WSASocketW(AF_INET6, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        return;  // no IPv6 here: nobody can aim at it either
    }
    Handle handle(static_cast<std::intptr_t>(socket));
    const DWORD on = 1;
    const auto* option = reinterpret_cast<const char*>(&on);
    u_long nonBlocking = 1;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(port);
    if (setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, option, sizeof on) == 0 &&
        ioctlsocket(socket, static_cast<long>(FIONBIO), &nonBlocking) == 0 &&
        bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        m_handle6 = std::move(handle);
    }
}

UdpListener::UdpListener(std::intptr_t handle, std::uint16_t port)
    : m_handle(handle), m_port(port) {}

void UdpListener::CloseHandleOf(std::intptr_t handle) {
    closesocket(Native(handle));
}

std::optional<ReceivedDatagram> UdpListener::Receive(std::span<std::byte> buffer,
                                                     std::chrono::milliseconds timeout) {
    const SOCKET socket = Native(m_handle.Get());
    const SOCKET socket6 = ListensOnIPv6() ? Native(m_handle6.Get()) : INVALID_SOCKET;
    // Each socket in turn goes first, so that both are read alike under a flood.
    const auto take = [&]() -> std::optional<ReceivedDatagram> {
        const auto ipv6 = [&]() -> std::optional<ReceivedDatagram> {
            return socket6 == INVALID_SOCKET ? std::nullopt : TakeIPv6Datagram(socket6, buffer);
        };
        const bool ipv6First = m_ipv6Next;
        std::optional<ReceivedDatagram> datagram =
            ipv6First ? ipv6() : TakeDatagram(socket, m_port, buffer);
        bool fromIPv6 = ipv6First;
        if (!datagram) {
            datagram = ipv6First ? TakeDatagram(socket, m_port, buffer) : ipv6();
            fromIPv6 = !ipv6First;
        }
        if (datagram) {
            m_ipv6Next = !fromIPv6;
        }
        return datagram;
    };
    if (auto datagram = take()) {
        return datagram;
    }
    if (WaitForDatagram(socket, socket6, timeout) != Wait::Ready) {
        return std::nullopt;
    }
    return take();
}
