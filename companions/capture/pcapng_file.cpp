/*
 * Reads a pcapng capture one block per call, handing back each packet as a CaptureFrame and every
 * other block as NoFrame, or a CaptureEnding at the end, on a cut or damaged block, or on a read
 * failure. ReadBlockHeader gets the type and length, first reading a section header's byte-order
 * magic to set m_order; ReadBlockBody keeps up to 256 KiB of the body in m_buffer, skips the rest
 * and checks the closing length; the type then picks the handler. A section header clears the
 * interface list and last stamp, interface blocks append to the list, and packet blocks look up
 * their interface for link type, snapshot length and stamp conversion. A frame points into
 * m_buffer, which the next block overwrites.
 */
#include "companions/capture/pcapng_file.h"

#include <algorithm>

#include "base/byte_order.h"

namespace {

// Block types. A section header's reads the same in either byte order.
constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceBlock = 1;
constexpr std::uint32_t kObsoletePacketBlock = 2;
constexpr std::uint32_t kSimplePacketBlock = 3;
constexpr std::uint32_t kEnhancedPacketBlock = 6;

// Every block: its type and total length, the body, the total length again.
constexpr std::size_t kTypeOffset = 0;
constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kBlockHeaderSize = 8;
constexpr std::size_t kBlockTrailerSize = 4;
// Lengths above 16 MiB are reported as damage rather than read.
constexpr std::uint32_t kLargestBlock = 16 * 1024 * 1024;
constexpr std::size_t kBlockAlignment = 4;
// Enough of a block for any IPv4 packet and its link header; the rest is passed over.
constexpr std::size_t kKeptBlockBody = 256 * 1024;

// A section header's body: the byte-order magic, the version, the section length.
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::size_t kByteOrderMagicSize = 4;
constexpr std::size_t kMajorVersionOffset = 4;
constexpr std::size_t kSectionBodyMinimum = 16;
constexpr std::uint16_t kMajorVersion = 1;

// An interface description's body: link type, reserved, snapshot length, options.
constexpr std::size_t kLinkTypeOffset = 0;
constexpr std::size_t kSnapshotLengthOffset = 4;
constexpr std::size_t kInterfaceBodyMinimum = 8;
constexpr std::size_t kMostInterfaces = 16384;

// An option: its code and length, then its value padded to whole words.
constexpr std::size_t kOptionHeaderSize = 4;
constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kStampResolutionOption = 9;
constexpr std::uint16_t kStampOffsetOption = 14;
constexpr std::uint8_t kPowerOfTwoResolution = 0x80;

// An enhanced or obsolete packet block's body: interface, stamp (high and low
// words), captured length, original length, then the packet. The obsolete block's
// interface is 16 bits, followed by a drops count.
constexpr std::size_t kInterfaceOffset = 0;
constexpr std::size_t kStampHighOffset = 4;
constexpr std::size_t kStampLowOffset = 8;
constexpr std::size_t kCapturedLengthOffset = 12;
constexpr std::size_t kPacketBodyHeader = 20;
// A simple packet block's body: the packet's original length, then the packet.
constexpr std::size_t kSimplePacketBodyHeader = 4;

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8, 0 stays 0.
std::size_t PaddedToWords(std::size_t size) {
    return (size + kBlockAlignment - 1) & ~(kBlockAlignment - 1);
}

}  // namespace

std::uint32_t PcapngFile::BlockHeader::BodySize() const {
    // ReadBlockHeader has already refused lengths under 12, so this cannot wrap; a 28-byte block
    // has a 16-byte body.
    return static_cast<std::uint32_t>(length - kBlockHeaderSize - kBlockTrailerSize);
}

bool PcapngFile::Recognises(CaptureMagic magic) {
    // Only the block type is checked here; the byte-order magic after it is checked when the block
    // is read.
    return LoadAt<std::uint32_t>(magic, kTypeOffset, std::endian::little) == kSectionHeaderBlock;
}

OpenedFormat PcapngFile::Open(CaptureInput& input, CaptureMagic magic) {
    // The bytes already read to recognise the format are passed on as the block's first bytes, so
    // they are not read again.
    auto file = std::make_unique<PcapngFile>(input);
    const FrameRead first = file->NextBlock(magic);
    if (const auto* ending = std::get_if<CaptureEnding>(&first)) {
        if (ending->end == CaptureEnd::CutRecord) {
            // The file's own header is cut: not a recording that ends early.
            return DamageAt(ending->problem->offset, "the section header block is cut short");
        }
        // Damage and read failures in the first block are returned as they are; a whole first
        // block yields NoFrame, which is dropped.
        return *ending;
    }
    return file;
}

