#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

// Waits until one of `handles` is set or `deadline` passes, to the millisecond or
// better where the system has high-resolution timers (a plain wait rounds up to the
// system's tick, about 15.6 ms). Yields the index of the handle that was set, or
// none when the time is up.
std::optional<std::size_t> WaitUntilDeadline(std::span<const HANDLE> handles,
                                             std::chrono::steady_clock::time_point deadline);
