#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

// One UDP datagram over IPv4 found in a capture file.
struct ReplayedDatagram {
    std::chrono::sys_time<std::chrono::nanoseconds> captured;
    std::array<std::uint8_t, 4> source{};
    std::uint16_t sourcePort = 0;
    std::array<std::uint8_t, 4> destination{};
    std::uint16_t destinationPort = 0;
    std::span<const std::byte> payload;  // into the file's bytes
};

struct PcapContents {
    std::vector<ReplayedDatagram> datagrams;  // in the file's order
    // Packets that are not a whole, unfragmented UDP datagram over IPv4: other
    // protocols, fragments, and packets cut short by the capture's snapshot length.
    std::int64_t skipped = 0;
};

struct PcapReadError {
    std::size_t offset = 0;  // where in the file the fault is
    std::string message;     // one line, naming the offset
};

using PcapReadResult = std::variant<PcapContents, PcapReadError>;

// Reads a whole classic pcap file (either byte order, microsecond or nanosecond
// stamps) of link type null, Ethernet (with 802.1Q tags), raw IP, IPv4, or Linux
// cooked v1 or v2. The payloads refer into `file`, which must outlive them.
// A file in the newer block-based format is refused with the way to convert it.
PcapReadResult ReadPcap(std::span<const std::byte> file);