FrameRead PcapngFile::NextBlock(std::span<const std::byte> alreadyRead) {
    const BlockStep header = ReadBlockHeader(alreadyRead);
    if (const auto* ending = std::get_if<CaptureEnding>(&header)) {
        return *ending;
    }
    const auto& block = std::get<BlockHeader>(header);
    if (auto ending = ReadBlockBody(block)) {
        return *ending;
    }
    // Handlers see only the kept part of a larger body.
    const auto body = std::span<const std::byte>(m_buffer).first(
        std::min<std::size_t>(block.BodySize(), kKeptBlockBody));
    switch (block.type) {
        case kSectionHeaderBlock:
            return ReadSectionHeader(block.start, body);
        case kInterfaceBlock:
            return ReadInterface(block.start, body);
        case kEnhancedPacketBlock:
        case kObsoletePacketBlock:
        case kSimplePacketBlock:
            return ReadPacketBlock(block, body);
        default:
            return NoFrame{};  // statistics, name resolution, custom blocks, ...
    }
}

PcapngFile::BlockStep PcapngFile::ReadBlockHeader(std::span<const std::byte> alreadyRead) {
    BlockHeader block;
    // Counts back over the bytes already read, so every offset reported points at the block's
    // first byte.
    block.start = m_input.Offset() - alreadyRead.size();
    std::array<std::byte, kBlockHeaderSize> header{};
    std::copy(alreadyRead.begin(), alreadyRead.end(), header.begin());
    const std::size_t got =
        alreadyRead.size() + m_input.Read(std::span(header).subspan(alreadyRead.size()));
    if (m_input.Failure()) {
        return ReadFailureOf(m_input);
    }
    // Nothing at all is left: a clean end at a block boundary, not a cut block.
    if (got == 0) {
        return CaptureEnding{};
    }
    if (got < kBlockHeaderSize) {
        // For example, 5 bytes at the end of the file give a cut with 5 of its 8 header bytes.
        return CutAt(block.start, "its header has " + PartText(got, kBlockHeaderSize));
    }
    const bool section =
        LoadAt<std::uint32_t>(header, kTypeOffset, std::endian::little) == kSectionHeaderBlock;
    if (section) {
        // A section's length is in the order that the magic after it gives.
        const BlockStep ordered = ReadByteOrder(block);
        if (std::holds_alternative<CaptureEnding>(ordered)) {
            return ordered;
        }
        block = std::get<BlockHeader>(ordered);
    }
    // Read again in the order now in force; a section header's type is the same either way.
    block.type = LoadAt<std::uint32_t>(header, kTypeOffset, m_order);
    block.length = LoadAt<std::uint32_t>(header, kLengthOffset, m_order);
    // At least 12 bytes for any block, and 28 for a section header, whose body holds the magic,
    // version and section length.
    const std::size_t smallest =
        kBlockHeaderSize + kBlockTrailerSize + (section ? kSectionBodyMinimum : 0);
    // For example, a length of 30 is refused for not being a multiple of 4, and a section header
    // of 24 for being under 28.
    if (block.length < smallest || block.length % kBlockAlignment != 0 ||
        block.length > kLargestBlock) {
        return DamageAt(block.start + kLengthOffset,
                        "the block claims a length of " + std::to_string(block.length) +
                            " bytes, which is not a multiple of " +
                            std::to_string(kBlockAlignment) + " from " + std::to_string(smallest) +
                            " to " + std::to_string(kLargestBlock));
    }
    return block;
}

PcapngFile::BlockStep PcapngFile::ReadByteOrder(BlockHeader block) {
    // m_order set here holds for every later block until the next section header.
    block.bodyReadSize = m_input.Read(std::span(block.bodyRead).first(kByteOrderMagicSize));
    if (m_input.Failure()) {
        return ReadFailureOf(m_input);
    }
    if (block.bodyReadSize < kByteOrderMagicSize) {
        return CutAt(block.start, "its byte-order magic has " +
                                      PartText(block.bodyReadSize, kByteOrderMagicSize));
    }
    const auto magic = std::span<const std::byte>(block.bodyRead).first<kByteOrderMagicSize>();
    if (Load<std::uint32_t>(magic, std::endian::little) == kByteOrderMagic) {
        m_order = std::endian::little;
    } else if (Load<std::uint32_t>(magic, std::endian::big) == kByteOrderMagic) {
        m_order = std::endian::big;
    } else {
        // The offset points at the magic itself, just past the 8-byte header.
        return DamageAt(block.start + kBlockHeaderSize,
                        "the section header block has an unknown byte-order magic");
    }
    return block;
}

