#pragma once

#include <cstdint>
#include <optional>

// How many 92-byte datagrams a UDP socket's receive queue holds at the system's
// default size, which the window's socket keeps: measured by filling a fresh socket
// on the loopback address and counting what it kept. The system charges each queued
// datagram its bookkeeping as well as its bytes (on Linux about 830 bytes of the
// 208 KiB default for one of 92 bytes, so 256 of them), so the size in bytes alone
// says little. Datagrams from a network card may cost more and hold fewer. None
// where the loopback address cannot be used.
std::optional<std::int64_t> MeasureDefaultQueue();

// The most datagrams sent to measure: a queue that holds more is said to hold this many.
inline constexpr std::int64_t kMostQueueProbes = 8192;
