/*
 * Reads the pcapng block format one block at a time. NextBlock reads a block's header and trailer,
 * checks its length, keeps up to 256 KiB of its body in m_buffer and hands the body to the
 * section, interface or packet reader by type. A section header sets m_order, the byte order of
 * every later field, and clears the interfaces and the last stamp. Interface blocks append to
 * m_interfaces, which packet blocks index to get the link type, snapshot length and stamp rules.
 * ReadFirstSection must come first, so that m_order is set before any other block is read.
 */
#include "companions/capture/capture_reader.h"

#include <algorithm>

#include "base/byte_order.h"
#include "companions/capture/pcap_format.h"

// The block format: sections, each a section header block, interface descriptions
// and packets, every block its type, total length, body and total length again.

namespace {

using namespace pcap_format;

constexpr std::uint32_t kSectionHeaderBlock = kBlockFormatMagic;
constexpr std::uint32_t kInterfaceBlock = 1;
constexpr std::uint32_t kObsoletePacketBlock = 2;
constexpr std::uint32_t kSimplePacketBlock = 3;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
// Read in both orders to tell whether the section is little- or big-endian.
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kBlockFormatMajor = 1;
constexpr std::size_t kBlockHeaderSize = 8;  // type and total length
constexpr std::size_t kBlockTrailerSize = 4;
constexpr std::size_t kSectionBodyMinimum = 16;  // magic, version, section length
constexpr std::size_t kInterfaceBodyMinimum = 8;
constexpr std::size_t kPacketBodyHeader = 20;  // enhanced and obsolete alike
constexpr std::size_t kSimplePacketBodyHeader = 4;
// Lengths above 16 MiB are refused as damage rather than read or skipped.
constexpr std::uint32_t kLargestBlock = 16 * 1024 * 1024;
// Enough of a block for any IPv4 packet and its link header; the rest is passed over.
constexpr std::size_t kKeptBlockBody = 256 * 1024;
// Bounds m_interfaces against a section made of nothing but interface blocks.
constexpr std::size_t kMostInterfaces = 16384;

constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kStampResolutionOption = 9;
constexpr std::uint16_t kStampOffsetOption = 14;

// Rounds up to a multiple of 4, as option values are padded: 5 gives 8, 8 stays 8, 0 stays 0.
std::size_t PaddedToWords(std::size_t size) {
    return (size + 3) & ~std::size_t{3};
}

}  // namespace

// `magic` is the four bytes format detection already consumed; passing them as already read lets
// NextBlock place the block's start at offset 0. A section header yields no record, so `unused` is
// never filled.
bool CaptureReader::ReadFirstSection(std::span<const std::byte, 4> magic) {
    m_format = CaptureFormat::Block;
    DatagramRecord unused;
    NextBlock(unused, magic);
    if (m_end == CaptureEnd::CutRecord) {
        // The file's own header is cut: not a recording that ends early.
        m_end = CaptureEnd::Damaged;
        // Relies on the cut having set m_problem with its offset; only the message is replaced.
        m_problem->message = "at byte " + std::to_string(m_problem->offset) +
                             ": the section header block is cut short";
    }
    return m_end == CaptureEnd::NotYet;
}

