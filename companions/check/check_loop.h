#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "companions/check/sender_tally.h"
#include "companions/check/udp_listener.h"

// Waits up to a time for one datagram, as UdpListener::Receive does.
using DatagramSource = std::function<std::optional<ReceivedDatagram>(
    std::span<std::byte> buffer, std::chrono::milliseconds timeout)>;

// Keeps one datagram somewhere (the --record file); yields a one-line reason when
// it cannot, which ends the run.
using DatagramKeeper =
    std::function<std::optional<std::string>(const ReceivedDatagram&, std::span<const std::byte>)>;

struct CheckProgress {
    const SenderTally& tally;
    std::chrono::steady_clock::duration elapsed;
};
using CheckProgressSink = std::function<void(const CheckProgress&)>;

struct CheckLoopSettings {
    std::optional<std::chrono::steady_clock::duration> listenFor;  // none: until stopped
    std::chrono::steady_clock::duration progressEvery = std::chrono::seconds(1);
};

struct CheckOutcome {
    SenderTally tally;
    std::chrono::steady_clock::duration listened{};
    bool interrupted = false;
    std::optional<std::string> keepError;  // why the keeper failed; the run stopped there
};

// Takes datagrams until the time is up or `stopRequested` is set, then takes those
// already waiting (up to a bound, so that a flood cannot hold the report back).
CheckOutcome RunCheck(const CheckLoopSettings& settings, const DatagramSource& receive,
                      const DatagramKeeper& keep, const CheckProgressSink& showProgress,
                      const std::atomic<bool>& stopRequested);

// The most datagrams taken after the listening time is over.
inline constexpr int kMaxDatagramsAfterStop = 4096;
