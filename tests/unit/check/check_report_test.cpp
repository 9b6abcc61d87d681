/*
 * Tests the text the check prints: SizeMeaning and CheckExitStatus for datagram sizes,
 * FormatCheckReport for a SenderTally, FormatPortHeld when the port is taken,
 * FormatRecordingSummary, and AddReachableAddress. Helpers build tallies: Add passes a payload
 * with its own length as the size, Datagram encodes a GaugePacket, and Arrived merges several
 * senders' schedules into arrival order. A CheckSetting gives the listening time, whether it was
 * interrupted, this machine's addresses and the host system, and optionally the firewall state and
 * socket queue size. Unwrapped lets prose be compared wherever it was wrapped.
 */
#include "companions/check/check_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "companions/check/check_advice.h"
#include "companions/check/local_addresses.h"
#include "companions/check/recording_summary.h"
#include "telemetry/gauge_datagram_writer.h"
#include "telemetry/gauge_flags.h"
#include "tests/support/text_lines.h"

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

const Ipv4Endpoint kSenderA{{127, 0, 0, 1}, 51234};
const Ipv4Endpoint kSenderB{{192, 168, 1, 5}, 40001};

// Filler bytes. The tests rely on length alone, so a Bytes(92) counts as a 92-byte datagram.
std::vector<std::byte> Bytes(std::size_t size) {
    return std::vector<std::byte>(size, std::byte{0x5A});
}

std::vector<std::byte> Datagram(const GaugePacket& packet) {
    // The encoded datagram copied into a vector so that Add can take it like any other payload.
    const auto bytes = EncodeGaugeDatagram(packet);
    return {bytes.begin(), bytes.end()};
}

void Add(SenderTally& tally, const Ipv4Endpoint& sender, const std::vector<std::byte>& payload,
         Time when = Time{}) {
    // The received size is the payload's own size here. The partial-bytes test calls tally.Add
    // itself to pass a size larger than the bytes.
    tally.Add(sender, payload.size(), payload, when);
}

struct SizeCase {
    std::size_t size;
    std::string meaning;
};

TEST(SizeMeaning, SaysWhatTheWindowDoesWithEachSize) {
    const std::string ignored = "not this format, and ignored.";
    // 92 is shown, 96 is 4 more and gets advice about an appended identifier, 0 has its own
    // message, and every other length shares one.
    const SizeCase cases[] = {
        {92, "the window shows them."},
        {96,
         "4 bytes more than the 92 the window takes, so it ignores them whole.\n"
         "  The sender probably appends an identifier: switch that off in its settings."},
        {91, ignored},
        {93, ignored},
        {0, "empty, with no telemetry in them, and ignored."},
        {64, ignored},
        {184, ignored},  // two datagrams' worth in one
        {65507, ignored},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(SizeMeaning(c.size), c.meaning) << c.size << " bytes";
    }
}

struct ExitCase {
    std::string name;
    std::vector<std::size_t> sizes;
    int status;
};

TEST(CheckExitStatus, FollowsWhatArrived) {
    // One 92-byte datagram gives kExitGaugeDatagrams even among others. Other sizes alone,
    // including 0, give kExitOtherSizesOrIPv6Only, and nothing at all gives kExitNothing.
    const ExitCase cases[] = {
        {"Nothing", {}, kExitNothing},
        {"OneOf92", {92}, kExitGaugeDatagrams},
        {"IdentifierAppended", {96, 96}, kExitOtherSizesOrIPv6Only},
        {"ShortOnly", {91}, kExitOtherSizesOrIPv6Only},
        {"EmptyDatagram", {0}, kExitOtherSizesOrIPv6Only},
        {"OneOf92AmongOthers", {96, 91, 92, 96}, kExitGaugeDatagrams},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        for (const std::size_t size : c.sizes) {
            Add(tally, kSenderA, Bytes(size));
        }
        EXPECT_EQ(CheckExitStatus(tally), c.status);
    }
}

