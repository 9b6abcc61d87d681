/*
 * Reads a whole pcap file held in memory and collects the UDP datagrams over IPv4 that it carries,
 * with their capture times. ReadFileHeader checks the magic, version and link type and yields a
 * FileFormat. ReadPcap then walks the records; for each frame, IPv4PacketOf strips the link-layer
 * header and UdpDatagramOf checks the IPv4 and UDP headers. Damage in the file header or in a
 * record's framing ends reading with a PcapReadError that names the byte offset, while a frame
 * holding no usable datagram is only counted as skipped.
 */
#include "companions/capture/pcap_reader.h"

#include <optional>
#include <string_view>

#include "companions/capture/byte_order.h"
#include "companions/capture/pcap_format.h"

namespace {

using namespace pcap_format;

constexpr std::uint16_t kEtherTypeIPv4 = 0x0800;
constexpr std::uint16_t kEtherTypeVlan = 0x8100;
constexpr std::uint16_t kEtherTypeServiceVlan = 0x88A8;
constexpr std::size_t kEthernetHeaderSize = 14;
constexpr std::size_t kVlanTagSize = 4;
constexpr std::size_t kLinuxCookedHeaderSize = 16;
constexpr std::size_t kLinuxCookedProtocolOffset = 14;
constexpr std::size_t kLinuxCooked2HeaderSize = 20;
constexpr std::size_t kLinuxCooked2ProtocolOffset = 0;
constexpr std::size_t kNullHeaderSize = 4;
constexpr std::uint32_t kNullFamilyIPv4 = 2;  // the same number on every system
constexpr std::uint16_t kMoreFragments = 0x2000;
constexpr std::uint16_t kFragmentOffsetMask = 0x1FFF;

constexpr std::size_t kFileHeaderLinkTypeOffset = 20;

template <std::unsigned_integral T>
T Read(std::span<const std::byte> bytes, std::size_t offset, std::endian order) {
    return ReadUnsigned<T>(bytes.subspan(offset).first<sizeof(T)>(), order);
}

std::uint16_t ReadNetwork16(std::span<const std::byte> bytes, std::size_t offset) {
    return Read<std::uint16_t>(bytes, offset, std::endian::big);
}

std::array<std::uint8_t, 4> ReadAddress(std::span<const std::byte> bytes, std::size_t offset) {
    return {std::to_integer<std::uint8_t>(bytes[offset]),
            std::to_integer<std::uint8_t>(bytes[offset + 1]),
            std::to_integer<std::uint8_t>(bytes[offset + 2]),
            std::to_integer<std::uint8_t>(bytes[offset + 3])};
}

// Every error carries its offset both as a number and in its message, as in "at byte 4: unknown
// pcap version 3".
PcapReadError ErrorAt(std::size_t offset, std::string_view what) {
    return {offset, "at byte " + std::to_string(offset) + ": " + std::string(what)};
}

struct FileFormat {
    std::endian order = std::endian::little;
    bool nanoseconds = false;
    std::uint32_t linkType = 0;
};

// Tries little-endian, then big-endian. The order in which the magic reads as a known value is the
// file's order, and the value tells microseconds from nanoseconds. The link type is left at 0 for
// ReadFileHeader to fill in.
std::optional<FileFormat> FormatOfMagic(std::span<const std::byte, 4> magic) {
    for (const std::endian order : {std::endian::little, std::endian::big}) {
        const std::uint32_t value = ReadUnsigned<std::uint32_t>(magic, order);
        if (value == kMicrosecondMagic || value == kNanosecondMagic) {
            return FileFormat{order, value == kNanosecondMagic, 0};
        }
    }
    return std::nullopt;
}

std::variant<FileFormat, PcapReadError> ReadFileHeader(std::span<const std::byte> file) {
    if (file.size() < 4) {
        return ErrorAt(
            0, "not a pcap capture: the file has only " + std::to_string(file.size()) + " bytes");
    }
    // The pcapng magic is checked first, read little-endian only, so a pcapng file gets a message
    // of its own rather than the unknown-magic one.
    if (Read<std::uint32_t>(file, 0, std::endian::little) == kBlockFormatMagic) {
        return ErrorAt(0,
                       "this is a pcapng capture, which is not read here; convert it with "
                       "\"editcap -F pcap IN.pcapng OUT.pcap\"");
    }
    auto format = FormatOfMagic(file.first<4>());
    if (!format) {
        return ErrorAt(0, "not a pcap capture: unknown magic number");
    }
    // The length is checked only after the magic, so a short file with a foreign magic is reported
    // as not pcap.
    if (file.size() < kFileHeaderSize) {
        return ErrorAt(file.size(), "the file header is cut short (" + std::to_string(file.size()) +
                                        " of 24 bytes)");
    }
    const auto major = Read<std::uint16_t>(file, 4, format->order);
    if (major != kVersionMajor) {
        return ErrorAt(4, "unknown pcap version " + std::to_string(major));
    }
    // The upper bits may describe a frame check sequence; the type is in the lower 16.
    format->linkType = Read<std::uint32_t>(file, kFileHeaderLinkTypeOffset, format->order) & 0xFFFF;
    // Unlike in PcapFile, a link type not read here rejects the whole file rather than having its
    // packets skipped.
    switch (format->linkType) {
        case kLinkNull:
        case kLinkEthernet:
        case kLinkRaw:
        case kLinkLinuxCooked:
        case kLinkIPv4:
        case kLinkLinuxCooked2:
            return *format;
        default:
            return ErrorAt(kFileHeaderLinkTypeOffset,
                           "link type " + std::to_string(format->linkType) +
                               " is not one read here (0, 1, 101, 113, 228, 276)");
    }
}

// The bytes of the IPv4 packet that a link-layer frame carries, if it carries one.
std::optional<std::span<const std::byte>> IPv4PacketOf(std::span<const std::byte> frame,
                                                       const FileFormat& format) {
    switch (format.linkType) {
        case kLinkNull: {
            if (frame.size() < kNullHeaderSize) {
                return std::nullopt;
            }
            // The family is in the capturing machine's byte order, which is not always
            // the file's.
            const auto family = frame.first<kNullHeaderSize>();
            if (ReadUnsigned<std::uint32_t>(family, std::endian::little) != kNullFamilyIPv4 &&
                ReadUnsigned<std::uint32_t>(family, std::endian::big) != kNullFamilyIPv4) {
                return std::nullopt;
            }
            return frame.subspan(kNullHeaderSize);
        }
        case kLinkEthernet: {
            // The EtherType starts at byte 12 and moves 4 bytes further for each 802.1Q or 802.1ad
            // tag. With two tags it is read at 12, 16 and 20, and the packet starts at 22.
            std::size_t typeOffset = kEthernetHeaderSize - 2;
            while (frame.size() >= typeOffset + 2) {
                const std::uint16_t type = ReadNetwork16(frame, typeOffset);
                if (type == kEtherTypeIPv4) {
                    return frame.subspan(typeOffset + 2);
                }
                if (type != kEtherTypeVlan && type != kEtherTypeServiceVlan) {
                    return std::nullopt;
                }
                typeOffset += kVlanTagSize;
            }
            return std::nullopt;
        }
        case kLinkLinuxCooked:
            if (frame.size() < kLinuxCookedHeaderSize ||
                ReadNetwork16(frame, kLinuxCookedProtocolOffset) != kEtherTypeIPv4) {
                return std::nullopt;
            }
            return frame.subspan(kLinuxCookedHeaderSize);
        case kLinkLinuxCooked2:
            if (frame.size() < kLinuxCooked2HeaderSize ||
                ReadNetwork16(frame, kLinuxCooked2ProtocolOffset) != kEtherTypeIPv4) {
                return std::nullopt;
            }
            return frame.subspan(kLinuxCooked2HeaderSize);
        default:  // raw IP and IPv4: the packet itself; the version is checked next
            return frame;
    }
}

// The UDP datagram in an IPv4 packet, when the packet is a whole, unfragmented one
// and everything its headers claim was captured.
std::optional<ReplayedDatagram> UdpDatagramOf(std::span<const std::byte> packet) {
    if (packet.size() < kIPv4HeaderSize) {
        return std::nullopt;
    }
    const auto versionAndLength = std::to_integer<std::uint8_t>(packet[0]);
    // The low nibble of byte 0 counts the header in 32-bit words: 0x45 is version 4 with 5 words,
    // or 20 bytes. A count under 5 is refused.
    const std::size_t headerSize = (versionAndLength & 0x0Fu) * 4u;
    if ((versionAndLength >> 4) != 4 || headerSize < kIPv4HeaderSize) {
        return std::nullopt;
    }
    const std::size_t totalLength = ReadNetwork16(packet, 2);
    // A frame may be padded beyond the packet; a packet longer than what was
    // captured was cut short by the snapshot length.
    if (totalLength > packet.size() || totalLength < headerSize + kUdpHeaderSize) {
        return std::nullopt;
    }
    // The don't-fragment bit alone (0x4000) passes. A set more-fragments bit or a nonzero offset
    // is refused, and the first piece of a fragmented datagram carries that bit too.
    const std::uint16_t fragment = ReadNetwork16(packet, 6);
    if ((fragment & kMoreFragments) != 0 || (fragment & kFragmentOffsetMask) != 0) {
        return std::nullopt;
    }
    if (std::to_integer<std::uint8_t>(packet[9]) != kProtocolUdp) {
        return std::nullopt;
    }
    // The UDP part is bounded by the IPv4 total length, so padding after the packet never enters
    // the payload.
    const auto udp = packet.subspan(headerSize, totalLength - headerSize);
    const std::size_t udpLength = ReadNetwork16(udp, 4);
    // A UDP length shorter than its part is honoured and trims the payload; one longer than the
    // part, or below the 8-byte header, is refused.
    if (udpLength < kUdpHeaderSize || udpLength > udp.size()) {
        return std::nullopt;
    }
    ReplayedDatagram datagram;
    datagram.source = ReadAddress(packet, 12);
    datagram.destination = ReadAddress(packet, 16);
    datagram.sourcePort = ReadNetwork16(udp, 0);
    datagram.destinationPort = ReadNetwork16(udp, 2);
    datagram.payload = udp.subspan(kUdpHeaderSize, udpLength - kUdpHeaderSize);
    return datagram;
}

}  // namespace

