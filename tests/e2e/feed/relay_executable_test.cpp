// Runs the built dashmere-feed --relay between a sender and UDP sockets that stand
// for the window and for the programs that --also copies to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "telemetry/gauge_packet.h"
#include "tests/e2e/feed/loopback_receiver.h"
#include "tests/support/running_program.h"
#include "tests/support/udp_sender.h"

namespace {

using namespace std::chrono_literals;

// Bounds each wait: for the ready line, for each datagram and for the relay to end after a signal.
constexpr auto kPatience = 10s;
// The text Ready waits for in the program's output before any test sends to the relay.
constexpr char kReady[] = "Ctrl+C ends it.\n";

// A socket bound to a loopback port the system picked, held for as long as it lives.
struct HeldPort {
    // Binds every address on a port the system picks, so the relay cannot bind that port while
    // this object lives. If socket() fails, bind fails on the -1 descriptor too, so port stays 0.
    HeldPort() {
        m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (bind(m_descriptor, generic, length) == 0 &&
            getsockname(m_descriptor, generic, &length) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    ~HeldPort() { Release(); }
    // Can be called more than once: the descriptor is set to -1 after closing, so the destructor's
    // call does nothing.
    void Release() {
        if (m_descriptor >= 0) {
            close(m_descriptor);
            m_descriptor = -1;
        }
    }

    std::uint16_t port = 0;

private:
    int m_descriptor = -1;
};

// A port free for the relay: the system picked it for a socket that is gone.
std::uint16_t FreePort() {
    // The socket closes on return, leaving the port unbound for the relay to take; it is 0 when
    // binding failed.
    HeldPort taken;
    return taken.port;
}

// A 92-byte datagram whose every byte says which one it is.
std::vector<std::byte> Datagram(std::size_t size, int number) {
    std::vector<std::byte> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Byte i is (number × 31 + i) mod 256; for number 2, byte 3 is 65. Datagrams of one size
        // thus differ by number, so a swap or a loss shows in the comparison.
        bytes[i] = static_cast<std::byte>((number * 31 + static_cast<int>(i)) & 0xFF);
    }
    return bytes;
}

// Starts the program as a relay when constructed. Call Ready before sending, so the relay is
// listening, and call Stop to signal it and collect its report.
class Relay {
public:
    Relay(std::uint16_t port, const std::vector<std::string>& more)
        : m_program(DASHMERE_FEED_EXECUTABLE, Arguments(port, more)) {}

