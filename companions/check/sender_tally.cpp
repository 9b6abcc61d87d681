#include "companions/check/sender_tally.h"

#include <algorithm>

std::optional<double> SenderRecord::Rate() const {
    const std::chrono::duration<double> span = last - first;
    if (count < 2 || span.count() <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(count - 1) / span.count();
}

void SenderTally::Add(const SenderAddress& sender, std::size_t size,
                      std::span<const std::byte> payload,
                      std::chrono::system_clock::time_point received) {
    auto record = std::find_if(m_senders.begin(), m_senders.end(),
                               [&](const SenderRecord& known) { return known.sender == sender; });
    if (record == m_senders.end()) {
        record = m_senders.insert(m_senders.end(), SenderRecord{sender, 0, {}, received, received});
    }
    ++record->count;
    ++record->countBySize[size];
    record->last = received;
    ++m_total;

    if (size == kGaugePacketSize && payload.size() == kGaugePacketSize) {
        ++m_gaugeCount;
        LastGaugeDatagram last{sender, {}};
        std::copy(payload.begin(), payload.end(), last.bytes.begin());
        m_lastGauge = last;
    }
}
