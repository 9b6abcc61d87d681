#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "telemetry/gauge_packet.h"

using GaugeDatagram = std::array<std::byte, kGaugePacketSize>;

// How fast the relay passes 92-byte datagrams on to the window, which takes one per
// 10 ms tick. The pace stays well below the ticks, so that a timer that fires a
// little late still takes them as fast as they come and the window's queue never
// grows; the burst lets a sender at up to 60 a second through untouched even when
// two of its datagrams arrive close together.
struct PacerSettings {
    // 80 a second: one every 12.5 ms, a quarter more than a tick.
    std::chrono::nanoseconds interval = std::chrono::microseconds(12500);
    // Datagrams that may go back to back after a pause. A 60/s sender (one every
    // 16.7 ms) then has every datagram passed at once for as long as none comes more
    // than about 16 ms early or late.
    int burst = 3;
};

// Passes 92-byte datagrams on at once while they come at or below the pace, and
// otherwise holds the newest until it may go, an older held one being skipped: a
// token bucket in its virtual-scheduling form, where a datagram may go at time t
// when t is no earlier than the theoretical arrival time less the burst's tolerance.
// Pure: the caller says what time it is.
class RelayPacer {
public:
    using Clock = std::chrono::steady_clock;
    using Send = std::function<void(std::span<const std::byte>)>;

    explicit RelayPacer(PacerSettings settings = {}) : m_settings(settings) {}

    // A 92-byte datagram arrived at `now`: `send` gets, in order, the held datagram
    // if it is due by now, then this one if it may go; otherwise this one is held.
    void Arrive(std::span<const std::byte, kGaugePacketSize> datagram, Clock::time_point now,
                const Send& send);

    // Hands the held datagram to `send` if it is due by `now`.
    void ReleaseDue(Clock::time_point now, const Send& send);

    // Hands the held datagram to `send` now, whatever the pace: the relay ends.
    void Flush(const Send& send);

    // When the held datagram may go; none when nothing is held.
    std::optional<Clock::time_point> HeldUntil() const;

    // Datagrams that a newer one replaced while they were held.
    std::int64_t Skipped() const { return m_skipped; }

private:
    bool MayGo(Clock::time_point now) const;
    void Spend(Clock::time_point now);

    PacerSettings m_settings;
    std::optional<Clock::time_point> m_theoretical;  // none before the first datagram
    std::optional<GaugeDatagram> m_held;
    std::int64_t m_skipped = 0;
};
