/*
 * Formats the feed's progress text: a running line with the count sent and the measured rate, and
 * a final line that adds the elapsed seconds. Both build on the same count and rate pieces, so the
 * two lines share their wording.
 */
#include "companions/feed/progress_line.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "companions/common/list_text.h"

namespace {

std::string RateText(const FeedProgress& progress) {
    const auto rate = progress.ActualRate();
    // With no measured rate the line shows "-/s" in place of a number.
    if (!rate) {
        return "-/s";
    }
    std::array<char, 32> text{};
    // One decimal, e.g. a rate of 59.96 reads "60.0/s".
    std::snprintf(text.data(), text.size(), "%.1f/s", *rate);
    return text.data();
}

std::string DatagramsText(const FeedProgress& progress) {
    return "sent " + Counted(progress.sent, "datagram", "datagrams");
}

}  // namespace

std::string FormatProgressLine(const FeedProgress& progress) {
    return DatagramsText(progress) + ", " + RateText(progress);
}

std::string FormatFinalLine(const FeedProgress& progress) {
    std::array<char, 32> seconds{};
    // Elapsed time in seconds with one decimal, e.g. 20 600 ms prints as 20.6.
    std::snprintf(seconds.data(), seconds.size(), "%.1f",
                  std::chrono::duration<double>(progress.elapsed).count());
    return DatagramsText(progress) + " in " + seconds.data() + " s, " + RateText(progress);
}
