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
#include "tests/e2e/feed/loopback_receiver.h"
#include "tests/support/running_program.h"

namespace {

using namespace std::chrono_literals;

// Bounds a whole run: Finish gives the program this long to end, whether on its own or after a
// signal.
constexpr auto kRunTimeout = 20s;
// Bounds the wait for any one datagram.
constexpr auto kArrivalTimeout = 5s;

// Starts the program and waits up to kRunTimeout for it to end. It uses EXPECT rather than ASSERT
// because gtest's ASSERT macros work only in functions that return void.
RunningProgram::Result RunFeed(const std::vector<std::string>& arguments) {
    RunningProgram feed(DASHMERE_FEED_EXECUTABLE, arguments);
    EXPECT_TRUE(feed.Started());
    return feed.Finish(kRunTimeout);
}

// Each test gets its own receiver. SetUp stops the test when binding failed, since Port() would
// then give "0".
class FeedExecutable : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_receiver.Bound()); }

    LoopbackReceiver m_receiver;
};

TEST_F(FeedExecutable, SendsTheCountOfDecodableDatagrams) {
    // At 200 a second, five datagrams take about 25 ms to send, well inside kArrivalTimeout.
    const auto result = RunFeed({"--count", "5", "--rate", "200", "--port", m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");  // quiet: standard output is not a terminal

    // Starting at -1 lets the first packet pass the ordering check with any time of zero or more;
    // after that, no packet may go back in time.
    std::int32_t previousTime = -1;
    for (int i = 0; i < 5; ++i) {
        const auto datagram = m_receiver.Receive(kArrivalTimeout);
        ASSERT_TRUE(datagram.has_value()) << "datagram " << i << " did not arrive";
        // The size is checked before decoding, so a wrong length fails with its own message.
        ASSERT_EQ(datagram->size(), kGaugePacketSize);
        const auto packet = DecodeGaugePacket(*datagram);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->Car, kDemoCarName);
        EXPECT_GE(packet->Time, previousTime);
        EXPECT_GE(packet->Gear, 1);
        previousTime = packet->Time;
    }
    // A 200 ms silence after the fifth datagram shows the program stopped at --count.
    EXPECT_FALSE(m_receiver.Receive(200ms).has_value()) << "more than --count datagrams";
}

TEST_F(FeedExecutable, SizeOptionPadsTheDatagramWithZeros) {
    // Uses the --option=value form and a host name, where the test before used separate values and
    // the default host.
    const auto result = RunFeed({"--size=93", "--count=3", "--rate=500", "--host=localhost",
                                 "--port=" + m_receiver.Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    for (int i = 0; i < 3; ++i) {
        const auto datagram = m_receiver.Receive(kArrivalTimeout);
        ASSERT_TRUE(datagram.has_value()) << "datagram " << i << " did not arrive";
        // 93 is one byte past a gauge packet, so exactly one padding byte is added.
        ASSERT_EQ(datagram->size(), 93u);
        EXPECT_EQ(datagram->back(), std::byte{0});
        // A receiver must reject it as it stands; its first 92 bytes are a sound datagram.
        EXPECT_FALSE(DecodeGaugePacket(*datagram).has_value());
        // A span over the first kGaugePacketSize bytes leaves out the padding without copying.
        const auto packet = DecodeGaugePacket(std::span(*datagram).first(kGaugePacketSize));
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->Car, kDemoCarName);
    }
}

class FeedExecutableStop : public FeedExecutable, public testing::WithParamInterface<int> {};

TEST_P(FeedExecutableStop, EndsCleanlyOnSignal) {
    // With no --count the program goes on sending, so it is the signal that ends this run.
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

// Runs the test once for each signal and names each instance Interrupt or Terminate.
INSTANTIATE_TEST_SUITE_P(Signals, FeedExecutableStop, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& testInfo) {
                             return testInfo.param == SIGINT ? std::string("Interrupt")
                                                             : std::string("Terminate");
                         });

// name becomes the test's name, and mentions must appear in the error line. inCommandLine says
// whether that line ends by pointing at --help; it defaults to true, so only the host cases set
// it.
struct BadCommandCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string mentions;
    bool inCommandLine = true;
};

// Lets gtest show a case by its name instead of as raw bytes.
void PrintTo(const BadCommandCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedExecutableRejects : public testing::TestWithParam<BadCommandCase> {};

TEST_P(FeedExecutableRejects, WithExitCodeTwoAndOneLine) {
    const auto result = RunFeed(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    ASSERT_FALSE(result.err.empty());
    // Exactly one newline, and it is the last character, so the message is one whole line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_TRUE(result.err.starts_with("dashmere-feed: ")) << result.err;
    EXPECT_NE(result.err.find(GetParam().mentions), std::string::npos) << result.err;
    // A mistake in the command line says where to read more.
    EXPECT_EQ(result.err.ends_with(" (see --help)\n"), GetParam().inCommandLine) << result.err;
}

// The host cases fail on the name given rather than on the option syntax, so their lines carry no
// pointer to --help. The control-character case expects the escape byte written out as text within
// quotes.
INSTANTIATE_TEST_SUITE_P(Table, FeedExecutableRejects,
                         testing::Values(
                             // The .invalid domain never resolves.
                             BadCommandCase{"UnresolvableHost",
                                            {"--host", "no-such-host.invalid", "--count", "1"},
                                            "no-such-host.invalid",
                                            false},
                             // The window listens on IPv4 only: the message says where to aim.
                             BadCommandCase{"IPv6Loopback",
                                            {"--host", "::1", "--count", "1"},
                                            "IPv4 only; aim at 127.0.0.1 instead of ::1",
                                            false},
                             // Nothing of a name given reaches the terminal raw.
                             BadCommandCase{"HostWithControls",
                                            {"--host", "ev\x1b[8mil.invalid", "--count", "1"},
                                            "'ev\\x1b[8mil.invalid'",
                                            false},
                             BadCommandCase{"UnknownOption", {"--colour"}, "--colour"},
                             BadCommandCase{"BadNumber", {"--rate", "fast"}, "fast"},
                             BadCommandCase{"OutOfRange", {"--size", "70000"}, "70000"}),
                         [](const testing::TestParamInfo<BadCommandCase>& testInfo) {
                             return testInfo.param.name;
                         });

TEST(FeedExecutableHelp, PrintsUsageAndSucceeds) {
    // --help writes its usage to standard output and counts as success.
    const auto result = RunFeed({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: dashmere-feed")) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST(FeedExecutableHelp, PrintsItsNameAndVersion) {
    const auto result = RunFeed({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    // The whole output is one line: the program's name, a space, then DASHMERE_VERSION.
    EXPECT_EQ(result.out, std::string("dashmere-feed ") + DASHMERE_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
