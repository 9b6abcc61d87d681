/*
 * Starts Windows Sockets, accepting only exactly version 1.1, and registers cleanup at process
 * exit, undoing the startup when another version is negotiated.
 */
#include "platform/win32/socket_startup.h"

#include <winsock2.h>

#include <cstdlib>

namespace {
void CleanUpWindowsSockets() {
    WSACleanup();
}
}  // namespace

bool StartWindowsSockets11() {
    constexpr WORD kVersion11 = MAKEWORD(1, 1);
    WSADATA data{};
    if (WSAStartup(kVersion11, &data) != 0) {
        return false;
    }
    if (data.wVersion != kVersion11) {
        WSACleanup();
        return false;
    }
    std::atexit(&CleanUpWindowsSockets);
    return true;
}
