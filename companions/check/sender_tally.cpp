/*
 * Counts one run's datagrams per IPv4 sender within bounded memory. Add finds a sender by a packed
 * key, and once 2 × kKeptSenders records are held, FoldQuietSenders keeps the busiest kKeptSenders
 * and sums the rest as others. Senders of 92-byte datagrams are also tallied per whole clock
 * second, up to kKeptGaugeSenders of them.
 */
#include "companions/check/sender_tally.h"

#include <algorithm>

namespace {

// Folded senders remembered one by one, so that a folded sender's later datagrams
// go to the others too; past this, a returning sender may be counted again.
constexpr std::size_t kRememberedFolded = 1 << 16;

// A record's sizes: past twice kKeptSizes, the less common half goes to otherSizes.
void CountSize(SenderRecord& record, std::size_t size) {
    if (const auto known = record.countBySize.find(size); known != record.countBySize.end()) {
        ++known->second;
        return;
    }
    // With eight sizes held, a new size first trims the map to the four most common, ties going to
    // the smaller size in map order. The dropped counts go to otherSizes, and the new size then
    // starts at 1, so a record never holds more than eight sizes.
    if (record.countBySize.size() >= 2 * SenderTally::kKeptSizes) {
        std::vector<std::pair<std::size_t, std::int64_t>> bySize(record.countBySize.begin(),
                                                                 record.countBySize.end());
        std::stable_sort(bySize.begin(), bySize.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (std::size_t i = SenderTally::kKeptSizes; i < bySize.size(); ++i) {
            record.otherSizes += bySize[i].second;
            record.countBySize.erase(bySize[i].first);
        }
    }
    record.countBySize.emplace(size, 1);
}

}  // namespace

std::optional<double> SenderRecord::Rate() const {
    const std::chrono::duration<double> span = last - first;
    // Divides the count - 1 gaps by the span: 11 datagrams over 2 s give 5.0 per second.
    if (count < 2 || span.count() <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(count - 1) / span.count();
}

std::uint64_t SenderTally::Key(const Ipv4Endpoint& sender) {
    std::uint64_t key = sender.port;
    for (const std::uint8_t byte : sender.address) {
        key = (key << 8) | byte;
    }
    return key;
}

void SenderTally::Add(const Ipv4Endpoint& sender, std::size_t size,
                      std::span<const std::byte> payload,
                      std::chrono::system_clock::time_point received) {
    ++m_total;
    m_identifierCount += size == kGaugePacketSize + 4 ? 1 : 0;
    m_emptyCount += size == 0 ? 1 : 0;
    // Both lengths must be 92, so a datagram cut short on receipt is not taken as a gauge
    // datagram.
    const bool gauge = size == kGaugePacketSize && payload.size() == kGaugePacketSize;
    if (gauge) {
        ++m_gaugeCount;
        LastGaugeDatagram last{sender, {}};
        std::copy(payload.begin(), payload.end(), last.bytes.begin());
        m_lastGauge = last;
        CountGaugeSender(sender, received);
    }

    const std::uint64_t key = Key(sender);
    const auto known = m_index.find(key);
    // A folded sender's later datagrams go straight to the others. A sender left out of a full
    // m_folded gets a fresh record instead.
    if (known == m_index.end() && m_folded.contains(key)) {
        ++m_otherDatagrams;
        return;
    }
    std::size_t place = 0;
    if (known != m_index.end()) {
        place = known->second;
    } else {
        // Folding happens before appending, so the newcomer cannot be folded on arrival.
        if (m_senders.size() >= 2 * kKeptSenders) {
            FoldQuietSenders();
        }
        place = m_senders.size();
        m_senders.push_back(SenderRecord{sender, 0, {}, received, received});
        m_index.emplace(key, place);
    }
    SenderRecord& record = m_senders[place];
    ++record.count;
    CountSize(record, size);
    record.last = received;
}

void SenderTally::FoldQuietSenders() {
    // The count that the kKeptSenders-th busiest sender has; ties go by appearance.
    std::vector<std::size_t> byCount(m_senders.size());
    for (std::size_t i = 0; i < byCount.size(); ++i) {
        byCount[i] = i;
    }
    std::stable_sort(byCount.begin(), byCount.end(), [this](std::size_t a, std::size_t b) {
        return m_senders[a].count > m_senders[b].count;
    });
    std::vector<bool> kept(m_senders.size(), false);
    // Because the sort is stable, ties go to the earlier place, which keeps equally busy senders
    // in their order of appearance.
    for (std::size_t i = 0; i < kKeptSenders && i < byCount.size(); ++i) {
        kept[byCount[i]] = true;
    }
    std::vector<SenderRecord> keptSenders;
    keptSenders.reserve(2 * kKeptSenders);
    m_index.clear();
    for (std::size_t i = 0; i < m_senders.size(); ++i) {
        SenderRecord& record = m_senders[i];
        if (kept[i]) {
            m_index.emplace(Key(record.sender), keptSenders.size());
            keptSenders.push_back(std::move(record));
            continue;
        }
        ++m_otherSenders;
        m_otherDatagrams += record.count;
        if (m_folded.size() < kRememberedFolded) {
            m_folded.insert(Key(record.sender));
        }
    }
    m_senders = std::move(keptSenders);
}

void SenderTally::CountGaugeSender(const Ipv4Endpoint& sender,
                                   std::chrono::system_clock::time_point received) {
    const std::int64_t second =
        std::chrono::floor<std::chrono::seconds>(received.time_since_epoch()).count();
    // A new second settles the previous one first. On the first call, no sender has inSecond set,
    // so settling changes nothing.
    if (m_gaugeSecond != second) {
        SettleSecond(m_gaugeSenders, m_sharedSeconds);
        m_gaugeSecond = second;
    }
    const auto known = std::find_if(m_gaugeSenders.begin(), m_gaugeSenders.end(),
                                    [&](const GaugeSender& g) { return g.sender == sender; });
    if (known != m_gaugeSenders.end()) {
        ++known->count;
        ++known->inSecond;
        known->last = received;
    } else if (m_gaugeSenders.size() < kKeptGaugeSenders) {
        m_gaugeSenders.push_back({sender, 1, received, received, 0, 0, 1});
    } else {
        // The sender is only flagged here, so its datagrams count in m_gaugeCount but in no
        // per-sender figure.
        m_moreGaugeSenders = true;
    }
}

void SenderTally::SettleSecond(std::vector<GaugeSender>& senders, std::int64_t& sharedSeconds) {
    const auto sending = std::count_if(senders.begin(), senders.end(),
                                       [](const GaugeSender& g) { return g.inSecond > 0; });
    for (GaugeSender& gauge : senders) {
        // For example, if A sent 3 and B sent 1 in one second, both gain a shared second, A gains
        // 3 shared datagrams, B gains 1, and sharedSeconds grows by 1. A second with one sender
        // adds nothing.
        if (sending >= 2 && gauge.inSecond > 0) {
            ++gauge.sharedSeconds;
            gauge.sharedDatagrams += gauge.inSecond;
        }
        gauge.inSecond = 0;
    }
    sharedSeconds += sending >= 2 ? 1 : 0;
}

std::vector<GaugeSender> SenderTally::GaugeSenders() const {
    // The open second is settled in a copy, so the figures include it without changing the tally.
    // The local shared-second count is thrown away.
    std::vector<GaugeSender> senders = m_gaugeSenders;
    std::int64_t sharedSeconds = 0;
    SettleSecond(senders, sharedSeconds);
    return senders;
}

std::int64_t SenderTally::SharedSeconds() const {
    std::vector<GaugeSender> senders = m_gaugeSenders;
    std::int64_t sharedSeconds = m_sharedSeconds;
    SettleSecond(senders, sharedSeconds);
    return sharedSeconds;
}

void SenderTally::AddIPv6(const std::array<std::uint8_t, 16>& sender) {
    ++m_ipv6.count;
    auto& senders = m_ipv6.senders;
    if (senders.size() < kKeptIPv6Senders &&
        std::find(senders.begin(), senders.end(), sender) == senders.end()) {
        senders.push_back(sender);
    }
}
