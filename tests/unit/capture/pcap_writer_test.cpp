/*
 * Tests the writer's classic pcap output: a fixed file header, then for each datagram a 16-byte
 * record header, a synthesized IPv4 and UDP header, and the payload. It checks the exact bytes of
 * one record. It checks that both checksums verify and both lengths match for payloads from empty
 * up to the IPv4 limit. It also checks how the receive time becomes seconds and microseconds, and
 * that an oversized payload throws.
 */
#include "companions/capture/pcap_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

// Reads four bytes from offset as a little-endian unsigned value, the order the writer uses.
std::uint32_t Little32(std::span<const std::byte> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::to_integer<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

// Summing a header together with its checksum gives 0xFFFF when the checksum is right.
std::uint16_t OnesComplementSum(std::span<const std::byte> bytes) {
    // Bytes at even positions are the high half of a 16-bit word, so an odd final byte counts as
    // if it were followed by a zero pad.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        sum += std::to_integer<std::uint32_t>(bytes[i]) << (i % 2 == 0 ? 8 : 0);
    }
    // Folds carries back into the low 16 bits until none remain, as a ones' complement sum needs.
    while (sum > 0xFFFF) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(sum);
}

CapturedDatagram Datagram(std::span<const std::byte> payload) {
    CapturedDatagram datagram;
    datagram.udp.source = {{192, 168, 1, 20}, 50123};
    datagram.udp.destination = {{127, 0, 0, 1}, 40000};
    // The datagram holds a span, so the payload must outlive the returned value; each caller keeps
    // its vector alive across PcapRecord.
    datagram.udp.payload = payload;
    datagram.received = std::chrono::system_clock::time_point{1'700'000'000'123'456us};
    return datagram;
}

TEST(PcapWriter, FileHeaderIsLittleEndianPcapOfRawIPv4) {
    // clang-format off
    const auto expected = Bytes({
        0xD4, 0xC3, 0xB2, 0xA1,  // magic: microsecond stamps, little-endian
        0x02, 0x00, 0x04, 0x00,  // version 2.4
        0x00, 0x00, 0x00, 0x00,  // time zone offset
        0x00, 0x00, 0x00, 0x00,  // stamp accuracy
        0xFF, 0xFF, 0x00, 0x00,  // snapshot length 65535
        0x65, 0x00, 0x00, 0x00,  // link type 101, raw IP
    });
    // clang-format on
    const auto header = PcapFileHeader();
    EXPECT_EQ(std::vector<std::byte>(header.begin(), header.end()), expected);
}

TEST(PcapWriter, RecordLaysOutStampLengthsAndHeaders) {
    const auto payload = Bytes({'A', 'B', 'C'});
    // The checksums were confirmed by a packet analyser reading the record.
    // clang-format off
    const auto expected = Bytes({
        0x00, 0xF1, 0x53, 0x65,  // seconds 1700000000
        0x40, 0xE2, 0x01, 0x00,  // microseconds 123456
        0x1F, 0x00, 0x00, 0x00,  // captured length 31
        0x1F, 0x00, 0x00, 0x00,  // length on the wire 31
        0x45, 0x00, 0x00, 0x1F,  // IPv4, 5 words; total length 31
        0x00, 0x00, 0x00, 0x00,  // identification; not a fragment
        0x40, 0x11, 0x3A, 0x11,  // time to live 64, UDP, header checksum
        0xC0, 0xA8, 0x01, 0x14,  // source 192.168.1.20
        0x7F, 0x00, 0x00, 0x01,  // destination 127.0.0.1
        0xC3, 0xCB, 0x9C, 0x40,  // ports 50123 and 40000
        0x00, 0x0B, 0xDA, 0xCB,  // UDP length 11, checksum
        'A', 'B', 'C',
    });
    // clang-format on
    EXPECT_EQ(PcapRecord(Datagram(payload)), expected);
}

TEST(PcapWriter, ChecksumsAndLengthsHoldForAnyPayload) {
    struct Case {
        const char* name;
        std::size_t size;
        std::array<std::uint8_t, 4> source;
    };
    // 65507 is 65535 - 20 - 8, the most payload a 16-bit IPv4 total length allows.
    const Case cases[] = {
        {"empty payload", 0, {10, 0, 0, 1}},
        {"a dashboard datagram", 92, {127, 0, 0, 1}},
        {"odd length, padded for the UDP sum", 93, {127, 0, 0, 1}},
        {"high address bytes carry in the sums", 96, {255, 255, 255, 254}},
        {"the largest UDP payload over IPv4", 65507, {172, 16, 0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> payload(c.size);
        for (std::size_t i = 0; i < payload.size(); ++i) {
            // Bytes fall from 0xFF, so high values make both sums carry.
            payload[i] = static_cast<std::byte>(0xFF - i % 251);
        }
        CapturedDatagram datagram = Datagram(payload);
        datagram.udp.source.address = c.source;
        const auto record = PcapRecord(datagram);
        // 16 bytes of record header, then 28 of IPv4 and UDP headers (20 + 8); the captured length
        // and the length on the wire both equal the 28 + payload packet.
        ASSERT_EQ(record.size(), 16 + 28 + c.size);
        EXPECT_EQ(Little32(record, 8), 28 + c.size);
        EXPECT_EQ(Little32(record, 12), 28 + c.size);

        const auto packet = std::span<const std::byte>(record).subspan(16);
        EXPECT_EQ(OnesComplementSum(packet.first(20)), 0xFFFF);
        // The UDP sum covers a pseudo-header: addresses, protocol and UDP length.
        const auto udp = packet.subspan(20);
        // Bytes 12 to 20 of the IPv4 header are the source and destination addresses. A zero,
        // protocol 17 and the UDP length then complete the pseudo-header.
        std::vector<std::byte> covered(packet.begin() + 12, packet.begin() + 20);
        const auto udpLength = static_cast<std::uint16_t>(udp.size());
        covered.insert(covered.end(),
                       {std::byte{0}, std::byte{17}, static_cast<std::byte>(udpLength >> 8),
                        static_cast<std::byte>(udpLength & 0xFF)});
        covered.insert(covered.end(), udp.begin(), udp.end());
        EXPECT_EQ(OnesComplementSum(covered), 0xFFFF);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), udp.begin() + 8, udp.end()));
    }
}

