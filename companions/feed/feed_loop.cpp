/*
 * Paces a feed against the steady clock: the loop asks the source when each index is due, sleeps
 * until then, builds that datagram with the time since the start and hands it to the sink. Due
 * times are measured from the loop's start, so after a late send the next overdue datagram goes at
 * once. Progress counts sends and the span from the first send to the latest. The options overload
 * builds a ProfileSource and runs the same loop.
 */
#include "companions/feed/feed_loop.h"

#include <algorithm>

#include "companions/common/deadline_wait.h"
#include "companions/feed/profile_source.h"

namespace {

using Clock = std::chrono::steady_clock;

// About 31 years: far enough to mean "never" and still a valid clock duration,
// however slow a rate or a replay's speed.
constexpr double kLongestWaitSeconds = 1e9;

// A due time before the start (a replayed stamp earlier than the first) is due at once.
Clock::duration AsClockDuration(double seconds) {
    // Clamping before the cast keeps huge waits within the clock's range and turns negative due
    // times into zero.
    const double bounded = std::clamp(seconds, 0.0, kLongestWaitSeconds);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

}  // namespace

std::optional<double> FeedProgress::ActualRate() const {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Counts intervals, not sends: three sends at 0, 1 and 2 s give (3 - 1) / 2 = 1 per second.
    if (sent < 2 || seconds <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(sent - 1) / seconds;
}

FeedOutcome RunFeed(FeedSource& source, const FeedLimits& limits, const DatagramSink& sink,
                    const ProgressSink& progress, const std::atomic<bool>& stopRequested) {
    FeedOutcome outcome;
    const Clock::time_point start = Clock::now();
    Clock::time_point firstSend = start;
    Clock::time_point nextProgress = start + kFeedProgressInterval;

    for (std::int64_t index = 0; !limits.count || index < *limits.count;) {
        const std::optional<double> dueSeconds = source.DueSeconds(index);
        // A missing due time means the source has run out.
        if (!dueSeconds || (limits.duration && *dueSeconds >= *limits.duration)) {
            break;
        }
        const Clock::time_point due = start + AsClockDuration(*dueSeconds);
        if (stopRequested.load()) {
            break;
        }
        // The index only advances after a send, so after any wake the stop flag and the due time
        // are checked again.
        if (Clock::now() < due) {
            SleepUntil(due);
            continue;  // woken early by a signal, or on time: look again
        }

        const Clock::time_point now = Clock::now();
        const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        const auto datagram = source.Datagram(index, sinceStart);
        if (auto error = sink(datagram)) {
            outcome.error = std::move(error);
            break;
        }
        // Elapsed starts at the first send, so the wait before index 0 is left out of the rate.
        if (index == 0) {
            firstSend = now;
        }
        ++index;
        outcome.progress.sent = index;
        outcome.progress.elapsed = now - firstSend;

        // With no callback nothing is reported; the next report is timed from this send.
        if (progress && now >= nextProgress) {
            progress(outcome.progress);
            nextProgress = now + kFeedProgressInterval;
        }
    }
    return outcome;
}

FeedOutcome RunFeed(const FeedOptions& options, const DatagramSink& sink,
                    const ProgressSink& progress, const std::atomic<bool>& stopRequested) {
    ProfileSource source(options.profile, options.rate, options.size);
    return RunFeed(source, {options.count, options.duration}, sink, progress, stopRequested);
}
