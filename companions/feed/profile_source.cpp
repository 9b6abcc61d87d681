/*
 * Builds the synthetic feed: datagram i falls i/rate seconds after the first, and each is the
 * profile's packet for that index and elapsed time, encoded and then fitted to the configured
 * size.
 */
#include "companions/feed/profile_source.h"

#include <algorithm>

#include "telemetry/gauge_datagram_writer.h"

std::optional<double> ProfileSource::DueSeconds(std::int64_t index) {
    return static_cast<double>(index) / m_rate;
}

std::vector<std::byte> ProfileSource::Datagram(std::int64_t index,
                                               std::chrono::milliseconds sinceStart) {
    const auto encoded = EncodeGaugeDatagram(m_packets.At({index, m_rate, sinceStart}));
    return SizedDatagram(encoded, m_size);
}

std::vector<std::byte> SizedDatagram(std::span<const std::byte> encoded, std::size_t size) {
    std::vector<std::byte> datagram(size);
    // The vector starts zero-filled, so 50 encoded bytes with size 64 leave 14 zeros, and with
    // size 32 only the first 32 go.
    std::copy_n(encoded.begin(), std::min(size, encoded.size()), datagram.begin());
    return datagram;
}
