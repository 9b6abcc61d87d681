#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "companions/feed/feed_profile.h"
#include "companions/feed/feed_source.h"

// The packets of one profile at a fixed rate, each sent as `size` bytes.
class ProfileSource : public FeedSource {
public:
    ProfileSource(FeedProfile profile, double rate, std::size_t size)
        : m_packets(profile), m_rate(rate), m_size(size) {}

    // Datagram i is due i/rate seconds after the first; there is no last one.
    std::optional<double> DueSeconds(std::int64_t index) override;
    std::vector<std::byte> Datagram(std::int64_t index,
                                    std::chrono::milliseconds sinceStart) override;

private:
    FeedPackets m_packets;
    double m_rate;
    std::size_t m_size;
};

// The datagram sent for a drive sample: the encoded packet cut short or padded
// with zeros to `size` bytes.
std::vector<std::byte> SizedDatagram(std::span<const std::byte> encoded, std::size_t size);
