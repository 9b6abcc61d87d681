// Runs the built dashmere-check on the real port 40000, with real senders on the
// loopback addresses. These tests hold the port: ctest runs them one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "companions/common/owned_descriptor.h"
#include "telemetry/gauge_datagram_writer.h"
#include "telemetry/gauge_flags.h"
#include "tests/e2e/check/check_program.h"
#include "tests/e2e/check/loopback_sender.h"
#include "tests/support/running_program.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;

// The datagram whose readout the tests look for: Speed 10 m/s, car "AB" + U+00E9.
std::vector<std::byte> GaugeDatagram(std::size_t size) {
    GaugePacket packet;
    packet.Time = 250;
    packet.Car = u"AB\u00E9";
    packet.Speed = 10.0f;
    packet.Fuel = 0.5f;
    packet.Flags = gauge_flags::kHeadlights | gauge_flags::kBar;
    const auto bytes = EncodeGaugeDatagram(packet);
    std::vector<std::byte> datagram(bytes.begin(), bytes.end());
    datagram.resize(size, std::byte{0x7F});  // an appended identifier, or a cut-off one
    return datagram;
}

// The check, started and listening.
std::unique_ptr<RunningProgram> StartCheck(const std::vector<std::string>& arguments) {
    auto check = std::make_unique<RunningProgram>(kCheck, arguments);
    EXPECT_TRUE(check->Started());
    EXPECT_TRUE(check->WaitForOutput(kListening, kStartTimeout)) << check->OutputSoFar();
    return check;
}

// The report's row for `sender`.
std::string RowOf(const std::string& report, const LoopbackSender& sender) {
    for (const std::string& line : Lines(report)) {
        if (line.starts_with(sender.Text() + " ")) {
            return line;
        }
    }
    return {};
}

struct Sending {
    std::size_t size;
    int count;
};

struct MixCase {
    std::string name;
    std::vector<Sending> fromA;  // from 127.0.0.1, in this order
    std::vector<Sending> fromB;  // from 127.0.0.2, after A's
    int exitCode;
    std::string rowA, rowB;  // the sizes column of each sender's row
    std::string verdict;
};

