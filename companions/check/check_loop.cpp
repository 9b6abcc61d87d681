#include "companions/check/check_loop.h"

#include <algorithm>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest single wait: how late a stop request or a progress line can be.
constexpr milliseconds kLongestWait{200};

// Counts one datagram, its payload in `buffer`, and keeps it; false when keeping failed.
bool Take(CheckOutcome& outcome, const ReceivedDatagram& datagram,
          std::span<const std::byte> buffer, const DatagramKeeper& keep) {
    if (datagram.sourceIPv6) {
        outcome.tally.AddIPv6(*datagram.sourceIPv6);
        return true;
    }
    const auto payload = buffer.first(std::min(datagram.size, buffer.size()));
    outcome.tally.Add(datagram.source, datagram.size, payload, datagram.received);
    if (keep) {
        outcome.keepError = keep(datagram, payload);
    }
    return !outcome.keepError;
}

// How long the next receive waits: until the next progress line or the end of the
// listening time, at most kLongestWait, and at least a millisecond.
milliseconds NextWait(const CheckLoopSettings& settings, Clock::time_point start,
                      Clock::time_point nextProgress, Clock::time_point now) {
    Clock::duration wait = std::min<Clock::duration>(kLongestWait, nextProgress - now);
    if (settings.listenFor) {
        wait = std::min(wait, start + *settings.listenFor - now);
    }
    return std::max(milliseconds(1),
                    std::chrono::ceil<milliseconds>(std::max(wait, Clock::duration{})));
}

}  // namespace

CheckOutcome RunCheck(const CheckLoopSettings& settings, const DatagramSource& receive,
                      const DatagramKeeper& keep, const CheckProgressSink& showProgress,
                      const std::atomic<bool>& stopRequested) {
    CheckOutcome outcome;
    std::vector<std::byte> buffer(kListenerBufferSize);
    const Clock::time_point start = Clock::now();
    Clock::time_point nextProgress = start + settings.progressEvery;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (stopRequested.load()) {
            outcome.interrupted = true;
            break;
        }
        if (settings.listenFor && now - start >= *settings.listenFor) {
            break;
        }
        if (showProgress && now >= nextProgress) {
            showProgress({outcome.tally, now - start});
            nextProgress = now + settings.progressEvery;
        }
        const auto datagram = receive(buffer, NextWait(settings, start, nextProgress, now));
        if (datagram && !Take(outcome, *datagram, buffer, keep)) {
            outcome.listened = Clock::now() - start;
            return outcome;
        }
    }
    outcome.listened = Clock::now() - start;

    // What arrived before the end is still waiting in the socket: count it too.
    for (int taken = 0; taken < kMaxDatagramsAfterStop; ++taken) {
        const auto datagram = receive(buffer, milliseconds(0));
        if (!datagram || !Take(outcome, *datagram, buffer, keep)) {
            break;
        }
    }
    return outcome;
}
