/*
 * Tests RunFeed, which sends gauge datagrams to a DatagramSink at a set rate until a count, a
 * duration, a stop request or a failed send ends it, reporting progress through a callback along
 * the way. RecordingSink keeps each datagram and the moment it arrived, so both pacing and
 * contents can be checked. Options starts from the parsed defaults and changes only rate, count
 * and duration. Further tests cover the per-index packets of the busy profiles, SizedDatagram's
 * cutting and padding, and the text of the progress and final lines.
 */
#include "companions/feed/feed_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "companions/feed/demo_car.h"
#include "companions/feed/feed_options.h"
#include "companions/feed/feed_profile.h"
#include "companions/feed/profile_source.h"
#include "companions/feed/progress_line.h"
#include "telemetry/gauge_datagram_writer.h"

namespace {

using namespace std::chrono_literals;

// Keeps every datagram handed to it, and when it came.
struct RecordingSink {
    std::vector<std::vector<std::byte>> datagrams;
    std::vector<std::chrono::steady_clock::time_point> times;

    // The lambda captures this, so the sink must outlive the RunFeed call that uses it; returning
    // nullopt tells RunFeed the send succeeded.
    DatagramSink AsSink() {
        return [this](std::span<const std::byte> datagram) -> std::optional<std::string> {
            datagrams.emplace_back(datagram.begin(), datagram.end());
            times.push_back(std::chrono::steady_clock::now());
            return std::nullopt;
        };
    }
};

FeedOptions Options(double rate, std::optional<std::int64_t> count,
                    std::optional<double> duration = std::nullopt) {
    // Parsing no arguments yields the defaults; std::get would throw if the parse had failed.
    FeedOptions options = std::get<FeedOptions>(ParseFeedOptions({}));
    options.rate = rate;
    options.count = count;
    options.duration = duration;
    return options;
}

TEST(FeedLoop, SendsCountDecodableDatagramsNoFasterThanTheRate) {
    RecordingSink sink;
    const std::atomic<bool> stop{false};
    const auto started = std::chrono::steady_clock::now();
    // 20 datagrams at 200 a second are due at 0, 5, ..., 95 ms, which is why the run takes at
    // least 95 ms.
    const FeedOutcome outcome = RunFeed(Options(200, 20), sink.AsSink(), {}, stop);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.progress.sent, 20);
    ASSERT_EQ(sink.datagrams.size(), 20u);
    // Datagram i is due i/200 s after the run starts, and never goes before. How late
    // the first one goes depends on the machine, so the span from the first send to
    // the last is only bounded by the run.
    for (std::size_t i = 0; i < sink.times.size(); ++i) {
        // i * 5000 µs is i/200 s. For example, datagram 4 may not arrive before 20 ms minus the 1
        // µs allowed for clock rounding.
        EXPECT_GE(sink.times[i] - started, std::chrono::microseconds(i * 5000) - 1us)
            << "datagram " << i;
    }
    EXPECT_GE(took, 95ms);
    EXPECT_GT(outcome.progress.elapsed, 0ms);
    EXPECT_LE(outcome.progress.elapsed, took);

    // Time never goes backwards across datagrams, and the last one, due at 95 ms, carries a Time
    // of at least 95.
    std::int32_t previousTime = -1;
    for (const auto& datagram : sink.datagrams) {
        const auto packet = DecodeGaugePacket(datagram);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->Car, kDemoCarName);
        EXPECT_GE(packet->Time, previousTime);
        previousTime = packet->Time;
    }
    EXPECT_GE(previousTime, 95);
}

// The busy profiles follow the datagram's number, not the clock, so that a late
// datagram still differs from the one before it.
class FeedLoopProfile : public testing::TestWithParam<FeedProfile> {};

