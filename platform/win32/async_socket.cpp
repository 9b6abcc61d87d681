// The layer's own header comes first: it names SOCK_DGRAM before Windows Sockets'
// header makes it a macro.
#include "platform/async_socket.h"

#include <winsock2.h>

#include "base/udp_socket.h"
#include "platform/common/dotted_text.h"

namespace {

SOCKET Native(SocketHandle handle) {
    return static_cast<SOCKET>(handle);
}

}  // namespace

CAsyncSocket::~CAsyncSocket() {
    Close();
}

bool CAsyncSocket::Create(std::uint16_t port, int socketType) {
    Close();
    if (socketType != SOCK_DGRAM) {
        WSASetLastError(WSAESOCKTNOSUPPORT);
        return false;
    }
    // Polled only, so no notification window: plain non-blocking mode does.
    const auto opened = OpenBoundUdpSocket({{}, port}, {.nonBlocking = true});
    if (const auto* error = std::get_if<SocketError>(&opened)) {
        WSASetLastError(error->code);
        return false;
    }
    m_hSocket = static_cast<SocketHandle>(std::get<SystemSocket>(opened));
    return true;
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, std::u16string& senderAddress,
                              unsigned int& senderPort, int flags) {
    if (!IsOpen() || length < 0) {
        WSASetLastError(WSAENOTSOCK);
        return kSocketError;
    }
    sockaddr_in sender{};
    int senderLength = sizeof sender;
    // A longer datagram fails with WSAEMSGSIZE and is gone from the queue; its first
    // `length` bytes are in the buffer but never reach the caller.
    const int received = ::recvfrom(Native(m_hSocket), static_cast<char*>(buffer), length, flags,
                                    reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received == SOCKET_ERROR) {
        return kSocketError;
    }
    WriteDottedText(sender.sin_addr, senderAddress);
    senderPort = ntohs(sender.sin_port);
    return received;
}

bool CAsyncSocket::GetSockName(std::u16string& address, unsigned int& port) const {
    sockaddr_in local{};
    int localLength = sizeof local;
    if (!IsOpen() ||
        ::getsockname(Native(m_hSocket), reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
        return false;
    }
    WriteDottedText(local.sin_addr, address);
    port = ntohs(local.sin_port);
    return true;
}

void CAsyncSocket::Close() {
    if (IsOpen()) {
        ::closesocket(Native(m_hSocket));
        m_hSocket = kInvalidSocket;
    }
}

int CAsyncSocket::GetLastError() {
    return WSAGetLastError();
}