    // The && skips the wait when the program never started.
    bool Ready() { return m_program.Started() && m_program.WaitForOutput(kReady, kPatience); }
    RunningProgram::Result Stop(int signal = SIGINT) {
        m_program.Signal(signal);
        return m_program.Finish(kPatience);
    }

private:
    static std::vector<std::string> Arguments(std::uint16_t port,
                                              const std::vector<std::string>& more) {
        // --relay and its port come first, followed by the test's own options.
        std::vector<std::string> arguments{"--relay", std::to_string(port)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    RunningProgram m_program;
};

TEST(RelayExecutable, PassesEveryDatagramOfASixtyASecondSenderInOrderByteForByte) {
    LoopbackReceiver window;
    ASSERT_TRUE(window.Bound());
    const std::uint16_t port = FreePort();
    Relay relay(port, {"--port", window.Port()});
    ASSERT_TRUE(relay.Ready());

    // 60 a second on average, in pairs 5 ms apart, as a sender with jitter sends. A
    // sender held up by a loaded machine goes on from where it is, as a simulator's
    // frames do, rather than sending what it owes in one burst.
    UdpSender sender;
    // 120 datagrams at 60 a second is about two seconds of sending.
    constexpr int kCount = 120;
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < kCount; ++i) {
        std::this_thread::sleep_until(due);
        ASSERT_TRUE(sender.SendTo(port, Datagram(kGaugePacketSize, i)));
        // Steps alternate between 5 ms and 28.333 ms, so each pair spans 33.333 ms, which is two
        // per sixtieth-pair, or 60 a second. Taking max with now means a late send is timed from
        // now rather than catching up.
        due = std::max(due, std::chrono::steady_clock::now()) + (i % 2 == 0 ? 5ms : 28333us);
    }
    // Each must arrive in sending order and match byte for byte what Datagram built for that
    // number.
    for (int i = 0; i < kCount; ++i) {
        const auto received = window.Receive(kPatience);
        ASSERT_TRUE(received) << "datagram " << i << " did not come";
        ASSERT_EQ(*received, Datagram(kGaugePacketSize, i)) << "datagram " << i;
    }
    const auto result = relay.Stop();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The report is printed on standard output once the relay is stopped.
    EXPECT_NE(result.out.find("received 120 datagrams"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  120 passed to the window at 127.0.0.1:" + window.Port()),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  0 skipped as older"), std::string::npos) << result.out;
}

TEST(RelayExecutable, CopiesEveryDatagramOfAnySizeToEachAlsoAndOnlyNinetyTwoToTheWindow) {
    LoopbackReceiver window, first, second;
    ASSERT_TRUE(window.Bound() && first.Bound() && second.Bound());
    const std::uint16_t port = FreePort();
    Relay relay(port, {"--port", window.Port(), "--also", "127.0.0.1:" + first.Port(),
                       "--also=localhost:" + second.Port()});
    ASSERT_TRUE(relay.Ready());

    // Every size, then a burst far faster than the window takes.
    std::vector<std::vector<std::byte>> sent;
    // Sizes around 92, plus 0 and 65507, the largest UDP payload over IPv4. The 92-byte one is
    // sent[3].
    for (const std::size_t size : {0u, 1u, 91u, 92u, 93u, 96u, 1500u, 65507u}) {
        sent.push_back(Datagram(size, static_cast<int>(sent.size())));
    }
    // Forty more 92-byte datagrams make 48 in all: 41 of size 92 and 7 of other sizes.
    for (int i = 0; i < 40; ++i) {
        sent.push_back(Datagram(kGaugePacketSize, static_cast<int>(sent.size())));
    }
    UdpSender sender;
    for (const auto& datagram : sent) {
        ASSERT_TRUE(sender.SendTo(port, datagram));
        std::this_thread::sleep_for(200us);  // within the sockets' queues
    }
    // Each --also target must get all 48 unchanged and in order, whatever their size and however
    // fast they came.
    for (const LoopbackReceiver* copy : {&first, &second}) {
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const auto received = copy->Receive(kPatience);
            ASSERT_TRUE(received) << "copy " << i << " to port " << copy->Port();
            ASSERT_EQ(*received, sent[i]) << "copy " << i << " to port " << copy->Port();
        }
    }
    // The window gets 92-byte ones only, in order, ending on the last.
    std::vector<std::vector<std::byte>> passed;
    // Collects until a second passes with nothing.
    while (const auto received = window.Receive(1s)) {
        passed.push_back(*received);
    }
    ASSERT_FALSE(passed.empty());
    // Only the first and last 92-byte datagrams are pinned down; any in between may be skipped as
    // older when the burst outruns the window.
    EXPECT_EQ(passed.front(), sent[3]);
    EXPECT_EQ(passed.back(), sent.back());
    for (const auto& datagram : passed) {
        EXPECT_EQ(datagram.size(), kGaugePacketSize);
    }

