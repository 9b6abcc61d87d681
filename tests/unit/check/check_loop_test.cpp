/*
 * Drives RunCheck with scripted sources in place of a socket. A source fills the buffer and
 * returns a ReceivedDatagram, or nothing for a wait that ends empty; a shared stop flag ends the
 * run. The tests cover a stop that still drains datagrams already queued, IPv6 arrivals counted
 * apart, the listening time, the keeper that gets each datagram, a keeper that fails, and progress
 * lines. RunCheck takes the settings, source, keeper, progress sink and stop flag in that order;
 * unused ones are passed empty.
 */
#include "companions/check/check_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Datagrams handed out one per receive, as a socket's queue would. Setting `stopAfter`
// raises the stop flag once that many were taken, as Ctrl+C would in between.
class ScriptedSource {
public:
    ScriptedSource(std::atomic<bool>& stop, std::vector<std::size_t> sizes, std::size_t stopAfter)
        : m_stop(stop), m_sizes(sizes.begin(), sizes.end()), m_stopAfter(stopAfter) {}

    std::optional<ReceivedDatagram> operator()(std::span<std::byte> buffer,
                                               std::chrono::milliseconds) {
        // Once stopAfter datagrams have been taken, it raises the flag a single time and returns
        // nothing. Later calls go on handing out what is left, as a socket's queue still holds
        // data after a signal.
        if (m_taken == m_stopAfter && !m_stop.load()) {
            m_stop.store(true);
            return std::nullopt;  // the signal cut the wait short
        }
        if (m_sizes.empty()) {
            return std::nullopt;
        }
        // Sizes come out in the order given, one per call.
        const std::size_t size = m_sizes.front();
        m_sizes.pop_front();
        // Writes only as much as fits the buffer, while the returned size keeps the datagram's
        // full length, such as 70000.
        std::fill_n(buffer.begin(), std::min(size, buffer.size()), std::byte{0x11});
        ++m_taken;
        return ReceivedDatagram{{{127, 0, 0, 1}, 4000}, {{127, 0, 0, 1}, 40000}, size, {}};
    }

    std::size_t Taken() const { return m_taken; }

private:
    std::atomic<bool>& m_stop;
    std::deque<std::size_t> m_sizes;
    std::size_t m_stopAfter;
    std::size_t m_taken = 0;
};

TEST(RunCheck, AStopStillCountsWhatIsAlreadyWaiting) {
    std::atomic<bool> stop{false};
    // With stopAfter 2, two datagrams are taken and then stop is raised. RunCheck still takes the
    // three waiting, so Total is 5, and three of the five are 92 bytes.
    ScriptedSource source(stop, {92, 96, 91, 92, 92}, 2);
    const CheckOutcome outcome = RunCheck({}, std::ref(source), {}, {}, stop);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.tally.Total(), 5);
    EXPECT_EQ(outcome.tally.GaugeCount(), 3);
    EXPECT_FALSE(outcome.keepError.has_value());
}

// What came over IPv6 is counted apart and never kept: the capture holds what the
// window would hear.
TEST(RunCheck, CountsIPv6ArrivalsApartAndDoesNotKeepThem) {
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    // The last two carry ::1 as their fifth member, which makes them IPv6 arrivals. They are
    // counted apart, their single sender is listed once, and the keeper sees only the IPv4 one.
    std::deque<ReceivedDatagram> queue = {
        {{{127, 0, 0, 1}, 4000}, {{127, 0, 0, 1}, 40000}, 92, {}},
        {{{}, 4001}, {}, 92, {}, loopback},
        {{{}, 4001}, {}, 10, {}, loopback},
    };
    std::atomic<bool> stop{false};
    // Raises stop only when the queue is empty, so all three arrivals are taken first.
    const DatagramSource source = [&](std::span<std::byte>, std::chrono::milliseconds) {
        if (queue.empty()) {
            stop.store(true);
            return std::optional<ReceivedDatagram>();
        }
        auto next = queue.front();
        queue.pop_front();
        return std::optional<ReceivedDatagram>(next);
    };
    int kept = 0;
    const DatagramKeeper keep = [&](const ReceivedDatagram&, std::span<const std::byte>) {
        ++kept;
        return std::optional<std::string>();
    };
    const CheckOutcome outcome = RunCheck({}, source, keep, {}, stop);
    EXPECT_EQ(outcome.tally.Total(), 1);
    EXPECT_EQ(outcome.tally.IPv6().count, 2);
    ASSERT_EQ(outcome.tally.IPv6().senders.size(), 1u);
    EXPECT_EQ(outcome.tally.IPv6().senders[0], loopback);
    EXPECT_EQ(kept, 1);
}

