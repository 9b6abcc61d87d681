/*
 * Tests ReadPcap on byte images of classic pcap files. The images are built either by the writer's
 * PcapFileHeader and PcapRecord or by the capture_builder helpers, which choose byte order, stamp
 * resolution and link type. A read yields either PcapContents, holding the IPv4 UDP datagrams
 * found and a count of skipped frames, or a PcapReadError that names a byte offset. The tests
 * cover a round trip with the writer, stamps, each link header, which IPv4 packets are taken, and
 * how malformed files are reported.
 */
#include "companions/capture/pcap_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "companions/capture/pcap_writer.h"
#include "tests/unit/capture/capture_builder.h"

namespace {

using namespace capture_builder;
using namespace std::chrono_literals;

constexpr auto kLittle = std::endian::little;
constexpr auto kBig = std::endian::big;
constexpr std::uint16_t kIPv4 = 0x0800;
constexpr std::uint16_t kIPv6 = 0x86DD;

// On an error it records a failure and returns a static empty PcapContents. The caller's later
// checks then fail, instead of std::get throwing on the wrong alternative.
const PcapContents& ExpectContents(const PcapReadResult& result) {
    if (const auto* error = std::get_if<PcapReadError>(&result)) {
        ADD_FAILURE() << "unexpected error: " << error->message;
        static const PcapContents kNone;
        return kNone;
    }
    return std::get<PcapContents>(result);
}

// Turns each payload byte into a char, so payloads compare as text such as "dashboard".
std::string PayloadText(const ReplayedDatagram& datagram) {
    std::string text;
    for (const std::byte byte : datagram.payload) {
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

TEST(PcapReader, ReadsBackWhatTheWriterWrote) {
    const std::vector<std::byte> first = Text("first");
    const std::vector<std::byte> empty;
    const std::vector<std::byte> dashboard(92, std::byte{0x5A});
    const std::chrono::system_clock::time_point start{1'700'000'000s};
    // Stamps are whole microseconds, which is what the writer stores, so received times come back
    // exactly. The rows also cover ports 65535 and 0, an empty payload and a 92-byte one.
    const CapturedDatagram written[] = {
        {{127, 0, 0, 1}, 40001, {127, 0, 0, 1}, 40000, start + 250us, first},
        {{192, 168, 0, 7}, 65535, {0, 0, 0, 0}, 40000, start + 1s, empty},
        {{10, 1, 2, 3}, 1, {10, 1, 2, 4}, 0, start + 1s + 16'667us, dashboard},
    };
    std::vector<std::byte> file;
    const auto header = PcapFileHeader();
    file.assign(header.begin(), header.end());
    for (const CapturedDatagram& datagram : written) {
        const auto record = PcapRecord(datagram);
        file.insert(file.end(), record.begin(), record.end());
    }

    const auto result = ReadPcap(file);
    const PcapContents& contents = ExpectContents(result);
    EXPECT_EQ(contents.skipped, 0);
    ASSERT_EQ(contents.datagrams.size(), std::size(written));
    for (std::size_t i = 0; i < std::size(written); ++i) {
        SCOPED_TRACE(i);
        const ReplayedDatagram& read = contents.datagrams[i];
        EXPECT_EQ(read.source, written[i].source);
        EXPECT_EQ(read.sourcePort, written[i].sourcePort);
        EXPECT_EQ(read.destination, written[i].destination);
        EXPECT_EQ(read.destinationPort, written[i].destinationPort);
        EXPECT_EQ(read.captured, written[i].received);
        EXPECT_TRUE(std::equal(read.payload.begin(), read.payload.end(), written[i].payload.begin(),
                               written[i].payload.end()));
    }
}

TEST(PcapReader, ReadsStampsInEitherByteOrderAndResolution) {
    struct Case {
        const char* name;
        // Byte order, whether the stamp fraction counts nanoseconds rather than microseconds, and
        // the link type; 101 is raw IP.
        FileLayout layout;
        std::uint32_t fraction;
        std::chrono::nanoseconds expected;
    };
    const Case cases[] = {
        {"little-endian microseconds", {kLittle, false, 101}, 123'456, 123'456us},
        {"big-endian microseconds", {kBig, false, 101}, 123'456, 123'456us},
        {"little-endian nanoseconds", {kLittle, true, 101}, 123'456'789, 123'456'789ns},
        {"big-endian nanoseconds", {kBig, true, 101}, 999'999'999, 999'999'999ns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fraction is read in the file's resolution, so 123'456 means 123'456 us in a
        // microsecond file, while 123'456'789 means that many ns in a nanosecond one.
        const auto file = CaptureFile(c.layout).Add(Packet({}), 1'700'000'000, c.fraction);
        const auto result = ReadPcap(file.bytes());
        const PcapContents& contents = ExpectContents(result);
        ASSERT_EQ(contents.datagrams.size(), 1u);
        EXPECT_EQ(contents.datagrams[0].captured.time_since_epoch(),
                  std::chrono::seconds{1'700'000'000} + c.expected);
        EXPECT_EQ(PayloadText(contents.datagrams[0]), "dashboard");
    }
}

// Each link type with one frame carrying the datagram and one carrying something
// else, which is counted as skipped.
TEST(PcapReader, FindsTheIPv4PacketOfEachLinkType) {
    const Bytes udp = Packet({});
    // Bytes that start with 0x60 carry IP version 6 in the first nibble, so the reader must not
    // take them as IPv4.
    const Bytes ipv6(48, std::byte{0x60});
    struct Case {
        const char* name;
        FileLayout layout;
        Bytes carrying;
        Bytes other;
    };
    // The null rows write the 4-byte family word in either byte order, so the reader must accept
    // both. The VLAN rows stack 0x8100 and 0x88A8 tags, which must be stepped over to reach the
    // inner type.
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
        // The carrying frame sits between two skipped ones, so a reader that lost its place after
        // a skipped frame would miss the datagram or the count of 2.
        const auto file = CaptureFile(c.layout).Add(c.other).Add(c.carrying).Add(c.other);
        const auto result = ReadPcap(file.bytes());
        const PcapContents& contents = ExpectContents(result);
        EXPECT_EQ(contents.skipped, 2);
        ASSERT_EQ(contents.datagrams.size(), 1u);
        const ReplayedDatagram& datagram = contents.datagrams[0];
        EXPECT_EQ(PayloadText(datagram), "dashboard");
        EXPECT_EQ(datagram.source, (std::array<std::uint8_t, 4>{10, 0, 0, 2}));
        EXPECT_EQ(datagram.sourcePort, 50000);
        EXPECT_EQ(datagram.destination, (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
        EXPECT_EQ(datagram.destinationPort, 40000);
    }
}

TEST(PcapReader, TakesOnlyWholeUnfragmentedUdpDatagrams) {
    // Builds a default packet after applying one change, so each row differs from a valid datagram
    // in a single field.
    const auto with = [](auto change) {
        Ipv4Udp packet;
        change(packet);
        return Packet(packet);
    };
    // One byte short of the IPv4 total length, so the header claims more than was captured.
    Bytes cutShort = Packet({});
    cutShort.resize(cutShort.size() - 1);  // as a snapshot length cuts a packet
    // The 14-byte Ethernet header plus the 37-byte packet makes 51 bytes. Resizing to 64 adds 13
    // zero bytes, which the reader must leave out by going by the IPv4 total length.
    Bytes padded = Ethernet(kIPv4, Packet({}));
    padded.resize(64);  // Ethernet's shortest frame, zero-padded
    struct Case {
        const char* name;
        Bytes frame;
        const char* payload;  // nullptr: skipped
    };
    // The fragment value is the IPv4 flags-and-offset word: 0x4000 only forbids fragmenting and is
    // kept, while 0x2000 (more fragments) and 0x0010 (a nonzero offset) are skipped. On bounds, 15
    // header words need 60 bytes of the 37, a total length of 27 leaves no room for 20 + 8 header
    // bytes, and a UDP length of 18 passes the 17 bytes after the IPv4 header.
    const Case cases[] = {
        {"a plain datagram", Packet({}), "dashboard"},
        {"IPv4 options before the UDP header", with([](Ipv4Udp& p) { p.optionWords = 3; }),
         "dashboard"},
        {"an empty payload", with([](Ipv4Udp& p) { p.payload.clear(); }), ""},
        {"the don't-fragment flag", with([](Ipv4Udp& p) { p.fragment = 0x4000; }), "dashboard"},
        {"UDP length shorter than the packet: its own length counts",
         with([](Ipv4Udp& p) { p.udpLength = 8 + 4; }), "dash"},
        {"TCP", with([](Ipv4Udp& p) { p.protocol = 6; }), nullptr},
        {"ICMP", with([](Ipv4Udp& p) { p.protocol = 1; }), nullptr},
        {"IP version 6", with([](Ipv4Udp& p) { p.version = 6; }), nullptr},
        {"a first fragment, more to come", with([](Ipv4Udp& p) { p.fragment = 0x2000; }), nullptr},
        {"a later fragment", with([](Ipv4Udp& p) { p.fragment = 0x0010; }), nullptr},
        {"header length below five words", with([](Ipv4Udp& p) { p.headerWords = 4; }), nullptr},
        {"header length past the packet", with([](Ipv4Udp& p) { p.headerWords = 15; }), nullptr},
        {"total length past what was captured", cutShort, nullptr},
        {"total length too short for a UDP header", with([](Ipv4Udp& p) { p.totalLength = 27; }),
         nullptr},
        {"UDP length past the packet", with([](Ipv4Udp& p) { p.udpLength = 8 + 10; }), nullptr},
        {"UDP length below its own header", with([](Ipv4Udp& p) { p.udpLength = 7; }), nullptr},
        {"fewer bytes than an IPv4 header", Bytes(19, std::byte{0x45}), nullptr},
        {"an empty frame", Bytes{}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = CaptureFile().Add(c.frame);
        const auto result = ReadPcap(file.bytes());
        const PcapContents& contents = ExpectContents(result);
        // A null payload marks a frame that must be skipped, which is counted and is never an
        // error.
        if (c.payload) {
            EXPECT_EQ(contents.skipped, 0);
            ASSERT_EQ(contents.datagrams.size(), 1u);
            EXPECT_EQ(PayloadText(contents.datagrams[0]), c.payload);
        } else {
            EXPECT_EQ(contents.skipped, 1);
            EXPECT_TRUE(contents.datagrams.empty());
        }
    }

    // Ethernet's padding beyond the packet is not payload; a frame cut inside its
    // own link header is skipped, not an error.
    const auto file =
        CaptureFile({kLittle, false, 1}).Add(padded).Add(Bytes(13)).Add(Ethernet(0x8100, {}));
    const auto result = ReadPcap(file.bytes());
    const PcapContents& contents = ExpectContents(result);
    EXPECT_EQ(contents.skipped, 2);
    ASSERT_EQ(contents.datagrams.size(), 1u);
    EXPECT_EQ(PayloadText(contents.datagrams[0]), "dashboard");
}

TEST(PcapReader, ReadsAFileOfNoPackets) {
    const auto result = ReadPcap(CaptureFile().bytes());
    const PcapContents& contents = ExpectContents(result);
    EXPECT_TRUE(contents.datagrams.empty());
    EXPECT_EQ(contents.skipped, 0);
}

TEST(PcapReader, NamesTheOffsetOfWhatIsWrong) {
    // The good file is 77 bytes: the 24-byte file header, a 16-byte record header and the 37-byte
    // packet. The cases change or cut it.
    const Bytes good = CaptureFile().Add(Packet({})).bytes();  // 24 + 16 + 37 bytes
    // Overwrites consecutive bytes starting at offset, one value per byte.
    const auto changed = [&good](std::size_t offset, std::initializer_list<int> values) {
        Bytes bytes = good;
        for (const int value : values) {
            bytes[offset++] = static_cast<std::byte>(value);
        }
        return bytes;
    };
    const auto cut = [&good](std::size_t size) {
        return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    Bytes extraBytes = good;
    extraBytes.resize(good.size() + 15);
    Bytes secondRecordCut = CaptureFile().Add(Packet({})).Add(Packet({})).bytes();
    secondRecordCut.pop_back();

    struct Case {
        const char* name;
        Bytes file;
        std::size_t offset;
        const char* words;  // a part of the message that says what is wrong
    };
    // The offset named is where the faulty structure starts, not where the bytes run out. A record
    // cut short reports 24, the start of its header, and trailing bytes report 77, the end of the
    // last whole record. The captured length sits at 24 + 8, and the version and link type at 4
    // and 20, written little-endian in this default file.
    const Case cases[] = {
        {"an empty file", {}, 0, "only 0 bytes"},
        {"shorter than a magic number", cut(3), 0, "only 3 bytes"},
        {"an unknown magic number", changed(0, {0x7F, 'E', 'L', 'F'}), 0, "magic"},
        {"a pcapng file", changed(0, {0x0A, 0x0D, 0x0D, 0x0A}), 0, "editcap -F pcap"},
        {"a file header cut short", cut(20), 20, "20 of 24"},
        {"an unknown version", changed(4, {1, 0}), 4, "version 1"},
        {"an unknown link type", changed(20, {105, 0, 0, 0}), 20, "link type 105"},
        {"a record header cut short", cut(24 + 15), 24, "15 of 16"},
        {"a record cut short", cut(good.size() - 1), 24, "claims 37 bytes, but only 36"},
        {"a huge record length", changed(24 + 8, {0xFF, 0xFF, 0xFF, 0xFF}), 24, "4294967295"},
        {"trailing bytes short of a record header", extraBytes, good.size(), "15 of 16"},
        {"the second record cut short", secondRecordCut, good.size(), "but only 36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = ReadPcap(c.file);
        const auto* error = std::get_if<PcapReadError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->offset, c.offset);
        // Each message holds "at byte N:" followed by what is wrong, all on one line.
        EXPECT_NE(error->message.find("at byte " + std::to_string(c.offset) + ":"),
                  std::string::npos)
            << error->message;
        EXPECT_NE(error->message.find(c.words), std::string::npos) << error->message;
        EXPECT_EQ(error->message.find('\n'), std::string::npos);
    }
}

}  // namespace
