/*
 * Tests SenderTally, which takes each received datagram through Add with its sender, size, bytes
 * and arrival time, and keeps one record per IPv4 address and port in the order senders first
 * appeared. Each record counts datagrams overall and by size and holds first and last times, from
 * which SenderRecord::Rate is derived. Datagrams of 92 bytes are followed apart: they are counted,
 * the latest one's sender and bytes are kept, and their senders are listed up to
 * kKeptGaugeSenders. Records and sizes are capped, and what falls outside is still counted in
 * OtherSenders, OtherSendersDatagrams and otherSizes, so the totals stay exact.
 */
#include "companions/check/sender_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// Builds a datagram of the given length with every byte set to value, so a test can tell datagrams
// of the same size apart by their contents.
std::vector<std::byte> Filled(std::size_t size, std::byte value) {
    return std::vector<std::byte>(size, value);
}

// A sender is the address and port together: the three endpoints each differ in one or the other,
// so they make three records. The second datagram from a adds to its record instead of making a
// fourth, so after four Adds Total is 4 and a's count is 2.
TEST(SenderTally, KeepsSendersApartInTheOrderTheyAppeared) {
    const Ipv4Endpoint a{{127, 0, 0, 1}, 5000};
    const Ipv4Endpoint samePortOtherAddress{{127, 0, 0, 2}, 5000};
    const Ipv4Endpoint sameAddressOtherPort{{127, 0, 0, 1}, 5001};
    SenderTally tally;
    const auto datagram = Filled(92, std::byte{1});
    for (const Ipv4Endpoint& sender : {sameAddressOtherPort, a, samePortOtherAddress, a}) {
        tally.Add(sender, datagram.size(), datagram, Time{});
    }
    ASSERT_EQ(tally.Senders().size(), 3u);
    EXPECT_EQ(tally.Senders()[0].sender, sameAddressOtherPort);
    EXPECT_EQ(tally.Senders()[1].sender, a);
    EXPECT_EQ(tally.Senders()[1].count, 2);
    EXPECT_EQ(tally.Senders()[2].sender, samePortOtherAddress);
    EXPECT_EQ(tally.Total(), 4);
}

// Of the four datagrams only first and last are 92 bytes long, so GaugeCount is 2. The two of 96
// bytes added afterwards are counted by size under a, but they do not replace last as LastGauge.
TEST(SenderTally, CountsEachSizeAndKeepsTheLastDatagramOf92Bytes) {
    const Ipv4Endpoint a{{10, 0, 0, 1}, 1};
    const Ipv4Endpoint b{{10, 0, 0, 2}, 2};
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
    // last is filled with 2 and first with 1, so matching bytes shows that the later 92-byte
    // datagram, from b, took the place of the one kept from a.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), tally.LastGauge()->bytes.begin()));
}

// The rate is the datagrams after the first over the seconds between the first and last arrival.
// Two arrivals half a second apart give 1 / 0.5 = 2, and eleven spread over two seconds give 10 /
// 2 = 5. A single arrival, or all arrivals at the same instant, give no rate.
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