TEST(PcapWriter, StampIsWholeMicrosecondsSince1970) {
    struct Case {
        const char* name;
        std::chrono::system_clock::duration sinceEpoch;
        std::uint32_t seconds;
        std::uint32_t microseconds;
    };
    // -1 us lies in the second before the epoch, so seconds become -1, stored as 0xFFFFFFFF, with
    // 999'999 microseconds rather than a negative fraction.
    const Case cases[] = {
        {"the epoch itself", 0s, 0, 0},
        {"microseconds below one second", 999'999us, 0, 999'999},
        {"a fraction below a microsecond is dropped", 1s + 1us + 999ns, 1, 1},
        {"before 1970, the microseconds stay positive", -1us, 0xFFFFFFFF, 999'999},
        {"the last second of 32-bit stamps", 4'294'967'295s + 5us, 0xFFFFFFFF, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDatagram datagram = Datagram({});
        datagram.received = std::chrono::system_clock::time_point{
            std::chrono::duration_cast<std::chrono::system_clock::duration>(c.sinceEpoch)};
        const auto record = PcapRecord(datagram);
        EXPECT_EQ(Little32(record, 0), c.seconds);
        EXPECT_EQ(Little32(record, 4), c.microseconds);
    }
}

TEST(PcapWriter, PayloadTooLongForIPv4Throws) {
    // 65508 is one byte past the 65507 that fits in a 16-bit IPv4 total length.
    const std::vector<std::byte> payload(65508);
    EXPECT_THROW(PcapRecord(Datagram(payload)), std::length_error);
}

}  // namespace
