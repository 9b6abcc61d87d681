/*
 * Holds the shared pieces of report text: the senders for the sender table, and seconds and rates
 * to one decimal.
 */
#include "companions/check/report_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

// The pointers point into tally.Senders(), so they hold only until the tally changes. stable_sort
// keeps the tally's order of appearance among equal counts.
std::vector<const SenderRecord*> ReportedSenders(const SenderTally& tally) {
    std::vector<const SenderRecord*> senders;
    for (const SenderRecord& record : tally.Senders()) {
        senders.push_back(&record);
    }
    std::stable_sort(
        senders.begin(), senders.end(),
        [](const SenderRecord* a, const SenderRecord* b) { return a->count > b->count; });
    if (senders.size() > kReportedSenders) {
        senders.resize(kReportedSenders);
    }
    return senders;
}

std::string SecondsText(std::chrono::duration<double> seconds) {
    std::array<char, 64> text{};
    // Rounds to one decimal, so 9.96 seconds prints as "10.0 s".
    std::snprintf(text.data(), text.size(), "%.1f s", seconds.count());
    return text.data();
}

std::string RateText(double perSecond) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.1f/s", perSecond);
    return text.data();
}
