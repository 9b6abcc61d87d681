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
#include "companions/feed/feed_source.h"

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

// When a feed ends, besides the end of its source.
struct FeedLimits {
    std::optional<std::int64_t> count{};
    std::optional<double> duration{};  // seconds: nothing due at or after it is sent
};

// Sends the datagrams of `source` to `sink`, each at its due time after the first,
// until limits.count datagrams are sent, the next one would be due at or after
// limits.duration, the source has no more, the sink fails or `stopRequested` is
// set (checked before each send and whenever a wait is interrupted by a signal).
// Falling behind is made up by sending at once, so the average pace does not drift.
// `progress` is called about every kFeedProgressInterval.
FeedOutcome RunFeed(FeedSource& source, const FeedLimits& limits, const DatagramSink& sink,
                    const ProgressSink& progress, const std::atomic<bool>& stopRequested);

// The feed of options.profile at options.rate, datagram i being due i/rate seconds
// after the first, within options.count and options.duration.
FeedOutcome RunFeed(const FeedOptions& options, const DatagramSink& sink,
                    const ProgressSink& progress, const std::atomic<bool>& stopRequested);
