#pragma once

#include <chrono>
#include <cstdint>

// One datagram's place in a feed.
struct DatagramMoment {
    std::int64_t index = 0;  // 0 for the first datagram
    double rate = 1;         // datagrams per second
    // Since the feed started, as measured when the datagram is sent.
    std::chrono::milliseconds sinceStart{};

    // When the datagram was due, index/rate seconds after the first, in whole
    // milliseconds: at up to 1000 a second no two datagrams share one.
    std::chrono::milliseconds Due() const;
};