TEST(RunCheck, EndsWhenTheListeningTimeIsUp) {
    std::atomic<bool> stop{false};
    // With no sizes, one taken datagram is never reached, so the flag stays down and only
    // listenFor's 30 ms ends the run.
    ScriptedSource source(stop, {}, 1);  // never stops by itself
    CheckLoopSettings settings;
    settings.listenFor = 30ms;
    const CheckOutcome outcome = RunCheck(settings, std::ref(source), {}, {}, stop);
    EXPECT_FALSE(outcome.interrupted);
    EXPECT_GE(outcome.listened, 30ms);
    EXPECT_EQ(outcome.tally.Total(), 0);
}

TEST(RunCheck, KeepsEveryDatagramWithWhatWasReceivedOfIt) {
    std::atomic<bool> stop{false};
    const std::vector<std::size_t> sizes = {92, 0, 70000, 96};
    // stopAfter equal to the count raises stop just after the last datagram is taken.
    ScriptedSource source(stop, sizes, sizes.size());
    std::vector<std::size_t> keptSizes, keptPayloads;
    const DatagramKeeper keep = [&](const ReceivedDatagram& datagram,
                                    std::span<const std::byte> payload) {
        keptSizes.push_back(datagram.size);
        keptPayloads.push_back(payload.size());
        return std::optional<std::string>();
    };
    RunCheck({}, std::ref(source), keep, {}, stop);
    EXPECT_EQ(keptSizes, sizes);
    // The keeper gets the full size but a payload no longer than kListenerBufferSize, as the
    // 70000-byte case shows. A size of 0 gives an empty payload.
    EXPECT_EQ(keptPayloads, (std::vector<std::size_t>{92, 0, kListenerBufferSize, 96}));
}

TEST(RunCheck, AKeeperThatFailsEndsTheRunAtThatDatagram) {
    std::atomic<bool> stop{false};
    ScriptedSource source(stop, {92, 92, 92, 92}, 4);
    int kept = 0;
    const DatagramKeeper keep = [&](const ReceivedDatagram&, std::span<const std::byte>) {
        // The second call fails. RunCheck takes no datagram after it, so the source counts 2, and
        // the run ends for the error, not as interrupted.
        return ++kept == 2 ? std::optional<std::string>("disk full") : std::nullopt;
    };
    const CheckOutcome outcome = RunCheck({}, std::ref(source), keep, {}, stop);
    EXPECT_EQ(outcome.keepError, "disk full");
    EXPECT_EQ(source.Taken(), 2u);
    EXPECT_FALSE(outcome.interrupted);
}

TEST(RunCheck, ShowsProgressWithTheCountsSoFar) {
    std::atomic<bool> stop{false};
    std::vector<std::int64_t> totals;
    // Each progress line asks for one more datagram; the third line stops the run.
    std::int64_t queued = 0;
    // Returns nothing until a progress line has queued a datagram, so each line sees the count
    // before the one it asked for.
    const DatagramSource receive = [&](std::span<std::byte>, std::chrono::milliseconds) {
        if (queued == 0) {
            return std::optional<ReceivedDatagram>();
        }
        --queued;
        return std::optional<ReceivedDatagram>({{{10, 0, 0, 1}, 1}, {{}, 40000}, 96, {}});
    };
    const CheckProgressSink progress = [&](const CheckProgress& p) {
        totals.push_back(p.tally.Total());
        ++queued;
        if (totals.size() == 3) {
            stop.store(true);
        }
    };
    CheckLoopSettings settings;
    // A 1 ms interval makes lines come on nearly every empty wait. Totals 0, 1 and 2 show each
    // line reporting before its datagram is taken.
    settings.progressEvery = 1ms;
    const CheckOutcome outcome = RunCheck(settings, receive, {}, progress, stop);
    EXPECT_EQ(totals, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(outcome.tally.Total(), 3);  // the one asked for by the last line, taken after
}

}  // namespace