// A new source port per datagram, or every size there is: what is kept stays
// bounded, the busiest sender stays in it, and every datagram is still counted once.
TEST(SenderTally, StaysBoundedWhateverTheSendersDo) {
    SenderTally tally;
    const Ipv4Endpoint busy{{192, 168, 1, 9}, 20777};
    const auto datagram = Filled(92, std::byte{0});
    constexpr int kOneOffSenders = 100'000;
    for (int i = 0; i < kOneOffSenders; ++i) {
        const auto port = static_cast<std::uint16_t>(1 + i % 60000);
        const auto third = static_cast<std::uint8_t>(i / 60000);
        tally.Add({{10, 0, third, 1}, port}, datagram.size(), datagram, Time{});
        // The busy sender sends on i = 0, 100, 200 and so on, 1000 datagrams in all, which is
        // busyCount below.
        if (i % 100 == 0) {
            tally.Add(busy, datagram.size(), datagram, Time{});
        }
    }
    const std::int64_t busyCount = kOneOffSenders / 100;
    EXPECT_LE(tally.Senders().size(), 2 * SenderTally::kKeptSenders);
    EXPECT_EQ(tally.Total(), kOneOffSenders + busyCount);
    std::int64_t kept = 0;
    for (const SenderRecord& record : tally.Senders()) {
        kept += record.count;
    }
    // Each datagram lands either in a kept record or in OtherSendersDatagrams, never in both.
    EXPECT_EQ(kept + tally.OtherSendersDatagrams(), tally.Total());
    // Likewise each of the 100,001 distinct endpoints is either a kept record or one of
    // OtherSenders.
    EXPECT_EQ(static_cast<std::int64_t>(tally.Senders().size()) + tally.OtherSenders(),
              kOneOffSenders + 1);
    const auto found = std::find_if(tally.Senders().begin(), tally.Senders().end(),
                                    [&](const SenderRecord& r) { return r.sender == busy; });
    ASSERT_NE(found, tally.Senders().end());
    EXPECT_EQ(found->count, busyCount);

    SenderTally sizes;
    const Ipv4Endpoint one{{10, 0, 0, 1}, 1};
    std::int64_t of92 = 0;
    for (std::size_t size = 0; size < 5000; ++size) {
        // Every size divisible by 7, 0 included, is sent as 92 bytes, and size 92 itself is not
        // divisible by 7. So 715 + 1 = 716 datagrams are of 92 bytes, and the other 4284 each have
        // a size that is seen only once.
        const std::size_t sent = size % 7 == 0 ? 92 : size;
        of92 += sent == 92 ? 1 : 0;
        const auto bytes = Filled(sent, std::byte{0});
        sizes.Add(one, sent, bytes, Time{});
    }
    const SenderRecord& record = sizes.Senders().at(0);
    EXPECT_LE(record.countBySize.size(), 2 * SenderTally::kKeptSizes);
    EXPECT_EQ(record.countBySize.at(92), of92);  // the most common size is kept exactly
    // otherSizes holds the datagrams whose sizes fell out of countBySize, so together with the
    // kept entries it adds up to the 5000 sent.
    std::int64_t bySize = record.otherSizes;
    for (const auto& entry : record.countBySize) {
        bySize += entry.second;
    }
    EXPECT_EQ(bySize, 5000);
}

TEST(SenderTally, KeepsTheSendersOf92BytesWithTheirTimes) {
    SenderTally tally;
    const Ipv4Endpoint a{{10, 0, 0, 1}, 1};
    const Ipv4Endpoint b{{10, 0, 0, 2}, 2};
    const auto gauge = Filled(92, std::byte{0});
    const auto other = Filled(96, std::byte{0});
    tally.Add(a, gauge.size(), gauge, Time{} + 1s);
    // b's 96-byte datagram at 2 s does not make b a gauge sender, so b's first time below is that
    // of its 92-byte datagram at 4 s.
    tally.Add(b, other.size(), other, Time{} + 2s);
    tally.Add(a, gauge.size(), gauge, Time{} + 3s);
    tally.Add(b, gauge.size(), gauge, Time{} + 4s);
    ASSERT_EQ(tally.GaugeSenders().size(), 2u);
    EXPECT_EQ(tally.GaugeSenders()[0].sender, a);
    EXPECT_EQ(tally.GaugeSenders()[0].count, 2);
    EXPECT_EQ(tally.GaugeSenders()[0].first, Time{} + 1s);
    EXPECT_EQ(tally.GaugeSenders()[0].last, Time{} + 3s);
    EXPECT_EQ(tally.GaugeSenders()[1].first, Time{} + 4s);
    EXPECT_EQ(tally.IdentifierCount(), 1);
    EXPECT_FALSE(tally.MoreGaugeSenders());
    // Ten more 92-byte senders, on one address with ports 10 to 19, bring the list to its cap, and
    // MoreGaugeSenders then reports that some were left out.
    for (std::uint16_t port = 10; port < 20; ++port) {
        tally.Add({{10, 0, 0, 3}, port}, gauge.size(), gauge, Time{});
    }
    EXPECT_EQ(tally.GaugeSenders().size(), SenderTally::kKeptGaugeSenders);
    EXPECT_TRUE(tally.MoreGaugeSenders());
}

}  // namespace
