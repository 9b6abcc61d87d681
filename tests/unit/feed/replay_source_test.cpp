/*
 * Tests replaying a pcap capture as a feed. CaptureAt builds a capture in memory with one
 * single-byte datagram per time stamp, SourceOf wraps it in a ReplaySource for port 40000, and
 * DueTimes and Sent drain a source either by asking each index's due time until none is left or by
 * running it through RunFeed. The tests cover how speed and the longest wait reshape recorded
 * gaps, stopping between records, stamps earlier than the first, count and time limits, and, for
 * files on disk, what OpenReplay refuses and how the end of a replayed capture is described.
 */
#include "companions/feed/replay_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "companions/capture/pcap_writer.h"
#include "companions/feed/feed_loop.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 40000;

// A capture of one datagram per stamp, datagram i's payload being the single byte i.
std::string CaptureAt(std::initializer_list<std::chrono::microseconds> stamps,
                      std::uint16_t port = kPort) {
    // The file header is 24 bytes, which the offsets in the file tests count on.
    const auto header = PcapFileHeader();
    std::string file(reinterpret_cast<const char*>(header.data()), header.size());
    // A fixed recording start, so the stamps are plain offsets from it.
    const std::chrono::system_clock::time_point recorded{1'700'000'000s};
    std::byte index{0};
    for (const auto stamp : stamps) {
        const std::byte payload[] = {index};
        index = static_cast<std::byte>(std::to_integer<int>(index) + 1);
        const CapturedDatagram datagram{{{{127, 0, 0, 1}, 50000}, {{127, 0, 0, 1}, port}, payload},
                                        recorded + stamp};
        const auto record = PcapRecord(datagram);
        file.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return file;
}

// A stop flag that nothing ever sets.
const std::atomic<bool> kNeverStopped{false};

ReplaySource SourceOf(std::string file, ReplayPace pace,
                      std::vector<std::string>* notices = nullptr,
                      const std::atomic<bool>& stop = kNeverStopped) {
    return ReplaySource(
        std::make_unique<std::istringstream>(std::move(file)), kPort, pace,
        [notices](const std::string& line) {
            if (notices != nullptr) {
                notices->push_back(line);
            }
        },
        stop);
}

// Every due time the source gives, in order, until it has no more.
std::vector<double> DueTimes(ReplaySource& source) {
    std::vector<double> due;
    for (std::int64_t i = 0;; ++i) {
        // Indexes are asked in increasing order from 0; a nullopt ends the list.
        const auto seconds = source.DueSeconds(i);
        if (!seconds) {
            return due;
        }
        // Asked again, as the feed does after a wait, it is the same.
        EXPECT_EQ(source.DueSeconds(i), seconds);
        due.push_back(*seconds);
    }
}

// The payload bytes the feed sends from `source`, in order.
std::vector<int> Sent(ReplaySource& source, const FeedLimits& limits = {}) {
    std::vector<int> sent;
    // This run's own stop flag, never set, so only the source's end or the limits stop it.
    const std::atomic<bool> stop{false};
    const auto outcome = RunFeed(
        source, limits,
        [&sent](std::span<const std::byte> datagram) -> std::optional<std::string> {
            EXPECT_EQ(datagram.size(), 1u);
            sent.push_back(std::to_integer<int>(datagram[0]));
            return std::nullopt;
        },
        {}, stop);
    EXPECT_FALSE(outcome.error);
    // The feed's own count of sent datagrams must match what reached the sender.
    EXPECT_EQ(outcome.progress.sent, static_cast<std::int64_t>(sent.size()));
    return sent;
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
        auto source = SourceOf(CaptureAt({0us, 500'000us, 1'500'000us, 1'250'000us}), {c.speed});
        const auto due = DueTimes(source);
        ASSERT_EQ(due.size(), c.due.size());
        for (std::size_t i = 0; i < due.size(); ++i) {
            EXPECT_DOUBLE_EQ(due[i], c.due[i]) << "datagram " << i;
        }
        // No gap here reaches the default longest wait, so none is shortened.
        EXPECT_EQ(source.ShortenedGaps(), 0);
    }
}

TEST(ReplaySource, LongGapsAreShortenedToTheLongestWait) {
    struct Case {
        const char* name;
        std::initializer_list<std::chrono::microseconds> stamps;
        ReplayPace pace;
        std::vector<double> due;
        std::int64_t shortened;
    };
    // A pace is {speed, longest wait in seconds}. In the fourth case 10 s is cut to 5, the step
    // back of 8 s gives 5 - 8 = -3, and 20 s counts from the latest stamp, 10 s, so 10 s is cut to
    // 5 and gives 5 + 5 = 10.
    const Case cases[] = {
        {"one long gap: the pace after it is kept",
         {0s, 100'000s, 100'000s + 500ms, 100'001s},
         {1, 5},
         {0, 5, 5.5, 6},
         1},
        {"the gap as waited, after the speed", {0s, 20s, 30s}, {2, 5}, {0, 5, 10}, 1},
        {"the speed brings the gap within the limit", {0s, 20s}, {4, 5}, {0, 5}, 0},
        {"a clock stepping back is no gap; the way forward again counts from the latest",
         {0s, 10s, 2s, 20s},
         {1, 5},
         {0, 5, -3, 10},
         2},
        {"a shorter limit", {0s, 1s, 2s}, {1, 0.25}, {0, 0.25, 0.5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notices;
        auto source = SourceOf(CaptureAt(c.stamps), c.pace, &notices);
        const auto due = DueTimes(source);
        ASSERT_EQ(due.size(), c.due.size());
        for (std::size_t i = 0; i < due.size(); ++i) {
            EXPECT_NEAR(due[i], c.due[i], 1e-9) << "datagram " << i;
        }
        EXPECT_EQ(source.ShortenedGaps(), c.shortened);
        // The first gap shortened is told as it happens; the count comes at the end.
        EXPECT_EQ(notices.size(), c.shortened > 0 ? 1u : 0u);
    }

    std::vector<std::string> notices;
    auto source = SourceOf(CaptureAt({0s, 100'000s}), {1, 5}, &notices);
    DueTimes(source);
    ASSERT_EQ(notices.size(), 1u);
    // Datagrams are counted from 1 in the notice, so the second one is datagram 2.
    EXPECT_EQ(notices[0],
              "datagram 2 was due 100000 s after the one before; sending it after 5 s (--max-gap)");
}

// An interruption stops the reading between records, however many are left, and
// the capture is then neither said to be whole nor cut.
TEST(ReplaySource, StopsReadingWhenInterrupted) {
    std::atomic<bool> stop{false};
    // stop is held by reference, so setting it later is seen by the source.
    auto source = SourceOf(CaptureAt({0us, 1us, 2us}), {}, nullptr, stop);
    ASSERT_TRUE(source.DueSeconds(0).has_value());
    ASSERT_TRUE(source.DueSeconds(1).has_value());
    stop = true;
    EXPECT_FALSE(source.DueSeconds(2).has_value());
    // The reader has not reached an end, so nothing about the capture's end is said.
    EXPECT_EQ(source.Reader().End(), CaptureEnd::NotYet);
    EXPECT_TRUE(DescribeReplayEnd("F", source).lines.empty());
}

TEST(ReplaySource, StampsBeforeTheFirstAreDueAtOnce) {
    // A capture whose clock stepped back: the second datagram is overdue, and the
    // feed sends it straight after the first rather than waiting or failing.
    auto source = SourceOf(CaptureAt({2'000'000us, 0us, 2'000'100us}), {});
    // The second stamp is 2 s before the first, so its due time is negative.
    EXPECT_EQ(Sent(source), (std::vector<int>{0, 1, 2}));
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
        auto source = SourceOf(CaptureAt({0ms, 1ms, 2ms, 3ms, 4ms}), {1000});
        EXPECT_EQ(Sent(source, c.limits), c.sent);
    }
}

class ReplayFiles : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = m_directory + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Of this test program's own, so that runs side by side do not meet.
    std::string m_directory =
        testing::TempDir() + "/replay_source_test_" + std::to_string(::getpid());

    // Runs before each test so Write always has its directory.
    void SetUp() override { std::filesystem::create_directories(m_directory); }
};

TEST_F(ReplayFiles, RefusesWhatCannotBeReplayedBeforeSendingAnything) {
    std::string tcp = CaptureAt({0us});
    // 24 bytes of file header, 16 of record header, then byte 9 of the IPv4 header, its protocol
    // field, set to 6.
    tcp[24 + 16 + 9] = 6;  // the one packet is TCP
    std::string cutFirst = CaptureAt({0us});
    // Dropping the last byte cuts the only record: it claims 29 bytes (20 IPv4, 8 UDP and the
    // payload) and 28 are left.
    cutFirst.pop_back();
    struct Case {
        const char* name;
        std::string path;
        int exitStatus;
        std::string message;  // the whole line, or for a system's reason its start
    };
    // Exit status 2 where the file cannot be opened or read as a capture, 1 where it holds nothing
    // to send.
    const Case cases[] = {
        {"a file that is not there", m_directory + "/missing", 2,
         "cannot open " + m_directory + "/missing: No such file or directory"},
        {"a directory", m_directory, 2,
         m_directory + ": at byte 0: reading failed: Is a directory"},
        {"not a capture", Write("text", "hello, world\n"), 2,
         m_directory + "/text: at byte 0: not a pcap or pcapng capture: unknown magic number"},
        {"only TCP", Write("tcp", tcp), 1,
         m_directory +
             "/tcp: nothing to send: no UDP datagram over IPv4 to port 40000 in the capture; "
             "skipped 1 packet: 1 not UDP over IPv4"},
        {"only other ports", Write("others", CaptureAt({0us, 1us}, 53)), 1,
         m_directory +
             "/others: nothing to send: no UDP datagram over IPv4 to port 40000 in the capture; "
             "skipped 2 packets: 2 to other ports than 40000"},
        {"its one record cut", Write("cut", cutFirst), 1,
         m_directory +
             "/cut: nothing to send: no UDP datagram over IPv4 to port 40000 in the capture; at "
             "byte 24: the file ends in a cut record (the record claims 29 bytes, but only 28 "
             "follow)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // OpenReplay gives either a refusal or a source; each case must give the refusal.
        auto opened = OpenReplay(c.path, kPort, {}, {}, kNeverStopped);
        const auto* refusal = std::get_if<ReplayRefusal>(&opened);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->exitStatus, c.exitStatus);
        EXPECT_EQ(refusal->message, c.message);
    }
}

TEST_F(ReplayFiles, SaysHowTheCaptureEndedOnceReplayed) {
    const std::string whole = CaptureAt({0us, 1us, 2us});
    std::string withOthers = CaptureAt({0us});
    const std::string other = CaptureAt({1us}, 53);
    // Dropping the second capture's 24-byte file header leaves its record straight after the
    // first.
    withOthers += other.substr(24);
    std::string damaged = whole;
    // Records are 16 + 29 = 45 bytes, so the third starts at 114, and its header's bytes 4 to 7
    // are the stamp's fraction, here 4294967295 at byte 118.
    damaged.replace(24 + 45 + 45 + 4, 4, "\xFF\xFF\xFF\xFF");  // the third record's fraction
    struct Case {
        const char* name;
        std::string file;
        std::vector<int> sent;
        std::vector<std::string> lines;
        bool failed;
    };
    const Case cases[] = {
        {"whole", whole, {0, 1, 2}, {}, false},
        {"with a datagram to another port",
         withOthers,
         {0},
         {"F: skipped 1 packet: 1 to other ports than 40000"},
         false},
        {"cut in its last record",
         whole.substr(0, whole.size() - 1),
         {0, 1},
         {"F: at byte 114: the file ends in a cut record (the record claims 29 bytes, but only 28 "
          "follow); every whole record before it was replayed"},
         false},
        {"damaged after two datagrams",
         damaged,
         {0, 1},
         {"F: at byte 118: the time stamp's fraction 4294967295 is not below 1000000"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At speed 1000 the microsecond gaps become nanoseconds, so all is sent at once; each case
        // overwrites the same file.
        auto opened = OpenReplay(Write("capture", c.file), kPort, {1000}, {}, kNeverStopped);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ReplaySource>>(opened));
        auto& source = *std::get<std::unique_ptr<ReplaySource>>(opened);
        EXPECT_EQ(Sent(source), c.sent);
        const ReplayEnding ending = DescribeReplayEnd("F", source);
        EXPECT_EQ(ending.lines, c.lines);
        // Only the damaged record counts as failed; a cut last record and skipped packets are told
        // but do not.
        EXPECT_EQ(ending.failed, c.failed);
    }
}

}  // namespace
