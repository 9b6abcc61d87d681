#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "telemetry/gauge_packet.h"

struct SenderAddress {
    std::array<std::uint8_t, 4> address{};  // as on the wire
    std::uint16_t port = 0;

    friend auto operator<=>(const SenderAddress&, const SenderAddress&) = default;
};

// What one sender address:port sent during the run.
struct SenderRecord {
    SenderAddress sender;
    std::int64_t count = 0;
    std::map<std::size_t, std::int64_t> countBySize;  // datagram length -> how many
    std::chrono::system_clock::time_point first;
    std::chrono::system_clock::time_point last;

    // Datagrams per second between the first and the last; none for fewer than two.
    std::optional<double> Rate() const;
};

// The last datagram that the window would have shown, and who sent it.
struct LastGaugeDatagram {
    SenderAddress sender;
    std::array<std::byte, kGaugePacketSize> bytes{};
};

// Counts the datagrams of one run per sender, in the order the senders appeared.
class SenderTally {
public:
    // `payload` is what was received of a datagram of `size` bytes.
    void Add(const SenderAddress& sender, std::size_t size, std::span<const std::byte> payload,
             std::chrono::system_clock::time_point received);

    const std::vector<SenderRecord>& Senders() const { return m_senders; }
    std::int64_t Total() const { return m_total; }
    std::int64_t GaugeCount() const { return m_gaugeCount; }
    const std::optional<LastGaugeDatagram>& LastGauge() const { return m_lastGauge; }

private:
    std::vector<SenderRecord> m_senders;
    std::int64_t m_total = 0;
    std::int64_t m_gaugeCount = 0;
    std::optional<LastGaugeDatagram> m_lastGauge;
};
