/*
 * Assembles capture files and the frames inside them from raw bytes. Append lays out an integer at
 * a chosen width and byte order. Packet builds an IPv4 header with UDP header and payload, filling
 * any length or IHL left at -1 from the true sizes and writing the rest as given. Ethernet, Null
 * and the Linux cooked functions put their link headers in front of a packet. PcapBuilder and
 * PcapngBuilder add records or blocks to m_bytes in call order. PcapngBuilder::Section sets the
 * byte order that every later block uses until the next Section call.
 */
#include "tests/unit/capture/capture_builder.h"

namespace capture_builder {

namespace {

// Every header field written outside a capture file's own headers is big-endian, the network
// order.
constexpr auto kNetwork = std::endian::big;

}  // namespace

// Byte i carries the bits from 8*i up in little order, and the bits in reverse in big order. For
// example, 0x1234 at size 2 gives 12 34 big-endian and 34 12 little-endian. Bits above size bytes
// are dropped.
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

// at() throws std::out_of_range for an offset past the end instead of growing the bytes. Each
// value keeps only its low 8 bits.
Bytes Changed(Bytes bytes, std::size_t offset, std::initializer_list<int> values) {
    for (const int value : values) {
        bytes.at(offset++) = static_cast<std::byte>(value);
    }
    return bytes;
}

// A size larger than the bytes pads them with zero bytes.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes Packet(const Ipv4Udp& packet) {
    // For example, optionWords 3 gives a 32-byte header and an IHL of 8. The default packet is 20
    // + 8 + 9 ("dashboard") = 37 bytes.
    const std::size_t headerSize = 20 + 4 * packet.optionWords;
    const std::size_t udpSize = 8 + packet.payload.size();
    // An explicit headerWords lets the IHL disagree with the options actually written.
    const int headerWords =
        packet.headerWords >= 0 ? packet.headerWords : static_cast<int>(5 + packet.optionWords);
    Bytes bytes;
    // Version in the high nibble and IHL in the low: 4 << 4 | 5 gives 0x45.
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
        // Each word is four one-byte IPv4 no-operation options, so option bytes change only the
        // header length.
        Append(bytes, 0x01010101, 4, kNetwork);  // no-operation options
    }
    Append(bytes, packet.sourcePort, 2, kNetwork);
    Append(bytes, packet.destinationPort, 2, kNetwork);
    // By default the UDP length is its 8-byte header plus the payload, for example 17 for
    // "dashboard".
    Append(bytes, packet.udpLength >= 0 ? static_cast<std::uint64_t>(packet.udpLength) : udpSize, 2,
           kNetwork);
    Append(bytes, 0, 2, kNetwork);  // no UDP checksum
    Append(bytes, packet.payload);
    return bytes;
}

