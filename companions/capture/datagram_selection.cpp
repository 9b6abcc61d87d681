/*
 * Decides which captured frames yield a UDP datagram over IPv4 to the chosen port, and counts and
 * describes the rest. SelectDatagram first checks the link type. IPv4PacketOf then strips the
 * link-layer header, and UdpDatagramOf checks the IPv4 and UDP headers and cuts out the payload;
 * only after that is the destination port compared. Each refusal comes back as a SkipReason that a
 * caller can add to SkippedPackets, whose counts SkippedPacketsText turns into one line.
 */
#include "companions/capture/datagram_selection.h"

#include <optional>

#include "base/byte_order.h"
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

// IsReadLinkType consults only this list. A link type added here also needs its own case in
// IPv4PacketOf, or it falls to the default and is read as a bare IP packet.
constexpr std::uint32_t kReadLinkTypes[] = {kLinkNull,        kLinkEthernet, kLinkRaw,
                                            kLinkLinuxCooked, kLinkIPv4,     kLinkLinuxCooked2};

std::uint16_t ReadNetwork16(std::span<const std::byte> bytes, std::size_t offset) {
    return Load<std::uint16_t>(bytes.subspan(offset).first<2>(), std::endian::big);
}

std::array<std::uint8_t, 4> ReadAddress(std::span<const std::byte> bytes, std::size_t offset) {
    return {std::to_integer<std::uint8_t>(bytes[offset]),
            std::to_integer<std::uint8_t>(bytes[offset + 1]),
            std::to_integer<std::uint8_t>(bytes[offset + 2]),
            std::to_integer<std::uint8_t>(bytes[offset + 3])};
}

