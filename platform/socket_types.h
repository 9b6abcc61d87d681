#pragma once

// The system's socket vocabulary (SOCK_DGRAM and friends) and its handle type.
#include <sys/socket.h>

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