std::optional<CaptureEnding> PcapngFile::ReadBlockBody(const BlockHeader& block) {
    const std::uint32_t bodySize = block.BodySize();
    const std::size_t keep = std::min<std::size_t>(bodySize, kKeptBlockBody);
    if (m_buffer.size() < keep) {
        // The buffer only grows and is reused for every block.
        m_buffer.resize(keep);
    }
    // The bytes read with the header, a section header's magic, go first, so the buffer holds the
    // body from its start.
    std::copy_n(block.bodyRead.begin(), block.bodyReadSize, m_buffer.begin());
    // `have` counts the block's bytes so far, starting with the 8 header bytes. Each later step
    // runs only when the one before got everything, so a shortfall stops the reading and shows up
    // as `have` below the length.
    std::uint64_t have = kBlockHeaderSize + block.bodyReadSize;
    have +=
        m_input.Read(std::span(m_buffer).subspan(block.bodyReadSize, keep - block.bodyReadSize));
    if (have == kBlockHeaderSize + keep) {
        // Example: a 1048588-byte block has a 1048576-byte body, of which 262144 are kept and
        // 786432 skipped, then 4 trailer bytes.
        have += m_input.Skip(bodySize - keep);
    }
    std::array<std::byte, kBlockTrailerSize> trailer{};
    if (have == kBlockHeaderSize + bodySize) {
        have += m_input.Read(trailer);
    }
    if (m_input.Failure()) {
        return ReadFailureOf(m_input);
    }
    if (have < block.length) {
        return CutAt(block.start, "the block claims " + std::to_string(block.length) +
                                      " bytes, but only " + std::to_string(have) + " follow");
    }
    // If the trailer was never read, the cut check above has already returned, so this reads a
    // real trailer.
    const auto closing = LoadAt<std::uint32_t>(trailer, 0, m_order);
    if (closing != block.length) {
        // The offset points at the trailer, the block's last four bytes.
        return DamageAt(block.start + block.length - kBlockTrailerSize,
                        "the block's closing length " + std::to_string(closing) +
                            " differs from its opening length " + std::to_string(block.length));
    }
    return std::nullopt;
}

FrameRead PcapngFile::ReadSectionHeader(std::uint64_t start, std::span<const std::byte> body) {
    // Section bodies are at least 16 bytes, so offset 4 is always inside it; the minor version and
    // section length are not used.
    const auto major = LoadAt<std::uint16_t>(body, kMajorVersionOffset, m_order);
    if (major != kMajorVersion) {
        return DamageAt(start + kBlockHeaderSize + kMajorVersionOffset,
                        "unknown pcapng version " + std::to_string(major));
    }
    // Interfaces are numbered afresh in each section.
    m_interfaces.clear();
    // Simple packet blocks in the new section start from a default stamp until an enhanced or
    // obsolete block sets one.
    m_lastStamp = {};
    return NoFrame{};
}

FrameRead PcapngFile::ReadInterface(std::uint64_t start, std::span<const std::byte> body) {
    // Checks the kept view of the body, which has at least the link type, reserved field and
    // snapshot length.
    if (body.size() < kInterfaceBodyMinimum) {
        return DamageAt(start, "the interface description block has only " +
                                   std::to_string(body.size()) + " of its " +
                                   std::to_string(kInterfaceBodyMinimum) + " bytes");
    }
    // Bounds the interface list however many interface blocks a section holds.
    if (m_interfaces.size() >= kMostInterfaces) {
        return DamageAt(start, "the section describes more than " +
                                   std::to_string(kMostInterfaces) + " interfaces");
    }
    Interface described;
    // The link type is 16 bits; the 16 reserved bits after it are ignored.
    described.linkType = LoadAt<std::uint16_t>(body, kLinkTypeOffset, m_order);
    described.snapshotLength = LoadAt<std::uint32_t>(body, kSnapshotLengthOffset, m_order);
    ReadInterfaceOptions(body, described);
    m_interfaces.push_back(described);
    return NoFrame{};
}

