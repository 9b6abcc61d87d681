/*
 * The POSIX side of the socket wrapper, which supports UDP only. Create replaces any open socket
 * with a non-blocking UDP socket bound to the given port. Failures are reported through errno,
 * which GetLastError returns. ReceiveFrom refuses a datagram that is longer than its buffer
 * instead of handing back a cut-off copy. The destructor closes the socket.
 */
#include "platform/async_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>

#include "base/udp_socket.h"
#include "platform/common/dotted_text.h"

CAsyncSocket::~CAsyncSocket() {
    Close();
}

bool CAsyncSocket::Create(std::uint16_t port, int socketType) {
    // Any socket already open is closed first, even when the new one then fails.
    Close();
    if (socketType != SOCK_DGRAM) {
        // Any type but SOCK_DGRAM fails at once, and the wrapper is left closed.
        errno = ESOCKTNOSUPPORT;
        return false;
    }
    // Only the port is given; the address part is left default-initialised.
    const auto opened = OpenBoundUdpSocket({{}, port}, {.nonBlocking = true});
    if (const auto* error = std::get_if<SocketError>(&opened)) {
        errno = error->code;
        return false;
    }
    m_hSocket = static_cast<SocketHandle>(std::get<SystemSocket>(opened));
    return true;
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, std::u16string& senderAddress,
                              unsigned int& senderPort, int flags) {
    // A negative length is refused before the cast to size_t below, which would otherwise turn it
    // into a huge size.
    if (!IsOpen() || length < 0) {
        errno = EBADF;
        return kSocketError;
    }
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    // A plain recvfrom cuts a longer datagram to the buffer and says nothing;
    // MSG_TRUNC makes it report the datagram's real length so it can be refused.
    const ssize_t received =
        ::recvfrom(m_hSocket, buffer, static_cast<std::size_t>(length), flags | MSG_TRUNC,
                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received < 0) {
        // errno is left as recvfrom set it.
        return kSocketError;
    }
    // For example, a 1500-byte datagram read into a 512-byte buffer reports 1500, so the call
    // fails with EMSGSIZE. Unless the flags include MSG_PEEK, the datagram has already been taken
    // off the queue and is lost.
    if (received > length) {
        errno = EMSGSIZE;
        return kSocketError;
    }
    // The sender is only written on success, so the outputs keep their old values on any failure.
    WriteDottedText(sender.sin_addr, senderAddress);
    senderPort = ntohs(sender.sin_port);
    return static_cast<int>(received);
}

bool CAsyncSocket::GetSockName(std::u16string& address, unsigned int& port) const {
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    // False when the socket is closed or getsockname fails; the outputs are then left untouched.
    if (!IsOpen() ||
        ::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
        return false;
    }
    WriteDottedText(local.sin_addr, address);
    port = ntohs(local.sin_port);
    return true;
}

void CAsyncSocket::Close() {
    if (IsOpen()) {
        ::close(m_hSocket);
        // Reset so that a second Close, or the destructor after it, does not close the descriptor
        // again.
        m_hSocket = kInvalidSocket;
    }
}

int CAsyncSocket::GetLastError() {
    return errno;
}