void PrintTo(const MixCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckExecutableMix : public testing::TestWithParam<MixCase> {};

TEST_P(CheckExecutableMix, ReportsEachSenderSizesReadoutAndVerdict) {
    const MixCase& c = GetParam();
    const LoopbackSender a("127.0.0.1");
    const LoopbackSender b("127.0.0.2");
    ASSERT_TRUE(a.Bound() && b.Bound());

    auto check = StartCheck({"--seconds", "0"});
    for (const auto& [sender, sendings] : {std::pair{&a, &c.fromA}, std::pair{&b, &c.fromB}}) {
        for (const Sending& sending : *sendings) {
            for (int i = 0; i < sending.count; ++i) {
                ASSERT_TRUE(sender->Send(GaugeDatagram(sending.size)));
            }
        }
    }
    // Loopback delivers before sendto returns: everything is queued by now.
    check->Signal(SIGINT);
    const auto result = check->Finish(kRunTimeout);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    EXPECT_EQ(result.err, "");

    const auto ExpectRow = [&](const LoopbackSender& sender, const std::string& sizes) {
        const std::string row = RowOf(result.out, sender);
        if (sizes.empty()) {
            EXPECT_EQ(row, "") << sender.Text();
        } else {
            EXPECT_TRUE(row.ends_with("  " + sizes)) << row << "\n" << result.out;
        }
    };
    ExpectRow(a, c.rowA);
    ExpectRow(b, c.rowB);
    EXPECT_TRUE(Contains(result.out, "\n" + c.verdict + "\n")) << result.out;

    const bool shown = c.exitCode == 0;
    for (const char* line : {"\nTime: 250 ms\n", "\nCar: AB\xC3\xA9\n", "\nSpeed: 36.000000 kmh\n",
                             "\nFuel: 50.000000 %\n", "\nMarks on: Headlights, BAR\n"}) {
        EXPECT_EQ(Contains(result.out, line), shown) << line << result.out;
    }
}

const std::string kShown = "Verdict: the window would show these datagrams";
const std::string kNone =
    "Verdict: datagrams arrive, but none of 92 bytes, so the window shows nothing.";

INSTANTIATE_TEST_SUITE_P(
    Table, CheckExecutableMix,
    testing::Values(MixCase{"Only92",
                            {{92, 3}},
                            {},
                            0,
                            "3 of 92 bytes",
                            "",
                            kShown + " (3 datagrams of 92 bytes)."},
                    MixCase{"Only96",
                            {{96, 4}},
                            {},
                            1,
                            "4 of 96 bytes",
                            "",
                            kNone + "\nSwitch off the identifier the sender appends."},
                    MixCase{"Only91", {{91, 2}}, {}, 1, "2 of 91 bytes", "", kNone},
                    MixCase{
                        "TwoSendersMixed",
                        {{92, 5}, {91, 1}},
                        {{96, 3}, {92, 1}},
                        0,
                        "1 of 91 bytes, 5 of 92 bytes",
                        "1 of 92 bytes, 3 of 96 bytes",
                        kShown + " (6 datagrams of 92 bytes).\nIt ignores the 4 of other sizes."}),
    [](const testing::TestParamInfo<MixCase>& row) { return row.param.name; });

TEST(CheckExecutable, TheLastReadoutIsFromTheLastDatagramOf92Bytes) {
    const LoopbackSender a("127.0.0.1");
    const LoopbackSender b("127.0.0.2");
    ASSERT_TRUE(a.Bound() && b.Bound());
    auto check = StartCheck({"--seconds=0"});
    GaugePacket later;
    later.Time = 999;
    const auto laterBytes = EncodeGaugeDatagram(later);
    ASSERT_TRUE(a.Send(GaugeDatagram(92)));
    ASSERT_TRUE(b.Send(laterBytes));
    ASSERT_TRUE(a.Send(GaugeDatagram(96)));
    check->Signal(SIGINT);
    const auto result = check->Finish(kRunTimeout);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Contains(
        result.out, "The last datagram of 92 bytes, from " + b.Text() + ", shows:\nTime: 999 ms\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "\nMarks on: none\n"));
}

TEST(CheckExecutable, ShowsPlainProgressLinesWhenNotOnATerminal) {
    const LoopbackSender a("127.0.0.1");
    ASSERT_TRUE(a.Bound());
    auto check = StartCheck({"--seconds", "0"});
    ASSERT_TRUE(a.Send(GaugeDatagram(92)));
    EXPECT_TRUE(check->WaitForOutput("s: 1 datagram from 1 sender, 1 of 92 bytes\n", kRunTimeout));
    check->Signal(SIGINT);
    const auto result = check->Finish(kRunTimeout);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(Contains(result.out, "\r"));
    EXPECT_FALSE(Contains(result.out, "\033"));
}

// On a terminal the progress is one line rewritten in place, cleared before the report.
TEST(CheckExecutable, KeepsOneLiveLineOnATerminal) {
    const auto result = RunToEnd("script", {"--quiet", "--return", "--command",
                                            "exec '" + kCheck + "' --seconds 1.2", "/dev/null"});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    const std::size_t report = result.out.find("\r\033[K\r\nListened on");
    EXPECT_NE(report, std::string::npos) << result.out;
    for (std::size_t at = result.out.find(" left: "); at != std::string::npos;
         at = result.out.find(" left: ", at + 1)) {
        const std::size_t lineStart = result.out.find_last_of("\r\n", at);
        ASSERT_NE(lineStart, std::string::npos);
        EXPECT_EQ(result.out[lineStart], '\r') << "a progress line on a line of its own";
        EXPECT_EQ(result.out.substr(result.out.find(" bytes", at), 9), " bytes\033[K");
    }
}

TEST(CheckExecutable, WhenNothingArrivesGivesTheChecklist) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int signal;  // 0: the time runs out
        std::string firstLine;
    };
    const Case cases[] = {
        {"TimeRunsOut", {"--seconds", "0.5"}, 0, "Listened on 0.0.0.0:40000 for 0.5 s."},
        {"CtrlC", {"--seconds", "0"}, SIGINT, ", until interrupted."},
        {"Terminated", {"--seconds", "600"}, SIGTERM, ", until interrupted."},
        {"TerminalClosed", {"--seconds", "600"}, SIGHUP, ", until interrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto check = StartCheck(c.arguments);
        if (c.signal != 0) {
            check->Signal(c.signal);
        }
        const auto result = check->Finish(kRunTimeout);
        EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
        EXPECT_TRUE(Contains(result.out, c.firstLine + "\n\nNothing arrived on UDP port 40000 in "))
            << result.out;
        // Which firewall commands apply depends on the machine (unit tests cover each).
        for (const char* advice :
             {"127.0.0.1 when it runs here", "2. The firewall lets UDP port 40000 in:\n",
              "3. No other program is on the port"}) {
            EXPECT_TRUE(Contains(result.out, advice)) << advice;
        }
    }
}

// A socket of this test process, bound where it keeps the check out of the port.
class PortHolderSocket {
public:
    PortHolderSocket(int family, bool loopback) {
        m_socket = OwnedDescriptor(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int descriptor = Descriptor();
        if (family == AF_INET) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
            address.sin_port = htons(kGaugePort);
            m_bound = bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        } else {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_addr = in6addr_any;
            address.sin6_port = htons(kGaugePort);
            m_bound = bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
    }
    PortHolderSocket(const PortHolderSocket&) = delete;
    PortHolderSocket& operator=(const PortHolderSocket&) = delete;
    ~PortHolderSocket() = default;
    bool Bound() const { return m_bound; }

private:
    int Descriptor() const { return static_cast<int>(m_socket.Get()); }

    OwnedDescriptor m_socket{OwnedDescriptor::kNone};
    bool m_bound = false;
};

TEST(CheckExecutable, NamesTheProcessThatHoldsThePort) {
    struct Case {
        const char* name;
        int family;
        bool loopback;
    };
    const std::string me = std::string(program_invocation_short_name).substr(0, 15) + " (PID " +
                           std::to_string(getpid()) + ")";
    for (const Case& c : {Case{"Ipv4Any", AF_INET, false}, Case{"Ipv4Loopback", AF_INET, true},
                          Case{"Ipv6Any", AF_INET6, false}}) {
        SCOPED_TRACE(c.name);
        const PortHolderSocket holder(c.family, c.loopback);
        ASSERT_TRUE(holder.Bound()) << std::strerror(errno);
        const auto result = RunToEnd(kCheck, {});
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_EQ(Lines(result.out).at(0), "UDP port 40000 is held by " + me +
                                               ", so the Dashmere window cannot receive either.");
        EXPECT_FALSE(Contains(result.out, kListening));
    }
}

TEST(CheckExecutable, SaysPlainlyWhenTheHolderIsAnotherUsersProcess) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the check as another user";
    }
    const PortHolderSocket holder(AF_INET, false);
    ASSERT_TRUE(holder.Bound()) << std::strerror(errno);
    const auto result =
        RunToEnd("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", kCheck});
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_TRUE(result.out.starts_with(
        "UDP port 40000 is held by a process this user may not see (another user's).\n"))
        << result.out;
}

TEST(CheckExecutable, ABadCommandLineIsOneLineThatPointsToTheHelp) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--port", "40001"}, "unknown option '--port'"},
        {{"--seconds", "-2"}, "--seconds must be between 0 and 10000000, got -2"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--record-limit", "1G"}, "--record-limit only applies to --record FILE"},
    };
    for (const Case& c : cases) {
        const auto result = RunToEnd(kCheck, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "dashmere-check: " + c.error + " (see --help)\n");
    }
    const auto help = RunToEnd(kCheck, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: dashmere-check [OPTION]...\n"));
    EXPECT_EQ(help.err, "");
    const auto version = RunToEnd(kCheck, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("dashmere-check ")) << version.out;
    EXPECT_EQ(Lines(version.out).size(), 1u) << version.out;
    EXPECT_EQ(version.err, "");
}

}  // namespace