CaptureReader::Step CaptureReader::NextBlock(DatagramRecord& record,
                                             std::span<const std::byte> alreadyRead) {
    // The block's start, backing out bytes consumed before the call: after the magic, offset 4
    // minus 4 gives 0.
    const std::uint64_t start = m_input.Offset() - alreadyRead.size();
    // The type and length, and for a section header its byte-order magic.
    std::array<std::byte, kBlockHeaderSize + 4> header{};
    std::copy(alreadyRead.begin(), alreadyRead.end(), header.begin());
    // Reads only what is missing of the 8-byte header; the 4 extra bytes are read only for a
    // section header.
    const std::size_t got =
        alreadyRead.size() + m_input.Read(std::span(header).subspan(
                                 alreadyRead.size(), kBlockHeaderSize - alreadyRead.size()));
    if (m_input.Failure()) {
        return ReadFailure();
    }
    // No bytes at a block boundary is a clean end; only a partial header counts as a cut.
    if (got == 0) {
        m_end = CaptureEnd::Complete;
        return Step::Ended;
    }
    if (got < kBlockHeaderSize) {
        return CutAt(start, "its header has " + std::to_string(got) + " of 8 bytes");
    }
    // A section header's type reads the same in either order; its length is in the
    // order the magic after it gives.
    const bool section =
        LoadAt<std::uint32_t>(header, 0, std::endian::little) == kSectionHeaderBlock;
    std::size_t bodyRead = 0;
    if (section) {
        // These 4 bytes are also the first 4 of the section's body, copied into m_buffer below.
        bodyRead = m_input.Read(std::span(header).subspan(kBlockHeaderSize, 4));
        if (m_input.Failure()) {
            return ReadFailure();
        }
        if (bodyRead < 4) {
            return CutAt(start,
                         "its byte-order magic has " + std::to_string(bodyRead) + " of 4 bytes");
        }
        const auto bodyMagic = std::span(header).subspan<kBlockHeaderSize, 4>();
        // Bytes 4D 3C 2B 1A match the magic when read little-endian, so the section is
        // little-endian; the reverse bytes match it read big-endian.
        if (Load<std::uint32_t>(bodyMagic, std::endian::little) == kByteOrderMagic) {
            m_order = std::endian::little;
        } else if (Load<std::uint32_t>(bodyMagic, std::endian::big) == kByteOrderMagic) {
            m_order = std::endian::big;
        } else {
            return Fail(CaptureEnd::Damaged, start + kBlockHeaderSize,
                        "the section header block has an unknown byte-order magic");
        }
    }
    // Any other block is read in the order of the last section header.
    const auto type = LoadAt<std::uint32_t>(header, 0, m_order);
    const auto length = LoadAt<std::uint32_t>(header, 4, m_order);
    // 12 bytes for any block, 28 for a section header.
    const std::size_t smallest =
        kBlockHeaderSize + kBlockTrailerSize + (section ? kSectionBodyMinimum : 0);
    // A length of 30, say, fails as not a multiple of 4.
    if (length < smallest || length % 4 != 0 || length > kLargestBlock) {
        return Fail(CaptureEnd::Damaged, start + 4,
                    "the block claims a length of " + std::to_string(length) +
                        " bytes, which is not a multiple of 4 from " + std::to_string(smallest) +
                        " to 16777216");
    }
    // The body is the length less the 12 framing bytes: a 32-byte block has a 20-byte body.
    const auto bodySize = static_cast<std::uint32_t>(length - kBlockHeaderSize - kBlockTrailerSize);
    // Only the first 256 KiB of a body is kept and the rest skipped, so memory stays bounded
    // whatever the block's size.
    const std::size_t keep = std::min<std::size_t>(bodySize, kKeptBlockBody);
    // The buffer only grows and is reused for every block.
    if (m_buffer.size() < keep) {
        m_buffer.resize(keep);
    }
    // For a section header, its byte-order magic heads the kept body; for other blocks bodyRead is
    // 0 and nothing is copied.
    std::copy_n(header.begin() + kBlockHeaderSize, bodyRead, m_buffer.begin());
    // Counts the block's bytes read so far, from its start.
    std::uint64_t have = kBlockHeaderSize + bodyRead;
    have += m_input.Read(std::span(m_buffer).subspan(bodyRead, keep - bodyRead));
    // The skip and the trailer are read only if every earlier part arrived whole; otherwise `have`
    // stays short and the check below reports the cut.
    if (have == kBlockHeaderSize + keep) {
        have += m_input.Skip(bodySize - keep);
    }
    std::array<std::byte, kBlockTrailerSize> trailer{};
    if (have == kBlockHeaderSize + bodySize) {
        have += m_input.Read(trailer);
    }
    if (m_input.Failure()) {
        return ReadFailure();
    }
    // A block claiming 64 bytes when the file ends 40 bytes in is a cut record.
    if (have < length) {
        return CutAt(start, "the block claims " + std::to_string(length) + " bytes, but only " +
                                std::to_string(have) + " follow");
    }
    // The trailer must repeat the opening length.
    const auto closing = LoadAt<std::uint32_t>(trailer, 0, m_order);
    if (closing != length) {
        return Fail(CaptureEnd::Damaged, start + length - kBlockTrailerSize,
                    "the block's closing length " + std::to_string(closing) +
                        " differs from its opening length " + std::to_string(length));
    }

    // Only the kept bytes; readers that need the full body size get bodySize separately.
    const auto body = std::span<const std::byte>(m_buffer).first(keep);
    switch (type) {
        case kSectionHeaderBlock:
            return ReadSectionHeader(start, body);
        case kInterfaceBlock:
            return ReadInterface(start, body);
        case kEnhancedPacketBlock:
        case kObsoletePacketBlock:
        case kSimplePacketBlock:
            return ReadPacketBlock(type, start, body, bodySize, record);
        default:
            return Step::Other;  // statistics, name resolution, custom blocks, ...
    }
}

CaptureReader::Step CaptureReader::ReadSectionHeader(std::uint64_t start,
                                                     std::span<const std::byte> body) {
    // The major version follows the 4-byte magic; the minor version is not checked.
    const auto major = LoadAt<std::uint16_t>(body, 4, m_order);
    if (major != kBlockFormatMajor) {
        return Fail(CaptureEnd::Damaged, start + kBlockHeaderSize + 4,
                    "unknown pcapng version " + std::to_string(major));
    }
    // Interfaces are numbered afresh in each section.
    m_interfaces.clear();
    // A simple packet before any stamped packet in this section then gets zero.
    m_lastStamp = {};
    return Step::Other;
}

