#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "companions/check/check_setting.h"
#include "companions/check/sender_tally.h"
#include "companions/common/port_holder.h"
#include "ui/poll_period.h"

// What the check tells a user to do: the checklist when nothing arrived, the notes
// on IPv6, fast senders and senders at the same time, and what to do about the
// program that holds the port. Each piece is wrapped for the report, or empty
// when it has nothing to say.

// The rate above which the window no longer shows every datagram: one a tick.
inline constexpr double kWindowDatagramsPerSecond = static_cast<double>(kPollsPerSecond);

// Senders of 92-byte datagrams are warned of as sending at the same time when they
// both sent in at least this many of the same seconds of the clock: a stray datagram
// is not such a sender.
inline constexpr std::int64_t kSharedSecondsWarned = 2;

// What to check when nothing arrived: the sender's aim, the firewall, the port.
std::string Checklist(const CheckSetting& setting);

// The datagrams that came over IPv6, where the window does not listen.
std::string IPv6Note(const SenderTally& tally, const CheckSetting& setting);

// Whether a sender of 92-byte datagrams sent faster than the window shows them,
// which the report explains with the socket's queue (CheckSetting::queueDatagrams).
bool HasFastGaugeSender(const SenderTally& tally);

// A note for each sender of the table faster than the window shows datagrams.
std::string FastSendersNote(const SenderTally& tally, std::optional<std::int64_t> queue);

// Senders of 92-byte datagrams that sent in the same seconds.
std::string TwoSendersWarning(const SenderTally& tally);

// What to say when the port cannot be bound because `holder` has it; none when
// the system does not name the holder.
std::string FormatPortHeld(const std::optional<PortHolder>& holder, HostSystem system);

// Whether `name` is the window program's executable ("dashmere", "dashmere.exe").
bool IsDashmereProgram(std::string_view name);
