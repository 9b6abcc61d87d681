// Runs the built dashmere-feed against a UDP socket bound on the loopback address.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "companions/capture/pcap_writer.h"
#include "companions/feed/demo_car.h"
#include "telemetry/gauge_packet.h"
#include "tests/support/running_program.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kRunTimeout = 20s;
constexpr auto kArrivalTimeout = 5s;

// A UDP socket on 127.0.0.1 and a port the system picked.
class LoopbackReceiver {
public:
    LoopbackReceiver() {
        m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (m_descriptor >= 0 && bind(m_descriptor, generic, length) == 0 &&
            getsockname(m_descriptor, generic, &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;
    ~LoopbackReceiver() {
        if (m_descriptor >= 0) {
            close(m_descriptor);
        }
    }

    std::string Port() const { return std::to_string(m_port); }
    bool Bound() const { return m_port != 0; }

    // The next datagram, or none if nothing arrives within `timeout`.
    std::optional<std::vector<std::byte>> Receive(std::chrono::milliseconds timeout) const {
        pollfd watched{m_descriptor, POLLIN, 0};
        if (poll(&watched, 1, static_cast<int>(timeout.count())) != 1) {
            return std::nullopt;
        }
        std::vector<std::byte> buffer(65536);
        const ssize_t got = recv(m_descriptor, buffer.data(), buffer.size(), 0);
        if (got < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(got));
        return buffer;
    }

private:
    int m_descriptor = -1;
    std::uint16_t m_port = 0;
};

RunningProgram::Result RunFeed(const std::vector<std::string>& arguments) {
    RunningProgram feed(DASHMERE_FEED_EXECUTABLE, arguments);
    EXPECT_TRUE(feed.Started());
    return feed.Finish(kRunTimeout);
}

class FeedExecutable : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_receiver.Bound()); }

    LoopbackReceiver m_receiver;
};

TEST_F(FeedExecutable, SendsTheCountOfDecodableDatagrams) {
    const auto result = RunFeed({"--count", "5", "--rate", "200", "--port", m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");  // quiet: standard output is not a terminal

    std::int32_t previousTime = -1;
    for (int i = 0; i < 5; ++i) {
        const auto datagram = m_receiver.Receive(kArrivalTimeout);
        ASSERT_TRUE(datagram.has_value()) << "datagram " << i << " did not arrive";
        ASSERT_EQ(datagram->size(), kGaugePacketSize);
        const auto packet = DecodeGaugePacket(*datagram);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->Car, kDemoCarName);
        EXPECT_GE(packet->Time, previousTime);
        EXPECT_GE(packet->Gear, 1);
        previousTime = packet->Time;
    }
    EXPECT_FALSE(m_receiver.Receive(200ms).has_value()) << "more than --count datagrams";
}

TEST_F(FeedExecutable, SizeOptionPadsTheDatagramWithZeros) {
    const auto result = RunFeed({"--size=93", "--count=3", "--rate=500", "--host=localhost",
                                 "--port=" + m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    for (int i = 0; i < 3; ++i) {
        const auto datagram = m_receiver.Receive(kArrivalTimeout);
        ASSERT_TRUE(datagram.has_value()) << "datagram " << i << " did not arrive";
        ASSERT_EQ(datagram->size(), 93u);
        EXPECT_EQ(datagram->back(), std::byte{0});
        // A receiver must reject it as it stands; its first 92 bytes are a sound datagram.
        EXPECT_FALSE(DecodeGaugePacket(*datagram).has_value());
        const auto packet = DecodeGaugePacket(std::span(*datagram).first(kGaugePacketSize));
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->Car, kDemoCarName);
    }
}

class FeedExecutableStop : public FeedExecutable, public testing::WithParamInterface<int> {};

TEST_P(FeedExecutableStop, EndsCleanlyOnSignal) {
    RunningProgram feed(DASHMERE_FEED_EXECUTABLE, {"--rate", "100", "--port", m_receiver.Port()});
    ASSERT_TRUE(feed.Started());
    // Sending has begun, so the handlers are in place.
    ASSERT_TRUE(m_receiver.Receive(kArrivalTimeout).has_value());
    feed.Signal(GetParam());
    const auto result = feed.Finish(kRunTimeout);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, FeedExecutableStop, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& testInfo) {
                             return testInfo.param == SIGINT ? std::string("Interrupt")
                                                             : std::string("Terminate");
                         });

struct BadCommandCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string mentions;
};

