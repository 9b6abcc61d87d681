/*
 * Tests what CaptureReader takes from pcap and pcapng files built with capture_builder or with the
 * pcap writer's functions. Files are read whole through the read_back helpers. The tests cover
 * round-tripping the writer's output with each datagram's addresses, stamp and offset; stamps in
 * both byte orders and resolutions; finding the IPv4 packet behind each supported link type; and
 * which packets are taken and which are skipped under which count. They also cover choosing a port
 * and reading files with no packets. Each read is first passed to ExpectComplete before its
 * datagrams and skip counts are checked.
 */
#include "companions/capture/capture_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "companions/capture/pcap_writer.h"
#include "tests/unit/capture/capture_builder.h"
#include "tests/unit/capture/read_back.h"

namespace {

using namespace capture_builder;
using namespace std::chrono_literals;

constexpr auto kLittle = std::endian::little;
constexpr auto kBig = std::endian::big;
// The EtherTypes of IPv4 (0x0800) and IPv6 (0x86DD).
constexpr std::uint16_t kIPv4 = 0x0800;
constexpr std::uint16_t kIPv6 = 0x86DD;

TEST(CaptureReader, ReadsBackWhatTheWriterWrote) {
    const std::vector<std::byte> first = Text("first");
    const std::vector<std::byte> empty;
    const std::vector<std::byte> dashboard(92, std::byte{0x5A});
    const std::chrono::system_clock::time_point start{1'700'000'000s};
    // Three datagrams: one stamped a fraction into a second, one with an empty payload and the
    // highest source port, and one 92-byte payload sixteen-odd milliseconds later.
    const CapturedDatagram written[] = {
        {{{{127, 0, 0, 1}, 40001}, {{127, 0, 0, 1}, kPort}, first}, start + 250us},
        {{{{192, 168, 0, 7}, 65535}, {{0, 0, 0, 0}, kPort}, empty}, start + 1s},
        {{{{10, 1, 2, 3}, 1}, {{10, 1, 2, 4}, kPort}, dashboard}, start + 1s + 16'667us},
    };
    // The file is the writer's header followed by one record per datagram, as the writer would
    // write them.
    const auto header = PcapFileHeader();
    Bytes file(header.begin(), header.end());
    for (const CapturedDatagram& datagram : written) {
        Append(file, PcapRecord(datagram));
    }

    const ReadBack read = ReadAll(file);
    ExpectComplete(read);
    EXPECT_EQ(read.format, CaptureFormat::Pcap);
    EXPECT_EQ(read.skipped.Total(), 0);
    ASSERT_EQ(read.datagrams.size(), std::size(written));
    // Offsets begin after the 24-byte file header. Each record adds its 16-byte header, 28 bytes
    // of IPv4 and UDP headers, and the payload. For example, "first" moves the offset from 24 to
    // 73.
    std::uint64_t offset = 24;
    for (std::size_t i = 0; i < std::size(written); ++i) {
        SCOPED_TRACE(i);
        const auto& datagram = read.datagrams[i];
        EXPECT_EQ(datagram.source.address, written[i].udp.source.address);
        EXPECT_EQ(datagram.source.port, written[i].udp.source.port);
        EXPECT_EQ(datagram.destination.address, written[i].udp.destination.address);
        EXPECT_EQ(datagram.destination.port, written[i].udp.destination.port);
        const auto sinceEpoch = written[i].received.time_since_epoch();
        // Seconds are floored and the remainder becomes nanoseconds, so 250us is read as 250000
        // nanoseconds.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
        EXPECT_EQ(datagram.captured.seconds, seconds.count());
        EXPECT_EQ(
            datagram.captured.nanoseconds,
            std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
        EXPECT_EQ(datagram.payload.size(), written[i].udp.payload.size());
        // The read payload holds chars and the written one bytes, so they are compared one by one
        // through a cast.
        EXPECT_TRUE(std::equal(datagram.payload.begin(), datagram.payload.end(),
                               written[i].udp.payload.begin(), written[i].udp.payload.end(),
                               [](char a, std::byte b) { return a == static_cast<char>(b); }));
        EXPECT_EQ(datagram.offset, offset);
        offset += 16 + 28 + written[i].udp.payload.size();
    }
}

TEST(CaptureReader, ReadsStampsInEitherByteOrderAndResolution) {
    struct Case {
        const char* name;
        FileLayout layout;
        std::uint32_t fraction;
        std::uint32_t nanoseconds;
    };
    // A microsecond fraction is scaled by 1000, so 123456 becomes 123456000; a nanosecond fraction
    // is kept as it is.
    const Case cases[] = {
        {"little-endian microseconds", {kLittle, false, 101}, 123'456, 123'456'000},
        {"big-endian microseconds", {kBig, false, 101}, 999'999, 999'999'000},
        {"little-endian nanoseconds", {kLittle, true, 101}, 123'456'789, 123'456'789},
        {"big-endian nanoseconds", {kBig, true, 101}, 999'999'999, 999'999'999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 4,000,000,000 seconds is above the largest signed 32-bit value, 2,147,483,647.
        const auto file = PcapBuilder(c.layout).Add(Packet({}), 4'000'000'000u, c.fraction);
        const ReadBack read = ReadAll(file.bytes());
        ExpectComplete(read);
        ASSERT_EQ(read.datagrams.size(), 1u);
        // Seconds are unsigned in the file: past 2038 they stay positive.
        EXPECT_EQ(read.datagrams[0].captured, (CaptureTime{4'000'000'000, c.nanoseconds}));
        EXPECT_EQ(read.datagrams[0].payload, "dashboard");
    }
}

// Each link type with one frame carrying the datagram and one carrying something
// else, which is counted as skipped; in a pcap file of that link type and in a
// pcapng file with an interface of it.
TEST(CaptureReader, FindsTheIPv4PacketOfEachLinkType) {
    const Bytes udp = Packet({});
    // Every byte is 0x60, so the first nibble says IP version 6 and the frame is never read as
    // IPv4.
    const Bytes ipv6(48, std::byte{0x60});
    struct Case {
        const char* name;
        FileLayout layout;
        Bytes carrying;
        Bytes other;
    };
    // The link types follow the standard numbers: 101 raw IP, 228 IPv4, 0 null, 1 Ethernet, 113
    // and 276 Linux cooked. For null, family 2 carries the datagram and the other families are
    // skipped.
    const Case cases[] = {
        {"raw IP", {kLittle, false, 101}, udp, ipv6},
        {"IPv4 only", {kBig, false, 228}, udp, ipv6},
        {"null, family in the file's order",
         {kLittle, false, 0},
         Null(2, kLittle, udp),
         Null(30, kLittle, ipv6)},
        {"null, family in the other order",
         {kLittle, false, 0},
         Null(2, kBig, udp),
         Null(24, kBig, ipv6)},
        {"Ethernet", {kLittle, false, 1}, Ethernet(kIPv4, udp), Ethernet(kIPv6, ipv6)},
        {"Ethernet, one VLAN tag",
         {kLittle, false, 1},
         Ethernet(kIPv4, udp, {0x8100}),
         Ethernet(kIPv6, ipv6, {0x8100})},
        {"Ethernet, two VLAN tags",
         {kBig, true, 1},
         Ethernet(kIPv4, udp, {0x88A8, 0x8100}),
         Ethernet(0x0806, Bytes(28), {0x88A8, 0x8100})},
        {"Linux cooked", {kLittle, false, 113}, LinuxCooked(kIPv4, udp), LinuxCooked(kIPv6, ipv6)},
        {"Linux cooked v2",
         {kLittle, false, 276},
         LinuxCooked2(kIPv4, udp),
         LinuxCooked2(kIPv6, ipv6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A skipped frame before and after the datagram shows that skipping neither stops reading
        // nor shifts the datagram.
        const Bytes pcap = PcapBuilder(c.layout).Add(c.other).Add(c.carrying).Add(c.other).bytes();
        // A pcapng interface's link type is 16 bits, hence the narrowing cast.
        const Bytes pcapng = PcapngBuilder(c.layout.order)
                                 .Interface(static_cast<std::uint16_t>(c.layout.linkType))
                                 .Enhanced(0, 0, c.other)
                                 .Enhanced(0, 0, c.carrying)
                                 .Enhanced(0, 0, c.other)
                                 .bytes();
        // Both forms of the file must give the same datagram and the same two skipped frames.
        for (const Bytes* file : {&pcap, &pcapng}) {
            SCOPED_TRACE(file == &pcap ? "pcap" : "pcapng");
            const ReadBack read = ReadAll(*file);
            ExpectComplete(read);
            EXPECT_EQ(read.skipped.notUdpOverIPv4, 2);
            EXPECT_EQ(read.skipped.Total(), 2);
            ASSERT_EQ(read.datagrams.size(), 1u);
            const auto& datagram = read.datagrams[0];
            EXPECT_EQ(datagram.payload, "dashboard");
            EXPECT_EQ(datagram.source.address, (std::array<std::uint8_t, 4>{10, 0, 0, 2}));
            EXPECT_EQ(datagram.source.port, 50000);
            EXPECT_EQ(datagram.destination.address, (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
            EXPECT_EQ(datagram.destination.port, kPort);
        }
    }
}

TEST(CaptureReader, TakesOnlyWholeUnfragmentedUdpDatagramsToThePort) {
    // Builds the default packet with one field changed by `change`.
    const auto with = [](auto change) {
        Ipv4Udp packet;
        change(packet);
        return Packet(packet);
    };
    Bytes cutShort = Packet({});
    // The total length still claims 37 bytes while only 36 are present, which is counted as cut
    // short, not damaged.
    cutShort.resize(cutShort.size() - 1);  // as a snapshot length cuts a packet
    struct Case {
        const char* name;
        Bytes frame;
        const char* payload;  // nullptr: skipped
        using Reason = std::int64_t SkippedPackets::*;
        Reason reason;
    };
    const Case cases[] = {
        {"a plain datagram", Packet({}), "dashboard", nullptr},
        {"IPv4 options before the UDP header", with([](Ipv4Udp& p) { p.optionWords = 3; }),
         "dashboard", nullptr},
        {"an empty payload", with([](Ipv4Udp& p) { p.payload.clear(); }), "", nullptr},
        {"the don't-fragment flag", with([](Ipv4Udp& p) { p.fragment = 0x4000; }), "dashboard",
         nullptr},
        {"UDP length shorter than the packet: its own length counts",
         with([](Ipv4Udp& p) { p.udpLength = 8 + 4; }), "dash", nullptr},
        {"another port", with([](Ipv4Udp& p) { p.destinationPort = 40001; }), nullptr,
         &SkippedPackets::otherPort},
        {"a DNS query", with([](Ipv4Udp& p) { p.destinationPort = 53; }), nullptr,
         &SkippedPackets::otherPort},
        {"from the port, to another", with([](Ipv4Udp& p) {
             // Only the destination port decides; a source port equal to kPort is not enough.
             p.sourcePort = kPort;
             p.destinationPort = 50000;
         }),
         nullptr, &SkippedPackets::otherPort},
        {"TCP", with([](Ipv4Udp& p) { p.protocol = 6; }), nullptr, &SkippedPackets::notUdpOverIPv4},
        {"ICMP", with([](Ipv4Udp& p) { p.protocol = 1; }), nullptr,
         &SkippedPackets::notUdpOverIPv4},
        {"IP version 6", with([](Ipv4Udp& p) { p.version = 6; }), nullptr,
         &SkippedPackets::notUdpOverIPv4},
        {"a first fragment, more to come", with([](Ipv4Udp& p) { p.fragment = 0x2000; }), nullptr,
         &SkippedPackets::fragment},
        {"a later fragment", with([](Ipv4Udp& p) { p.fragment = 0x0010; }), nullptr,
         &SkippedPackets::fragment},
        {"header length below five words", with([](Ipv4Udp& p) { p.headerWords = 4; }), nullptr,
         &SkippedPackets::damaged},
        {"header length past the packet", with([](Ipv4Udp& p) { p.headerWords = 15; }), nullptr,
         &SkippedPackets::damaged},
        {"total length past what was captured", cutShort, nullptr, &SkippedPackets::cutShort},
        {"total length too short for a UDP header", with([](Ipv4Udp& p) { p.totalLength = 27; }),
         nullptr, &SkippedPackets::damaged},
        {"UDP length past the packet", with([](Ipv4Udp& p) { p.udpLength = 8 + 10; }), nullptr,
         &SkippedPackets::damaged},
        {"UDP length below its own header", with([](Ipv4Udp& p) { p.udpLength = 7; }), nullptr,
         &SkippedPackets::damaged},
        {"fewer bytes than an IPv4 header", Bytes(19, std::byte{0x45}), nullptr,
         &SkippedPackets::notUdpOverIPv4},
        {"an empty frame", Bytes{}, nullptr, &SkippedPackets::notUdpOverIPv4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBack read = ReadAll(PcapBuilder().Add(c.frame).bytes());
        ExpectComplete(read);
        if (c.payload) {
            EXPECT_EQ(read.skipped.Total(), 0);
            EXPECT_EQ(read.Payloads(), std::vector<std::string>{c.payload});
        } else {
            EXPECT_TRUE(read.datagrams.empty());
            EXPECT_EQ(read.skipped.Total(), 1);
            // Raises exactly the count the case names, and with a total of 1, no other.
            EXPECT_EQ(read.skipped.*c.reason, 1);
        }
    }

    // Ethernet's padding beyond the packet is not payload; a frame cut inside its
    // own link header is skipped, not an error.
    Bytes padded = Ethernet(kIPv4, Packet({}));
    // A 14-byte Ethernet header plus the 37-byte packet is 51 bytes, padded with zeros to 64.
    padded.resize(64);  // Ethernet's shortest frame, zero-padded
    // Bytes(13) stops short of the 14-byte Ethernet header, and the 0x8100 frame ends before its
    // VLAN tag. Both count as not UDP over IPv4.
    const ReadBack read = ReadAll(PcapBuilder({kLittle, false, 1})
                                      .Add(padded)
                                      .Add(Bytes(13))
                                      .Add(Ethernet(0x8100, {}))
                                      .bytes());
    ExpectComplete(read);
    EXPECT_EQ(read.skipped.notUdpOverIPv4, 2);
    EXPECT_EQ(read.Payloads(), std::vector<std::string>{"dashboard"});
}

// A session among other traffic, as a capture of a whole device holds it: the
// port chosen decides which datagrams are taken, and the rest are counted.
TEST(CaptureReader, TakesTheDatagramsOfThePortChosen) {
    // A default packet sent to `port` with `payload`.
    const auto to = [](std::uint16_t port, std::string_view payload) {
        Ipv4Udp packet;
        packet.destinationPort = port;
        packet.payload = Text(payload);
        return Packet(packet);
    };
    const std::string dashboard(92, 'D');
    const std::string other(92, 'O');
    const Bytes file = PcapBuilder()
                           .Add(to(40000, dashboard))
                           .Add(to(53, "dns query"))
                           .Add(to(40001, other))
                           .Add(to(40000, "short"))
                           .Add(to(5353, other))
                           .bytes();
    struct Case {
        std::uint16_t port;
        std::vector<std::string> taken;
        std::int64_t otherPorts;
    };
    // Five datagrams are in the file, so a port takes its own and counts the rest. For example,
    // 40000 takes two and counts 3, and 9 takes none and counts all 5.
    const Case cases[] = {
        {40000, {dashboard, "short"}, 3},
        {40001, {other}, 4},
        {53, {"dns query"}, 4},
        {9, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const ReadBack read = ReadAll(file, c.port);
        ExpectComplete(read);
        EXPECT_EQ(read.Payloads(), c.taken);
        EXPECT_EQ(read.skipped.otherPort, c.otherPorts);
        EXPECT_EQ(read.skipped.Total(), c.otherPorts);
    }
}

TEST(CaptureReader, ReadsAFileOfNoPackets) {
    // Files of only a pcap header, or only a section header block, must read as complete with
    // nothing taken or skipped.
    for (const Bytes& file : {PcapBuilder().bytes(), PcapngBuilder().bytes()}) {
        const ReadBack read = ReadAll(file);
        ExpectComplete(read);
        EXPECT_TRUE(read.datagrams.empty());
        EXPECT_EQ(read.skipped.Total(), 0);
    }
}

}  // namespace
