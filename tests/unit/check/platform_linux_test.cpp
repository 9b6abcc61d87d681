// The Linux side of the checker against real sockets on the loopback address and
// ports the system picks.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "companions/check/socket_queue.h"
#include "companions/check/udp_listener.h"
#include "companions/common/owned_descriptor_linux.h"
#include "companions/common/port_holder.h"
#include "tests/support/temporary_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A UDP socket of `family` bound to `address` (loopback or any) and a port the
// system picked, or to `port`.
class BoundSocket {
public:
    BoundSocket(int family, bool loopback, std::uint16_t port = 0) {
        m_socket = OwnedDescriptor(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int descriptor = Descriptor();
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto& address = reinterpret_cast<sockaddr_in&>(storage);
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
            address.sin_port = htons(port);
            length = sizeof address;
        } else {
            auto& address = reinterpret_cast<sockaddr_in6&>(storage);
            address.sin6_family = AF_INET6;
            address.sin6_addr = loopback ? in6addr_loopback : in6addr_any;
            address.sin6_port = htons(port);
            length = sizeof address;
        }
        auto* generic = reinterpret_cast<sockaddr*>(&storage);
        if (descriptor >= 0 && bind(descriptor, generic, length) == 0 &&
            getsockname(descriptor, generic, &length) == 0) {
            m_port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(storage).sin_port
                                             : reinterpret_cast<sockaddr_in6&>(storage).sin6_port);
        }
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    ~BoundSocket() = default;

    std::uint16_t Port() const { return m_port; }

    bool SendTo(std::uint16_t port, std::size_t size) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        const std::vector<std::byte> datagram(size, std::byte{0x42});
        return sendto(Descriptor(), datagram.data(), datagram.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(size);
    }

    int Descriptor() const { return static_cast<int>(m_socket.Get()); }

private:
    OwnedDescriptor m_socket{OwnedDescriptor::kNone};
    std::uint16_t m_port = 0;
};

// A port nobody held a moment ago.
std::uint16_t FreePort() {
    // The temporary socket closes at the end of this statement, so the port is free when returned;
    // nothing holds it for the caller afterwards.
    return BoundSocket(AF_INET, false).Port();
}