class CheckReportOfArrivals : public testing::Test {
protected:
    void SetUp() override {
        GaugePacket first;
        first.Time = 100;
        GaugePacket last;
        last.Time = 250;
        last.Car = u"AB\u00E9";
        last.Gear = 3;
        last.Speed = 10.0f;
        last.RPM = 850.5f;
        last.Fuel = 0.5f;
        last.EngTemp = -5.25f;
        last.Flags =
            gauge_flags::kShiftLight | gauge_flags::kHeadlights | gauge_flags::kKilometres | 0x3C00;

        // A fixed start in whole seconds, so every arrival falls in a known second of the run.
        const Time start{std::chrono::seconds(1'700'000'000)};
        // A sends 92-byte datagrams at 60/s, B a 96-byte one first, then the last 92.
        for (int i = 0; i < 61; ++i) {
            Add(m_tally, kSenderA, Datagram(first), start + i * 1000ms / 60);
        }
        Add(m_tally, kSenderB, Bytes(96), start);
        Add(m_tally, kSenderB, Bytes(91), start + 1s);
        Add(m_tally, kSenderB, Datagram(last), start + 2s);
        m_report = FormatCheckReport(m_tally, {10.04s, false, {"10.0.0.7"}, HostSystem::Linux});
    }

    SenderTally m_tally;
    std::string m_report;
};

TEST_F(CheckReportOfArrivals, ListsEachSenderOnAnAlignedRow) {
    const std::vector<std::string> lines = Lines(m_report);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Listened on 0.0.0.0:40000 for 10.0 s.");
    EXPECT_EQ(lines[2], "From               Datagrams    Rate  Sizes");
    // Rows sort by count, 61 before 3, and each row lists its sizes from smallest to largest.
    EXPECT_EQ(lines[3], "127.0.0.1:51234           61  60.0/s  61 of 92 bytes");
    // The sizes that do not fit an 80-column line go on in their column.
    EXPECT_EQ(lines[4], "192.168.1.5:40001          3   1.0/s  1 of 91 bytes, 1 of 92 bytes,");
    // The continuation starts at column 38, under "Sizes", so the row stays within 80 columns.
    EXPECT_EQ(lines[5], "                                      1 of 96 bytes");
}

TEST_F(CheckReportOfArrivals, ExplainsEachSizeSeenOnce) {
    for (const std::size_t size : {std::size_t{91}, std::size_t{92}, std::size_t{96}}) {
        // A size gets one explanation line however many senders sent it; 92 came from both.
        const std::string line = std::to_string(size) + " bytes: " + SizeMeaning(size) + "\n";
        const std::size_t at = m_report.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(m_report.find(line, at + 1), std::string::npos) << line;
    }
}

TEST_F(CheckReportOfArrivals, ShowsTheLastReadoutAsTheWindowWould) {
    // Read from B's datagram at start + 2 s, the last 92-byte one to arrive. Speed 10.0 shows as
    // 36 kmh (× 3.6), Fuel 0.5 as 50 %, é as UTF-8 bytes C3 A9, and the set flags by name in this
    // order.
    const std::string expected =
        "The last datagram of 92 bytes, from 192.168.1.5:40001, shows:\n"
        "Time: 250 ms\n"
        "Car: AB\xC3\xA9\n"
        "Gear: 3\n"
        "Speed: 36.000000 kmh\n"
        "RPM: 850.500000\n"
        "Turbo: 0.000000 BAR\n"
        "Fuel: 50.000000 %\n"
        "Engine: -5.250000 C\n"
        "Oil: 0.000000 BAR\n"
        "Throttle: 0.000000 %\n"
        "Brake: 0.000000 %\n"
        "Clutch: 0.000000 %\n"
        "Marks on: Headlights, Shift light, KM\n";
    EXPECT_TRUE(Contains(m_report, expected)) << m_report;
}

TEST_F(CheckReportOfArrivals, EndsWithTheVerdict) {
    // 62 is A's 61 plus B's last, and the 2 of other sizes are B's 96 and 91. When anything
    // arrived, the report says nothing of the firewall.
    EXPECT_TRUE(
        m_report.ends_with("\nVerdict: the window would show these datagrams (62 "
                           "datagrams of 92 bytes).\nIt ignores the 2 of other sizes.\n"))
        << m_report;
    EXPECT_FALSE(Contains(m_report, "firewall"));
}

TEST(CheckReport, ListsTheBusiestSendersAndSumsTheRest) {
    SenderTally tally;
    std::int64_t total = 0;
    // Sender 10.0.0.i sends i datagrams a second apart, 325 in all.
    for (std::uint8_t i = 1; i <= 25; ++i) {
        for (int n = 0; n < i; ++n) {
            Add(tally, {{10, 0, 0, i}, 7}, Bytes(91), Time{} + n * 1s);
            ++total;
        }
    }
    const std::string report = FormatCheckReport(tally, {10s, false, {}, HostSystem::Linux});
    const std::vector<std::string> lines = Lines(report);
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[2].substr(0, 4), "From");
    EXPECT_TRUE(lines[3].starts_with("10.0.0.25:7 ")) << lines[3];
    EXPECT_TRUE(lines[12].starts_with("10.0.0.16:7 ")) << lines[12];
    // 16 + … + 25 = (16 + 25) × 10 / 2 = 205, so the rest come to 325 − 205 = 120 datagrams.
    const std::int64_t shown = (16 + 25) * 10 / 2;
    EXPECT_EQ(lines[13],
              "and 15 more senders, with " + std::to_string(total - shown) + " datagrams");
}

// A single datagram has no rate: its column is left empty, not a dash or "-/s".
TEST(CheckReport, LeavesTheRateOutWhereThereIsNoSpanToMeasure) {
    SenderTally tally;
    Add(tally, kSenderA, Bytes(91));
    // B's two datagrams share one instant, so they too span no time and get no rate. B still lists
    // first, having more.
    Add(tally, kSenderB, Bytes(91), Time{} + 1s);
    Add(tally, kSenderB, Bytes(91), Time{} + 1s);
    const std::vector<std::string> lines =
        Lines(FormatCheckReport(tally, {1s, false, {}, HostSystem::Linux}));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "192.168.1.5:40001          2        2 of 91 bytes");
    EXPECT_EQ(lines[4], "127.0.0.1:51234            1        1 of 91 bytes");
}

