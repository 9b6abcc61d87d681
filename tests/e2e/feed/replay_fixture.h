#pragma once

// What the replay tests share: the built dashmere-feed run on captures of the
// test's own, written record by record, sending to a UDP socket bound on the
// loopback address.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "companions/capture/pcap_writer.h"
#include "tests/e2e/feed/loopback_receiver.h"
#include "tests/support/running_program.h"
#include "tests/support/temporary_folder.h"

// Not in an unnamed namespace: the fixture is one class for both files' tests.
namespace replay_test {

using namespace std::chrono_literals;
using Bytes = std::vector<std::byte>;

inline constexpr auto kRunTimeout = 20s;
inline constexpr auto kArrivalTimeout = 5s;
inline constexpr std::uint16_t kDashboardPort = 40000;
inline const std::chrono::system_clock::time_point kStart{1'700'000'000s};

// A file name in a folder of this test program's own, so that runs side by side do
// not meet; the folder goes when the program ends.
inline std::string ScratchPath(const std::string& name) {
    static const TemporaryFolder folder("replay_executable_test");
    return (folder.Path() / name).string();
}

inline RunningProgram::Result RunFeed(const std::vector<std::string>& arguments) {
    RunningProgram feed(DASHMERE_FEED_EXECUTABLE, arguments);
    EXPECT_TRUE(feed.Started());
    return feed.Finish(kRunTimeout);
}

inline Bytes PayloadOf(std::size_t size, int seed) {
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

}  // namespace replay_test
