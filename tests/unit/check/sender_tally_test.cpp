#include "companions/check/sender_tally.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

std::vector<std::byte> Filled(std::size_t size, std::byte value) {
    return std::vector<std::byte>(size, value);
}

TEST(SenderTally, KeepsSendersApartInTheOrderTheyAppeared) {
    const SenderAddress a{{127, 0, 0, 1}, 5000};
    const SenderAddress samePortOtherAddress{{127, 0, 0, 2}, 5000};
    const SenderAddress sameAddressOtherPort{{127, 0, 0, 1}, 5001};
    SenderTally tally;
    const auto datagram = Filled(92, std::byte{1});
    for (const SenderAddress& sender : {sameAddressOtherPort, a, samePortOtherAddress, a}) {
        tally.Add(sender, datagram.size(), datagram, Time{});
    }
    ASSERT_EQ(tally.Senders().size(), 3u);
    EXPECT_EQ(tally.Senders()[0].sender, sameAddressOtherPort);
    EXPECT_EQ(tally.Senders()[1].sender, a);
    EXPECT_EQ(tally.Senders()[1].count, 2);
    EXPECT_EQ(tally.Senders()[2].sender, samePortOtherAddress);
    EXPECT_EQ(tally.Total(), 4);
}

TEST(SenderTally, CountsEachSizeAndKeepsTheLastDatagramOf92Bytes) {
    const SenderAddress a{{10, 0, 0, 1}, 1};
    const SenderAddress b{{10, 0, 0, 2}, 2};
    SenderTally tally;
    const auto first = Filled(92, std::byte{1});
    const auto last = Filled(92, std::byte{2});
    const auto longer = Filled(96, std::byte{3});
    tally.Add(a, first.size(), first, Time{});
    tally.Add(b, last.size(), last, Time{});
    tally.Add(a, longer.size(), longer, Time{});
    tally.Add(a, longer.size(), longer, Time{});

    EXPECT_EQ(tally.GaugeCount(), 2);
    EXPECT_EQ(tally.Senders()[0].countBySize,
              (std::map<std::size_t, std::int64_t>{{92, 1}, {96, 2}}));
    EXPECT_EQ(tally.Senders()[1].countBySize, (std::map<std::size_t, std::int64_t>{{92, 1}}));
    ASSERT_TRUE(tally.LastGauge().has_value());
    EXPECT_EQ(tally.LastGauge()->sender, b);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), tally.LastGauge()->bytes.begin()));
}

TEST(SenderRecord, RateIsOverTheTimeBetweenFirstAndLast) {
    struct Case {
        const char* name;
        std::vector<std::chrono::milliseconds> arrivals;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {"One", {0ms}, std::nullopt},
        {"TwoAtOnce", {5ms, 5ms}, std::nullopt},
        {"TwoHalfASecondApart", {0ms, 500ms}, 2.0},
        {"ElevenOverTwoSeconds",
         {0ms, 200ms, 400ms, 600ms, 800ms, 1000ms, 1200ms, 1400ms, 1600ms, 1800ms, 2000ms},
         5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        const auto datagram = Filled(92, std::byte{0});
        for (const auto arrival : c.arrivals) {
            tally.Add({{1, 2, 3, 4}, 9}, datagram.size(), datagram, Time{} + 1h + arrival);
        }
        EXPECT_EQ(tally.Senders().at(0).Rate(), c.rate);
    }
}

}  // namespace
