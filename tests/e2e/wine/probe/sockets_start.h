#pragma once

#include "tests/e2e/wine/probe/json_line.h"

// Starts Windows Sockets as the program does, asking for `major`.`minor`, then tries
// to make a socket: whether the layer is still held after a refused version.
JsonObject SocketsStart(int major, int minor);
