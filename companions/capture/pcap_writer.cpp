/*
 * Builds a classic pcap file from received UDP datagrams by synthesizing the IPv4 and UDP headers
 * that a receiver never sees. PcapFileHeader gives the fixed file header, written little-endian,
 * and PcapRecord gives one self-contained record per datagram: a little-endian record header, then
 * packet headers in network order. FieldWriter lays each header out field by field, and both
 * checksums are computed only after the rest of their bytes are written with the checksum field
 * still zero, then stored into place. Callers write the file header once, then each record after
 * it.
 */
#include "companions/capture/pcap_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/byte_order.h"
#include "companions/capture/internet_checksum.h"
#include "companions/capture/pcap_format.h"

namespace {

using namespace pcap_format;

constexpr std::uint8_t kVersionAndHeaderWords = 0x45;  // IPv4, five 32-bit words
constexpr std::uint8_t kTimeToLive = 64;

// Writes into a byte buffer front to back, each field in the order given.
class FieldWriter {
public:
    // Callers size the span to exactly the fields they put, so the offset ends at the span's size:
    // 20 bytes for the IPv4 header, 12 for the pseudo-header, 16 for a record header.
    explicit FieldWriter(std::span<std::byte> bytes) : m_bytes(bytes) {}

    template <std::unsigned_integral T>
    void Put(T value, std::endian order) {
        // The fixed-size view lets Store write exactly sizeof(T) bytes in the requested order, and
        // the offset then moves past them.
        Store<T>(m_bytes.subspan(m_offset).first<sizeof(T)>(), value, order);
        m_offset += sizeof(T);
    }
    // Copies raw bytes such as an address as they are, with no byte-order change.
    void PutBytes(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) {
            m_bytes[m_offset++] = static_cast<std::byte>(byte);
        }
    }

private:
    std::span<std::byte> m_bytes;
    std::size_t m_offset = 0;
};

constexpr auto kLittle = std::endian::little;
constexpr auto kNetwork = std::endian::big;

// `totalLength` covers this 20-byte header, the UDP header and the payload.
void WriteIPv4Header(std::span<std::byte> header, const UdpDatagramView& datagram,
                     std::uint16_t totalLength) {
    FieldWriter fields(header);
    fields.Put<std::uint8_t>(kVersionAndHeaderWords, kNetwork);
    fields.Put<std::uint8_t>(0, kNetwork);  // type of service
    fields.Put<std::uint16_t>(totalLength, kNetwork);
    fields.Put<std::uint16_t>(0, kNetwork);  // identification
    fields.Put<std::uint16_t>(0, kNetwork);  // flags and fragment offset: not a fragment
    fields.Put<std::uint8_t>(kTimeToLive, kNetwork);
    fields.Put<std::uint8_t>(kProtocolUdp, kNetwork);
    fields.Put<std::uint16_t>(0, kNetwork);  // checksum, filled in below
    fields.PutBytes(datagram.source.address);
    fields.PutBytes(datagram.destination.address);

    // Summed over all 20 bytes while the checksum field is still zero; the field lies at offset 10
    // (1+1+2+2+2+1+1).
    const std::uint16_t checksum = FinishInternetChecksum(AddToInternetChecksum(0, header));
    Store<std::uint16_t>(header.subspan<10, 2>(), checksum, kNetwork);
}

// The UDP checksum covers a pseudo-header of the addresses, the protocol and the
// length, then the UDP header and the payload. A sum of zero is sent as 0xFFFF,
// since zero means "no checksum".
std::uint16_t UdpChecksum(const UdpDatagramView& datagram, std::span<const std::byte> udp) {
    // Never written to the file; it exists only to be summed ahead of the UDP bytes.
    std::array<std::byte, 12> pseudoHeader{};
    FieldWriter fields(pseudoHeader);
    fields.PutBytes(datagram.source.address);
    fields.PutBytes(datagram.destination.address);
    fields.Put<std::uint8_t>(0, kNetwork);
    fields.Put<std::uint8_t>(kProtocolUdp, kNetwork);
    // The UDP header plus payload, at most 8 + 65507 = 65515, which fits in 16 bits.
    fields.Put<std::uint16_t>(static_cast<std::uint16_t>(udp.size()), kNetwork);
    const std::uint16_t checksum =
        FinishInternetChecksum(AddToInternetChecksum(AddToInternetChecksum(0, pseudoHeader), udp));
    return checksum == 0 ? 0xFFFF : checksum;
}