CaptureReader::Step CaptureReader::ReadInterface(std::uint64_t start,
                                                 std::span<const std::byte> body) {
    // Link type (2), reserved (2) and snapshot length (4) must all be present.
    if (body.size() < kInterfaceBodyMinimum) {
        return Fail(CaptureEnd::Damaged, start,
                    "the interface description block has only " + std::to_string(body.size()) +
                        " of its 8 bytes");
    }
    if (m_interfaces.size() >= kMostInterfaces) {
        return Fail(CaptureEnd::Damaged, start, "the section describes more than 16384 interfaces");
    }
    Interface described;
    described.linkType = LoadAt<std::uint16_t>(body, 0, m_order);
    described.snapshotLength = LoadAt<std::uint32_t>(body, 4, m_order);
    // Options that run past the block are ignored; they change only the stamps.
    for (std::size_t at = kInterfaceBodyMinimum; at + 4 <= body.size();) {
        const auto code = LoadAt<std::uint16_t>(body, at, m_order);
        const std::size_t size = LoadAt<std::uint16_t>(body, at + 2, m_order);
        // An end-of-options code or an option overrunning the body stops the scan; options read
        // before it still count.
        if (code == kEndOfOptions || at + 4 + size > body.size()) {
            break;
        }
        const auto value = body.subspan(at + 4, size);
        // The byte splits into a flag from its top bit and a 7-bit exponent: 0x86 gives {true, 6},
        // 0x06 gives {false, 6}.
        if (code == kStampResolutionOption && size >= 1) {
            const auto resolution = std::to_integer<std::uint8_t>(value[0]);
            described.resolution = {(resolution & 0x80u) != 0,
                                    static_cast<std::uint8_t>(resolution & 0x7Fu)};
        } else if (code == kStampOffsetOption && size >= 8) {
            // Stored unsigned and taken as a signed count of seconds.
            described.offsetSeconds =
                static_cast<std::int64_t>(LoadAt<std::uint64_t>(value, 0, m_order));
        }
        // An option with 5 value bytes advances 4 + 8 = 12 bytes.
        at += 4 + PaddedToWords(size);
    }
    // Its position here is the interface number that packet blocks use.
    m_interfaces.push_back(described);
    return Step::Other;
}

CaptureReader::Step CaptureReader::ReadPacketBlock(std::uint32_t type, std::uint64_t start,
                                                   std::span<const std::byte> body,
                                                   std::uint32_t bodySize, DatagramRecord& record) {
    // A simple packet block has only the original length before the packet, no interface number or
    // stamp; it always uses interface 0.
    const bool simple = type == kSimplePacketBlock;
    const std::size_t fixed = simple ? kSimplePacketBodyHeader : kPacketBodyHeader;
    if (body.size() < fixed) {
        return Fail(CaptureEnd::Damaged, start,
                    "the packet block has only " + std::to_string(body.size()) + " of its " +
                        std::to_string(fixed) + " bytes before the packet");
    }
    std::uint32_t interfaceIndex = 0;
    std::uint32_t capturedLength = 0;
    if (simple) {
        // The packet's own length, and as much of it as the block holds.
        capturedLength = std::min(LoadAt<std::uint32_t>(body, 0, m_order), bodySize - 4);
    } else {
        // The enhanced block has a 32-bit interface number, the obsolete one a 16-bit number; both
        // put the stamp at 4 and the captured length at 12.
        interfaceIndex = type == kEnhancedPacketBlock ? LoadAt<std::uint32_t>(body, 0, m_order)
                                                      : LoadAt<std::uint16_t>(body, 0, m_order);
        capturedLength = LoadAt<std::uint32_t>(body, 12, m_order);
        // Checked against the full body, not the kept part.
        if (capturedLength > bodySize - fixed) {
            return Fail(CaptureEnd::Damaged, start + kBlockHeaderSize + 12,
                        "the packet block claims " + std::to_string(capturedLength) +
                            " captured bytes, but holds " + std::to_string(bodySize - fixed));
        }
    }
    // A simple packet in a section with no interface description fails here too, as it uses
    // interface 0.
    if (interfaceIndex >= m_interfaces.size()) {
        return Fail(CaptureEnd::Damaged, start + (simple ? 0 : kBlockHeaderSize),
                    "the packet block names interface " + std::to_string(interfaceIndex) +
                        ", but the section describes " + std::to_string(m_interfaces.size()));
    }
    const Interface& described = m_interfaces[interfaceIndex];
    // A snapshot length of zero leaves the packet uncapped.
    if (simple && described.snapshotLength != 0) {
        capturedLength = std::min(capturedLength, described.snapshotLength);
    }
    if (!simple) {
        // The 64-bit stamp is stored as two 32-bit halves, high half first.
        const std::uint64_t units = (std::uint64_t{LoadAt<std::uint32_t>(body, 4, m_order)} << 32) |
                                    LoadAt<std::uint32_t>(body, 8, m_order);
        // Kept so that later simple packets in the section take this stamp.
        m_lastStamp = TimeOfUnits(units, described.resolution, described.offsetSeconds);
    }
    // A captured length beyond the kept part is cut to the bytes kept.
    const auto frame =
        body.subspan(fixed, std::min<std::size_t>(capturedLength, body.size() - fixed));
    return Take(frame, described.linkType, m_lastStamp, start, record);
}