// The car's name is the sender's bytes: a terminal must not obey them.
TEST(CheckReport, EscapesTheControlCharactersASenderPutsInTheCarName) {
    struct Case {
        std::u16string car;
        std::string shown;
    };
    // ESC, CR, the C1 control U+009B and DEL each become a lowercase \xNN, while é passes as its
    // UTF-8 bytes. No raw ESC may reach the report.
    const Case cases[] = {
        {u"\x1b[8m", "Car: \\x1b[8m\n"},
        {u"A\rB", "Car: A\\x0dB\n"},
        {u"\u009b2J", "Car: \\x9b2J\n"},
        {u"\x7f\u00e9", "Car: \\x7f\xC3\xA9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        GaugePacket packet;
        packet.Car = c.car;
        SenderTally tally;
        Add(tally, kSenderA, Datagram(packet));
        const std::string report = FormatCheckReport(tally, {1s, false, {}, HostSystem::Linux});
        EXPECT_TRUE(Contains(report, c.shown)) << report;
        EXPECT_FALSE(Contains(report, "\x1b")) << report;
    }
}

// The report's prose as one line: where it is wrapped does not matter here.
std::string Unwrapped(const std::string& text) {
    // Turns every newline and run of spaces into one space and drops leading ones, so "a\n  b"
    // becomes "a b".
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == ' ') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += c;
        }
    }
    return line;
}

// One sender's schedule: `count` datagrams from `start`, one every `every`.
struct Sent {
    Ipv4Endpoint sender;
    int count;
    Time start;
    std::chrono::microseconds every;
};

// What the senders sent, added in the order it arrived, as the check counts it.
SenderTally Arrived(const std::vector<Sent>& sent) {
    std::vector<std::pair<Time, Ipv4Endpoint>> arrivals;
    for (const Sent& each : sent) {
        for (int i = 0; i < each.count; ++i) {
            arrivals.emplace_back(each.start + i * each.every, each.sender);
        }
    }
    // A stable sort keeps senders that share a stamp in the order they are listed in `sent`.
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    SenderTally tally;
    for (const auto& [when, sender] : arrivals) {
        // Each arrival is a default encoded GaugePacket, so every datagram here is 92 bytes.
        Add(tally, sender, Datagram(GaugePacket{}), when);
    }
    return tally;
}

