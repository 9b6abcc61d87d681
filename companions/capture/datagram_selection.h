#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "base/udp_datagram_view.h"

// Which packets of a capture count as datagrams the window would have received:
// whole, unfragmented UDP datagrams over IPv4 addressed to one port. Replay and
// decode select through this, so that both take the same packets.

// Why a packet was not taken.
enum class SkipReason {
    OtherPort,       // a UDP datagram over IPv4, to another port
    NotUdpOverIPv4,  // another protocol, or not IPv4 (IPv6, ARP, TCP, ...)
    Fragment,        // a fragment of a UDP datagram over IPv4
    CutShort,        // cut short by the capture's snapshot length
    Damaged,         // IPv4 or UDP headers that contradict themselves
    OtherLinkType,   // captured on an interface whose link type is not read here
};

// How many packets were skipped, by reason.
struct SkippedPackets {
    std::int64_t otherPort = 0;
    std::int64_t notUdpOverIPv4 = 0;
    std::int64_t fragment = 0;
    std::int64_t cutShort = 0;
    std::int64_t damaged = 0;
    std::int64_t otherLinkType = 0;

    void Count(SkipReason reason);
    std::int64_t Total() const;
};

// "skipped 5 packets: 3 to other ports than 40000, 2 not UDP over IPv4"; empty
// when nothing was skipped.
std::string SkippedPacketsText(const SkippedPackets& skipped, std::uint16_t port);

// The link types whose frames are read: null, Ethernet (with 802.1Q and 802.1ad
// tags), raw IP, IPv4, Linux cooked v1 and v2.
bool IsReadLinkType(std::uint32_t linkType);

// The datagram that `frame`, of link type `linkType`, carries to UDP port `port`,
// or why it is not taken; its payload is a view into the frame. Ethernet padding
// beyond the IPv4 packet is not payload.
std::variant<UdpDatagramView, SkipReason> SelectDatagram(std::span<const std::byte> frame,
                                                         std::uint32_t linkType,
                                                         std::uint16_t port);
