#pragma once

#include <cstdint>

// Starts Windows Sockets for the rest of the process on the first call, accepting
// only a layer that agrees on exactly version `major`.`minor`; the sockets are
// cleaned up again when the process exits. Later calls only report how the first
// went. 0 when the sockets can be used, else the Windows Sockets error code.
std::uint32_t StartWindowsSockets(std::uint8_t major, std::uint8_t minor);
