// Runs the built dashmere-feed --replay on captures of the test's own, sending to a
// UDP socket bound on the loopback address.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "companions/capture/pcap_writer.h"
#include "tests/e2e/feed/loopback_receiver.h"
#include "tests/support/running_program.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::byte>;

constexpr auto kRunTimeout = 20s;
constexpr auto kArrivalTimeout = 5s;
constexpr std::uint16_t kDashboardPort = 40000;
const std::chrono::system_clock::time_point kStart{1'700'000'000s};

// A file name of this test program's own, so that runs side by side do not meet.
std::string ScratchPath(const std::string& name) {
    return testing::TempDir() + "/replay_executable_test_" + std::to_string(::getpid()) + "_" +
           name;
}

RunningProgram::Result RunFeed(const std::vector<std::string>& arguments) {
    RunningProgram feed(DASHMERE_FEED_EXECUTABLE, arguments);
    EXPECT_TRUE(feed.Started());
    return feed.Finish(kRunTimeout);
}

Bytes PayloadOf(std::size_t size, int seed) {
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i) {
        payload[i] = static_cast<std::byte>(seed + static_cast<int>(i));
    }
    return payload;
}

// A capture built record by record.
class Capture {
public:
    Capture() {
        const auto header = PcapFileHeader();
        m_bytes.assign(header.begin(), header.end());
    }

