/*
 * Checks OpenGaugeReceiver and PollGaugePacket over real UDP on loopback. The fixture binds port
 * 0, reads back the chosen port, and sends with UdpSender. It waits for the socket to be readable
 * before polling, since a poll with nothing queued returns at once. The tests cover one datagram
 * per poll in arrival order, wrong-sized datagrams consumed and refused, a failed second bind,
 * closed sockets, and the default bind to 40000 on every address.
 */
#include "telemetry/gauge_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "tests/support/udp_sender.h"

namespace {

// A generous bound for a datagram to cross loopback; passing it fails the readability expectation,
// not the run.
constexpr int kDeliveryTimeoutMs = 2000;

// A 92-byte datagram whose Time field is `time`, so that tests can tell them apart.
std::vector<std::byte> DatagramWithTime(std::int32_t time, std::size_t size = kGaugePacketSize) {
    // The buffer is at least four bytes, so the memcpy fits even for sizes below four. Worked:
    // size 0 copies Time and is then resized to empty.
    std::vector<std::byte> datagram(std::max(size, sizeof time), std::byte{0x7E});
    std::memcpy(datagram.data(), &time, sizeof time);  // tests run on little-endian hosts
    datagram.resize(size);
    return datagram;
}

// A receiver on an ephemeral loopback port, so that tests can run in parallel.
class GaugeReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, and a fatal failure here skips the test body.
        ASSERT_TRUE(OpenGaugeReceiver(m_socket, 0))
            << "cannot open a UDP socket: " << std::strerror(CAsyncSocket::GetLastError());
        std::u16string address;
        ASSERT_TRUE(m_socket.GetSockName(address, m_port));
    }

    void Send(const std::vector<std::byte>& datagram) {
        ASSERT_TRUE(m_sender.SendTo(static_cast<std::uint16_t>(m_port), datagram));
    }

    std::optional<GaugePacket> PollWhenQueued() {
        // EXPECT rather than ASSERT, so a late datagram still leads to a poll and a failure on its
        // result.
        EXPECT_TRUE(WaitUntilReadable(m_socket.Handle(), kDeliveryTimeoutMs));
        return PollGaugePacket(m_socket, m_senderAddress, m_senderPort);
    }

    CAsyncSocket m_socket;
    unsigned int m_port = 0;
    UdpSender m_sender;
    std::u16string m_senderAddress;
    unsigned int m_senderPort = 0;
};

TEST_F(GaugeReceiverTest, NothingWaitingReturnsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        // Polling an empty queue 100 times must not block.
        EXPECT_FALSE(PollGaugePacket(m_socket, m_senderAddress, m_senderPort).has_value());
    }
    // A blocking receive would hang here; the bound is generous, not a speed check.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(GaugeReceiverTest, YieldsOneDatagramPerPollInArrivalOrder) {
    Send(DatagramWithTime(1));
    Send(DatagramWithTime(2));

    const auto first = PollWhenQueued();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Time, 1);
    // Each poll also fills in the sender's address and port.
    EXPECT_EQ(m_senderAddress, u"127.0.0.1");
    EXPECT_NE(m_senderPort, 0U);

    const auto second = PollWhenQueued();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->Time, 2);

    // After two sends and two takes, nothing is left.
    EXPECT_FALSE(PollGaugePacket(m_socket, m_senderAddress, m_senderPort).has_value());
}

TEST_F(GaugeReceiverTest, WrongSizedDatagramIsConsumedAndTheNextOneShown) {
    // 65507 is the largest UDP payload over IPv4: a plain receive would silently
    // hand back its first 92 bytes.
    for (const std::size_t size : {0U, 91U, 93U, 96U, 65507U}) {
        SCOPED_TRACE(size);
        // Time -7 marks the wrong-sized datagram; below four bytes it carries no Time at all.
        Send(DatagramWithTime(-7, size));
        Send(DatagramWithTime(42));

        // The first poll consumes the bad datagram and returns nothing, and the next poll returns
        // the good one behind it.
        EXPECT_FALSE(PollWhenQueued().has_value());
        const auto next = PollWhenQueued();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->Time, 42);
    }
}

TEST_F(GaugeReceiverTest, SecondReceiverOnTheSamePortFailsAndStaysDead) {
    CAsyncSocket second;
    // The port is still bound by the fixture's socket, so this bind must fail and leave the second
    // socket closed.
    EXPECT_FALSE(OpenGaugeReceiver(second, static_cast<std::uint16_t>(m_port)));
    EXPECT_FALSE(second.IsOpen());

    Send(DatagramWithTime(5));
    std::u16string address;
    unsigned int port = 0;
    // Polling the dead socket returns nothing, and the datagram stays queued for the fixture's
    // socket.
    EXPECT_FALSE(PollGaugePacket(second, address, port).has_value());

    const auto shown = PollWhenQueued();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->Time, 5);
}

TEST_F(GaugeReceiverTest, ABurstIsTakenOnePerPollInArrivalOrder) {
    constexpr std::int32_t kBurst = 50;
    for (std::int32_t time = 1; time <= kBurst; ++time) {
        // All fifty are queued before the first poll.
        Send(DatagramWithTime(time));
    }
    // Each poll takes exactly the next one: nothing is skipped to reach the newest.
    for (std::int32_t time = 1; time <= kBurst; ++time) {
        const auto taken = PollWhenQueued();
        ASSERT_TRUE(taken.has_value()) << "poll " << time;
        EXPECT_EQ(taken->Time, time);
    }
    EXPECT_FALSE(PollGaugePacket(m_socket, m_senderAddress, m_senderPort).has_value());
}

TEST(GaugeReceiverRealPortTest, ListensOnPort40000OfEveryAddress) {
    CAsyncSocket socket;
    // With no port given the receiver binds 40000, so this test fails while any other process
    // holds that port.
    ASSERT_TRUE(OpenGaugeReceiver(socket))
        << "port 40000 is taken: " << std::strerror(CAsyncSocket::GetLastError());
    std::u16string address;
    unsigned int port = 0;
    ASSERT_TRUE(socket.GetSockName(address, port));
    EXPECT_EQ(address, u"0.0.0.0");
    EXPECT_EQ(port, 40000U);
}

TEST(GaugeReceiverClosedTest, NeverOpenedOrClosedSocketYieldsNothing) {
    CAsyncSocket socket;
    std::u16string address;
    unsigned int port = 0;
    // A socket that was never opened must yield nothing, and so must one that was opened and then
    // closed.
    EXPECT_FALSE(PollGaugePacket(socket, address, port).has_value());
    ASSERT_TRUE(OpenGaugeReceiver(socket, 0));
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_FALSE(PollGaugePacket(socket, address, port).has_value());
}

}  // namespace