TEST_P(FeedLoopProfile, SendsThePacketsOfTheDatagramsIndex) {
    RecordingSink sink;
    const std::atomic<bool> stop{false};
    FeedOptions options = Options(1000, 30);
    options.profile = GetParam();
    RunFeed(options, sink.AsSink(), {}, stop);

    const FeedPackets expected(GetParam());
    ASSERT_EQ(sink.datagrams.size(), 30u);
    for (std::size_t i = 0; i < sink.datagrams.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        // Datagram i must equal FeedPackets' packet for index i at rate 1000, whenever it was
        // actually sent.
        EXPECT_EQ(DecodeGaugePacket(sink.datagrams[i]), expected.At({index, 1000, {}}))
            << "datagram " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Busy, FeedLoopProfile,
                         testing::Values(FeedProfile::Drive, FeedProfile::Worst));

TEST(FeedLoop, DurationCountsTheDatagramsDueWithinIt) {
    RecordingSink sink;
    const std::atomic<bool> stop{false};
    // Due at 0, 5, ..., 45 ms; the one due at 50 ms is not sent.
    const FeedOutcome outcome = RunFeed(Options(200, std::nullopt, 0.05), sink.AsSink(), {}, stop);
    EXPECT_EQ(outcome.progress.sent, 10);
    EXPECT_EQ(sink.datagrams.size(), 10u);
}

TEST(FeedLoop, StopsAtWhicheverLimitComesFirst) {
    RecordingSink byCount;
    RecordingSink byDuration;
    const std::atomic<bool> stop{false};
    // The count of 3 ends the first run long before its 1 s.
    RunFeed(Options(1000, 3, 1.0), byCount.AsSink(), {}, stop);
    // In 0.004 s at 1000 a second, datagrams are due at 0, 1, 2 and 3 ms, so four go out and the
    // count of 1000 is never reached.
    RunFeed(Options(1000, 1000, 0.004), byDuration.AsSink(), {}, stop);
    EXPECT_EQ(byCount.datagrams.size(), 3u);
    EXPECT_EQ(byDuration.datagrams.size(), 4u);
}

TEST(FeedLoop, StopRequestFinishesTheCurrentSendAndEnds) {
    std::atomic<bool> stop{false};
    int sends = 0;
    // The sink sets the flag during its third call; RunFeed must finish that send, send no fourth,
    // and report no error.
    const DatagramSink stopAfterThird = [&](std::span<const std::byte>) {
        if (++sends == 3) {
            stop.store(true);
        }
        return std::optional<std::string>{};
    };
    // Unlimited, and slow enough that only the stop can end it within the test.
    const FeedOutcome outcome = RunFeed(Options(100, std::nullopt), stopAfterThird, {}, stop);
    EXPECT_EQ(sends, 3);
    EXPECT_EQ(outcome.progress.sent, 3);
    EXPECT_FALSE(outcome.error);
}

TEST(FeedLoop, EndsAtTheFirstFailedSend) {
    const std::atomic<bool> stop{false};
    int sends = 0;
    // The failed second send is not counted as sent, its text is passed through unchanged as the
    // error, and nothing more is sent.
    const DatagramSink failSecond = [&](std::span<const std::byte>) -> std::optional<std::string> {
        if (++sends == 2) {
            return "network is unreachable";
        }
        return std::nullopt;
    };
    const FeedOutcome outcome = RunFeed(Options(1000, 10), failSecond, {}, stop);
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(outcome.progress.sent, 1);
    EXPECT_EQ(outcome.error, "network is unreachable");
}

TEST(FeedLoop, ReportsProgressWhileRunning) {
    RecordingSink sink;
    const std::atomic<bool> stop{false};
    std::vector<FeedProgress> reports;
    // This is a 1.2 s run at 1000 a second. Every report must come before the end, since each
    // counts fewer datagrams than the final total.
    const FeedOutcome outcome = RunFeed(
        Options(1000, std::nullopt, 1.2), sink.AsSink(),
        [&](const FeedProgress& progress) { reports.push_back(progress); }, stop);
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.size(), 3u);
    for (const FeedProgress& report : reports) {
        EXPECT_GT(report.sent, 0);
        EXPECT_LT(report.sent, outcome.progress.sent);
    }
}