TEST(CheckReport, WarnsOfSendersInTheSameSecondsOnlyWithNumbers) {
    const Ipv4Endpoint c{{10, 0, 0, 3}, 3};
    struct Case {
        std::string name;
        std::vector<Sent> sent;
        std::string warning;  // empty: none
    };
    const Time t{std::chrono::seconds(1'700'000'000)};
    const std::string warning = "Warning: 2 senders sent datagrams of 92 bytes in the same seconds";
    // In TwoAtOnce, A sends from t to about t + 1 s and B from t + 0.2 s to t + 1.2 s, both in
    // seconds 0 and 1 of the run, hence "2 seconds". In AnotherSenderOncePerSecond, B's five fall
    // at t + 2.5 s to t + 6.5 s, five seconds in which A at 60/s sent 300. One or two stray
    // datagrams, or senders in separate seconds, give no warning.
    const Case cases[] = {
        {"OneAt60", {{kSenderA, 61, t, 16667us}}, ""},
        {"TwoAtOnce",
         {{kSenderA, 61, t, 16667us}, {kSenderB, 31, t + 200ms, 33333us}},
         warning + " (2 seconds of this run): 127.0.0.1:51234 sent 61 and 192.168.1.5:40001 "
                   "sent 31 in those seconds. The window shows each datagram as it comes, so "
                   "its readout alternates between them. Let one sender send at a time."},
        {"OneAfterTheOther", {{kSenderA, 61, t, 16667us}, {kSenderB, 61, t + 2s, 16667us}}, ""},
        // A stray datagram from another sender while one sends for 100 s.
        {"AStrayDatagram80sBeforeTheEnd",
         {{kSenderA, 6001, t, 16667us}, {kSenderB, 1, t + 20s, 1s}},
         ""},
        {"TwoStrayDatagramsInOneSecond",
         {{kSenderA, 6001, t, 16667us}, {kSenderB, 2, t + 20s, 500ms}},
         ""},
        {"AnotherSenderOncePerSecond",
         {{kSenderA, 601, t, 16667us}, {kSenderB, 5, t + 2500ms, 1s}},
         warning + " (5 seconds of this run): 127.0.0.1:51234 sent 300 and 192.168.1.5:40001 "
                   "sent 5 in those seconds."},
        {"ThreeAtOnce",
         {{kSenderA, 61, t, 16667us}, {kSenderB, 61, t, 16667us}, {c, 121, t, 8334us}},
         "Warning: 3 senders sent datagrams of 92 bytes in the same seconds (2 seconds of this "
         "run): 127.0.0.1:51234 sent 61, 192.168.1.5:40001 sent 61 and 10.0.0.3:3 sent 121 in "
         "those seconds."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const SenderTally tally = Arrived(k.sent);
        const std::string report = FormatCheckReport(tally, {10s, false, {}, HostSystem::Linux});
        // Rows without a warning must show no "Warning:" at all. Rows with one must hold its text,
        // compared unwrapped, and every report still ends with a verdict.
        EXPECT_EQ(Contains(report, "Warning:"), !k.warning.empty()) << report;
        if (!k.warning.empty()) {
            EXPECT_TRUE(Contains(Unwrapped(report), k.warning)) << report;
        }
        EXPECT_TRUE(Contains(report, "\nVerdict: ")) << report;
    }
}

TEST(CheckReport, SaysHowLateTheWindowShowsAFasterSenderAndWhatToRunInstead) {
    const Ipv4Endpoint c{{10, 0, 0, 3}, 3};
    struct Case {
        std::string name;
        std::vector<Sent> sent;
        std::optional<std::int64_t> queue;
        std::vector<std::string> notes;  // one for each sender faster than 100/s
    };
    const Time t{std::chrono::seconds(1'700'000'000)};
    const std::string late =
        ", faster than the window's 100/s. The window shows one datagram per 10 ms, so this "
        "sender's datagrams queue up in the socket and are shown late";
    const std::string relay =
        " For the newest instead, run `dashmere-feed --relay 40001` and aim the sender at port "
        "40001: the relay passes datagrams to the window at a pace it keeps up with.";
    // The window takes 100/s. At 200/s a 256-datagram queue grows by 100/s and is full after 2.56
    // s, shown as 2.6 s, and it drains in 256 / 100 = 2.6 s. At 1000/s, 4500 fill in 4500 / 900 =
    // 5.0 s and each waits 4500 / 100 = 45.0 s. At 20000/s, 256 fill in about 0.013 s. Exactly
    // 100/s is not faster.
    const Case cases[] = {
        {"OneAt60", {{kSenderA, 61, t, 16667us}}, 256, {}},
        {"OneAt100", {{kSenderA, 101, t, 10000us}}, 256, {}},
        {"OneAt200",
         {{kSenderA, 201, t, 5000us}},
         256,
         {"127.0.0.1:51234 sends 200.0/s" + late +
          ": at this rate the socket's queue, which holds about 256 of them here, is full "
          "after 2.6 s, and from then on each is shown about 2.6 s after it came, while the "
          "system drops the newest." +
          relay}},
        {"OneAt1000WithALargerQueue",
         {{kSenderA, 1001, t, 1000us}},
         4500,
         {"127.0.0.1:51234 sends 1000.0/s" + late +
          ": at this rate the socket's queue, which holds about 4500 of them here, is full "
          "after 5.0 s, and from then on each is shown about 45.0 s after it came"}},
        {"AFloodFillsTheQueueAtOnce",
         {{kSenderA, 20001, t, 50us}},
         256,
         {"sends 20000.0/s" + late +
          ": at this rate the socket's queue, which holds about 256 of "
          "them here, is full after less than 0.1 s"}},
        {"QueueUnknown",
         {{kSenderA, 201, t, 5000us}},
         std::nullopt,
         {"127.0.0.1:51234 sends 200.0/s" + late +
          ", and once the socket's queue is full the system drops the newest." + relay}},
        {"OneFastAmongThree",
         {{kSenderA, 61, t, 16667us}, {kSenderB, 61, t, 16667us}, {c, 1001, t, 1000us}},
         256,
         {"10.0.0.3:3 sends 1000.0/s" + late}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const SenderTally tally = Arrived(k.sent);
        EXPECT_EQ(HasFastGaugeSender(tally), !k.notes.empty());
        CheckSetting setting{10s, false, {}, HostSystem::Linux};
        // Left unset, the queue's size is unknown, and the note gives no times.
        setting.queueDatagrams = k.queue;
        const std::string report = FormatCheckReport(tally, setting);
        EXPECT_FALSE(Contains(report, "skips")) << report;
        EXPECT_EQ(Contains(report, "faster than the window's 100/s"), !k.notes.empty()) << report;
        for (const std::string& note : k.notes) {
            EXPECT_TRUE(Contains(Unwrapped(report), note)) << report;
        }
    }
}

// A fast sender of other sizes is never shown, late or not; it is no sender to relay.
TEST(CheckReport, SaysNothingOfTheQueueForAFastSenderOfOtherSizes) {
    SenderTally tally;
    // 501 datagrams 2 ms apart make 500/s, but all are 96 bytes.
    for (int i = 0; i < 501; ++i) {
        Add(tally, kSenderA, Bytes(96), Time{} + i * 2ms);
    }
    EXPECT_FALSE(HasFastGaugeSender(tally));
    EXPECT_FALSE(Contains(FormatCheckReport(tally, {1s, false, {}, HostSystem::Linux}),
                          "faster than the window's"));
}

TEST(CheckReport, SaysWhereToAimASenderThatCameOverIPv6) {
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    // Printed in its compressed form, 2001:db8::5.
    const std::array<std::uint8_t, 16> remote = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                                 0,    0,    0,    0,    0, 0, 0, 5};
    struct Case {
        std::string name;
        std::array<std::uint8_t, 16> from;
        bool alsoIPv4;
        std::string note;
    };
    const Case cases[] = {
        {"Localhost", loopback, false,
         "3 datagrams came over IPv6 (from ::1), to [::]:40000.\n"
         "The window listens on IPv4 only and does not receive them. Aim the sender at\n"
         "127.0.0.1 instead of ::1 or \"localhost\".\n"},
        {"AnotherMachine", remote, true,
         "3 datagrams came over IPv6 (from 2001:db8::5), to [::]:40000.\n"
         "The window listens on IPv4 only and does not receive them. Aim the sender at an\n"
         "IPv4 address of this machine (192.168.1.20).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        for (int i = 0; i < 3; ++i) {
            // Three arrivals from one address: a count of 3, with one sender named.
            tally.AddIPv6(c.from);
        }
        if (c.alsoIPv4) {
            Add(tally, kSenderA, Bytes(91));
        }
        // For a remote sender the report offers this machine's IPv4 address; for ::1 it offers
        // 127.0.0.1.
        const std::string report =
            FormatCheckReport(tally, {1s, false, {"192.168.1.20"}, HostSystem::Linux});
        EXPECT_TRUE(Contains(report, "\n" + c.note)) << report;
        EXPECT_FALSE(Contains(report, "Nothing arrived on UDP port")) << report;
        // IPv6 alone, or with only non-92-byte IPv4 datagrams, gives kExitOtherSizesOrIPv6Only,
        // and the nothing-arrived checklist stays out.
        EXPECT_EQ(CheckExitStatus(tally), kExitOtherSizesOrIPv6Only);
    }
}

TEST(FormatRecordingSummary, SaysWhatWasRecordedWhereOrThatTheFileWasKept) {
    struct Case {
        std::string name;
        RecordingSummary summary;
        std::string text;
    };
    // Fields in order: path, datagrams, bytes, a flag that the file was left as it was, the limit,
    // and how many came after it. 4096 prints as 4 KiB, and "datagram" is singular only for 1.
    const Case cases[] = {
        {"Some", {"run.pcap", 3, 432}, "Recorded 3 datagrams (432 bytes) to 'run.pcap'.\n"},
        {"One", {"run.pcap", 1, 160}, "Recorded 1 datagram (160 bytes) to 'run.pcap'.\n"},
        {"NoneNewFile", {"run.pcap", 0, 24}, "Recorded 0 datagrams (24 bytes) to 'run.pcap'.\n"},
        {"NoneKept",
         {"run.pcap", 0, 24, true},
         "Recorded no datagrams, so 'run.pcap' was left as it was.\n"},
        {"Limit",
         {"run.pcap", 29, 3968, false, 4096, 11},
         "Recording stopped at the limit of 4 KiB (--record-limit); 11 datagrams after it\nwere "
         "not recorded.\nRecorded 29 datagrams (3968 bytes) to 'run.pcap'.\n"},
        {"ControlInName",
         {"a\x1b]0;b", 1, 160},
         "Recorded 1 datagram (160 bytes) to 'a\\x1b]0;b'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatRecordingSummary(c.summary), c.text);
    }
}

TEST(CheckReport, WithoutDatagramsOf92BytesHasNoReadoutAndSaysWhatToChange) {
    struct Case {
        std::string name;
        std::vector<std::size_t> sizes;
        std::string verdict;
    };
    const std::string none =
        "Verdict: datagrams arrive, but none of 92 bytes, so the window shows nothing.\n";
    const std::string setting =
        ". In its telemetry (UDP output) settings, look for the format, mode or protocol it "
        "sends, and choose the dashboard datagram of 92 bytes.";
    const std::string otherFormat = "The sender sends another telemetry format than this one";
    const Case cases[] = {
        {"IdentifierAppended", {96, 96}, none + "Switch off the identifier the sender appends."},
        {"OtherFormat", {91, 184}, none + otherFormat + setting},
        {"AnotherFormatOf64Bytes", {64, 64, 64}, none + otherFormat + setting},
        {"EmptyOnly",
         {0, 0},
         none + "Empty datagrams carry no telemetry: the sender sends none of this format. In its "
                "telemetry (UDP output) settings, look for the format, mode or protocol it sends, "
                "and choose the dashboard datagram of 92 bytes."},
        {"EmptyAndOther", {0, 64}, none + otherFormat + setting},
        {"IdentifierAndEmpty",
         {96, 0},
         none + "Switch off the identifier the sender appends.\nEmpty datagrams carry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderTally tally;
        for (const std::size_t size : c.sizes) {
            Add(tally, kSenderA, Bytes(size));
        }
        // true marks the run as interrupted, so the first line adds "until interrupted". Without a
        // 92-byte datagram there is no readout.
        const std::string report = FormatCheckReport(tally, {2s, true, {}, HostSystem::Linux});
        EXPECT_TRUE(report.starts_with("Listened on 0.0.0.0:40000 for 2.0 s, until interrupted."));
        EXPECT_FALSE(Contains(report, "Marks on:"));
        const std::size_t verdict = report.find("\nVerdict: ");
        ASSERT_NE(verdict, std::string::npos) << report;
        // Only the start of the verdict is compared, so IdentifierAndEmpty checks that the
        // identifier advice comes before the empty-datagram advice.
        EXPECT_TRUE(Unwrapped(report.substr(verdict + 1)).starts_with(Unwrapped(c.verdict)))
            << report;
    }
}

// A 92-byte length whose bytes were not all received cannot be shown.
TEST(CheckReport, CountsA92ByteDatagramOnlyWhenItsBytesAreThere) {
    SenderTally tally;
    const auto part = Bytes(40);
    // Size 92 but only 40 bytes: counted in Total, but not as a gauge datagram, and no readout is
    // kept.
    tally.Add(kSenderA, 92, part, Time{});
    EXPECT_EQ(tally.Total(), 1);
    EXPECT_EQ(tally.GaugeCount(), 0);
    EXPECT_FALSE(tally.LastGauge().has_value());
}

TEST(CheckReport, WhenNothingArrivedGivesTheChecklistForThisSystem) {
    const SenderTally nothing;
    // Linux is given two addresses and Windows none. Both must give the checklist; the address
    // line and the firewall step differ by system.
    const std::string linux =
        FormatCheckReport(nothing, {10s, false, {"192.168.1.20", "10.0.0.5"}, HostSystem::Linux});
    const std::string windows = FormatCheckReport(nothing, {10s, false, {}, HostSystem::Windows});

    for (const std::string& report : {linux, windows}) {
        EXPECT_TRUE(Contains(report, "Nothing arrived on UDP port 40000 in 10.0 s. Check:\n"));
        EXPECT_TRUE(Contains(report, "port 40000: 127.0.0.1 when it runs here,"));
        EXPECT_TRUE(Contains(report, "3. No other program is on the port"));
        EXPECT_FALSE(Contains(report, "Verdict"));
    }
    EXPECT_TRUE(Contains(linux, "an address of this machine: 192.168.1.20, 10.0.0.5.\n"));
    EXPECT_TRUE(Contains(windows, "(it has none but loopback now)"));

    EXPECT_TRUE(Contains(linux, "2. The firewall lets UDP port 40000 in:\n"));
    EXPECT_TRUE(Contains(windows,
                         "netsh advfirewall firewall add rule name=\"Dashmere\" dir=in "
                         "action=allow protocol=UDP localport=40000\n"));
    EXPECT_FALSE(Contains(linux, "netsh"));
}

// Only the commands of the firewall that is there, by name when its profile is installed.
TEST(CheckReport, GivesTheCommandsOfTheFirewallThatIsThere) {
    struct Case {
        std::string name;
        HostSystem system;
        FirewallState firewall;
        std::vector<std::string> present, absent;
    };
    const std::string ufwByName = "sudo ufw allow Dashmere";
    const std::string ufwByPort = "sudo ufw allow 40000/udp";
    const std::string serviceNow = "sudo firewall-cmd --add-service=dashmere\n";
    const std::string serviceKept = "sudo firewall-cmd --permanent --add-service=dashmere";
    const std::string portNow = "sudo firewall-cmd --add-port=40000/udp\n";
    const std::string portKept = "sudo firewall-cmd --permanent --add-port=40000/udp";
    const std::string neither = "Neither ufw nor firewalld is active here.";
    const std::string netsh = "netsh advfirewall firewall add rule";
    const std::vector<std::string> allLinux = {ufwByName, ufwByPort, serviceNow, serviceKept,
                                               portNow,   portKept,  neither};
    // Expected absent: the Windows command plus every Linux text not in `present`, so each row
    // also rules out everything it does not expect.
    const auto without = [&](std::vector<std::string> present) {
        std::vector<std::string> absent{netsh};
        for (const std::string& text : allLinux) {
            if (std::find(present.begin(), present.end(), text) == present.end()) {
                absent.push_back(text);
            }
        }
        return absent;
    };
    // Where an Allows field is true, the report says the port is already let in and gives no
    // command. false gives the plain command, and unset adds how to check the status first.
    // Windows rows list their absent texts directly.
    const Case cases[] = {
        {"NoFirewall", HostSystem::Linux, {}, {neither}, without({neither})},
        {"UfwWithProfile",
         HostSystem::Linux,
         {.ufwEnabled = true, .ufwProfileInstalled = true},
         {ufwByName},
         without({ufwByName})},
        {"UfwWithoutProfile",
         HostSystem::Linux,
         {.ufwEnabled = true},
         {ufwByPort, "the Dashmere profile is not installed"},
         without({ufwByPort})},
        {"FirewalldWithService",
         HostSystem::Linux,
         {.firewalldRunning = true, .firewalldServiceInstalled = true},
         {serviceNow, serviceKept},
         without({serviceNow, serviceKept})},
        {"FirewalldWithoutService",
         HostSystem::Linux,
         {.firewalldRunning = true},
         {portNow, portKept, "service for firewalld is not installed"},
         without({portNow, portKept})},
        {"Both",
         HostSystem::Linux,
         {.ufwEnabled = true,
          .ufwProfileInstalled = true,
          .firewalldRunning = true,
          .firewalldServiceInstalled = true},
         {ufwByName, serviceNow, serviceKept},
         without({ufwByName, serviceNow, serviceKept})},
        {"WindowsUnknown", HostSystem::Windows, {}, {netsh, "administrator"}, {ufwByName, neither}},
        {"WindowsOn",
         HostSystem::Windows,
         {.windowsFirewallOn = true},
         {"Windows Firewall is on", netsh},
         {ufwByName}},
        {"WindowsOff",
         HostSystem::Windows,
         {.windowsFirewallOn = false},
         {"Windows Firewall is off"},
         {netsh}},
        {"WindowsRuleThere",
         HostSystem::Windows,
         {.windowsFirewallOn = true, .windowsRuleInstalled = true},
         {"A Windows Firewall rule named Dashmere is there"},
         {netsh}},
        // What the firewall already lets in is said as such, not asked for once more.
        {"UfwAlreadyAllows",
         HostSystem::Linux,
         {.ufwEnabled = true, .ufwProfileInstalled = true, .ufwAllows = true},
         {"ufw is enabled and already lets UDP port 40000 in."},
         without({})},
        {"UfwRulesSayNo",
         HostSystem::Linux,
         {.ufwEnabled = true, .ufwProfileInstalled = true, .ufwAllows = false},
         {ufwByName},
         without({ufwByName, "sudo ufw status"})},
        {"UfwRulesUnreadable",
         HostSystem::Linux,
         {.ufwEnabled = true, .ufwProfileInstalled = true},
         {ufwByName, "Where `sudo ufw status` lists Dashmere as ALLOW already, ufw already"},
         without({ufwByName})},
        {"FirewalldAlreadyAllows",
         HostSystem::Linux,
         {.firewalldRunning = true, .firewalldServiceInstalled = true, .firewalldAllows = true},
         {"firewalld is running and already lets UDP port 40000 in."},
         without({})},
        {"FirewalldSaysNo",
         HostSystem::Linux,
         {.firewalldRunning = true, .firewalldServiceInstalled = true, .firewalldAllows = false},
         {serviceNow, serviceKept},
         without({serviceNow, serviceKept})},
        {"UfwAllowsFirewalldDoesNot",
         HostSystem::Linux,
         {.ufwEnabled = true,
          .ufwProfileInstalled = true,
          .ufwAllows = true,
          .firewalldRunning = true,
          .firewalldServiceInstalled = true,
          .firewalldAllows = false},
         {"ufw is enabled and already lets", serviceNow},
         without({serviceNow, serviceKept})},
        {"WindowsRuleAllows",
         HostSystem::Windows,
         {.windowsFirewallOn = true, .windowsRuleInstalled = true, .windowsRuleAllows = true},
         {"Windows Firewall's rule named Dashmere already lets UDP port 40000 in"},
         {netsh, "see that it allows"}},
        {"WindowsRuleDoesNotAllow",
         HostSystem::Windows,
         {.windowsFirewallOn = true, .windowsRuleInstalled = true, .windowsRuleAllows = false},
         {"but it does not let UDP port 40000 in", "wf.msc"},
         {netsh, "already"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty tally means nothing arrived, so the checklist with its firewall step is
        // printed.
        const std::string report =
            FormatCheckReport(SenderTally{}, {10s, false, {}, c.system, c.firewall});
        for (const std::string& text : c.present) {
            // Present texts are compared unwrapped, since they may be wrapped; absent ones are
            // compared as they stand.
            EXPECT_TRUE(Contains(Unwrapped(report), Unwrapped(text))) << text << "\n" << report;
        }
        for (const std::string& text : c.absent) {
            EXPECT_FALSE(Contains(report, text)) << text << "\n" << report;
        }
    }
}

TEST(FormatPortHeld, NamesTheHolderAndWhatToDo) {
    struct Case {
        std::string name;
        std::optional<PortHolder> holder;
        std::string firstLine;
        std::string then;
        bool relay;  // whether it says how the relay feeds both programs
    };
    const std::string held = "UDP port 40000 is held by ";
    const std::string window = ": the Dashmere window is already listening.";
    const std::string cannot = ", so the Dashmere window cannot receive either.";
    // Only holders named as the window's own program are taken for the window; "dashmere-feed"
    // counts as another program. An empty name prints as "a process", and no holder at all as one
    // this user may not see. Only other programs get the relay advice.
    const Case cases[] = {
        {"Window", PortHolder{4321, "dashmere"}, held + "dashmere (PID 4321)" + window, "Close it",
         false},
        {"WindowOnWindows", PortHolder{8, "Dashmere.exe"}, held + "Dashmere.exe (PID 8)" + window,
         "Close it", false},
        {"AnotherProgram", PortHolder{77, "telemetry-hub"},
         held + "telemetry-hub (PID 77)" + cannot, "Close that program", true},
        {"SimilarName", PortHolder{78, "dashmere-feed"}, held + "dashmere-feed (PID 78)" + cannot,
         "Close that program", true},
        {"NoName", PortHolder{79, ""}, held + "a process (PID 79)" + cannot, "Close that program",
         true},
        {"NotVisible", std::nullopt, held + "a process this user may not see (another user's).",
         "Run the check as root", false},
    };
    const std::string relay =
        "Where both need the datagrams, set that program to another port (say 40002) and let "
        "the relay feed both: run `dashmere-feed --relay 40001 --also 127.0.0.1:40002` and aim "
        "the sender at port 40001.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = FormatPortHeld(c.holder, HostSystem::Linux);
        // The first sentence, then the advice on a new line after ".\n".
        EXPECT_TRUE(Unwrapped(text).starts_with(c.firstLine + " " + c.then)) << text;
        EXPECT_TRUE(Contains(text, ".\n" + c.then)) << text;
        EXPECT_EQ(Contains(Unwrapped(text), relay), c.relay) << text;
        // The command is never broken across lines.
        EXPECT_EQ(Contains(text, "`dashmere-feed --relay 40001 --also 127.0.0.1:40002`"), c.relay)
            << text;
    }
}

TEST(FormatPortHeld, NamesAHolderInAnotherPidNamespaceAsSuch) {
    PortHolder container;
    container.seen = PortHolder::Seen::AnotherPidNamespace;
    const std::string text = FormatPortHeld(container, HostSystem::Linux);
    EXPECT_TRUE(Unwrapped(text).starts_with(
        "UDP port 40000 is held by a process in another PID namespace (a container, say)"))
        << text;
    EXPECT_FALSE(Contains(text, "another user")) << text;
    PortHolder hidden;
    hidden.seen = PortHolder::Seen::AnotherUser;
    // A holder seen as another user's reads exactly as no holder at all.
    EXPECT_EQ(FormatPortHeld(hidden, HostSystem::Linux),
              FormatPortHeld(std::nullopt, HostSystem::Linux));
}

// Windows names no owner for some sockets (Wine gives those of the host's own
// programs); root means nothing there, and its own tool lists the owners.
TEST(FormatPortHeld, OnWindowsPointsAtTheSystemsToolForAnUnnamedHolder) {
    const std::string text = FormatPortHeld(std::nullopt, HostSystem::Windows);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "UDP port 40000 is held by a process the system does not name.");
    EXPECT_TRUE(lines[1].starts_with("`netstat -a -n -o -p UDP`")) << lines[1];
    EXPECT_TRUE(Contains(text, "--also")) << text;
    EXPECT_FALSE(Contains(text, "root"));
}

// Every report's lines fit an 80-column terminal, but for a command given whole.
TEST(CheckReport, EveryLineFitsAnEightyColumnTerminal) {
    const Time t{std::chrono::seconds(1'700'000'000)};
    std::vector<std::string> texts;
    // The widest dotted address and port, to stress the column widths.
    const Ipv4Endpoint wide{{192, 168, 100, 200}, 65535};
    {
        // A wide sender with many sizes, two senders at once, one of them fast.
        SenderTally tally;
        // 2000 datagrams 1 ms apart: every third one is 92 bytes and the rest take nine sizes from
        // 1000 to 1008. B sends every 20th, so two senders share seconds and the wide one is fast.
        for (int i = 0; i < 2000; ++i) {
            const Time when = t + i * 1ms;
            Add(tally, wide, Bytes(i % 3 == 0 ? 92 : static_cast<std::size_t>(1000 + i % 9)), when);
            if (i % 20 == 0) {
                Add(tally, kSenderB, Datagram(GaugePacket{}), when);
            }
        }
        std::array<std::uint8_t, 16> ipv6{0xfd, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde,
                                          0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
        // Four IPv6 senders that differ only in the last byte.
        for (std::uint8_t i = 0; i < 4; ++i) {
            ipv6[15] = i;
            tally.AddIPv6(ipv6);
        }
        CheckSetting setting{
            10s, true, {"192.168.100.200", "10.200.100.50", "172.16.254.254"}, HostSystem::Linux};
        setting.queueDatagrams = 12345;
        texts.push_back(FormatCheckReport(tally, setting));
    }
    {
        SenderTally tally;
        Add(tally, wide, Bytes(0));
        texts.push_back(FormatCheckReport(tally, {1s, false, {}, HostSystem::Windows}));
    }
    const std::vector<std::string> many = {"192.168.100.200", "10.200.100.50", "172.16.254.254",
                                           "192.168.200.100", "100.64.0.1"};
    for (const HostSystem system : {HostSystem::Linux, HostSystem::Windows}) {
        const FirewallState linuxAllowing{.ufwEnabled = true,
                                          .ufwAllows = true,
                                          .firewalldRunning = true,
                                          .firewalldAllows = true};
        const FirewallState windowsBlocking{
            .windowsFirewallOn = true, .windowsRuleInstalled = true, .windowsRuleAllows = false};
        const FirewallState windowsAllowing{
            .windowsFirewallOn = true, .windowsRuleInstalled = true, .windowsRuleAllows = true};
        for (const FirewallState& firewall :
             {FirewallState{.ufwEnabled = true, .firewalldRunning = true}, linuxAllowing,
              windowsBlocking, windowsAllowing, FirewallState{}}) {
            texts.push_back(FormatCheckReport(SenderTally{}, {10s, true, many, system, firewall}));
        }
        texts.push_back(FormatPortHeld(std::nullopt, system));
        texts.push_back(
            FormatPortHeld(PortHolder{4294967295u, "a-telemetry-hub-of-long-name"}, system));
    }
    PortHolder container;
    container.seen = PortHolder::Seen::AnotherPidNamespace;
    texts.push_back(FormatPortHeld(container, HostSystem::Linux));
    texts.push_back(FormatRecordingSummary({"sessions/2026-12-17/a-long-recording-name.pcap",
                                            123456789, 98765432101, false, 1ull << 30, 123456}));
    for (const std::string& text : texts) {
        for (const std::string& line : Lines(text)) {
            if (Contains(line, "netsh advfirewall firewall add rule")) {
                continue;  // pasted whole into a prompt
            }
            // Lines must stay within 79 characters, one short of the terminal's width; only the
            // pasted firewall command may run longer.
            EXPECT_LE(line.size(), 79u) << line << "\n" << text;
        }
    }
}

// The addresses the checklist offers: each once, in the order found, and none that
// only this machine itself can reach.
TEST(AddReachableAddress, KeepsEachOtherAddressOnceAndNoLoopback) {
    std::vector<std::string> addresses;
    for (const std::array<std::uint8_t, 4> octets : {std::array<std::uint8_t, 4>{192, 168, 1, 5},
                                                     {127, 0, 0, 1},
                                                     {10, 0, 0, 7},
                                                     {192, 168, 1, 5},
                                                     {127, 1, 2, 3},
                                                     {128, 0, 0, 1}}) {
        AddReachableAddress(addresses, octets);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"192.168.1.5", "10.0.0.7", "128.0.0.1"}));
}

}  // namespace
