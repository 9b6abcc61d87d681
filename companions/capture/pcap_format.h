#pragma once

#include <cstddef>
#include <cstdint>

// The constants of the pcap capture file and of the network headers inside it,
// shared by the writer and the reader.
namespace pcap_format {

inline constexpr std::size_t kFileHeaderSize = 24;
inline constexpr std::size_t kRecordHeaderSize = 16;

inline constexpr std::uint32_t kMicrosecondMagic = 0xA1B2C3D4;
inline constexpr std::uint32_t kNanosecondMagic = 0xA1B23C4D;
inline constexpr std::uint16_t kVersionMajor = 2;
inline constexpr std::uint16_t kVersionMinor = 4;
inline constexpr std::uint32_t kSnapshotLength = 65535;

// Link types: what the bytes of each record start with.
inline constexpr std::uint32_t kLinkNull = 0;            // 4-byte address family
inline constexpr std::uint32_t kLinkEthernet = 1;        // 14-byte Ethernet header
inline constexpr std::uint32_t kLinkRaw = 101;           // the IP header itself
inline constexpr std::uint32_t kLinkLinuxCooked = 113;   // 16-byte cooked header
inline constexpr std::uint32_t kLinkIPv4 = 228;          // the IPv4 header itself
inline constexpr std::uint32_t kLinkLinuxCooked2 = 276;  // 20-byte cooked header

inline constexpr std::size_t kIPv4HeaderSize = 20;  // without options
inline constexpr std::size_t kUdpHeaderSize = 8;
inline constexpr std::uint8_t kProtocolUdp = 17;
inline constexpr std::size_t kLargestIPv4Datagram = 65535;
inline constexpr std::size_t kLargestUdpPayload =
    kLargestIPv4Datagram - kIPv4HeaderSize - kUdpHeaderSize;  // 65507

}  // namespace pcap_format