void PcapngFile::ReadInterfaceOptions(std::span<const std::byte> body, Interface& described) const {
    // Options that run past the block are ignored; they change only the stamps.
    for (std::size_t at = kInterfaceBodyMinimum; at + kOptionHeaderSize <= body.size();) {
        const auto code = LoadAt<std::uint16_t>(body, at, m_order);
        const std::size_t size = LoadAt<std::uint16_t>(body, at + 2, m_order);
        // An option that would run past the kept body ends the loop, leaving earlier options in
        // effect.
        if (code == kEndOfOptions || at + kOptionHeaderSize + size > body.size()) {
            break;
        }
        const auto value = body.subspan(at + kOptionHeaderSize, size);
        if (code == kStampResolutionOption && size >= 1) {
            const auto resolution = std::to_integer<std::uint8_t>(value[0]);
            // The high bit picks a power-of-two resolution and the low seven bits are the
            // exponent: 0x86 gives {true, 6}, and 6 gives {false, 6}.
            described.resolution = {(resolution & kPowerOfTwoResolution) != 0,
                                    static_cast<std::uint8_t>(resolution & ~kPowerOfTwoResolution)};
        } else if (code == kStampOffsetOption && size >= sizeof(std::uint64_t)) {
            // The 64-bit field is taken as signed seconds.
            described.offsetSeconds =
                static_cast<std::int64_t>(LoadAt<std::uint64_t>(value, 0, m_order));
        }
        // Values are padded to whole words: a 5-byte value moves `at` on by 4 + 8 = 12.
        at += kOptionHeaderSize + PaddedToWords(size);
    }
}

FrameRead PcapngFile::ReadPacketBlock(const BlockHeader& block, std::span<const std::byte> body) {
    const bool simple = block.type == kSimplePacketBlock;
    const std::size_t fixed = simple ? kSimplePacketBodyHeader : kPacketBodyHeader;
    if (body.size() < fixed) {
        return DamageAt(block.start, "the packet block has only " + std::to_string(body.size()) +
                                         " of its " + std::to_string(fixed) +
                                         " bytes before the packet");
    }
    // Counted from the whole block, not the kept view; body.size() is at least `fixed` and never
    // more than the block's body, so this cannot wrap.
    const std::uint32_t room = block.BodySize() - static_cast<std::uint32_t>(fixed);
    std::uint32_t interfaceIndex = 0;
    std::uint32_t capturedLength = 0;
    if (simple) {
        // The packet's own length, and as much of it as the block holds.
        capturedLength = std::min(LoadAt<std::uint32_t>(body, 0, m_order), room);
    } else {
        // The obsolete block's interface is only 16 bits.
        interfaceIndex = block.type == kEnhancedPacketBlock
                             ? LoadAt<std::uint32_t>(body, kInterfaceOffset, m_order)
                             : LoadAt<std::uint16_t>(body, kInterfaceOffset, m_order);
        capturedLength = LoadAt<std::uint32_t>(body, kCapturedLengthOffset, m_order);
        if (capturedLength > room) {
            return DamageAt(block.start + kBlockHeaderSize + kCapturedLengthOffset,
                            "the packet block claims " + std::to_string(capturedLength) +
                                " captured bytes, but holds " + std::to_string(room));
        }
    }
    // A simple packet block always names interface 0, so it needs at least one described
    // interface.
    if (interfaceIndex >= m_interfaces.size()) {
        return DamageAt(block.start + (simple ? 0 : kBlockHeaderSize + kInterfaceOffset),
                        "the packet block names interface " + std::to_string(interfaceIndex) +
                            ", but the section describes " + std::to_string(m_interfaces.size()));
    }
    const Interface& described = m_interfaces[interfaceIndex];
    // A simple block stores no captured length, so its packet is also cut to the interface's
    // snapshot length; zero means none.
    if (simple && described.snapshotLength != 0) {
        capturedLength = std::min(capturedLength, described.snapshotLength);
    }
    // Only enhanced and obsolete blocks carry a stamp; simple blocks reuse the last one of the
    // section.
    if (!simple) {
        const std::uint64_t units =
            (std::uint64_t{LoadAt<std::uint32_t>(body, kStampHighOffset, m_order)} << 32) |
            LoadAt<std::uint32_t>(body, kStampLowOffset, m_order);
        m_lastStamp = TimeOfUnits(units, described.resolution, described.offsetSeconds);
    }
    const auto frame =
        body.subspan(fixed, std::min<std::size_t>(capturedLength, body.size() - fixed));
    // The block's start is carried with the frame so later messages can name where it came from.
    return CaptureFrame{frame, described.linkType, m_lastStamp, block.start};
}
