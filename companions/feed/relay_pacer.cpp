/*
 * Paces gauge datagrams to the window. m_theoretical marks when the next send would be on
 * schedule, and a send may go up to burst-1 intervals before it. A datagram that may not go yet is
 * held; a newer arrival replaces it and counts as skipped, so the window only gets the latest
 * while throttled.
 */
#include "companions/feed/relay_pacer.h"

#include <algorithm>

namespace {

using Clock = RelayPacer::Clock;

// E.g. an interval of 10 ms with burst 3 allows 20 ms early; burst 0 or 1 allows none.
Clock::duration Tolerance(const PacerSettings& settings) {
    return std::chrono::duration_cast<Clock::duration>(settings.interval *
                                                       std::max(settings.burst - 1, 0));
}

}  // namespace

bool RelayPacer::MayGo(Clock::time_point now) const {
    return !m_theoretical || now >= *m_theoretical - Tolerance(m_settings);
}

void RelayPacer::Spend(Clock::time_point now) {
    const Clock::time_point from = m_theoretical ? std::max(*m_theoretical, now) : now;
    // A send after an idle spell starts from now, so unused time does not buy a later burst.
    m_theoretical = from + std::chrono::duration_cast<Clock::duration>(m_settings.interval);
}

void RelayPacer::ReleaseDue(Clock::time_point now, const Send& send) {
    if (m_held && MayGo(now)) {
        Spend(now);
        const GaugeDatagram held = *m_held;
        m_held.reset();
        send(held);
    }
}

void RelayPacer::Arrive(std::span<const std::byte, kGaugePacketSize> datagram,
                        Clock::time_point now, const Send& send) {
    ReleaseDue(now, send);
    if (!m_held && MayGo(now)) {
        Spend(now);
        send(datagram);
        return;
    }
    if (m_held) {
        ++m_skipped;
    }
    m_held.emplace();
    std::copy(datagram.begin(), datagram.end(), m_held->begin());
}

void RelayPacer::Flush(const Send& send) {
    if (m_held) {
        const GaugeDatagram held = *m_held;
        m_held.reset();
        send(held);
    }
}

std::optional<Clock::time_point> RelayPacer::HeldUntil() const {
    if (!m_held) {
        return std::nullopt;
    }
    return *m_theoretical - Tolerance(m_settings);
}