// For each way of holding a port, Open on that same port must fail with PortInUse and the system's
// text for the error; the IPv6 wildcard case expects the listener to be refused as well.
TEST(UdpListener, FailsWithPortInUseWhereverThePortIsHeld) {
    struct Case {
        const char* name;
        int family;
        bool loopback;
    };
    const Case cases[] = {
        {"Ipv4Any", AF_INET, false},
        {"Ipv4Loopback", AF_INET, true},
        {"Ipv6AnyTakesIpv4Too", AF_INET6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundSocket holder(c.family, c.loopback);
        ASSERT_NE(holder.Port(), 0) << std::strerror(errno);
        auto opened = UdpListener::Open(holder.Port());
        ASSERT_TRUE(std::holds_alternative<UdpListener::OpenError>(opened));
        const auto& error = std::get<UdpListener::OpenError>(opened);
        EXPECT_EQ(error.failure, UdpListener::Failure::PortInUse);
        EXPECT_EQ(error.message, "Address already in use");
    }
}

TEST(UdpListener, ReceivesWithSenderDestinationWholeSizeAndTime) {
    const std::uint16_t port = FreePort();
    auto opened = UdpListener::Open(port);
    ASSERT_TRUE(std::holds_alternative<UdpListener>(opened))
        << std::get<UdpListener::OpenError>(opened).message;
    auto& listener = std::get<UdpListener>(opened);
    const BoundSocket sender(AF_INET, true);

    std::vector<std::byte> small(16);
    // A zero timeout with nothing queued returns at once with no datagram.
    EXPECT_FALSE(listener.Receive(small, 0ms).has_value());

    const auto before = std::chrono::system_clock::now();
    // 96 bytes go into a 16-byte buffer: size reports the whole 96, while the buffer holds the
    // first 16, so its last byte is a 0x42.
    ASSERT_TRUE(sender.SendTo(port, 96));
    const auto datagram = listener.Receive(small, 10s);
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->size, 96u);  // more than the buffer took
    EXPECT_EQ(small.back(), std::byte{0x42});
    EXPECT_EQ(datagram->source.address, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(datagram->source.port, sender.Port());
    EXPECT_EQ(datagram->destination.address, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    // The receive time is checked against the clock before the send and after the read, each with
    // a second's slack.
    EXPECT_GE(datagram->received + 1s, before);
    EXPECT_LE(datagram->received, std::chrono::system_clock::now() + 1s);
}

// Under a flood to the IPv4 socket, what came over IPv6 is read as well: the two
// take turns while both have datagrams waiting.
TEST(UdpListener, ReadsIPv6AlongsideAnIPv4Flood) {
    const std::uint16_t port = FreePort();
    auto opened = UdpListener::Open(port);
    ASSERT_TRUE(std::holds_alternative<UdpListener>(opened));
    auto& listener = std::get<UdpListener>(opened);
    const OwnedDescriptor sender6(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Skips where an IPv6 socket cannot be made or the listener opened no IPv6 socket of its own.
    if (sender6.Get() == OwnedDescriptor::kNone || !listener.ListensOnIPv6()) {
        GTEST_SKIP() << "no IPv6 on this machine";
    }
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_addr = in6addr_loopback;
    to.sin6_port = htons(port);
    const BoundSocket sender(AF_INET, true);
    // Both queues hold far more than the reads below take.
    constexpr int kEach = 100;
    const std::vector<std::byte> datagram(92, std::byte{1});
    // Each round sends one datagram over IPv4 and one over IPv6, so both queues end with 100
    // waiting; a failed IPv6 send skips the test.
    for (int i = 0; i < kEach; ++i) {
        ASSERT_TRUE(sender.SendTo(port, 92));
        if (sendto(static_cast<int>(sender6.Get()), datagram.data(), datagram.size(), 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to) != 92) {
            GTEST_SKIP() << "no IPv6 loopback on this machine";
        }
    }
    std::vector<std::byte> buffer(kListenerBufferSize);
    int ipv6 = 0;
    // Only 100 of the 200 are read; exactly 50 from IPv6 holds only if Receive alternates between
    // the sockets while both have datagrams, whereas draining IPv4 first would count none.
    for (int taken = 0; taken < kEach; ++taken) {
        const auto received = listener.Receive(buffer, 5s);
        ASSERT_TRUE(received.has_value());
        ipv6 += received->sourceIPv6 ? 1 : 0;
    }
    EXPECT_EQ(ipv6, kEach / 2);
}

// The queue the window's socket gets: a socket bound as the window's, filled beyond
// what the measure found, keeps what the measure found.
TEST(MeasureDefaultQueue, CountsWhatASocketLikeTheWindowsHolds) {
    // MeasureDefaultQueue yields a count of datagrams, checked below against a socket filled by
    // hand.
    const auto measured = MeasureDefaultQueue();
    ASSERT_TRUE(measured.has_value());
    EXPECT_GT(*measured, 16);  // a default queue holds a good many small datagrams
    // A count at or past kMostQueueProbes means the measure ran out of datagrams before the queue
    // filled, so no exact comparison is possible.
    if (*measured >= kMostQueueProbes) {
        GTEST_SKIP() << "the default queue holds more than the measure sends";
    }
    const BoundSocket window(AF_INET, false);
    const BoundSocket sender(AF_INET, true);
    // Sending 100 more than the measured count overfills the queue; each sendto is still expected
    // to report the full 92 bytes, and only what the queue holds can be read back.
    for (std::int64_t i = 0; i < *measured + 100; ++i) {
        ASSERT_TRUE(sender.SendTo(window.Port(), 92));
    }
    std::int64_t kept = 0;
    std::array<std::byte, 128> buffer{};
    // MSG_DONTWAIT ends the loop once the queue is empty instead of blocking; any read that is not
    // 92 bytes also ends it.
    while (recv(window.Descriptor(), buffer.data(), buffer.size(), MSG_DONTWAIT) == 92) {
        ++kept;
    }
    EXPECT_EQ(kept, *measured);
}

// A datagram to [::1] reaches the IPv6 socket beside the IPv4 one, marked as such.
TEST(UdpListener, TellsDatagramsThatCameOverIPv6) {
    const std::uint16_t port = FreePort();
    auto opened = UdpListener::Open(port);
    ASSERT_TRUE(std::holds_alternative<UdpListener>(opened));
    auto& listener = std::get<UdpListener>(opened);
    const OwnedDescriptor sender(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sender.Get() == OwnedDescriptor::kNone || !listener.ListensOnIPv6()) {
        GTEST_SKIP() << "no IPv6 on this machine";
    }
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_addr = in6addr_loopback;
    to.sin6_port = htons(port);
    const std::vector<std::byte> datagram(92, std::byte{1});
    // A failed or short send is taken as no IPv6 loopback, so the test skips rather than fails.
    if (sendto(static_cast<int>(sender.Get()), datagram.data(), datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) != 92) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    std::vector<std::byte> buffer(kListenerBufferSize);
    const auto received = listener.Receive(buffer, 5s);
    ASSERT_TRUE(received.has_value());
    ASSERT_TRUE(received->sourceIPv6.has_value());
    // ::1 as sixteen bytes: fifteen zeros and a final 1.
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    EXPECT_EQ(*received->sourceIPv6, loopback);
    EXPECT_EQ(received->size, 92u);
}

TEST(FindUdpPortHolder, NamesThisProcessForItsOwnSocket) {
    // Both families are tried; the process found must be this one, its name cut to 15 characters
    // as the kernel keeps a process's comm name.
    for (const int family : {AF_INET, AF_INET6}) {
        const BoundSocket held(family, false);
        ASSERT_NE(held.Port(), 0);
        const auto holder = FindUdpPortHolder(held.Port());
        ASSERT_TRUE(holder.has_value()) << "family " << family;
        EXPECT_EQ(holder->processId, static_cast<std::uint32_t>(getpid()));
        EXPECT_EQ(holder->name, std::string(program_invocation_short_name).substr(0, 15));
    }
}

TEST(FindUdpPortHolder, FindsNobodyOnAFreePort) {
    // FreePort's socket is closed before the lookup, so nothing in this process holds the port.
    EXPECT_FALSE(FindUdpPortHolder(FreePort()).has_value());
}

// A socket table in this network whose process the process list does not show: a
// container's with this network, or another user's whose descriptors are hidden.
TEST(FindUdpPortHolder, SaysWhyASocketWithoutAVisibleProcessIsHeld) {
    const std::string me = std::to_string(geteuid());
    const std::string other = std::to_string(geteuid() + 1);
    // A /proc/net/udp-style table with a header and one row: local port 9C40 in hex is 40000, the
    // uid column is the one given and the inode is 4242.
    const auto table = [](const std::string& uid) {
        return "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
               "timeout inode ref pointer drops\n"
               "  12: 00000000:9C40 00000000:0000 07 00000000:00000000 00:00000000 00000000 " +
               uid + "        0 4242 2 0000000000000000 0\n";
    };
    struct Case {
        std::string name;
        std::string uid;
        PortHolder::Seen seen;
    };
    // A row owned by this user with no process showing it points to another pid namespace; for
    // another uid it points to hidden descriptors, except when running as root, where the
    // expectation is another pid namespace as well.
    const Case cases[] = {
        {"SameUser", me, PortHolder::Seen::AnotherPidNamespace},
        {"OtherUser", other,
         geteuid() == 0 ? PortHolder::Seen::AnotherPidNamespace : PortHolder::Seen::AnotherUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder proc;
        proc.Write("net/udp", table(c.uid));
        // The IPv6 table keeps only the header line, up to and including the first newline, so the
        // row exists only over IPv4.
        proc.Write("net/udp6", table(c.uid).substr(0, table(c.uid).find('\n') + 1));
        // Process 77 has a socket, but its inode 999 is not the row's 4242, so the scan finds no
        // owner.
        proc.Write("77/comm", "unrelated\n");
        fs::create_directories(proc.Path() / "77/fd");
        fs::create_symlink("socket:[999]", proc.Path() / "77/fd/3");
        const auto holder = FindUdpPortHolder(40000, proc.Path());
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->seen, c.seen);

        // Once the process shows, it is named.
        proc.Write("78/comm", "telemetry-hub\n");
        // Process 78's descriptor 5 links to socket:[4242], the row's inode, so the holder is
        // named with pid 78 from its folder and its comm without the newline.
        fs::create_directories(proc.Path() / "78/fd");
        fs::create_symlink("socket:[4242]", proc.Path() / "78/fd/5");
        const auto named = FindUdpPortHolder(40000, proc.Path());
        ASSERT_TRUE(named.has_value());
        EXPECT_EQ(named->seen, PortHolder::Seen::Named);
        EXPECT_EQ(named->processId, 78u);
        EXPECT_EQ(named->name, "telemetry-hub");
        // 40001 is not in the table, so no holder is reported.
        EXPECT_FALSE(FindUdpPortHolder(40001, proc.Path()).has_value());
    }
}

}  // namespace
