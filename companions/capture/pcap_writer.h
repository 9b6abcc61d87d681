#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One UDP datagram as a receiver saw it, to be written to a capture file.
struct CapturedDatagram {
    std::array<std::uint8_t, 4> source{};  // IPv4 address as on the wire, e.g. {127,0,0,1}
    std::uint16_t sourcePort = 0;
    std::array<std::uint8_t, 4> destination{};  // {0,0,0,0} when unknown
    std::uint16_t destinationPort = 0;
    std::chrono::system_clock::time_point received;
    std::span<const std::byte> payload;  // up to 65507 bytes
};

// The 24-byte header of a pcap file: microsecond time stamps, link type
// raw IPv4 (101), snapshot length 65535, little-endian.
std::array<std::byte, 24> PcapFileHeader();

// One record: the 16-byte record header, then a synthesized IPv4 header (with a
// correct header checksum) and UDP header (with a correct checksum), then the
// payload. The time stamp is `received` in whole microseconds since 1970, its
// seconds kept to 32 bits as the format has them. A payload longer than 65507
// bytes cannot be a UDP datagram over IPv4 and throws std::length_error.
std::vector<std::byte> PcapRecord(const CapturedDatagram& datagram);
