#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "companions/check/sender_tally.h"

// The figures and the senders the report and its advice write alike.

// The rows of the sender table, busiest first; the rest are summed in one line.
inline constexpr std::size_t kReportedSenders = 10;

// The senders the table shows: the busiest, ties in the order they appeared.
std::vector<const SenderRecord*> ReportedSenders(const SenderTally& tally);

// "10.0 s".
std::string SecondsText(std::chrono::duration<double> seconds);

// "61.5/s".
std::string RateText(double perSecond);
