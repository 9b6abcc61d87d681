// The one way a UDP port is opened, against real sockets on ports the system picks.
#include "base/udp_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closes a socket the test opened, when the test goes.
class Opened {
public:
    // Holds either the opened socket or the error the open returned, and owns the socket when
    // there is one.
    explicit Opened(std::variant<SystemSocket, SocketError> opened) : m_opened(opened) {}
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    // Only a successful open has a socket to close; an error holds nothing to release.
    ~Opened() {
        if (const auto* socket = std::get_if<SystemSocket>(&m_opened)) {
            CloseSystemSocket(*socket);
        }
    }

    bool Ok() const { return std::holds_alternative<SystemSocket>(m_opened); }
    // Valid only when Ok() is false, since std::get throws std::bad_variant_access on the other
    // alternative.
    SocketError Error() const { return std::get<SocketError>(m_opened); }
    int Descriptor() const { return static_cast<int>(std::get<SystemSocket>(m_opened)); }
    // The result of getsockname is not checked: on failure the zeroed address gives port 0, the
    // same as a socket made but never bound.
    std::uint16_t Port() const {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(Descriptor(), reinterpret_cast<sockaddr*>(&bound), &length);
        return ntohs(bound.sin_port);
    }

private:
    std::variant<SystemSocket, SocketError> m_opened;
};

// Another program's socket on `port` at `address`, with `option` set to share it
// (0: none).
class Holder {
public:
    // Uses the plain socket calls, so the port is held by a socket that does not go through
    // OpenBoundUdpSocket. `address` is in host order and is converted with htonl before the bind.
    Holder(in_addr_t address, std::uint16_t port, int option)
        : m_descriptor(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        if (option != 0) {
            setsockopt(m_descriptor, SOL_SOCKET, option, &on, sizeof on);
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        local.sin_port = htons(port);
        // The bind's result is kept rather than asserted here, so the test can check it and print
        // errno itself.
        m_bound = bind(m_descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { close(m_descriptor); }

    bool Bound() const { return m_bound; }

private:
    int m_descriptor;
    bool m_bound = false;
};

// A port nobody held a moment ago.
std::uint16_t FreePort() {
    // Port 0 lets the system choose a free port. The probe closes when the function returns, so
    // the port is free again, but nothing keeps another socket from taking it. 0 marks a failed
    // open, which callers assert against.
    const Opened probe(OpenBoundUdpSocket({}));
    return probe.Ok() ? probe.Port() : 0;
}

TEST(OpenBoundUdpSocket, RefusesAPortHeldHoweverTheHolderShares) {
    struct Case {
        const char* name;
        in_addr_t address;
        int option;
    };
    const Case cases[] = {
        {"held on every address", INADDR_ANY, 0},
        {"held on the loopback address only", INADDR_LOOPBACK, 0},
        {"held by a socket that lets others reuse the address", INADDR_ANY, SO_REUSEADDR},
        {"held by a socket that lets others share the port", INADDR_ANY, SO_REUSEPORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t port = FreePort();
        ASSERT_NE(port, 0);
        // The holder binds the port first, so the open under test is the second socket to ask for
        // it.
        const Holder holder(c.address, port, c.option);
        ASSERT_TRUE(holder.Bound()) << std::strerror(errno);

        // errno is cleared so that the check below proves the failed open set it.
        errno = 0;
        // With the address left empty, even a holder bound to the loopback address alone must
        // conflict, as the second case expects.
        const Opened opened(OpenBoundUdpSocket({{}, port}));
        ASSERT_FALSE(opened.Ok());
        EXPECT_TRUE(opened.Error().portInUse);
        EXPECT_EQ(opened.Error().code, EADDRINUSE);
        EXPECT_EQ(errno, EADDRINUSE);  // left as the thread's last error too
    }
}

TEST(OpenBoundUdpSocket, BindsTheAddressAskedFor) {
    const Opened opened(OpenBoundUdpSocket({{127, 0, 0, 1}, 0}));
    ASSERT_TRUE(opened.Ok()) << std::strerror(opened.Error().code);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(getsockname(opened.Descriptor(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_NE(bound.sin_port, 0);

    // An address that is not the machine's own is refused, but not as a port in use.
    const Opened elsewhere(OpenBoundUdpSocket({{192, 0, 2, 1}, 0}));
    ASSERT_FALSE(elsewhere.Ok());
    EXPECT_EQ(elsewhere.Error().code, EADDRNOTAVAIL);
    EXPECT_FALSE(elsewhere.Error().portInUse);
}

TEST(OpenBoundUdpSocket, IsClosedOnExecAndNonBlockingOnlyWhenAsked) {
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        const Opened opened(OpenBoundUdpSocket({{127, 0, 0, 1}, 0}, {.nonBlocking = nonBlocking}));
        ASSERT_TRUE(opened.Ok());
        EXPECT_EQ((fcntl(opened.Descriptor(), F_GETFL) & O_NONBLOCK) != 0, nonBlocking);
        EXPECT_NE(fcntl(opened.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
    }
    // Passing true gives a non-blocking socket, as the O_NONBLOCK check shows; it is made but not
    // bound.
    const Opened made(NewUdpSocket(true));
    ASSERT_TRUE(made.Ok());
    EXPECT_NE(fcntl(made.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(made.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(made.Port(), 0);  // made, not bound
}

// What the caller's options saw: the port the socket had when they were set.
int g_portBeforeBind = -1;

TEST(OpenBoundUdpSocket, SetsTheCallersOptionsBeforeTheBind) {
    g_portBeforeBind = -1;
    // The callback records the socket's port before any bind, which is 0. It also sets
    // SO_TIMESTAMP, so the test can confirm that the option survives on the socket handed back.
    const auto beforeBind = [](SystemSocket socket) {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&bound), &length);
        g_portBeforeBind = ntohs(bound.sin_port);
        const int on = 1;
        setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    };
    const Opened opened(OpenBoundUdpSocket({{127, 0, 0, 1}, 0}, {.beforeBind = beforeBind}));
    ASSERT_TRUE(opened.Ok());
    // 0 rather than -1 proves the callback both ran and ran before the bind. The nonzero port
    // afterwards shows the bind followed.
    EXPECT_EQ(g_portBeforeBind, 0);
    EXPECT_NE(opened.Port(), 0);
    int timestamps = 0;
    socklen_t length = sizeof timestamps;
    ASSERT_EQ(getsockopt(opened.Descriptor(), SOL_SOCKET, SO_TIMESTAMP, &timestamps, &length), 0);
    EXPECT_EQ(timestamps, 1);
}

}  // namespace
