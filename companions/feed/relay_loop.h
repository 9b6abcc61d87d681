#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "companions/feed/feed_socket.h"
#include "companions/feed/relay_listener.h"
#include "companions/feed/relay_pacer.h"

// What went to one destination.
struct RelayDelivery {
    std::int64_t sent = 0;
    std::int64_t failed = 0;                 // the system refused them
    std::optional<std::string> lastFailure;  // the system's last reason
};

struct RelayTally {
    std::int64_t received = 0;
    std::int64_t otherSizes = 0;  // received, not 92 bytes long: not for the window
    std::int64_t skipped = 0;     // 92 bytes, replaced by a newer one before they could go
    RelayDelivery window;
    std::vector<RelayDelivery> copies;  // one for each --also, in order
    std::chrono::steady_clock::duration elapsed{};
};

// Shown about every `every`; yields false when its output has gone, which ends the run.
struct RelayProgress {
    std::function<bool(const RelayTally&)> show;
    std::chrono::steady_clock::duration every = std::chrono::seconds(1);
};

// Takes the datagrams that arrive at `listener` until `stopRequested` is set: copies
// each to every socket of `copies`, in arrival order, and passes those of 92 bytes
// on to `window` as `pacer` lets them go; one still held at the end goes then.
RelayTally RunRelay(RelayListener& listener, RelayPacer& pacer, const FeedSocket& window,
                    std::span<const FeedSocket> copies, const RelayProgress& progress,
                    const std::atomic<bool>& stopRequested);
