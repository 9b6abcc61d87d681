// pcapng: each kind of block, interfaces and sections, and what stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/capture/capture_reader.h"
#include "tests/unit/capture/capture_builder.h"
#include "tests/unit/capture/read_back.h"

namespace {

using namespace capture_builder;

// Byte orders for PcapngBuilder's sections; a file may switch order at each new section header,
// and the reader must follow whichever one the header declares.
constexpr auto kLittle = std::endian::little;
constexpr auto kBig = std::endian::big;
// kIPv4 is the EtherType passed to the Ethernet and LinuxCooked framings; kRaw and kEthernet are
// interface link types, and only packets on link types the reader handles are kept.
constexpr std::uint16_t kIPv4 = 0x0800;
constexpr std::uint16_t kRaw = 101;
constexpr std::uint16_t kEthernet = 1;
// A whole-second base. Multiplied by an interface's ticks per second, it places a packet at
// 1,700,000,000 s, the seconds the expected CaptureTime values show.
constexpr std::uint64_t kSecond = 1'700'000'000;

// Builds one IPv4 UDP packet carrying `payload`, sent to kPort unless told otherwise, so that
// ReadAll's default port keeps it.
Bytes PacketOf(std::string_view payload, std::uint16_t port = kPort) {
    Ipv4Udp packet;
    packet.payload = Text(payload);
    packet.destinationPort = port;
    return Packet(packet);
}

// The blocks a builder added after the section header it starts with.
Bytes Blocks(const PcapngBuilder& file) {
    // 28 is the size of the section header PcapngBuilder writes first (the damage test below
    // measures it). Dropping it lets these blocks follow another file's header.
    return Bytes(file.bytes().begin() + 28, file.bytes().end());
}

// Each case builds a whole file, reads it back and compares the payloads, their stamps as
// CaptureTime {seconds, nanoseconds}, and the packets cut short. Total equal to cutShort means no
// other reason to skip was counted.
TEST(PcapngCapture, ReadsEachPacketBlockKindWithItsStamp) {
    const Bytes one = PacketOf("one");
    const Bytes two = PacketOf("two");
    // Keeps 30 bytes of a longer packet. The cases below declare an original length of 54, so the
    // reader sees a packet cut by the snapshot length, skips it and goes on to the next block.
    Bytes cut = PacketOf("cut by the snapshot length");
    cut.resize(30);
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> payloads;
        std::vector<CaptureTime> stamps;
        std::int64_t cutShort = 0;
    };
    // Worked stamps: microseconds by default turn 123,456 into 123,456,000 ns. Resolution 3 reads
    // 1,500 as 1 s 500 ms. 0x80|20 means ticks of 2^-20 s, so bit 19 adds half a second. An offset
    // of 1,000 s plus 5,000,001 µs gives {1,005, 1,000}. The big-endian case gives 10,000,000,007
    // ns less 5 s = {5, 7}. Simple blocks carry no stamp and reuse the one before, {0, 0} at the
    // start.
    const Case cases[] = {
        {"enhanced, microseconds by default",
         PcapngBuilder().Interface(kRaw).Enhanced(0, kSecond * 1'000'000 + 123'456, one).bytes(),
         {"one"},
         {{1'700'000'000, 123'456'000}}},
        {"enhanced, nanoseconds",
         PcapngBuilder()
             .Interface(kRaw, 262144, {ResolutionOption(9)})
             .Enhanced(0, kSecond * 1'000'000'000 + 123'456'789, one)
             .bytes(),
         {"one"},
         {{1'700'000'000, 123'456'789}}},
        {"enhanced, milliseconds",
         PcapngBuilder().Interface(kRaw, 0, {ResolutionOption(3)}).Enhanced(0, 1'500, one).bytes(),
         {"one"},
         {{1, 500'000'000}}},
        {"enhanced, 2^-20 seconds",
         PcapngBuilder()
             .Interface(kRaw, 262144, {ResolutionOption(0x80 | 20)})
             .Enhanced(0, (kSecond << 20) | (1u << 19), one)
             .bytes(),
         {"one"},
         {{1'700'000'000, 500'000'000}}},
        {"enhanced, a time stamp offset",
         PcapngBuilder()
             .Interface(kRaw, 262144, {OffsetOption(1'000, kLittle)})
             .Enhanced(0, 5'000'001, one)
             .bytes(),
         {"one"},
         {{1'005, 1'000}}},
        {"enhanced, in a big-endian section",
         PcapngBuilder(kBig)
             .Interface(kRaw, 262144, {ResolutionOption(9), OffsetOption(-5, kBig)})
             .Enhanced(0, 10'000'000'007, one)
             .bytes(),
         {"one"},
         {{5, 7}}},
        {"enhanced, cut by the snapshot length",
         PcapngBuilder().Interface(kRaw).Enhanced(0, 0, cut, 54).Enhanced(0, 1, one).bytes(),
         {"one"},
         {{0, 1'000}},
         1},
        {"obsolete, on the second interface",
         PcapngBuilder(kBig)
             .Interface(kEthernet)
             .Interface(kRaw)
             .Obsolete(1, 2'000'000, one)
             .Obsolete(0, 3'000'000, Ethernet(kIPv4, two))
             .bytes(),
         {"one", "two"},
         {{2, 0}, {3, 0}}},
        {"simple, with the stamp of the packet before it",
         PcapngBuilder()
             .Interface(kRaw)
             .Simple(one)
             .Enhanced(0, 7'000'000, one)
             .Simple(two)
             .bytes(),
         {"one", "one", "two"},
         {{0, 0}, {7, 0}, {7, 0}}},
        {"simple, cut by the interface's snapshot length",
         PcapngBuilder()
             .Interface(kRaw, 40)
             .Simple(PacketOf("too long for 40 bytes"))
             .Simple(one)
             .bytes(),
         {"one"},
         {{0, 0}},
         1},
        {"simple, its packet cut by the block",
         PcapngBuilder().Interface(kRaw).Simple(cut, 54).Simple(two).bytes(),
         {"two"},
         {{0, 0}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ReadAll drains the whole file before any field is compared, so the skip counts are
        // final.
        const ReadBack read = ReadAll(c.file);
        ExpectComplete(read);
        // The format is told from the file's first bytes, so every case must report pcapng.
        EXPECT_EQ(read.format, CaptureFormat::Pcapng);
        EXPECT_EQ(read.Payloads(), c.payloads);
        std::vector<CaptureTime> stamps;
        for (const auto& datagram : read.datagrams) {
            stamps.push_back(datagram.captured);
        }
        EXPECT_EQ(stamps, c.stamps);
        EXPECT_EQ(read.skipped.cutShort, c.cutShort);
        EXPECT_EQ(read.skipped.Total(), c.cutShort);
    }
}

// Interfaces are numbered afresh in each section, whose byte order may differ.
TEST(PcapngCapture, ReadsSeveralInterfacesAndSections) {
    // Interface 1 has nanosecond resolution, so 1,000,000,001 reads as {1, 1}, while interface 0
    // keeps microseconds. The big-endian second section numbers its one interface 0 again, with
    // link type 113 and Linux cooked framing. The third section restarts the numbering once more.
    const Bytes file = PcapngBuilder(kLittle)
                           .Interface(kEthernet)
                           .Interface(kRaw, 262144, {ResolutionOption(9)})
                           .Enhanced(1, 1'000'000'001, PacketOf("raw"))
                           .Enhanced(0, 2'000'000, Ethernet(kIPv4, PacketOf("ethernet")))
                           .Section(kBig)
                           .Interface(113)
                           .Enhanced(0, 3'000'000, LinuxCooked(kIPv4, PacketOf("cooked")))
                           .Section(kLittle)
                           .Interface(kRaw)
                           .Enhanced(0, 4'000'000, PacketOf("raw again"))
                           .bytes();
    const ReadBack read = ReadAll(file);
    ExpectComplete(read);
    EXPECT_EQ(read.Payloads(),
              (std::vector<std::string>{"raw", "ethernet", "cooked", "raw again"}));
    // Asserted before indexing, so a short result ends the test instead of reading past the
    // vector.
    ASSERT_EQ(read.datagrams.size(), 4u);
    EXPECT_EQ(read.datagrams[0].captured, (CaptureTime{1, 1}));
    EXPECT_EQ(read.datagrams[1].captured, (CaptureTime{2, 0}));
    EXPECT_EQ(read.datagrams[2].captured, (CaptureTime{3, 0}));
    EXPECT_EQ(read.datagrams[3].captured, (CaptureTime{4, 0}));
    EXPECT_EQ(read.skipped.Total(), 0);
}

// Interface 0 has a link type the reader does not read, so its packet counts as otherLinkType.
// Blocks of types 4, 5, 0xBAD and 0x80000001 are passed over without counting anything, which a
// Total of 1 proves. The padded `jumbo` packet still reads back.
TEST(PcapngCapture, PassesOverOtherBlocksAndLinkTypes) {
    const Bytes statistics(36);
    const Bytes names(64, std::byte{'n'});
    const Bytes custom(300 * 1024, std::byte{0xC5});  // longer than a packet block is kept
    Bytes jumbo = PacketOf("in a long block");
    // The expected payload "in a long block" shows that the padding after the IP packet is not
    // read as part of the UDP payload.
    jumbo.resize(290 * 1024);  // the packet, then bytes that are not part of it
    const Bytes file = PcapngBuilder()
                           .Interface(147)  // a user-defined link type
                           .Interface(kRaw)
                           .Block(4, names)
                           .Enhanced(0, 0, PacketOf("on the user-defined link"))
                           .Block(5, statistics)
                           .Enhanced(1, 0, PacketOf("taken"))
                           .Block(0x00000BAD, custom)
                           .Block(0x80000001, names)  // local use
                           .Enhanced(1, 0, jumbo)
                           .Enhanced(1, 0, PacketOf("after them"))
                           .bytes();
    const ReadBack read = ReadAll(file);
    ExpectComplete(read);
    EXPECT_EQ(read.Payloads(),
              (std::vector<std::string>{"taken", "in a long block", "after them"}));
    EXPECT_EQ(read.skipped.otherLinkType, 1);
    EXPECT_EQ(read.skipped.Total(), 1);
}

// Each ProblemCase names the byte where the faulty field or cut record starts, words the message
// must hold, and how many packets were read whole before it.
TEST(PcapngCapture, NamesTheOffsetOfDamageAndOfACutBlock) {
    const Bytes section = PcapngBuilder().bytes();  // 28 bytes
    const Bytes good = PcapngBuilder().Interface(kRaw).Enhanced(0, 0, PacketOf("one")).bytes();
    // Interface(kRaw) writes a 20-byte block, so the packet block of `good` starts at byte 48.
    const std::size_t packetBlock = section.size() + 20;  // after the interface block
    // Returns a copy of `bytes` with `more` appended, so one base file can be reused.
    const auto then = [](Bytes bytes, const Bytes& more) {
        Append(bytes, more);
        return bytes;
    };

    // Offsets: the section length is at byte 4, the byte-order magic at 8 and the version at 12.
    // {0,0,0,2} written as a little-endian length gives 0x02000000 = 33,554,432, twice 16 MiB.
    // 0x7C is 124. A packet block's interface number is 8 bytes in, and its captured length 12
    // further, after the interface and the 8-byte stamp. In the cut cases the second copy starts
    // at good.size(), so the first copy's packet is already read.
    const ProblemCase cases[] = {
        // The first section header is the file's own: any fault there is damage.
        {"a cut section header", Cut(section, 20), CaptureEnd::Damaged, 0, "section header"},
        {"an unknown byte-order magic", Changed(section, 8, {1, 2, 3, 4}), CaptureEnd::Damaged, 8,
         "byte-order magic"},
        {"an unknown version", Changed(section, 12, {2, 0}), CaptureEnd::Damaged, 12,
         "pcapng version 2"},
        {"a section length not a multiple of 4", Changed(section, 4, {30}), CaptureEnd::Damaged, 4,
         "length of 30"},
        {"a section header shorter than its fields", Changed(section, 4, {24}), CaptureEnd::Damaged,
         4, "length of 24"},
        // Later blocks.
        {"a block longer than 16 MiB", Changed(good, section.size() + 4, {0, 0, 0, 2}),
         CaptureEnd::Damaged, section.size() + 4, "33554432"},
        {"a block shorter than its own header", Changed(good, section.size() + 4, {8, 0, 0, 0}),
         CaptureEnd::Damaged, section.size() + 4, "length of 8"},
        {"a closing length that differs", Changed(good, good.size() - 4, {0x7C}),
         CaptureEnd::Damaged, good.size() - 4, "closing length 124"},
        {"an interface block without its fields",
         then(section, Blocks(PcapngBuilder().Block(1, Bytes(4)))), CaptureEnd::Damaged,
         section.size(), "only 4 of its 8 bytes"},
        {"a packet on an interface not described",
         then(section, Blocks(PcapngBuilder().Enhanced(3, 0, PacketOf("one")))),
         CaptureEnd::Damaged, section.size() + 8, "interface 3, but the section describes 0"},
        {"a packet claiming more than its block holds", Changed(good, packetBlock + 8 + 12, {200}),
         CaptureEnd::Damaged, packetBlock + 8 + 12, "claims 200 captured bytes"},
        // A recording cut short.
        {"a block header cut", Cut(then(good, good), good.size() + 5), CaptureEnd::CutRecord,
         good.size(), "5 of 8", 1},
        {"a packet block cut", Cut(then(good, good), good.size() * 2 - 1), CaptureEnd::CutRecord,
         good.size() + packetBlock, "claims 64 bytes, but only 63 follow", 1},
        {"a later section header cut", then(good, Cut(section, 10)), CaptureEnd::CutRecord,
         good.size(), "cut record", 1},
    };
    // Every case must end as given, with a problem message starting "at byte N: ".
    ExpectProblems(cases);
}

}  // namespace
