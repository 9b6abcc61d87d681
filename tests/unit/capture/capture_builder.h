#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

// Builds capture files and the frames inside them byte by byte, for the reader's
// tests and fuzzing seeds: every header field is written where the formats put it,
// so that a case can change one field and say what the reader should make of it.
namespace capture_builder {

using Bytes = std::vector<std::byte>;

void Append(Bytes& bytes, std::uint64_t value, std::size_t size, std::endian order);
void Append(Bytes& bytes, std::span<const std::byte> more);
Bytes Text(std::string_view text);
// `bytes` with `values` written from `offset` on, as a damaged file has them.
Bytes Changed(Bytes bytes, std::size_t offset, std::initializer_list<int> values);
// The first `size` of `bytes`, as a file cut short has them.
Bytes Cut(Bytes bytes, std::size_t size);

struct Ipv4Udp {
    Bytes payload = Text("dashboard");
    std::uint8_t source[4] = {10, 0, 0, 2};
    std::uint16_t sourcePort = 50000;
    std::uint8_t destination[4] = {10, 0, 0, 1};
    std::uint16_t destinationPort = 40000;
    std::size_t optionWords = 0;  // IPv4 options, 4 bytes each
    int headerWords = -1;         // IHL as written; -1: 5 + optionWords
    int version = 4;
    std::uint8_t protocol = 17;
    std::uint16_t fragment = 0;  // flags and fragment offset
    int totalLength = -1;        // -1: the true length
    int udpLength = -1;          // -1: the true length
};
Bytes Packet(const Ipv4Udp& packet);

Bytes Ethernet(std::uint16_t etherType, std::span<const std::byte> packet,
               std::initializer_list<std::uint16_t> vlanTags = {});
Bytes Null(std::uint32_t family, std::endian order, std::span<const std::byte> packet);
Bytes LinuxCooked(std::uint16_t protocol, std::span<const std::byte> packet);
Bytes LinuxCooked2(std::uint16_t protocol, std::span<const std::byte> packet);

struct FileLayout {
    std::endian order = std::endian::little;
    bool nanoseconds = false;
    std::uint32_t linkType = 101;
};

// A pcap file: its header, then each frame as a record.
class PcapBuilder {
public:
    explicit PcapBuilder(FileLayout layout = {});

    PcapBuilder& Add(std::span<const std::byte> frame, std::uint32_t seconds = 0,
                     std::uint32_t fraction = 0);
    const Bytes& bytes() const { return m_bytes; }

private:
    FileLayout m_layout;
    Bytes m_bytes;
};

// An option of a block: its code and value, padded to 32 bits when written.
struct BlockOption {
    std::uint16_t code = 0;
    Bytes value;
};
BlockOption ResolutionOption(std::uint8_t resolution);              // if_tsresol
BlockOption OffsetOption(std::int64_t seconds, std::endian order);  // if_tsoffset

// A pcapng file: sections, interfaces and packets in the order added, each block in
// the byte order of the section it is in.
class PcapngBuilder {
public:
    explicit PcapngBuilder(std::endian order = std::endian::little) { Section(order); }

    PcapngBuilder& Section(std::endian order);
    PcapngBuilder& Interface(std::uint16_t linkType, std::uint32_t snapshotLength = 262144,
                             const std::vector<BlockOption>& options = {});
    PcapngBuilder& Enhanced(std::uint32_t interfaceIndex, std::uint64_t stamp,
                            std::span<const std::byte> frame, std::uint32_t originalLength = 0);
    PcapngBuilder& Obsolete(std::uint16_t interfaceIndex, std::uint64_t stamp,
                            std::span<const std::byte> frame);
    PcapngBuilder& Simple(std::span<const std::byte> frame, std::uint32_t originalLength = 0);
    // Any block, its body as given (padded to 32 bits).
    PcapngBuilder& Block(std::uint32_t type, std::span<const std::byte> body);

    const Bytes& bytes() const { return m_bytes; }

private:
    std::endian m_order = std::endian::little;
    Bytes m_bytes;
};

}  // namespace capture_builder
