#include "tests/unit/capture/capture_builder.h"

namespace capture_builder {

namespace {

constexpr auto kNetwork = std::endian::big;

}  // namespace

void Append(Bytes& bytes, std::uint64_t value, std::size_t size, std::endian order) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (order == std::endian::little ? i : size - 1 - i);
        bytes.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

void Append(Bytes& bytes, std::span<const std::byte> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes Text(std::string_view text) {
    Bytes bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<std::byte>(c));
    }
    return bytes;
}

Bytes Packet(const Ipv4Udp& packet) {
    const std::size_t headerSize = 20 + 4 * packet.optionWords;
    const std::size_t udpSize = 8 + packet.payload.size();
    const int headerWords =
        packet.headerWords >= 0 ? packet.headerWords : static_cast<int>(5 + packet.optionWords);
    Bytes bytes;
    Append(bytes, static_cast<std::uint64_t>((packet.version << 4) | headerWords), 1, kNetwork);
    Append(bytes, 0, 1, kNetwork);
    Append(bytes,
           packet.totalLength >= 0 ? static_cast<std::uint64_t>(packet.totalLength)
                                   : headerSize + udpSize,
           2, kNetwork);
    Append(bytes, 0x1234, 2, kNetwork);
    Append(bytes, packet.fragment, 2, kNetwork);
    Append(bytes, 64, 1, kNetwork);
    Append(bytes, packet.protocol, 1, kNetwork);
    Append(bytes, 0, 2, kNetwork);  // the reader does not check the header sum
    for (const std::uint8_t byte : packet.source) {
        Append(bytes, byte, 1, kNetwork);
    }
    for (const std::uint8_t byte : packet.destination) {
        Append(bytes, byte, 1, kNetwork);
    }
    for (std::size_t i = 0; i < packet.optionWords; ++i) {
        Append(bytes, 0x01010101, 4, kNetwork);  // no-operation options
    }
    Append(bytes, packet.sourcePort, 2, kNetwork);
    Append(bytes, packet.destinationPort, 2, kNetwork);
    Append(bytes, packet.udpLength >= 0 ? static_cast<std::uint64_t>(packet.udpLength) : udpSize, 2,
           kNetwork);
    Append(bytes, 0, 2, kNetwork);  // no UDP checksum
    Append(bytes, packet.payload);
    return bytes;
}

Bytes Ethernet(std::uint16_t etherType, std::span<const std::byte> packet,
               std::initializer_list<std::uint16_t> vlanTags) {
    Bytes bytes;
    Append(bytes, 0x02'00'00'00'00'01, 6, kNetwork);  // destination
    Append(bytes, 0x02'00'00'00'00'02, 6, kNetwork);  // source
    for (const std::uint16_t tagType : vlanTags) {
        Append(bytes, tagType, 2, kNetwork);
        Append(bytes, 5, 2, kNetwork);  // VLAN 5
    }
    Append(bytes, etherType, 2, kNetwork);
    Append(bytes, packet);
    return bytes;
}

Bytes Null(std::uint32_t family, std::endian order, std::span<const std::byte> packet) {
    Bytes bytes;
    Append(bytes, family, 4, order);
    Append(bytes, packet);
    return bytes;
}

Bytes LinuxCooked(std::uint16_t protocol, std::span<const std::byte> packet) {
    Bytes bytes;
    Append(bytes, 0, 2, kNetwork);    // sent to us
    Append(bytes, 772, 2, kNetwork);  // device type: loopback
    Append(bytes, 6, 2, kNetwork);    // address length
    Append(bytes, 0, 8, kNetwork);    // address, padded to 8
    Append(bytes, protocol, 2, kNetwork);
    Append(bytes, packet);
    return bytes;
}

Bytes LinuxCooked2(std::uint16_t protocol, std::span<const std::byte> packet) {
    Bytes bytes;
    Append(bytes, protocol, 2, kNetwork);
    Append(bytes, 0, 2, kNetwork);    // reserved
    Append(bytes, 1, 4, kNetwork);    // interface index
    Append(bytes, 772, 2, kNetwork);  // device type: loopback
    Append(bytes, 0, 1, kNetwork);    // sent to us
    Append(bytes, 6, 1, kNetwork);    // address length
    Append(bytes, 0, 8, kNetwork);    // address, padded to 8
    Append(bytes, packet);
    return bytes;
}

CaptureFile::CaptureFile(FileLayout layout) : m_layout(layout) {
    const auto order = m_layout.order;
    Append(m_bytes, m_layout.nanoseconds ? 0xA1B23C4D : 0xA1B2C3D4, 4, order);
    Append(m_bytes, 2, 2, order);
    Append(m_bytes, 4, 2, order);
    Append(m_bytes, 0, 4, order);
    Append(m_bytes, 0, 4, order);
    Append(m_bytes, 262144, 4, order);
    Append(m_bytes, m_layout.linkType, 4, order);
}

CaptureFile& CaptureFile::Add(std::span<const std::byte> frame, std::uint32_t seconds,
                              std::uint32_t fraction) {
    const auto order = m_layout.order;
    Append(m_bytes, seconds, 4, order);
    Append(m_bytes, fraction, 4, order);
    Append(m_bytes, frame.size(), 4, order);
    Append(m_bytes, frame.size(), 4, order);
    Append(m_bytes, frame);
    return *this;
}

}  // namespace capture_builder
