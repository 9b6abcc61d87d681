#include "companions/feed/replay_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "companions/capture/pcap_writer.h"
#include "companions/feed/feed_loop.h"

namespace {

using namespace std::chrono_literals;

// A capture of one datagram per stamp, datagram i's payload being the single byte i.
std::vector<std::byte> CaptureAt(std::initializer_list<std::chrono::microseconds> stamps) {
    const auto header = PcapFileHeader();
    std::vector<std::byte> file(header.begin(), header.end());
    const std::chrono::system_clock::time_point recorded{1'700'000'000s};
    std::byte index{0};
    for (const auto stamp : stamps) {
        const std::byte payload[] = {index};
        index = static_cast<std::byte>(std::to_integer<int>(index) + 1);
        const CapturedDatagram datagram{{127, 0, 0, 1},   50000,  {127, 0, 0, 1}, 40000,
                                        recorded + stamp, payload};
        const auto record = PcapRecord(datagram);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

ReplaySource SourceOf(std::vector<std::byte> file, double speed) {
    auto source = ReplaySource::FromCapture(std::move(file), speed);
    if (const auto* error = std::get_if<PcapReadError>(&source)) {
        ADD_FAILURE() << error->message;
    }
    return std::get<ReplaySource>(std::move(source));
}

TEST(ReplaySource, DueTimesAreTheRecordedGapsDividedBySpeed) {
    struct Case {
        const char* name;
        double speed;
        std::vector<double> due;
    };
    // Recorded 0, 0.5, 1.5 s, then a stamp that went back to 1.25 s.
    const Case cases[] = {
        {"as recorded", 1, {0, 0.5, 1.5, 1.25}},
        {"twice as fast", 2, {0, 0.25, 0.75, 0.625}},
        {"half as fast", 0.5, {0, 1, 3, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source =
            SourceOf(CaptureAt({0us, 500'000us, 1'500'000us, 1'250'000us}), c.speed);
        ASSERT_EQ(source.DatagramCount(), c.due.size());
        for (std::size_t i = 0; i < c.due.size(); ++i) {
            const auto due = source.DueSeconds(static_cast<std::int64_t>(i));
            ASSERT_TRUE(due.has_value());
            EXPECT_DOUBLE_EQ(*due, c.due[i]) << "datagram " << i;
        }
        EXPECT_FALSE(source.DueSeconds(static_cast<std::int64_t>(c.due.size())).has_value());
    }
}

TEST(ReplaySource, StampsBeforeTheFirstAreDueAtOnce) {
    // A capture whose clock stepped back: the second datagram is overdue, and the
    // feed sends it straight after the first rather than waiting or failing.
    auto source = SourceOf(CaptureAt({2'000'000us, 0us, 2'000'100us}), 1);
    EXPECT_LT(*source.DueSeconds(1), 0);
    std::vector<int> sent;
    const std::atomic<bool> stop{false};
    const auto outcome = RunFeed(
        source, {},
        [&sent](std::span<const std::byte> datagram) -> std::optional<std::string> {
            sent.push_back(std::to_integer<int>(datagram[0]));
            return std::nullopt;
        },
        {}, stop);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 2}));
}

TEST(ReplaySource, FeedSendsThePayloadsInOrderWithinTheLimits) {
    struct Case {
        const char* name;
        FeedLimits limits;
        std::vector<int> sent;
    };
    // Recorded 1 ms apart and replayed at speed 1000: due 0, 1, 2, 3 and 4 µs after
    // the first, so that even a loaded machine sends them at once.
    const Case cases[] = {
        {"the whole capture", {}, {0, 1, 2, 3, 4}},
        {"the first three by count", {3, std::nullopt}, {0, 1, 2}},
        {"those due within 2.5 µs", {std::nullopt, 2.5e-6}, {0, 1, 2}},
        {"a count beyond the capture", {100, std::nullopt}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = SourceOf(CaptureAt({0ms, 1ms, 2ms, 3ms, 4ms}), 1000);
        std::vector<int> sent;
        const std::atomic<bool> stop{false};
        const auto outcome = RunFeed(
            source, c.limits,
            [&sent](std::span<const std::byte> datagram) -> std::optional<std::string> {
                EXPECT_EQ(datagram.size(), 1u);
                sent.push_back(std::to_integer<int>(datagram[0]));
                return std::nullopt;
            },
            {}, stop);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.progress.sent, static_cast<std::int64_t>(c.sent.size()));
        EXPECT_EQ(sent, c.sent);
    }
}

TEST(LoadReplay, ExplainsWhatIsWrongWithTheFile) {
    const std::string directory = testing::TempDir();
    const auto write = [&directory](const std::string& name, std::vector<std::byte> bytes) {
        const std::string path = directory + "/replay_source_test_" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    auto noUdp = CaptureAt({0us});
    noUdp[24 + 16 + 9] = std::byte{6};  // the one packet is TCP
    auto cut = CaptureAt({0us, 1us});
    cut.resize(cut.size() - 2);
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"a file that is not there", directory + "/replay_source_test_missing",
         "cannot open " + directory + "/replay_source_test_missing: No such file or directory"},
        {"a cut record", write("cut", cut), ": at byte 69: the record claims 29 bytes"},
        {"nothing to replay", write("tcp", noUdp),
         ": no UDP datagram over IPv4 in the capture (skipped 1 packet that is not UDP over "
         "IPv4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = LoadReplay(c.path, 1);
        const auto* error = std::get_if<std::string>(&loaded);
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
        EXPECT_TRUE(error->starts_with("cannot open") || error->starts_with(c.path)) << *error;
    }
    auto loaded = LoadReplay(write("good", CaptureAt({0us, 1us})), 1);
    ASSERT_TRUE(std::holds_alternative<ReplaySource>(loaded));
    EXPECT_EQ(std::get<ReplaySource>(loaded).DatagramCount(), 2u);
}

}  // namespace