class FeedLoopSize : public testing::TestWithParam<std::size_t> {};

TEST_P(FeedLoopSize, CutsShortOrPadsWithZeros) {
    const std::size_t size = GetParam();
    RecordingSink sink;
    const std::atomic<bool> stop{false};
    FeedOptions options = Options(1000, 2);
    options.size = size;
    RunFeed(options, sink.AsSink(), {}, stop);

    ASSERT_EQ(sink.datagrams.size(), 2u);
    for (const auto& datagram : sink.datagrams) {
        ASSERT_EQ(datagram.size(), size);
        // The leading bytes are the car's datagram, the rest zero.
        const std::size_t kept = std::min(size, kGaugePacketSize);
        if (kept > 8) {
            // When more than 8 bytes are kept, byte 4 of the encoded packet must read 'D'.
            EXPECT_EQ(static_cast<char>(datagram[4]), 'D');
        }
        EXPECT_TRUE(std::all_of(datagram.begin() + static_cast<std::ptrdiff_t>(kept),
                                datagram.end(), [](std::byte b) { return b == std::byte{0}; }));
    }
}

// 91, 92 and 93 sit around the 92-byte packet, and 0 and 1 cover an empty datagram and a one-byte
// one.
INSTANTIATE_TEST_SUITE_P(Sizes, FeedLoopSize, testing::Values(0, 1, 10, 91, 92, 93, 65507));

TEST(FeedLoop, SizedDatagramKeepsThePrefix) {
    const std::array<std::byte, 3> encoded = {std::byte{1}, std::byte{2}, std::byte{3}};
    // SizedDatagram keeps a prefix when the size is smaller and appends zero bytes when it is
    // larger.
    EXPECT_EQ(SizedDatagram(encoded, 2), (std::vector<std::byte>{std::byte{1}, std::byte{2}}));
    EXPECT_EQ(SizedDatagram(encoded, 5),
              (std::vector<std::byte>{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{0},
                                      std::byte{0}}));
}

struct ProgressCase {
    std::string name;
    std::int64_t sent;
    std::chrono::milliseconds elapsed;
    std::string progressLine;
    std::string finalLine;
};

// Gives gtest the case's name in its output instead of a dump of the struct.
void PrintTo(const ProgressCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedProgressLine : public testing::TestWithParam<ProgressCase> {};

TEST_P(FeedProgressLine, ShowsCountAndRateBetweenSends) {
    const FeedProgress progress{GetParam().sent, GetParam().elapsed};
    EXPECT_EQ(FormatProgressLine(progress), GetParam().progressLine);
    EXPECT_EQ(FormatFinalLine(progress), GetParam().finalLine);
}

// The rate is the gaps between sends over the elapsed time: (61 - 1) / 1 s gives 60.0, and (3 - 1)
// / 4 s gives 0.5. Both cases with 0 ms show - instead.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedProgressLine,
    testing::Values(
        ProgressCase{"NoneYet", 0, 0ms, "sent 0 datagrams, -/s", "sent 0 datagrams in 0.0 s, -/s"},
        ProgressCase{"OnlyOne", 1, 0ms, "sent 1 datagram, -/s", "sent 1 datagram in 0.0 s, -/s"},
        // 61 datagrams at 60 a second take one second, first to last.
        ProgressCase{"SixtyASecond", 61, 1000ms, "sent 61 datagrams, 60.0/s",
                     "sent 61 datagrams in 1.0 s, 60.0/s"},
        ProgressCase{"SlowerThanOneASecond", 3, 4000ms, "sent 3 datagrams, 0.5/s",
                     "sent 3 datagrams in 4.0 s, 0.5/s"}),
    [](const testing::TestParamInfo<ProgressCase>& testInfo) { return testInfo.param.name; });

}  // namespace
