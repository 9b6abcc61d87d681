#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What a feed sends and when: the synthetic profiles, or a replayed capture.
class FeedSource {
public:
    virtual ~FeedSource() = default;

    // When datagram `index` (0 for the first) is due, in seconds after the first
    // one; none when the source has no such datagram. Asked in order: for the
    // datagram last asked about or the one after it, so that a source may read
    // its datagrams as it goes.
    virtual std::optional<double> DueSeconds(std::int64_t index) = 0;

    // The bytes of datagram `index`, the one last asked about, built as it is
    // sent, `sinceStart` after the feed started.
    virtual std::vector<std::byte> Datagram(std::int64_t index,
                                            std::chrono::milliseconds sinceStart) = 0;
};
