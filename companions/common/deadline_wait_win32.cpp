/*
 * Waits on Windows handles until a steady_clock deadline. WaitUntilDeadline adds one process-wide
 * waitable timer, armed for the time left, to the caller's handles, so that the timer ends the
 * wait rather than the millisecond timeout. SleepUntil waits this way on the console's interrupt
 * event, or on the deadline alone before that event exists.
 */
#include "companions/common/deadline_wait_win32.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "companions/common/console_interrupt_win32.h"
#include "companions/common/deadline_wait.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// One timer for the process, made on first use; null where the system has none.
HANDLE PreciseTimer() {
    // Made once, on the first call; a plain timer is the fallback when the high-resolution flag is
    // refused.
    static const HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        return made != nullptr ? made
                               : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    return timer;
}

}  // namespace

std::optional<std::size_t> WaitUntilDeadline(std::span<const HANDLE> handles,
                                             std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    // A deadline already passed only polls the handles with a zero timeout, so a handle that is
    // set is still reported.
    if (left <= std::chrono::steady_clock::duration{}) {
        const DWORD ready =
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 0);
        return ready < WAIT_OBJECT_0 + handles.size()
                   ? std::optional<std::size_t>(ready - WAIT_OBJECT_0)
                   : std::nullopt;
    }
    std::array<HANDLE, MAXIMUM_WAIT_OBJECTS> waited{};
    const std::size_t count = std::min(handles.size(), waited.size() - 1);
    std::copy_n(handles.begin(), count, waited.begin());
    // Rounded up so the wait never ends early: 2.3 ms left waits 3 ms. It is capped below INFINITE
    // so a far deadline never becomes a wait without end.
    DWORD timeout = static_cast<DWORD>(std::min<std::int64_t>(
        std::chrono::ceil<std::chrono::milliseconds>(left).count(), INFINITE - 1));
    DWORD waitedCount = static_cast<DWORD>(count);
    if (const HANDLE timer = PreciseTimer()) {
        // Relative, in units of 100 ns.
        LARGE_INTEGER due{};
        // 2.3 ms left gives -23000; the floor of one unit keeps the due time from being zero.
        due.QuadPart = -std::max<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100, 1);
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0) {
            waited[waitedCount++] = timer;
            timeout = INFINITE;
        }
    }
    const DWORD ready = WaitForMultipleObjects(waitedCount, waited.data(), FALSE, timeout);
    // The timer sits at index count, so its firing, like a timeout, yields none.
    if (ready >= WAIT_OBJECT_0 && ready < WAIT_OBJECT_0 + count) {
        return ready - WAIT_OBJECT_0;
    }
    return std::nullopt;
}

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
    const HANDLE interrupt = static_cast<HANDLE>(ConsoleInterruptEvent());
    if (interrupt == nullptr) {
        WaitUntilDeadline({}, deadline);
        return;
    }
    const std::array<HANDLE, 1> handles{interrupt};
    WaitUntilDeadline(handles, deadline);
}
