#pragma once

#include <cstdint>
#include <string>

#include "platform/socket_types.h"

// A non-blocking socket that is only ever polled: no notification reaches the
// owner, data is taken with ReceiveFrom when the owner asks for it.
class CAsyncSocket {
public:
    static constexpr int kSocketError = -1;

    CAsyncSocket() = default;
    ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // Creates a non-blocking IPv4 UDP socket and binds it to every local address on
    // `port` (0: one the system picks), as OpenBoundUdpSocket does. No socket option
    // is set. `socketType` other than SOCK_DGRAM fails. On failure the socket is left
    // closed.
    bool Create(std::uint16_t port, int socketType = SOCK_DGRAM);

    // Takes one datagram off the queue into `buffer`. Returns its length, or
    // kSocketError when nothing is waiting, the socket is closed, or the datagram was
    // longer than `length` (it is then discarded, never returned cut short).
    // On success reports the sender as dotted IPv4 text and a host-order port.
    int ReceiveFrom(void* buffer, int length, std::u16string& senderAddress,
                    unsigned int& senderPort, int flags = 0);

    // The address the socket is bound to, as dotted text and a host-order port.
    bool GetSockName(std::u16string& address, unsigned int& port) const;

    void Close();
    bool IsOpen() const { return m_hSocket != kInvalidSocket; }
    SocketHandle Handle() const { return m_hSocket; }

    // The error of the last failed call on this thread, as the system reports it.
    static int GetLastError();

private:
    SocketHandle m_hSocket = kInvalidSocket;
};
