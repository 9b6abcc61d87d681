/*
 * Checks SkippedPackets two ways. SkippedPacketsText turns the counts and the listening port into
 * one sentence. Count adds one to the field that matches a SkipReason, and Total sums all fields.
 * Reasons with a count of zero are left out, and the others keep a fixed order.
 */
#include <gtest/gtest.h>

#include <string>

#include "companions/capture/datagram_selection.h"

namespace {

TEST(SkippedPackets, SaysHowManyWereSkippedAndWhy) {
    struct Case {
        const char* name;
        SkippedPackets skipped;
        std::uint16_t port;
        std::string text;
    };
    // Worked: 6 + 5 + 4 + 3 + 2 + 1 gives "skipped 21 packets". "packet" is singular only for a
    // total of 1. All zero gives the empty string.
    const Case cases[] = {
        {"nothing", {}, 40000, ""},
        {"one to another port",
         {.otherPort = 1},
         40000,
         "skipped 1 packet: 1 to other ports than 40000"},
        {"one fragment", {.fragment = 1}, 40000, "skipped 1 packet: 1 fragment"},
        {"every reason, in a fixed order",
         {.otherPort = 6,
          .notUdpOverIPv4 = 5,
          .fragment = 4,
          .cutShort = 3,
          .damaged = 2,
          .otherLinkType = 1},
         20777,
         "skipped 21 packets: 6 to other ports than 20777, 5 not UDP over IPv4, 4 fragments, 3 "
         "cut short by the snapshot length, 2 with damaged headers, 1 on link types not read "
         "here"},
        {"only the reasons that count",
         {.notUdpOverIPv4 = 2, .damaged = 1},
         40000,
         "skipped 3 packets: 2 not UDP over IPv4, 1 with damaged headers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SkippedPacketsText(c.skipped, c.port), c.text);
    }
}

TEST(SkippedPackets, CountsEachReasonInItsOwnPlace) {
    SkippedPackets skipped;
    // Nine reasons: NotUdpOverIPv4 twice, OtherLinkType three times and the rest once. Each field
    // must hold its own count, and Total must be 9.
    for (const SkipReason reason :
         {SkipReason::OtherPort, SkipReason::NotUdpOverIPv4, SkipReason::NotUdpOverIPv4,
          SkipReason::Fragment, SkipReason::CutShort, SkipReason::Damaged,
          SkipReason::OtherLinkType, SkipReason::OtherLinkType, SkipReason::OtherLinkType}) {
        skipped.Count(reason);
    }
    EXPECT_EQ(skipped.otherPort, 1);
    EXPECT_EQ(skipped.notUdpOverIPv4, 2);
    EXPECT_EQ(skipped.fragment, 1);
    EXPECT_EQ(skipped.cutShort, 1);
    EXPECT_EQ(skipped.damaged, 1);
    EXPECT_EQ(skipped.otherLinkType, 3);
    EXPECT_EQ(skipped.Total(), 9);
}

}  // namespace