Bytes Ethernet(std::uint16_t etherType, std::span<const std::byte> packet,
               std::initializer_list<std::uint16_t> vlanTags) {
    Bytes bytes;
    // Both addresses have the locally administered bit set.
    Append(bytes, 0x02'00'00'00'00'01, 6, kNetwork);  // destination
    Append(bytes, 0x02'00'00'00'00'02, 6, kNetwork);  // source
    // Each tag is written as its type, then a tag control field naming VLAN 5, ahead of the final
    // EtherType.
    for (const std::uint16_t tagType : vlanTags) {
        Append(bytes, tagType, 2, kNetwork);
        Append(bytes, 5, 2, kNetwork);  // VLAN 5
    }
    Append(bytes, etherType, 2, kNetwork);
    Append(bytes, packet);
    return bytes;
}

// The family's order is the caller's, so a test can write it in the file's order or the other.
Bytes Null(std::uint32_t family, std::endian order, std::span<const std::byte> packet) {
    Bytes bytes;
    Append(bytes, family, 4, order);
    Append(bytes, packet);
    return bytes;
}

// A 16-byte header whose protocol field comes last.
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

// A 20-byte header whose protocol field comes first.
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

PcapBuilder::PcapBuilder(FileLayout layout) : m_layout(layout) {
    const auto order = m_layout.order;
    // The magic number, in the file's order, tells microsecond from nanosecond stamps. A reader
    // can learn the file's byte order from it.
    Append(m_bytes, m_layout.nanoseconds ? 0xA1B23C4D : 0xA1B2C3D4, 4, order);
    Append(m_bytes, 2, 2, order);
    Append(m_bytes, 4, 2, order);
    Append(m_bytes, 0, 4, order);
    Append(m_bytes, 0, 4, order);
    // The last three fields are a zero time zone and accuracy, a 262144-byte snapshot length, and
    // the link type.
    Append(m_bytes, 262144, 4, order);
    Append(m_bytes, m_layout.linkType, 4, order);
}

PcapBuilder& PcapBuilder::Add(std::span<const std::byte> frame, std::uint32_t seconds,
                              std::uint32_t fraction) {
    const auto order = m_layout.order;
    Append(m_bytes, seconds, 4, order);
    Append(m_bytes, fraction, 4, order);
    // The captured and original lengths are both the frame's size, so no record claims the frame
    // was cut.
    Append(m_bytes, frame.size(), 4, order);
    Append(m_bytes, frame.size(), 4, order);
    Append(m_bytes, frame);
    return *this;
}

BlockOption ResolutionOption(std::uint8_t resolution) {
    // Option 9 holds one byte.
    return {9, Bytes{static_cast<std::byte>(resolution)}};
}

BlockOption OffsetOption(std::int64_t seconds, std::endian order) {
    // Option 14 holds 8 bytes of seconds, in the order given, which should match the section's.
    BlockOption option{14, {}};
    Append(option.value, static_cast<std::uint64_t>(seconds), 8, order);
    return option;
}

PcapngBuilder& PcapngBuilder::Block(std::uint32_t type, std::span<const std::byte> body) {
    // The body is rounded up to a multiple of 4. The block length adds 12 for type, length and
    // trailing length. For example, a 9-byte body pads to 12 for a length of 24.
    const std::size_t padded = (body.size() + 3) & ~std::size_t{3};
    const std::size_t length = 12 + padded;
    Append(m_bytes, type, 4, m_order);
    Append(m_bytes, length, 4, m_order);
    Append(m_bytes, body);
    // Growing the vector fills the padding with zero bytes.
    m_bytes.resize(m_bytes.size() + padded - body.size());
    Append(m_bytes, length, 4, m_order);
    return *this;
}

// m_order is set before the block is built, so the section header block and every block after it
// use the new order.
PcapngBuilder& PcapngBuilder::Section(std::endian order) {
    m_order = order;
    Bytes body;
    Append(body, 0x1A2B3C4D, 4, order);
    Append(body, 1, 2, order);  // version 1.0
    Append(body, 0, 2, order);
    // All ones is the value meaning the section's length is not given.
    Append(body, ~std::uint64_t{0}, 8, order);  // section length not given
    return Block(0x0A0D0D0A, body);
}

PcapngBuilder& PcapngBuilder::Interface(std::uint16_t linkType, std::uint32_t snapshotLength,
                                        const std::vector<BlockOption>& options) {
    Bytes body;
    Append(body, linkType, 2, m_order);
    Append(body, 0, 2, m_order);
    Append(body, snapshotLength, 4, m_order);
    for (const BlockOption& option : options) {
        Append(body, option.code, 2, m_order);
        Append(body, option.value.size(), 2, m_order);
        Append(body, option.value);
        // Each option's value is padded to 4 bytes before the next option starts.
        body.resize((body.size() + 3) & ~std::size_t{3});
    }
    // The end-of-options marker is written only when there were options; an empty list leaves the
    // body at 8 bytes.
    if (!options.empty()) {
        Append(body, 0, 4, m_order);  // end of options
    }
    return Block(1, body);
}

PcapngBuilder& PcapngBuilder::Enhanced(std::uint32_t interfaceIndex, std::uint64_t stamp,
                                       std::span<const std::byte> frame,
                                       std::uint32_t originalLength) {
    Bytes body;
    Append(body, interfaceIndex, 4, m_order);
    // A 64-bit stamp is split into its high 32 bits, then its low 32 bits.
    Append(body, stamp >> 32, 4, m_order);
    Append(body, stamp & 0xFFFF'FFFFu, 4, m_order);
    Append(body, frame.size(), 4, m_order);
    // An originalLength of 0 means the frame was captured whole.
    Append(body, originalLength != 0 ? originalLength : frame.size(), 4, m_order);
    Append(body, frame);
    return Block(6, body);
}

// The obsolete packet block has a 16-bit interface index and a 16-bit drop count where the
// enhanced block has one 32-bit index.
PcapngBuilder& PcapngBuilder::Obsolete(std::uint16_t interfaceIndex, std::uint64_t stamp,
                                       std::span<const std::byte> frame) {
    Bytes body;
    Append(body, interfaceIndex, 2, m_order);
    Append(body, 0, 2, m_order);  // drops
    Append(body, stamp >> 32, 4, m_order);
    Append(body, stamp & 0xFFFF'FFFFu, 4, m_order);
    Append(body, frame.size(), 4, m_order);
    Append(body, frame.size(), 4, m_order);
    Append(body, frame);
    return Block(2, body);
}

// A simple block carries no interface index and no stamp, only the original length and the frame.
PcapngBuilder& PcapngBuilder::Simple(std::span<const std::byte> frame,
                                     std::uint32_t originalLength) {
    Bytes body;
    Append(body, originalLength != 0 ? originalLength : frame.size(), 4, m_order);
    Append(body, frame);
    return Block(3, body);
}

}  // namespace capture_builder