// The bytes of the IPv4 packet that a link-layer frame carries, if it carries one.
std::optional<std::span<const std::byte>> IPv4PacketOf(std::span<const std::byte> frame,
                                                       std::uint32_t linkType) {
    switch (linkType) {
        case kLinkNull: {
            if (frame.size() < kNullHeaderSize) {
                return std::nullopt;
            }
            // The family is in the capturing machine's byte order, which is not always
            // the file's.
            const auto family = frame.first<kNullHeaderSize>();
            // IPv4 is family 2 in either byte order, so both 02 00 00 00 and 00 00 00 02 pass; the
            // file header's byte order plays no part.
            if (Load<std::uint32_t>(family, std::endian::little) != kNullFamilyIPv4 &&
                Load<std::uint32_t>(family, std::endian::big) != kNullFamilyIPv4) {
                return std::nullopt;
            }
            return frame.subspan(kNullHeaderSize);
        }
        case kLinkEthernet: {
            // The EtherType sits at byte 12, and each 802.1Q or 802.1ad tag pushes it 4 bytes
            // further. With one tag, 0x8100 is at 12 and 0x0800 at 16, so the packet starts at
            // byte 18.
            std::size_t typeOffset = kEthernetHeaderSize - 2;
            // A frame too short to hold the next type field ends the search with no packet.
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
std::variant<UdpDatagramView, SkipReason> UdpDatagramOf(std::span<const std::byte> packet) {
    if (packet.size() < kIPv4HeaderSize) {
        return SkipReason::NotUdpOverIPv4;
    }
    // The high nibble of byte 0 is the version and the low nibble is the header length in 32-bit
    // words: 0x45 means version 4 with a 20-byte header.
    const auto versionAndLength = std::to_integer<std::uint8_t>(packet[0]);
    if ((versionAndLength >> 4) != 4) {
        return SkipReason::NotUdpOverIPv4;
    }
    if (std::to_integer<std::uint8_t>(packet[9]) != kProtocolUdp) {
        return SkipReason::NotUdpOverIPv4;
    }
    // Bytes 6 and 7 hold the flags and fragment offset. 0x4000, the don't-fragment bit alone,
    // passes; a set more-fragments bit or any nonzero offset marks a piece of a larger datagram.
    const std::uint16_t fragment = ReadNetwork16(packet, 6);
    if ((fragment & kMoreFragments) != 0 || (fragment & kFragmentOffsetMask) != 0) {
        return SkipReason::Fragment;
    }
    const std::size_t headerSize = (versionAndLength & 0x0Fu) * 4u;
    const std::size_t totalLength = ReadNetwork16(packet, 2);
    // These checks come before the length is compared with the capture, so headers that contradict
    // themselves count as damage even in a short capture.
    if (headerSize < kIPv4HeaderSize || totalLength < headerSize + kUdpHeaderSize) {
        return SkipReason::Damaged;
    }
    // A frame may be padded beyond the packet; a packet longer than what was
    // captured was cut short by the snapshot length.
    if (totalLength > packet.size()) {
        return SkipReason::CutShort;
    }
    // The UDP part ends at the IPv4 total length, which keeps Ethernet padding out of it.
    const auto udp = packet.subspan(headerSize, totalLength - headerSize);
    const std::size_t udpLength = ReadNetwork16(udp, 4);
    // The UDP length must fit inside the packet's UDP part. A shorter UDP length is honoured, so
    // bytes past it are left out of the payload.
    if (udpLength < kUdpHeaderSize || udpLength > udp.size()) {
        return SkipReason::Damaged;
    }
    UdpDatagramView datagram;
    // The addresses are at bytes 12 and 16 of the IPv4 header, whatever its length; the ports are
    // the first two words of the UDP header.
    datagram.source = {ReadAddress(packet, 12), ReadNetwork16(udp, 0)};
    datagram.destination = {ReadAddress(packet, 16), ReadNetwork16(udp, 2)};
    datagram.payload = udp.subspan(kUdpHeaderSize, udpLength - kUdpHeaderSize);
    return datagram;
}

// The singular is used only for exactly one, so 0 and 2 both take the plural.
std::string Counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void SkippedPackets::Count(SkipReason reason) {
    switch (reason) {
        case SkipReason::OtherPort:
            ++otherPort;
            return;
        case SkipReason::NotUdpOverIPv4:
            ++notUdpOverIPv4;
            return;
        case SkipReason::Fragment:
            ++fragment;
            return;
        case SkipReason::CutShort:
            ++cutShort;
            return;
        case SkipReason::Damaged:
            ++damaged;
            return;
        case SkipReason::OtherLinkType:
            ++otherLinkType;
            return;
    }
}

std::int64_t SkippedPackets::Total() const {
    return otherPort + notUdpOverIPv4 + fragment + cutShort + damaged + otherLinkType;
}

std::string SkippedPacketsText(const SkippedPackets& skipped, std::uint16_t port) {
    if (skipped.Total() == 0) {
        return {};
    }
    const std::string portText = std::to_string(port);
    // Zero counts give empty strings, which the loop below leaves out, so only the reasons present
    // appear, in this fixed order.
    const std::string parts[] = {
        skipped.otherPort == 0
            ? std::string()
            : std::to_string(skipped.otherPort) + " to other ports than " + portText,
        skipped.notUdpOverIPv4 == 0 ? std::string()
                                    : std::to_string(skipped.notUdpOverIPv4) + " not UDP over IPv4",
        skipped.fragment == 0 ? std::string() : Counted(skipped.fragment, "fragment", "fragments"),
        skipped.cutShort == 0
            ? std::string()
            : std::to_string(skipped.cutShort) + " cut short by the snapshot length",
        skipped.damaged == 0 ? std::string()
                             : std::to_string(skipped.damaged) + " with damaged headers",
        skipped.otherLinkType == 0
            ? std::string()
            : std::to_string(skipped.otherLinkType) + " on link types not read here",
    };
    std::string text = "skipped " + Counted(skipped.Total(), "packet", "packets") + ":";
    // The first part follows the colon after a space and later parts follow a comma, as in
    // "skipped 3 packets: 1 fragment, 2 with damaged headers".
    const char* separator = " ";
    for (const std::string& part : parts) {
        if (!part.empty()) {
            text += separator + part;
            separator = ", ";
        }
    }
    return text;
}

bool IsReadLinkType(std::uint32_t linkType) {
    for (const std::uint32_t read : kReadLinkTypes) {
        if (read == linkType) {
            return true;
        }
    }
    return false;
}

std::variant<UdpDatagramView, SkipReason> SelectDatagram(std::span<const std::byte> frame,
                                                         std::uint32_t linkType,
                                                         std::uint16_t port) {
    if (!IsReadLinkType(linkType)) {
        return SkipReason::OtherLinkType;
    }
    const auto packet = IPv4PacketOf(frame, linkType);
    if (!packet) {
        return SkipReason::NotUdpOverIPv4;
    }
    auto datagram = UdpDatagramOf(*packet);
    // Only a datagram that was found is checked against the port. A skip reason passes through
    // unchanged, so a fragment bound for another port counts as a fragment.
    if (const auto* found = std::get_if<UdpDatagramView>(&datagram);
        found != nullptr && found->destination.port != port) {
        return SkipReason::OtherPort;
    }
    return datagram;
}