    Capture& Add(const Bytes& payload, std::chrono::microseconds at,
                 std::uint16_t port = kDashboardPort) {
        const CapturedDatagram datagram{
            {{{192, 168, 1, 9}, 50000}, {{127, 0, 0, 1}, port}, payload}, kStart + at};
        const auto record = PcapRecord(datagram);
        m_bytes.insert(m_bytes.end(), record.begin(), record.end());
        return *this;
    }
    // The same record as a TCP packet, which replay must skip.
    Capture& AddTcp(const Bytes& payload, std::chrono::microseconds at) {
        const std::size_t start = m_bytes.size();
        Add(payload, at);
        m_bytes[start + 16 + 9] = std::byte{6};
        return *this;
    }
    Capture& CutLast(std::size_t bytes) {
        m_bytes.resize(m_bytes.size() - bytes);
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

    std::string Write(const std::string& name) const {
        const std::string path = ScratchPath(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(m_bytes.data()),
                   static_cast<std::streamsize>(m_bytes.size()));
        return path;
    }

private:
    Bytes m_bytes;
};

class ReplayExecutable : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_receiver.Bound()); }

    // The datagrams that arrive, until none has for a while.
    std::vector<Bytes> Received() const {
        std::vector<Bytes> received;
        while (auto datagram = m_receiver.Receive(received.empty() ? kArrivalTimeout : 300ms)) {
            received.push_back(std::move(*datagram));
        }
        return received;
    }

    // A new named pipe at `path`, in place of whatever was there.
    static bool MakeFifo(const std::string& path) {
        ::unlink(path.c_str());
        return ::mkfifo(path.c_str(), 0600) == 0;
    }

    // The writing end of `fifo` once the program has opened it for reading: until
    // then an open for writing that does not wait fails. -1 when that has not
    // happened within the run's timeout.
    static int WriterOnceOpenedForReading(const std::string& fifo) {
        const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
        int writer = -1;
        while ((writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               errno == ENXIO && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        return writer;
    }

    long PeakWhileStreaming(int mebibytes);

    LoopbackReceiver m_receiver;
};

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

// A capture streamed through a pipe: MiB mebibytes of datagrams to another port,
// then one to the port. The program reads it as it comes: its peak memory is what
// it keeps, and does not grow with the file. Returns that peak in KiB.
long ReplayExecutable::PeakWhileStreaming(int mebibytes) {
    const std::string fifo = ScratchPath("stream");
    EXPECT_TRUE(MakeFifo(fifo)) << std::strerror(errno);
    const Bytes last = PayloadOf(92, 7);
    const Bytes header = Capture().bytes();
    Capture one;
    one.Add(PayloadOf(60'000, 5), 0ms, 9);
    const Bytes skipped(one.bytes().begin() + static_cast<std::ptrdiff_t>(header.size()),
                        one.bytes().end());
    Capture final;
    final.Add(last, 0ms);
    const Bytes taken(final.bytes().begin() + static_cast<std::ptrdiff_t>(header.size()),
                      final.bytes().end());
    const int skippedRecords = mebibytes * 1024 * 1024 / 60'000;

    RunningProgram feed(DASHMERE_FEED_EXECUTABLE,
                        {"--replay", fifo, "--speed", "1000", "--port", m_receiver.Port()});
    EXPECT_TRUE(feed.Started());
    const int writer = WriterOnceOpenedForReading(fifo);
    EXPECT_GE(writer, 0) << std::strerror(errno);
    if (writer < 0) {
        return 0;
    }
    EXPECT_EQ(::fcntl(writer, F_SETFL, 0), 0);
    const auto put = [writer](const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(writer, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(wrote);
        }
        return true;
    };
    // A reader that has gone makes a write fail instead of ending the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    bool written = put(header);
    for (int i = 0; written && i < skippedRecords; ++i) {
        written = put(skipped);
    }
    written = written && put(taken);
    ::close(writer);
    std::signal(SIGPIPE, previous);
    EXPECT_TRUE(written);

    const auto result = feed.Finish(kRunTimeout);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "dashmere-feed: " + fifo + ": skipped " + std::to_string(skippedRecords) +
                              " packets: " + std::to_string(skippedRecords) +
                              " to other ports than 40000\n");
    EXPECT_EQ(Received(), std::vector<Bytes>{last});
    ::unlink(fifo.c_str());
    std::printf("peak resident memory after streaming %d MiB: %ld KiB\n", mebibytes,
                result.peakResidentKiB);
    return result.peakResidentKiB;
}

// Sixteen times the capture, the same peak within a margin: what the program holds
// is a record or two, not the file. The larger capture adds 120 MiB, which a reader
// that kept the file would add to its peak; the margin is what a sanitizer's
// allocator still grows by as it warms up (4.4 MiB seen with GCC 14's). How large
// the peak is depends on the build and the machine; bench/run-replay gives it.
TEST_F(ReplayExecutable, ReadsACaptureAsAStreamInBoundedMemory) {
    constexpr long kMarginKiB = 16 * 1024;
    const long small = PeakWhileStreaming(8);
    const long large = PeakWhileStreaming(128);
    ASSERT_GT(small, 0);
    EXPECT_LT(large, small + kMarginKiB)
        << "after 8 MiB: " << small << " KiB, after 128 MiB: " << large << " KiB";
}

// Endless packets that are not taken, through a pipe that never ends: an
// interruption still ends the replay, with the count of what was skipped.
TEST_F(ReplayExecutable, AnInterruptionEndsALongRunOfSkippedPackets) {
    const std::string fifo = ScratchPath("endless");
    ASSERT_TRUE(MakeFifo(fifo)) << std::strerror(errno);
    RunningProgram feed(DASHMERE_FEED_EXECUTABLE, {"--replay", fifo, "--port", m_receiver.Port()});
    ASSERT_TRUE(feed.Started());
    const int writer = WriterOnceOpenedForReading(fifo);
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    ASSERT_GE(writer, 0) << std::strerror(errno);
    ASSERT_EQ(::fcntl(writer, F_SETFL, 0), 0);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // Records of no bytes at all, each skipped as not UDP, until the program has
    // gone and the pipe has no reader.
    std::atomic<std::size_t> written{0};
    std::thread writing([writer, &written, header = Capture().bytes()] {
        const Bytes records(16 * 4096);
        bool open = ::write(writer, header.data(), header.size()) > 0;
        while (open) {
            const ssize_t wrote = ::write(writer, records.data(), records.size());
            open = wrote > 0;
            written += open ? static_cast<std::size_t>(wrote) : 0;
        }
    });
    // Once the pipe has taken more than its buffer holds, the program is reading
    // the run of skipped records.
    while (written < 4 * 1024 * 1024 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GE(written, 4u * 1024 * 1024);
    feed.Signal(SIGINT);
    const auto result = feed.Finish(kRunTimeout);
    ::close(writer);
    writing.join();
    std::signal(SIGPIPE, previous);
    ::unlink(fifo.c_str());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.starts_with("dashmere-feed: " + fifo + ": skipped ")) << result.err;
    EXPECT_TRUE(result.err.ends_with(" not UDP over IPv4\n")) << result.err;
}

// A pipe that gives nothing more holds the program in a read; a second
// interruption ends it there.
TEST_F(ReplayExecutable, ASecondInterruptionEndsAReadThatWaits) {
    const std::string fifo = ScratchPath("stalled");
    ASSERT_TRUE(MakeFifo(fifo)) << std::strerror(errno);
    RunningProgram feed(DASHMERE_FEED_EXECUTABLE, {"--replay", fifo, "--port", m_receiver.Port()});
    ASSERT_TRUE(feed.Started());
    const int writer = WriterOnceOpenedForReading(fifo);
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    ASSERT_GE(writer, 0) << std::strerror(errno);
    const Bytes header = Capture().bytes();
    EXPECT_EQ(::write(writer, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Once the header is read the program waits for the first record. It opened
    // the pipe after it took the signals: the first asks it to stop, the second
    // ends it (or it saw the first between two reads and stopped by itself).
    int unread = 0;
    while (::ioctl(writer, FIONREAD, &unread) == 0 && unread > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(unread, 0);
    // Pressed again and again, as a user does: two signals sent at once arrive as
    // one. The program prints nothing, so each wait ends when it has gone.
    for (int i = 0; i < 50; ++i) {
        feed.Signal(SIGINT);
        feed.WaitForOutput("\n", 100ms);
    }
    const auto result = feed.Finish(kRunTimeout);
    ::close(writer);
    ::unlink(fifo.c_str());
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(!result.exitCode || *result.exitCode == 0) << *result.exitCode << result.err;
}

}  // namespace
