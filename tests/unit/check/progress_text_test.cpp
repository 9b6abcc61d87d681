/*
 * Checks the progress line the checker rewrites while it listens: a SenderTally is fed IPv4
 * datagrams with their sender and IPv6 arrivals by count, and FormatProgressLine turns the tally,
 * the time so far and the total time into one line.
 */
#include "companions/check/progress_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(FormatProgressLine, CountsWhatCameSoFarOverIPv4AndIPv6) {
    const std::array<std::byte, 92> gauge{};
    const std::array<std::uint8_t, 16> ipv6{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    struct Case {
        std::string name;
        int ipv4;
        int ipv6;
        std::string line;
    };
    const Case cases[] = {
        {"Nothing", 0, 0, "7 s left: 0 datagrams from 0 senders, 0 of 92 bytes"},
        {"One", 1, 0, "7 s left: 1 datagram from 1 sender, 1 of 92 bytes"},
        // Datagrams over IPv6 are counted as they come, apart.
        {"OnlyIPv6", 0, 3, "7 s left: 0 datagrams from 0 senders, 0 of 92 bytes; 3 over IPv6"},
        {"Both", 2, 1, "7 s left: 2 datagrams from 1 sender, 2 of 92 bytes; 1 over IPv6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        for (int i = 0; i < c.ipv4; ++i) {
            tally.Add({{127, 0, 0, 1}, 5000}, gauge.size(), gauge, {});
        }
        for (int i = 0; i < c.ipv6; ++i) {
            tally.AddIPv6(ipv6);
        }
        // 10 s in all less 3 s gone shows as 7 s left.
        EXPECT_EQ(FormatProgressLine({tally, 3s}, 10s), c.line);
    }
}

// A line rewritten in place must fit the terminal's width: the senders go first.
TEST(FormatProgressLine, StaysWithinAnEightyColumnLine) {
    const std::array<std::byte, 92> gauge{};
    SenderTally tally;
    // 1200 ports from one address make 1200 senders; the line drops the sender count to stay
    // short.
    for (std::uint16_t port = 1; port <= 1200; ++port) {
        tally.Add({{10, 0, 0, 1}, port}, gauge.size(), gauge, {});
    }
    for (int i = 0; i < 123456; ++i) {
        tally.AddIPv6({});
    }
    const std::string line = FormatProgressLine({tally, 3s}, 9'999'999s);
    EXPECT_EQ(line, "9999996 s left: 1200 datagrams, 1200 of 92 bytes; 123456 over IPv6");
    // With no total time given the line must still stay under 80 columns.
    EXPECT_LE(FormatProgressLine({tally, 3s}, std::nullopt).size(), 79u);
}

}  // namespace
