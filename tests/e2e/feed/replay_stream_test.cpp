// dashmere-feed --replay reading a capture as a stream, from a named pipe: in
// bounded memory, and ended by an interruption while it skips or waits.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/e2e/feed/replay_fixture.h"

namespace replay_test {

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

}  // namespace replay_test