PcapReadResult ReadPcap(std::span<const std::byte> file) {
    auto header = ReadFileHeader(file);
    if (auto* error = std::get_if<PcapReadError>(&header)) {
        return std::move(*error);
    }
    const auto& format = std::get<FileFormat>(header);

    PcapContents contents;
    // Records follow the 24-byte header back to back, and the loop ends without error only when
    // offset lands exactly on the end of the file.
    for (std::size_t offset = kFileHeaderSize; offset < file.size();) {
        const std::size_t left = file.size() - offset;
        if (left < kRecordHeaderSize) {
            return ErrorAt(offset, "the record header is cut short (" + std::to_string(left) +
                                       " of 16 bytes)");
        }
        const auto recordHeader = file.subspan(offset, kRecordHeaderSize);
        const auto seconds = Read<std::uint32_t>(recordHeader, 0, format.order);
        const auto fraction = Read<std::uint32_t>(recordHeader, 4, format.order);
        const std::size_t capturedLength = Read<std::uint32_t>(recordHeader, 8, format.order);
        // Checked against what is left before anything is taken, however large the claim.
        if (capturedLength > left - kRecordHeaderSize) {
            return ErrorAt(offset, "the record claims " + std::to_string(capturedLength) +
                                       " bytes, but only " +
                                       std::to_string(left - kRecordHeaderSize) + " follow");
        }
        const auto frame = file.subspan(offset + kRecordHeaderSize, capturedLength);
        // The offset moves past the record before the frame is examined, so a skipped frame still
        // advances the loop.
        offset += kRecordHeaderSize + capturedLength;

        const auto packet = IPv4PacketOf(frame, format);
        auto datagram = packet ? UdpDatagramOf(*packet) : std::nullopt;
        if (!datagram) {
            // Every kind of refusal lands in this one count; the reason is not kept.
            ++contents.skipped;
            continue;
        }
        // A microsecond fraction widens to nanoseconds, so 250'000 µs becomes 250'000'000 ns.
        const std::chrono::nanoseconds sinceSecond = format.nanoseconds
                                                         ? std::chrono::nanoseconds{fraction}
                                                         : std::chrono::microseconds{fraction};
        // The seconds count is an unsigned 32-bit value, so stamps from 1970 up to 2106 fit.
        datagram->captured = std::chrono::sys_seconds{std::chrono::seconds{seconds}} + sinceSecond;
        contents.datagrams.push_back(*datagram);
    }
    return contents;
}
