#include <ctime>

#include "companions/common/deadline_wait.h"

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
    // libstdc++'s steady_clock reads CLOCK_MONOTONIC, so its time points are valid
    // absolute deadlines here; sleep_until itself would sleep on through signals.
    const auto sinceEpoch = deadline.time_since_epoch();
    const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    timespec wake{};
    wake.tv_sec = static_cast<std::time_t>(wholeSeconds.count());
    wake.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - wholeSeconds).count());
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
}
