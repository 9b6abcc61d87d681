// <winsock2.h> before <windows.h>, which would otherwise bring the older sockets header.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base/ipv4_text.h"
#include "base/udp_socket.h"
#include "base/windows_sockets_win32.h"
#include "companions/common/wide_text_win32.h"
#include "companions/feed/feed_socket.h"

#ifndef SIO_UDP_CONNRESET
// Defined here only when the SDK headers do not already provide this control code.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace {

// Lets unique_ptr free the wide resolver's list with FreeAddrInfoW on every return path of Open.
struct AddressListDeleter {
    void operator()(addrinfoW* list) const { FreeAddrInfoW(list); }
};
using AddressList = std::unique_ptr<addrinfoW, AddressListDeleter>;

// The addresses of `family` that `host` resolves to, or the system's error code.
std::variant<AddressList, int> Resolve(const std::string& host, int family) {
    addrinfoW hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfoW* found = nullptr;
    // The UTF-8 host is turned into wide text for the wide resolver, so names outside ASCII reach
    // it intact.
    const int status = GetAddrInfoW(WideFromUtf8(host).c_str(), nullptr, &hints, &found);
    if (status != 0) {
        return status;
    }
    return AddressList(found);
}

}  // namespace

std::variant<FeedSocket, std::string> FeedSocket::Open(const std::string& host,
                                                       std::uint16_t port) {
    // Windows Sockets must be started before the resolver or socket calls below; when it cannot
    // start, Open stops with the system's reason.
    if (const std::uint32_t error = StartWindowsSockets(2, 2); error != 0) {
        return "cannot start Windows Sockets: " + SystemErrorText(error);
    }
    auto resolved = Resolve(host, AF_INET);
    if (const int* status = std::get_if<int>(&resolved)) {
        // Asked only after IPv4 failed, to tell an IPv6-only host apart from one that does not
        // resolve; the first IPv6 address decides the loopback wording.
        const auto ipv6 = Resolve(host, AF_INET6);
        if (const auto* addresses = std::get_if<AddressList>(&ipv6)) {
            sockaddr_in6 first{};
            std::memcpy(&first, (*addresses)->ai_addr, sizeof first);
            return IPv6OnlyMessage(host, IN6_IS_ADDR_LOOPBACK(&first.sin6_addr));
        }
        // Here the resolver's status is a system error code, so it is turned into text directly
        // rather than through errno.
        return "cannot resolve host '" + host +
               "': " + SystemErrorText(static_cast<std::uint32_t>(*status));
    }
    const AddressList& addresses = std::get<AddressList>(resolved);
    sockaddr_in destination{};
    // A successful lookup yields at least one AF_INET entry; only the first one's address is kept.
    std::memcpy(&destination, addresses->ai_addr, sizeof destination);

    const auto made = NewUdpSocket(false);
    if (const auto* error = std::get_if<SocketError>(&made)) {
        return "cannot open a UDP socket: " +
               SystemErrorText(static_cast<std::uint32_t>(error->code));
    }
    // Owned at once, so the handle is closed by its owner whichever way Open leaves.
    Socket socket(std::get<SystemSocket>(made));
    const auto native = static_cast<SOCKET>(socket.Get());
    // A receiver that is not listening answers with an ICMP message, which Windows
    // would otherwise hand to the socket's next call as "connection reset".
    BOOL report = FALSE;
    DWORD returned = 0;
    // With report FALSE the control turns the reporting off; its result is not looked at, so Open
    // goes on either way.
    WSAIoctl(native, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
             nullptr);
    // The owner is moved into the FeedSocket, which from then on closes the socket.
    return FeedSocket(std::move(socket), {IPv4Octets(destination.sin_addr), port});
}

void FeedSocket::CloseSocket(std::intptr_t handle) {
    // Winsock sockets are closed with closesocket rather than close.
    closesocket(static_cast<SOCKET>(handle));
}

std::optional<std::string> FeedSocket::Send(std::span<const std::byte> datagram) const {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    std::memcpy(&destination.sin_addr, m_destination.address.data(), m_destination.address.size());
    destination.sin_port = htons(m_destination.port);
    // A single attempt, with no retry loop.
    const int sent =
        sendto(static_cast<SOCKET>(m_socket.Get()), reinterpret_cast<const char*>(datagram.data()),
               static_cast<int>(datagram.size()), 0,
               reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    // The reason comes from WSAGetLastError, read right after the failed call.
    if (sent == SOCKET_ERROR) {
        return "cannot send to " + DestinationText() + ": " +
               SystemErrorText(static_cast<std::uint32_t>(WSAGetLastError()));
    }
    return std::nullopt;
}
