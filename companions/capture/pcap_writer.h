#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/udp_datagram_view.h"

// One UDP datagram as a receiver saw it, to be written to a capture file.
struct CapturedDatagram {
    UdpDatagramView udp;  // its payload up to 65507 bytes
    std::chrono::system_clock::time_point received;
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
