/*
 * Starts Windows Sockets at the requested version through the program's own starter. It then makes
 * and closes one UDP socket. It reports the starter's error code and the socket call's error,
 * which is 0 when the socket was made.
 */
#include "tests/e2e/wine/probe/sockets_start.h"

#include <winsock2.h>

#include <cstdint>

#include "base/windows_sockets_win32.h"

JsonObject SocketsStart(int major, int minor) {
    const std::uint32_t error =
        StartWindowsSockets(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor));
    const SOCKET socketMade = socket(AF_INET, SOCK_DGRAM, 0);
    // The last socket error is read only when socket() failed, so a made socket reports 0.
    const int socketError = socketMade == INVALID_SOCKET ? WSAGetLastError() : 0;
    if (socketMade != INVALID_SOCKET) {
        closesocket(socketMade);
    }
    return JsonObject()
        .Add("start_error", static_cast<long long>(error))
        .Add("socket_error", socketError);
}