// `udp` spans exactly the UDP header and payload, so its size is the UDP length field.
void WriteUdp(std::span<std::byte> udp, const UdpDatagramView& datagram) {
    FieldWriter fields(udp);
    fields.Put<std::uint16_t>(datagram.source.port, kNetwork);
    fields.Put<std::uint16_t>(datagram.destination.port, kNetwork);
    fields.Put<std::uint16_t>(static_cast<std::uint16_t>(udp.size()), kNetwork);
    fields.Put<std::uint16_t>(0, kNetwork);  // checksum, filled in below
    std::copy(datagram.payload.begin(), datagram.payload.end(),
              udp.begin() + static_cast<std::ptrdiff_t>(kUdpHeaderSize));
    // Must come after the payload copy, since the checksum covers the payload; the field at offset
    // 6 is still zero while summing.
    Store<std::uint16_t>(udp.subspan<6, 2>(), UdpChecksum(datagram, udp), kNetwork);
}

}  // namespace

// Seven fields fill the 24 bytes: 4 + 2 + 2 + 4 + 4 + 4 + 4.
std::array<std::byte, 24> PcapFileHeader() {
    std::array<std::byte, kFileHeaderSize> header{};
    FieldWriter fields(header);
    fields.Put<std::uint32_t>(kMicrosecondMagic, kLittle);
    fields.Put<std::uint16_t>(kVersionMajor, kLittle);
    fields.Put<std::uint16_t>(kVersionMinor, kLittle);
    fields.Put<std::uint32_t>(0, kLittle);  // time zone offset: stamps are UTC
    fields.Put<std::uint32_t>(0, kLittle);  // accuracy of the stamps, unused
    fields.Put<std::uint32_t>(kSnapshotLength, kLittle);
    fields.Put<std::uint32_t>(kLinkRaw, kLittle);
    return header;
}

std::vector<std::byte> PcapRecord(const CapturedDatagram& datagram) {
    const UdpDatagramView& udp = datagram.udp;
    // This check also keeps the IPv4 total length within 16 bits: 20 + 8 + 65507 = 65535.
    if (udp.payload.size() > kLargestUdpPayload) {
        throw std::length_error("a UDP payload over IPv4 has at most " +
                                std::to_string(kLargestUdpPayload) + " bytes");
    }
    const std::size_t packetSize = kIPv4HeaderSize + kUdpHeaderSize + udp.payload.size();
    std::vector<std::byte> record(kRecordHeaderSize + packetSize);
    const std::span<std::byte> bytes{record};

    // Floored, so that a stamp before 1970 still has its microseconds in 0..999999.
    const auto sinceEpoch =
        std::chrono::floor<std::chrono::microseconds>(datagram.received.time_since_epoch());
    // Example: a stamp 1.5 s before 1970 is -1500000 µs, its floored seconds -2, leaving 500000
    // µs; the seconds are cast to 32 bits, keeping their low bits.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    FieldWriter fields(bytes.first<kRecordHeaderSize>());
    fields.Put<std::uint32_t>(static_cast<std::uint32_t>(seconds.count()), kLittle);
    fields.Put<std::uint32_t>(static_cast<std::uint32_t>((sinceEpoch - seconds).count()), kLittle);
    // Nothing is cut, so the captured and original lengths are both the whole synthesized packet.
    fields.Put<std::uint32_t>(static_cast<std::uint32_t>(packetSize), kLittle);  // captured
    fields.Put<std::uint32_t>(static_cast<std::uint32_t>(packetSize), kLittle);  // on the wire

    // The packet follows the 16-byte record header: the first 20 bytes are IPv4, the rest is UDP.
    const auto packet = bytes.subspan(kRecordHeaderSize);
    WriteIPv4Header(packet.first(kIPv4HeaderSize), udp, static_cast<std::uint16_t>(packetSize));
    WriteUdp(packet.subspan(kIPv4HeaderSize), udp);
    return record;
}
