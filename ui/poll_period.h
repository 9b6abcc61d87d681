#pragma once

#include <chrono>
#include <cstdint>

// The main window's tick: each polls the receiver and shows the newest datagram,
// so the window shows at most one datagram a tick. Plain standard C++, so that the
// companions that explain the window's pace take it from here as well.
inline constexpr std::chrono::milliseconds kPollPeriod{10};
inline constexpr std::int64_t kPollsPerSecond = std::chrono::seconds(1) / kPollPeriod;
