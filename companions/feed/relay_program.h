#pragma once

#include <atomic>

#include "companions/feed/feed_options.h"

// Exit statuses of --relay besides 0 and kExitUsage (which a loop gets too).
inline constexpr int kExitRelayPortHeld = 4;

// dashmere-feed --relay: opens the destinations and the relay's port, says so,
// relays until `stopRequested` is set, reports, and yields the exit status. Its
// one-line failures and its report are written here.
int RunRelayProgram(const FeedOptions& options, const std::atomic<bool>& stopRequested);
