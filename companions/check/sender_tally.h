#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ipv4_endpoint.h"
#include "telemetry/gauge_packet.h"

// What one sender address:port sent during the run.
struct SenderRecord {
    Ipv4Endpoint sender;
    std::int64_t count = 0;
    // Datagram length -> how many: the most common few lengths, the rest in otherSizes.
    std::map<std::size_t, std::int64_t> countBySize;
    std::chrono::system_clock::time_point first;
    std::chrono::system_clock::time_point last;
    std::int64_t otherSizes = 0;  // datagrams of lengths no longer in countBySize

    // Datagrams per second between the first and the last; none for fewer than two.
    std::optional<double> Rate() const;
};

// A sender of datagrams of 92 bytes, when it sent the first and the last, and how
// much of it came in the same whole seconds (of the clock) as another's.
struct GaugeSender {
    Ipv4Endpoint sender;
    std::int64_t count = 0;
    std::chrono::system_clock::time_point first;
    std::chrono::system_clock::time_point last;
    std::int64_t sharedSeconds = 0;    // seconds in which another sender sent some too
    std::int64_t sharedDatagrams = 0;  // its datagrams in those seconds
    std::int64_t inSecond = 0;         // its datagrams in the second being counted
};

// The last datagram that the window would have shown, and who sent it.
struct LastGaugeDatagram {
    Ipv4Endpoint sender;
    std::array<std::byte, kGaugePacketSize> bytes{};
};

// What came in over IPv6, which the window does not listen on.
struct IPv6Arrivals {
    std::int64_t count = 0;
    std::vector<std::array<std::uint8_t, 16>> senders;  // the first few addresses
};

// Counts the datagrams of one run per sender, in constant time per datagram and
// within a bounded memory whatever the senders do: it keeps the busiest senders
// (at least kKeptSenders of them) and sums the rest as others.
class SenderTally {
public:
    static constexpr std::size_t kKeptSenders = 1000;
    static constexpr std::size_t kKeptSizes = 4;  // per sender, at least
    static constexpr std::size_t kKeptGaugeSenders = 8;
    static constexpr std::size_t kKeptIPv6Senders = 4;

    // `payload` is what was received of a datagram of `size` bytes.
    void Add(const Ipv4Endpoint& sender, std::size_t size, std::span<const std::byte> payload,
             std::chrono::system_clock::time_point received);
    // A datagram that arrived over IPv6 from `sender`.
    void AddIPv6(const std::array<std::uint8_t, 16>& sender);

    // The senders kept, in the order they appeared.
    const std::vector<SenderRecord>& Senders() const { return m_senders; }
    // The senders no longer kept one by one, and their datagrams.
    std::int64_t OtherSenders() const { return m_otherSenders; }
    std::int64_t OtherSendersDatagrams() const { return m_otherDatagrams; }

    std::int64_t Total() const { return m_total; }
    std::int64_t GaugeCount() const { return m_gaugeCount; }
    // Datagrams 4 bytes longer than 92: a sender that appends an identifier.
    std::int64_t IdentifierCount() const { return m_identifierCount; }
    // Datagrams of no bytes at all.
    std::int64_t EmptyCount() const { return m_emptyCount; }
    const std::optional<LastGaugeDatagram>& LastGauge() const { return m_lastGauge; }
    // The first senders of 92-byte datagrams, and whether there were more; the
    // second being counted is settled in the copy.
    std::vector<GaugeSender> GaugeSenders() const;
    // The seconds in which two or more of them sent.
    std::int64_t SharedSeconds() const;
    bool MoreGaugeSenders() const { return m_moreGaugeSenders; }
    const IPv6Arrivals& IPv6() const { return m_ipv6; }

private:
    static std::uint64_t Key(const Ipv4Endpoint& sender);
    // Sums all but the kKeptSenders busiest senders into the others.
    void FoldQuietSenders();
    void CountGaugeSender(const Ipv4Endpoint& sender,
                          std::chrono::system_clock::time_point received);
    // Ends the second being counted: who sent in it together with another.
    static void SettleSecond(std::vector<GaugeSender>& senders, std::int64_t& sharedSeconds);

    std::vector<SenderRecord> m_senders;
    std::unordered_map<std::uint64_t, std::size_t> m_index;  // sender -> place in m_senders
    std::unordered_set<std::uint64_t> m_folded;              // senders summed as others
    std::int64_t m_otherSenders = 0;
    std::int64_t m_otherDatagrams = 0;
    std::int64_t m_total = 0;
    std::int64_t m_gaugeCount = 0;
    std::int64_t m_identifierCount = 0;
    std::int64_t m_emptyCount = 0;
    std::optional<LastGaugeDatagram> m_lastGauge;
    std::vector<GaugeSender> m_gaugeSenders;
    bool m_moreGaugeSenders = false;
    std::optional<std::int64_t> m_gaugeSecond;  // the second being counted, since the epoch
    std::int64_t m_sharedSeconds = 0;
    IPv6Arrivals m_ipv6;
};