void PrintTo(const BadCommandCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedExecutableRejects : public testing::TestWithParam<BadCommandCase> {};

TEST_P(FeedExecutableRejects, WithExitCodeTwoAndOneLine) {
    const auto result = RunFeed(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_TRUE(result.err.starts_with("dashmere-feed: ")) << result.err;
    EXPECT_NE(result.err.find(GetParam().mentions), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Table, FeedExecutableRejects,
                         testing::Values(
                             // The .invalid domain never resolves.
                             BadCommandCase{"UnresolvableHost",
                                            {"--host", "no-such-host.invalid", "--count", "1"},
                                            "no-such-host.invalid"},
                             BadCommandCase{"UnknownOption", {"--colour"}, "--colour"},
                             BadCommandCase{"BadNumber", {"--rate", "fast"}, "fast"},
                             BadCommandCase{"OutOfRange", {"--size", "70000"}, "70000"}),
                         [](const testing::TestParamInfo<BadCommandCase>& testInfo) {
                             return testInfo.param.name;
                         });

// A capture of `payloads` 20 ms apart, with a TCP packet between the first two,
// written to a file of the test's own.
std::string WriteReplayCapture(const std::vector<std::vector<std::byte>>& payloads) {
    const auto header = PcapFileHeader();
    std::vector<std::byte> file(header.begin(), header.end());
    const std::chrono::system_clock::time_point start{1'700'000'000s};
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        const CapturedDatagram datagram{{192, 168, 1, 9}, 50000,      {127, 0, 0, 1}, 40000,
                                        start + i * 20ms, payloads[i]};
        auto record = PcapRecord(datagram);
        file.insert(file.end(), record.begin(), record.end());
        if (i == 0) {
            record[16 + 9] = std::byte{6};
            file.insert(file.end(), record.begin(), record.end());
        }
    }
    const std::string path = testing::TempDir() + "/feed_executable_test_replay.pcap";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path;
}

TEST_F(FeedExecutable, ReplaysTheCapturedPayloadsInOrder) {
    std::vector<std::vector<std::byte>> payloads;
    for (const std::size_t size : {std::size_t{92}, std::size_t{96}, std::size_t{5}}) {
        std::vector<std::byte> payload(size);
        for (std::size_t i = 0; i < size; ++i) {
            payload[i] = static_cast<std::byte>(size + i);
        }
        payloads.push_back(payload);
    }
    const std::string capture = WriteReplayCapture(payloads);

    const auto result = RunFeed({"--replay", capture, "--speed", "4", "--port", m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err,
              "dashmere-feed: " + capture + ": skipped 1 packet: 1 not UDP over IPv4\n");
    EXPECT_EQ(result.out, "");
    for (const auto& payload : payloads) {
        const auto datagram = m_receiver.Receive(kArrivalTimeout);
        ASSERT_TRUE(datagram.has_value()) << payload.size() << "-byte datagram did not arrive";
        EXPECT_EQ(*datagram, payload);
    }
    EXPECT_FALSE(m_receiver.Receive(200ms).has_value()) << "more than the capture holds";
}

TEST_F(FeedExecutable, RefusesACaptureItCannotRead) {
    const std::string path = testing::TempDir() + "/feed_executable_test_bad.pcap";
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string mentions;
    };
    const Case cases[] = {
        {"a pcapng section header cut short", {0x0A, 0x0D, 0x0D, 0x0A, 0x1C, 0, 0, 0},
         "at byte 0: the section header block is cut short"},
        {"cut in its file header", {0xD4, 0xC3, 0xB2, 0xA1, 2, 0}, "at byte 6:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        const auto result = RunFeed({"--replay", path, "--port", m_receiver.Port()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.starts_with("dashmere-feed: " + path + ": ")) << result.err;
        EXPECT_NE(result.err.find(c.mentions), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_FALSE(m_receiver.Receive(200ms).has_value());
}

TEST(FeedExecutableHelp, PrintsUsageAndSucceeds) {
    const auto result = RunFeed({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: dashmere-feed")) << result.out;
    EXPECT_EQ(result.err, "");
}

}  // namespace
