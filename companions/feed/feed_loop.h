#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "companions/feed/feed_options.h"

struct FeedProgress {
    std::int64_t sent = 0;
    // From the first send to the latest one.
    std::chrono::steady_clock::duration elapsed{};

    // Datagrams per second over the intervals between sends; none before the second.
    std::optional<double> ActualRate() const;
};

// Hands one datagram on; yields a message when it could not be sent.
using DatagramSink = std::function<std::optional<std::string>(std::span<const std::byte>)>;
using ProgressSink = std::function<void(const FeedProgress&)>;

struct FeedOutcome {
    FeedProgress progress;
    std::optional<std::string> error;  // the send failure that ended the run
};

inline constexpr std::chrono::milliseconds kFeedProgressInterval{500};

// The datagram sent for a drive sample: the encoded packet cut short or padded
// with zeros to `size` bytes.
std::vector<std::byte> SizedDatagram(std::span<const std::byte> encoded, std::size_t size);

// Sends the packets of options.profile to `sink` at options.rate, datagram i being due i/rate
// seconds after the first, until options.count datagrams are sent, the next one
// would be due at or after options.duration, the sink fails or `stopRequested` is
// set (checked before each send and whenever a wait is interrupted by a signal).
// Falling behind is made up by sending at once, so the average rate does not drift.
// `progress` is called about every kFeedProgressInterval.
FeedOutcome RunFeed(const FeedOptions& options, const DatagramSink& sink,
                    const ProgressSink& progress, const std::atomic<bool>& stopRequested);
