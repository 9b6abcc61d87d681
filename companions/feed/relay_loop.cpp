/*
 * Runs the relay's loop. Each pass lets the pacer release a held gauge datagram that has come due,
 * then shows progress when it is due. Next it waits in the listener no longer than the nearer of
 * those deadlines or kLongestWait. Each received datagram goes at once to every copy socket; only
 * those of kGaugePacketSize go on to the window through the pacer, and the rest are counted.
 * Outcomes gather in one RelayTally, which progress reads and which is returned.
 */
#include "companions/feed/relay_loop.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait in the system: how late a stop request that came just before
// the wait began is seen.
constexpr auto kLongestWait = std::chrono::milliseconds(200);

// A refused send is counted with its reason kept and does not end the relay.
void Deliver(const FeedSocket& socket, std::span<const std::byte> datagram,
             RelayDelivery& delivery) {
    if (auto failure = socket.Send(datagram)) {
        ++delivery.failed;
        delivery.lastFailure = std::move(failure);
        return;
    }
    ++delivery.sent;
}

}  // namespace

RelayTally RunRelay(RelayListener& listener, RelayPacer& pacer, const FeedSocket& window,
                    std::span<const FeedSocket> copies, const RelayProgress& progress,
                    const std::atomic<bool>& stopRequested) {
    RelayTally tally;
    tally.copies.resize(copies.size());
    const RelayPacer::Send toWindow = [&](std::span<const std::byte> datagram) {
        Deliver(window, datagram, tally.window);
    };
    const Clock::time_point start = Clock::now();
    Clock::time_point nextProgress = start + progress.every;

    while (!stopRequested.load()) {
        Clock::time_point now = Clock::now();
        pacer.ReleaseDue(now, toWindow);
        if (progress.show && now >= nextProgress) {
            tally.elapsed = now - start;
            tally.skipped = pacer.Skipped();
            // Ending here still reaches the flush below, so a held datagram is not lost.
            if (!progress.show(tally)) {
                break;
            }
            // Keeps missed periods from piling up: a show at 5.4 s that was due at 3 s sets the
            // next to 5.4 s, not 4 s, so one catch-up show follows instead of two.
            nextProgress = std::max(nextProgress + progress.every, now);
        }
        Clock::time_point wakeAt = now + kLongestWait;
        if (const auto held = pacer.HeldUntil()) {
            wakeAt = std::min(wakeAt, *held);
        }
        if (progress.show) {
            wakeAt = std::min(wakeAt, nextProgress);
        }
        // A deadline already past gives a zero wait, never a negative one.
        const std::size_t taken = listener.Receive(std::max(wakeAt - now, Clock::duration{}));
        if (taken == 0) {
            continue;
        }
        // One timestamp serves the whole batch, so the pacer treats its datagrams as arriving
        // together.
        now = Clock::now();
        for (std::size_t i = 0; i < taken; ++i) {
            const std::span<const std::byte> datagram = listener.Datagram(i);
            ++tally.received;
            for (std::size_t c = 0; c < copies.size(); ++c) {
                Deliver(copies[c], datagram, tally.copies[c]);
            }
            if (datagram.size() == kGaugePacketSize) {
                // first<kGaugePacketSize> gives the fixed-length span that Arrive takes.
                pacer.Arrive(datagram.first<kGaugePacketSize>(), now, toWindow);
            } else {
                ++tally.otherSizes;
            }
        }
    }
    // The newest, if held, still goes: every 92-byte datagram is passed on or skipped.
    pacer.Flush(toWindow);
    // Elapsed and skipped are taken after the flush, so the returned tally includes it.
    tally.elapsed = Clock::now() - start;
    tally.skipped = pacer.Skipped();
    return tally;
}
