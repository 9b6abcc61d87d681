#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "companions/common/port_holder.h"
#include "companions/feed/relay_loop.h"

// What the relay says. Every address in it is one the program formed itself (dotted
// numbers) or that the user gave, escaped; nothing of a datagram is ever shown.

// "Relaying UDP 0.0.0.0:40001 to the window at 127.0.0.1:40000 ...": said once it listens.
std::string FormatRelayStart(const std::string& listening, const std::string& window,
                             std::span<const std::string> copies);

// "in 1000/s, to the window 80/s, 12345 skipped as older": the live line, from the
// tally now and the one `since` ago.
std::string FormatRelayLiveLine(const RelayTally& now, const RelayTally& before,
                                std::chrono::steady_clock::duration since);

// The report when it ends: what it received, passed on, skipped and copied.
std::string FormatRelayReport(const RelayTally& tally, const std::string& window,
                              std::span<const std::string> copies);

// Why the relay cannot listen on `port`: one line naming who holds it.
std::string FormatRelayPortHeld(std::uint16_t port, const std::optional<PortHolder>& holder);
