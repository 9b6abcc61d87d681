#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "companions/check/firewall_state.h"
#include "companions/check/sender_tally.h"
#include "companions/common/port_holder.h"
#include "companions/common/program_failure.h"

// Exit statuses, as the usage text and the manual list them.
inline constexpr int kExitGaugeDatagrams = 0;
inline constexpr int kExitOtherSizesOnly = 1;
// 2, a bad command line or a recording that cannot be written: kExitUsage.
inline constexpr int kExitNothing = 3;
inline constexpr int kExitPortHeld = 4;

// The system the check runs on: whose firewall commands and process tools it names.
enum class HostSystem { Linux, Windows };

struct CheckSetting {
    std::chrono::duration<double> listened{};
    bool interrupted = false;
    std::vector<std::string> localAddresses;  // dotted, loopback excluded
    HostSystem system = HostSystem::Linux;
    FirewallState firewall{};
    // How many 92-byte datagrams the socket's queue holds at its default size; none
    // when unknown (MeasureDefaultQueue)
    std::optional<std::int64_t> queueDatagrams = std::nullopt;
};

// How a --record run went, for the report's last line.
struct RecordingSummary {
    std::string path;
    std::int64_t datagrams = 0;
    std::uint64_t bytes = 0;   // the file's size
    bool leftAsItWas = false;  // nothing arrived and the file there was kept
    std::optional<std::uint64_t> limitReached = std::nullopt;  // the --record-limit that stopped it
    std::int64_t notRecorded = 0;                              // datagrams after the limit
};

// The rows of the sender table, busiest first; the rest are summed in one line.
inline constexpr std::size_t kReportedSenders = 10;

// The rate above which the window no longer shows every datagram: one a tick.
inline constexpr double kWindowDatagramsPerSecond = 100;

// Senders of 92-byte datagrams are warned of as sending at the same time when they
// both sent in at least this many of the same seconds of the clock: a stray datagram
// is not such a sender.
inline constexpr std::int64_t kSharedSecondsWarned = 2;

// Whether a sender of 92-byte datagrams sent faster than the window shows them,
// which the report explains with the socket's queue (CheckSetting::queueDatagrams).
bool HasFastGaugeSender(const SenderTally& tally);

// "192.168.1.5:40001".
std::string SenderText(const SenderAddress& sender);

// What a datagram of `size` bytes means to the window, as one sentence.
std::string SizeMeaning(std::size_t size);

// The report printed when listening ends: a row per sender, what each size seen
// means, the last readout the window would show, and the verdict last; when
// nothing arrived, the checklist instead.
std::string FormatCheckReport(const SenderTally& tally, const CheckSetting& setting);

// "Recorded 12 datagrams (1,544 bytes) to FILE.", after a line on the size limit
// when it stopped the recording.
std::string FormatRecordingSummary(const RecordingSummary& summary);

int CheckExitStatus(const SenderTally& tally);

// What to say when the port cannot be bound because `holder` has it; none when
// the system does not name the holder.
std::string FormatPortHeld(const std::optional<PortHolder>& holder, HostSystem system);

// Whether `name` is the window program's executable ("dashmere", "dashmere.exe").
bool IsDashmereProgram(std::string_view name);
