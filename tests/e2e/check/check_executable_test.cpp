// Runs the built dashmere-check on the real port 40000 where the Linux build differs
// from the others: its live line on a terminal and the holder of the port it names.
// What every build shares is in tests/harness/check_scenarios.json (check_scenarios.py
// beside this file). These tests hold the port: ctest runs them one at a time.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "companions/common/owned_descriptor_linux.h"
#include "telemetry/gauge_packet.h"
#include "tests/e2e/check/check_program.h"
#include "tests/support/running_program.h"
#include "tests/support/text_lines.h"

namespace {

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
        EXPECT_TRUE(Unwrapped(result.out)
                        .starts_with("UDP port 40000 is held by " + me +
                                     ", so the Dashmere window cannot receive either. Close"))
            << result.out;
        EXPECT_TRUE(Contains(result.out, "`dashmere-feed --relay 40001 --also 127.0.0.1:40002`"))
            << result.out;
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

}  // namespace
