// The Linux side of the checker against real sockets on the loopback address and
// ports the system picks.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "companions/check/port_holder.h"
#include "companions/check/udp_listener.h"

namespace {

using namespace std::chrono_literals;

// A UDP socket of `family` bound to `address` (loopback or any) and a port the
// system picked, or to `port`.
class BoundSocket {
public:
    BoundSocket(int family, bool loopback, std::uint16_t port = 0) {
        m_descriptor = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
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
        if (m_descriptor >= 0 && bind(m_descriptor, generic, length) == 0 &&
            getsockname(m_descriptor, generic, &length) == 0) {
            m_port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(storage).sin_port
                                             : reinterpret_cast<sockaddr_in6&>(storage).sin6_port);
        }
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    ~BoundSocket() {
        if (m_descriptor >= 0) {
            close(m_descriptor);
        }
    }

    std::uint16_t Port() const { return m_port; }

    bool SendTo(std::uint16_t port, std::size_t size) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        const std::vector<std::byte> datagram(size, std::byte{0x42});
        return sendto(m_descriptor, datagram.data(), datagram.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(size);
    }

private:
    int m_descriptor = -1;
    std::uint16_t m_port = 0;
};

// A port nobody held a moment ago.
std::uint16_t FreePort() {
    return BoundSocket(AF_INET, false).Port();
}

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
    EXPECT_FALSE(listener.Receive(small, 0ms).has_value());

    const auto before = std::chrono::system_clock::now();
    ASSERT_TRUE(sender.SendTo(port, 96));
    const auto datagram = listener.Receive(small, 10s);
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->size, 96u);  // more than the buffer took
    EXPECT_EQ(small.back(), std::byte{0x42});
    EXPECT_EQ(datagram->source, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(datagram->sourcePort, sender.Port());
    EXPECT_EQ(datagram->destination, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_GE(datagram->received + 1s, before);
    EXPECT_LE(datagram->received, std::chrono::system_clock::now() + 1s);
}

TEST(FindUdpPortHolder, NamesThisProcessForItsOwnSocket) {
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
    EXPECT_FALSE(FindUdpPortHolder(FreePort()).has_value());
}

}  // namespace
