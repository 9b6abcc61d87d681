#pragma once

#include <cstddef>
#include <string>

#include "companions/check/check_setting.h"
#include "companions/check/sender_tally.h"
#include "companions/common/program_failure.h"

// Exit statuses, as the usage text and the manual list them.
inline constexpr int kExitGaugeDatagrams = 0;
// Datagrams arrived, but none the window shows: of other sizes, or over IPv6 only.
inline constexpr int kExitOtherSizesOrIPv6Only = 1;
// 2, a bad command line or a recording that cannot be written: kExitUsage.
inline constexpr int kExitNothing = 3;
inline constexpr int kExitPortHeld = 4;

// What a datagram of `size` bytes means to the window, as one sentence.
std::string SizeMeaning(std::size_t size);

// The report printed when listening ends: a row per sender, what each size seen
// means, the last readout the window would show, the advice that applies, and the
// verdict last; when nothing arrived, the checklist instead.
std::string FormatCheckReport(const SenderTally& tally, const CheckSetting& setting);

int CheckExitStatus(const SenderTally& tally);