    const auto result = relay.Stop();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Every 92-byte datagram not passed is counted as skipped; for example, 30 passed gives 11
    // skipped.
    const std::string skipped = std::to_string(41 - passed.size());
    for (const std::string& line :
         {std::string("received 48 datagrams"),
          "  " + std::to_string(passed.size()) + " passed to the window",
          "  " + skipped + " skipped as older", std::string("  7 of other sizes"),
          "  48 copied to 127.0.0.1:" + first.Port() + "\n",
          "  48 copied to 127.0.0.1:" + second.Port() + "\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << " in:\n" << result.out;
    }
}

// relay is the --relay argument. more holds extra arguments, and says is the part of the error
// that names the destination at fault. In each field, PORT is replaced with the relay's port.
struct LoopCase {
    std::string name;
    std::string relay;  // [ADDRESS:]PORT, PORT standing for the relay's port
    std::vector<std::string> more;
    std::string says;
};

void PrintTo(const LoopCase& c, std::ostream* out) {
    *out << c.name;
}

class RelayLoop : public testing::TestWithParam<LoopCase> {};

std::string WithPort(std::string text, std::uint16_t port) {
    const std::size_t at = text.find("PORT");
    return at == std::string::npos ? text : text.replace(at, 4, std::to_string(port));
}

TEST_P(RelayLoop, IsRefusedWithExitTwoAndOneLine) {
    const std::uint16_t port = FreePort();
    std::vector<std::string> arguments{"--relay", WithPort(GetParam().relay, port)};
    for (const std::string& argument : GetParam().more) {
        arguments.push_back(WithPort(argument, port));
    }
    const auto result = RunToEnd(DASHMERE_FEED_EXECUTABLE, arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dashmere-feed: " + WithPort(GetParam().says, port) +
                              " is the relay's own address " +
                              (GetParam().relay.find(':') == std::string::npos ? "0.0.0.0:" : "") +
                              WithPort(GetParam().relay, port) +
                              ": it would send its datagrams back to itself\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelayLoop,
    testing::Values(
        LoopCase{"WindowOnTheRelaysPort",
                 "PORT",
                 {"--port", "PORT"},
                 "the window's address (--host, --port) 127.0.0.1:PORT"},
        LoopCase{"AlsoToLoopback", "PORT", {"--also", "127.0.0.1:PORT"}, "--also 127.0.0.1:PORT"},
        LoopCase{"AlsoByName",
                 "PORT",
                 {"--also", "127.0.0.1:1", "--also", "localhost:PORT"},
                 "--also 127.0.0.1:PORT"},
        LoopCase{"AlsoToAnotherLoopbackAddress",
                 "PORT",
                 {"--also", "127.0.0.2:PORT"},
                 "--also 127.0.0.2:PORT"},
        LoopCase{"AlsoToTheOneAddressItListensOn",
                 "127.0.0.1:PORT",
                 {"--also", "127.0.0.1:PORT"},
                 "--also 127.0.0.1:PORT"}),
    [](const testing::TestParamInfo<LoopCase>& testInfo) { return testInfo.param.name; });

// This test process holds the port, so the error must give this process's PID.
TEST(RelayExecutable, APortHeldByAnotherProgramEndsWithExitFourNamingIt) {
    HeldPort held;
    ASSERT_NE(held.port, 0);
    const auto result = RunToEnd(DASHMERE_FEED_EXECUTABLE, {"--relay", std::to_string(held.port)});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.out, "");
    const std::string pid = "(PID " + std::to_string(getpid()) + ")";
    EXPECT_TRUE(result.err.starts_with("dashmere-feed: cannot relay from UDP port " +
                                       std::to_string(held.port) + ": it is held by "))
        << result.err;
    EXPECT_NE(result.err.find(pid), std::string::npos) << result.err;
    // Exactly one line on standard error.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

class RelayStop : public testing::TestWithParam<int> {};

TEST_P(RelayStop, EndsWithTheReportAndExitZero) {
    LoopbackReceiver window;
    const std::uint16_t port = FreePort();
    Relay relay(port, {"--port", window.Port()});
    ASSERT_TRUE(relay.Ready());
    UdpSender sender;
    // One 92-byte and one 96-byte datagram. The test waits for the window to get the first before
    // it signals.
    ASSERT_TRUE(sender.SendTo(port, Datagram(kGaugePacketSize, 1)));
    ASSERT_TRUE(sender.SendTo(port, Datagram(96, 2)));
    ASSERT_TRUE(window.Receive(kPatience));
    const auto result = relay.Stop(GetParam());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The report begins with the total and the count passed to the window, and lists the 96-byte
    // one as of another size.
    EXPECT_NE(result.out.find("received 2 datagrams.\n  1 passed to the window"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  1 of other sizes"), std::string::npos) << result.out;
}

// Each signal the relay handles; instances are named by sigabbrev_np, so SIGINT gives "INT".
INSTANTIATE_TEST_SUITE_P(Signals, RelayStop, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& testInfo) {
                             return std::string(sigabbrev_np(testInfo.param));
                         });

}  // namespace
