#include "companions/feed/profile_source.h"

#include "companions/feed/feed_loop.h"
#include "telemetry/gauge_datagram_writer.h"

std::optional<double> ProfileSource::DueSeconds(std::int64_t index) {
    return static_cast<double>(index) / m_rate;
}

std::vector<std::byte> ProfileSource::Datagram(std::int64_t index,
                                               std::chrono::milliseconds sinceStart) {
    const auto encoded = EncodeGaugeDatagram(m_packets.At({index, m_rate, sinceStart}));
    return SizedDatagram(encoded, m_size);
}
