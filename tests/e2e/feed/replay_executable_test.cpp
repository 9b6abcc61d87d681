// Runs the built dashmere-feed --replay on captures of the test's own: what it sends,
// what it skips, what it refuses and how it says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/feed/replay_fixture.h"

namespace {

using namespace replay_test;

TEST_F(ReplayExecutable, ReplaysTheCapturedPayloadsInOrder) {
    const std::vector<Bytes> payloads = {PayloadOf(92, 1), PayloadOf(96, 2), PayloadOf(5, 3)};
    const std::string capture = Capture()
                                    .Add(payloads[0], 0ms)
                                    .AddTcp(payloads[0], 10ms)
                                    .Add(payloads[1], 20ms)
                                    .Add(payloads[2], 40ms)
                                    .Write("in_order.pcap");

    const auto result = RunFeed({"--replay", capture, "--speed", "4", "--port", m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err,
              "dashmere-feed: " + capture + ": skipped 1 packet: 1 not UDP over IPv4\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Received(), payloads);
}

// Traffic to other ports among the session's, DNS-like queries and datagrams of
// the dashboard's own size among them: only those to the port chosen are sent.
TEST_F(ReplayExecutable, SendsOnlyTheDatagramsToTheCapturedPort) {
    const Bytes dashboard = PayloadOf(92, 10);
    const Bytes dashboard2 = PayloadOf(92, 20);
    const Bytes query = PayloadOf(29, 30);
    const Bytes elsewhere = PayloadOf(92, 40);
    const std::string capture = Capture()
                                    .Add(query, 0ms, 53)
                                    .Add(dashboard, 1ms)
                                    .Add(elsewhere, 2ms, 40001)
                                    .Add(query, 3ms, 5353)
                                    .Add(dashboard2, 4ms)
                                    .AddTcp(dashboard, 5ms)
                                    .Write("ports.pcap");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<Bytes> sent;
        std::string said;
    };
    const Case cases[] = {
        {"port 40000 by default",
         {},
         {dashboard, dashboard2},
         "skipped 4 packets: 3 to other ports than 40000, 1 not UDP over IPv4"},
        {"another port",
         {"--capture-port", "40001"},
         {elsewhere},
         "skipped 5 packets: 4 to other ports than 40001, 1 not UDP over IPv4"},
        {"the DNS port",
         {"--capture-port=53"},
         {query},
         "skipped 5 packets: 4 to other ports than 53, 1 not UDP over IPv4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--replay", capture,  "--speed",
                                              "1000",     "--port", m_receiver.Port()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = RunFeed(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "dashmere-feed: " + capture + ": " + c.said + "\n");
        EXPECT_EQ(Received(), c.sent);
    }
}

TEST_F(ReplayExecutable, ACaptureWithNothingToSendExitsOne) {
    const std::string capture = Capture()
                                    .Add(PayloadOf(92, 1), 0ms, 40001)
                                    .AddTcp(PayloadOf(10, 2), 1ms)
                                    .Write("none.pcap");
    const auto result = RunFeed({"--replay", capture, "--port", m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "dashmere-feed: " + capture +
                              ": nothing to send: no UDP datagram over IPv4 to port 40000 in the "
                              "capture; skipped 2 packets: 1 to other ports than 40000, 1 not "
                              "UDP over IPv4\n");
    EXPECT_FALSE(m_receiver.Receive(200ms).has_value());
}

// A recording whose last record was cut (a kill -9 during --record): every whole
// record is sent, then one line says so, and the replay still succeeds.
TEST_F(ReplayExecutable, ReplaysACutRecordingUpToItsCut) {
    const std::vector<Bytes> payloads = {PayloadOf(92, 1), PayloadOf(92, 2)};
    const std::string capture = Capture()
                                    .Add(payloads[0], 0ms)
                                    .Add(payloads[1], 1ms)
                                    .Add(PayloadOf(92, 3), 2ms)
                                    .CutLast(50)
                                    .Write("cut.pcap");
    const auto result =
        RunFeed({"--replay", capture, "--speed", "100", "--port", m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "dashmere-feed: " + capture +
                              ": at byte 296: the file ends in a cut record (the record claims "
                              "120 bytes, but only 70 follow); every whole record before it was "
                              "replayed\n");
    EXPECT_EQ(Received(), payloads);
}

// Each fails at once with one line and exit status 2, sending nothing.
TEST_F(ReplayExecutable, RefusesWhatItCannotRead) {
    Capture fraction;
    fraction.Add(PayloadOf(92, 1), 0ms);
    Bytes badFraction = fraction.bytes();
    std::fill_n(badFraction.begin() + 28, 4, std::byte{0xFF});
    const std::string badFractionPath = ScratchPath("fraction");
    std::ofstream(badFractionPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(badFraction.data()),
               static_cast<std::streamsize>(badFraction.size()));
    const auto write = [](const std::string& name, std::vector<unsigned char> bytes) {
        const std::string path = ScratchPath(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    struct Case {
        const char* name;
        std::string path;
        std::string line;  // after "dashmere-feed: "
    };
    const std::string directory = testing::TempDir();
    const Case cases[] = {
        {"a directory", directory, directory + ": at byte 0: reading failed: Is a directory"},
        {"endless zeros", "/dev/zero",
         "/dev/zero: at byte 0: not a pcap or pcapng capture: unknown magic number"},
        {"a pcapng section header cut short",
         write("pcapng_cut", {0x0A, 0x0D, 0x0D, 0x0A, 0x1C, 0, 0, 0}), ""},
        {"cut in its file header", write("header_cut", {0xD4, 0xC3, 0xB2, 0xA1, 2, 0}), ""},
        {"a fraction of all ones", badFractionPath,
         badFractionPath +
             ": at byte 28: the time stamp's fraction 4294967295 is not below 1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = RunFeed({"--replay", c.path, "--port", m_receiver.Port()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(result.err.starts_with("dashmere-feed: " + c.path + ": at byte "))
            << result.err;
        if (!c.line.empty()) {
            EXPECT_EQ(result.err, "dashmere-feed: " + c.line + "\n");
        }
    }
    EXPECT_FALSE(m_receiver.Receive(200ms).has_value());
}

// A file's name may hold anything: what reaches the terminal has its controls written out.
TEST_F(ReplayExecutable, NamesFilesWithTheirControlCharactersEscaped) {
    const std::string directory = testing::TempDir();
    const std::string missing = directory + "evil\x1b[8m.pcap";
    const std::string empty =
        Capture().AddTcp(PayloadOf(10, 1), 0ms).Write("bell\x07\xc2\x9b.pcap");
    const std::string emptyShown = ScratchPath("bell\\x07\\x9b.pcap");
    struct Case {
        std::string path;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {missing, 2,
         "dashmere-feed: cannot open " + directory +
             "evil\\x1b[8m.pcap: No such file or directory\n"},
        {empty, 1,
         "dashmere-feed: " + emptyShown +
             ": nothing to send: no UDP datagram over IPv4 to port 40000 in the capture; skipped 1 "
             "packet: 1 not UDP over IPv4\n"},
    };
    for (const Case& c : cases) {
        const auto result = RunFeed({"--replay", c.path, "--port", m_receiver.Port()});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(ReplayExecutable, ShortensALongGapAndSaysSo) {
    // 100,000 s between the two: at the recorded pace a wait of 28 hours.
    const std::vector<Bytes> payloads = {PayloadOf(92, 1), PayloadOf(92, 2)};
    const std::string capture =
        Capture().Add(payloads[0], 0s).Add(payloads[1], 100'000s).Write("gap.pcap");
    const auto result =
        RunFeed({"--replay", capture, "--max-gap", "0.05", "--port", m_receiver.Port()});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "dashmere-feed: " + capture +
                              ": datagram 2 was due 100000 s after the one before; sending it "
                              "after 0.05 s (--max-gap)\n");
    EXPECT_EQ(Received(), payloads);
}

}  // namespace
