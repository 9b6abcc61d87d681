#pragma once

// The system's socket vocabulary (SOCK_DGRAM and friends) and its handle type.

#if defined(_WIN32)
#include <cstdint>

// Windows Sockets' header brings the whole window API with it, whose names the
// layer's own vocabulary spells differently; the program needs only these, with
// the values Windows Sockets gives them.
inline constexpr int SOCK_DGRAM = 2;
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};
#else
#include <sys/socket.h>

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
#endif
