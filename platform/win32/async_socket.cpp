// The layer's own header comes first: it names SOCK_DGRAM before Windows Sockets'
// header makes it a macro.
#include "platform/async_socket.h"

#include <winsock2.h>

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
    const SOCKET handle = ::socket(AF_INET, socketType, 0);
    if (handle == INVALID_SOCKET) {
        return false;
    }
    // Polled only, so no notification window: plain non-blocking mode does.
    u_long nonBlocking = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::ioctlsocket(handle, static_cast<long>(FIONBIO), &nonBlocking) != 0 ||
        ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = WSAGetLastError();
        ::closesocket(handle);
        WSASetLastError(error);
        return false;
    }
    m_hSocket = handle;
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
