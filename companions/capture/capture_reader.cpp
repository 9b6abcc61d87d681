#include "companions/capture/capture_reader.h"

#include <algorithm>

#include "companions/capture/byte_order.h"
#include "companions/capture/pcap_format.h"

namespace {

using namespace pcap_format;

// libpcap's own bound on a record; anything longer is damage, not a packet.
constexpr std::uint32_t kLargestClassicRecord = 262144;
constexpr std::size_t kClassicVersionOffset = 4;
constexpr std::size_t kClassicLinkTypeOffset = 20;

constexpr std::uint32_t kSectionHeaderBlock = kBlockFormatMagic;
constexpr std::uint32_t kInterfaceBlock = 1;
constexpr std::uint32_t kObsoletePacketBlock = 2;
constexpr std::uint32_t kSimplePacketBlock = 3;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kBlockFormatMajor = 1;
constexpr std::size_t kBlockHeaderSize = 8;  // type and total length
constexpr std::size_t kBlockTrailerSize = 4;
constexpr std::size_t kSectionBodyMinimum = 16;  // magic, version, section length
constexpr std::size_t kInterfaceBodyMinimum = 8;
constexpr std::size_t kPacketBodyHeader = 20;  // enhanced and obsolete alike
constexpr std::size_t kSimplePacketBodyHeader = 4;
constexpr std::uint32_t kLargestBlock = 16 * 1024 * 1024;
// Enough of a block for any IPv4 packet and its link header; the rest is passed over.
constexpr std::size_t kKeptBlockBody = 256 * 1024;
constexpr std::size_t kMostInterfaces = 16384;

constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kStampResolutionOption = 9;
constexpr std::uint16_t kStampOffsetOption = 14;

template <std::unsigned_integral T>
T Read(std::span<const std::byte> bytes, std::size_t offset, std::endian order) {
    return ReadUnsigned<T>(bytes.subspan(offset).first<sizeof(T)>(), order);
}

std::size_t PaddedToWords(std::size_t size) {
    return (size + 3) & ~std::size_t{3};
}

}  // namespace

CaptureReader::CaptureReader(std::istream& in, std::uint16_t port) : m_input(in), m_port(port) {}

bool CaptureReader::ReadHeader() {
    if (m_headerRead) {
        return m_end == CaptureEnd::NotYet;
    }
    m_headerRead = true;
    std::array<std::byte, 4> magic{};
    const std::size_t got = m_input.Read(magic);
    if (m_input.Failure()) {
        ReadFailure();
        return false;
    }
    if (got < magic.size()) {
        Fail(CaptureEnd::Damaged, 0,
             "not a pcap or pcapng capture: the file has only " + std::to_string(got) + " bytes");
        return false;
    }
    if (Read<std::uint32_t>(magic, 0, std::endian::little) == kBlockFormatMagic) {
        return ReadFirstSection(magic);
    }
    return ReadClassicHeader(magic);
}

std::optional<DatagramRecord> CaptureReader::Next() {
    if (!ReadHeader()) {
        return std::nullopt;
    }
    while (m_end == CaptureEnd::NotYet) {
        DatagramRecord record;
        const Step step =
            m_format == CaptureFormat::Classic ? NextClassicRecord(record) : NextBlock(record);
        if (step == Step::Datagram) {
            return record;
        }
    }
    return std::nullopt;
}

// --- Classic files ------------------------------------------------------------

bool CaptureReader::ReadClassicHeader(std::span<const std::byte, 4> magic) {
    bool known = false;
    for (const std::endian order : {std::endian::little, std::endian::big}) {
        const std::uint32_t value = ReadUnsigned<std::uint32_t>(magic, order);
        if (value == kMicrosecondMagic || value == kNanosecondMagic) {
            m_order = order;
            m_nanoseconds = value == kNanosecondMagic;
            known = true;
        }
    }
    if (!known) {
        Fail(CaptureEnd::Damaged, 0, "not a pcap or pcapng capture: unknown magic number");
        return false;
    }
    m_format = CaptureFormat::Classic;
    std::array<std::byte, kFileHeaderSize> header{};
    std::copy(magic.begin(), magic.end(), header.begin());
    const std::size_t got = 4 + m_input.Read(std::span(header).subspan(4));
    if (m_input.Failure()) {
        ReadFailure();
        return false;
    }
    if (got < kFileHeaderSize) {
        Fail(CaptureEnd::Damaged, got,
             "the file header is cut short (" + std::to_string(got) + " of 24 bytes)");
        return false;
    }
    const auto major = Read<std::uint16_t>(header, kClassicVersionOffset, m_order);
    if (major != kVersionMajor) {
        Fail(CaptureEnd::Damaged, kClassicVersionOffset,
             "unknown pcap version " + std::to_string(major));
        return false;
    }
    // The upper bits may describe a frame check sequence; the type is in the lower 16.
    m_linkType = Read<std::uint32_t>(header, kClassicLinkTypeOffset, m_order) & 0xFFFF;
    if (!IsReadLinkType(m_linkType)) {
        Fail(CaptureEnd::Damaged, kClassicLinkTypeOffset,
             "link type " + std::to_string(m_linkType) + " is not one read here (" +
                 ReadLinkTypesText() + ")");
        return false;
    }
    return true;
}

CaptureReader::Step CaptureReader::NextClassicRecord(DatagramRecord& record) {
    const std::uint64_t start = m_input.Offset();
    std::array<std::byte, kRecordHeaderSize> header{};
    const std::size_t got = m_input.Read(header);
    if (m_input.Failure()) {
        return ReadFailure();
    }
    if (got == 0) {
        m_end = CaptureEnd::Complete;
        return Step::Ended;
    }
    if (got < header.size()) {
        return CutAt(start, "its header has " + std::to_string(got) + " of 16 bytes");
    }
    const auto seconds = Read<std::uint32_t>(header, 0, m_order);
    const auto fraction = Read<std::uint32_t>(header, 4, m_order);
    const auto capturedLength = Read<std::uint32_t>(header, 8, m_order);
    const std::uint32_t fractionLimit = m_nanoseconds ? 1'000'000'000 : 1'000'000;
    if (fraction >= fractionLimit) {
        return Fail(CaptureEnd::Damaged, start + 4,
                    "the time stamp's fraction " + std::to_string(fraction) + " is not below " +
                        std::to_string(fractionLimit));
    }
    if (capturedLength > kLargestClassicRecord) {
        return Fail(CaptureEnd::Damaged, start + 8,
                    "the record claims " + std::to_string(capturedLength) +
                        " bytes, more than the 262144 a record may hold");
    }
    if (!ReadBody(start, capturedLength, capturedLength)) {
        return Step::Ended;
    }
    const CaptureTime captured{seconds, m_nanoseconds ? fraction : fraction * 1000};
    return Take(std::span(m_buffer).first(capturedLength), m_linkType, captured, start, record);
}

// --- Block files --------------------------------------------------------------

bool CaptureReader::ReadFirstSection(std::span<const std::byte, 4> magic) {
    m_format = CaptureFormat::Block;
    DatagramRecord unused;
    NextBlock(unused, magic);
    if (m_end == CaptureEnd::CutRecord) {
        // The file's own header is cut: not a recording that ends early.
        m_end = CaptureEnd::Damaged;
        m_problem->message = "at byte " + std::to_string(m_problem->offset) +
                             ": the section header block is cut short";
    }
    return m_end == CaptureEnd::NotYet;
}

CaptureReader::Step CaptureReader::NextBlock(DatagramRecord& record,
                                             std::span<const std::byte> alreadyRead) {
    const std::uint64_t start = m_input.Offset() - alreadyRead.size();
    // The type and length, and for a section header its byte-order magic.
    std::array<std::byte, kBlockHeaderSize + 4> header{};
    std::copy(alreadyRead.begin(), alreadyRead.end(), header.begin());
    const std::size_t got =
        alreadyRead.size() + m_input.Read(std::span(header).subspan(
                                 alreadyRead.size(), kBlockHeaderSize - alreadyRead.size()));
    if (m_input.Failure()) {
        return ReadFailure();
    }
    if (got == 0) {
        m_end = CaptureEnd::Complete;
        return Step::Ended;
    }
    if (got < kBlockHeaderSize) {
        return CutAt(start, "its header has " + std::to_string(got) + " of 8 bytes");
    }
    // A section header's type reads the same in either order; its length is in the
    // order the magic after it gives.
    const bool section = Read<std::uint32_t>(header, 0, std::endian::little) == kSectionHeaderBlock;
    std::size_t bodyRead = 0;
    if (section) {
        bodyRead = m_input.Read(std::span(header).subspan(kBlockHeaderSize, 4));
        if (m_input.Failure()) {
            return ReadFailure();
        }
        if (bodyRead < 4) {
            return CutAt(start,
                         "its byte-order magic has " + std::to_string(bodyRead) + " of 4 bytes");
        }
        const auto bodyMagic = std::span(header).subspan<kBlockHeaderSize, 4>();
        if (ReadUnsigned<std::uint32_t>(bodyMagic, std::endian::little) == kByteOrderMagic) {
            m_order = std::endian::little;
        } else if (ReadUnsigned<std::uint32_t>(bodyMagic, std::endian::big) == kByteOrderMagic) {
            m_order = std::endian::big;
        } else {
            return Fail(CaptureEnd::Damaged, start + kBlockHeaderSize,
                        "the section header block has an unknown byte-order magic");
        }
    }
    const auto type = Read<std::uint32_t>(header, 0, m_order);
    const auto length = Read<std::uint32_t>(header, 4, m_order);
    const std::size_t smallest =
        kBlockHeaderSize + kBlockTrailerSize + (section ? kSectionBodyMinimum : 0);
    if (length < smallest || length % 4 != 0 || length > kLargestBlock) {
        return Fail(CaptureEnd::Damaged, start + 4,
                    "the block claims a length of " + std::to_string(length) +
                        " bytes, which is not a multiple of 4 from " + std::to_string(smallest) +
                        " to 16777216");
    }
    const auto bodySize = static_cast<std::uint32_t>(length - kBlockHeaderSize - kBlockTrailerSize);
    const std::size_t keep = std::min<std::size_t>(bodySize, kKeptBlockBody);
    if (m_buffer.size() < keep) {
        m_buffer.resize(keep);
    }
    std::copy_n(header.begin() + kBlockHeaderSize, bodyRead, m_buffer.begin());
    std::uint64_t have = kBlockHeaderSize + bodyRead;
    have += m_input.Read(std::span(m_buffer).subspan(bodyRead, keep - bodyRead));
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
    if (have < length) {
        return CutAt(start, "the block claims " + std::to_string(length) + " bytes, but only " +
                                std::to_string(have) + " follow");
    }
    const auto closing = Read<std::uint32_t>(trailer, 0, m_order);
    if (closing != length) {
        return Fail(CaptureEnd::Damaged, start + length - kBlockTrailerSize,
                    "the block's closing length " + std::to_string(closing) +
                        " differs from its opening length " + std::to_string(length));
    }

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
    const auto major = Read<std::uint16_t>(body, 4, m_order);
    if (major != kBlockFormatMajor) {
        return Fail(CaptureEnd::Damaged, start + kBlockHeaderSize + 4,
                    "unknown pcapng version " + std::to_string(major));
    }
    // Interfaces are numbered afresh in each section.
    m_interfaces.clear();
    m_lastStamp = {};
    return Step::Other;
}

CaptureReader::Step CaptureReader::ReadInterface(std::uint64_t start,
                                                 std::span<const std::byte> body) {
    if (body.size() < kInterfaceBodyMinimum) {
        return Fail(CaptureEnd::Damaged, start,
                    "the interface description block has only " + std::to_string(body.size()) +
                        " of its 8 bytes");
    }
    if (m_interfaces.size() >= kMostInterfaces) {
        return Fail(CaptureEnd::Damaged, start, "the section describes more than 16384 interfaces");
    }
    Interface described;
    described.linkType = Read<std::uint16_t>(body, 0, m_order);
    described.snapshotLength = Read<std::uint32_t>(body, 4, m_order);
    // Options that run past the block are ignored; they change only the stamps.
    for (std::size_t at = kInterfaceBodyMinimum; at + 4 <= body.size();) {
        const auto code = Read<std::uint16_t>(body, at, m_order);
        const std::size_t size = Read<std::uint16_t>(body, at + 2, m_order);
        if (code == kEndOfOptions || at + 4 + size > body.size()) {
            break;
        }
        const auto value = body.subspan(at + 4, size);
        if (code == kStampResolutionOption && size >= 1) {
            const auto resolution = std::to_integer<std::uint8_t>(value[0]);
            described.resolution = {(resolution & 0x80u) != 0,
                                    static_cast<std::uint8_t>(resolution & 0x7Fu)};
        } else if (code == kStampOffsetOption && size >= 8) {
            described.offsetSeconds =
                static_cast<std::int64_t>(Read<std::uint64_t>(value, 0, m_order));
        }
        at += 4 + PaddedToWords(size);
    }
    m_interfaces.push_back(described);
    return Step::Other;
}

CaptureReader::Step CaptureReader::ReadPacketBlock(std::uint32_t type, std::uint64_t start,
                                                   std::span<const std::byte> body,
                                                   std::uint32_t bodySize, DatagramRecord& record) {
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
        capturedLength = std::min(Read<std::uint32_t>(body, 0, m_order), bodySize - 4);
    } else {
        interfaceIndex = type == kEnhancedPacketBlock ? Read<std::uint32_t>(body, 0, m_order)
                                                      : Read<std::uint16_t>(body, 0, m_order);
        capturedLength = Read<std::uint32_t>(body, 12, m_order);
        if (capturedLength > bodySize - fixed) {
            return Fail(CaptureEnd::Damaged, start + kBlockHeaderSize + 12,
                        "the packet block claims " + std::to_string(capturedLength) +
                            " captured bytes, but holds " + std::to_string(bodySize - fixed));
        }
    }
    if (interfaceIndex >= m_interfaces.size()) {
        return Fail(CaptureEnd::Damaged, start + (simple ? 0 : kBlockHeaderSize),
                    "the packet block names interface " + std::to_string(interfaceIndex) +
                        ", but the section describes " + std::to_string(m_interfaces.size()));
    }
    const Interface& described = m_interfaces[interfaceIndex];
    if (simple && described.snapshotLength != 0) {
        capturedLength = std::min(capturedLength, described.snapshotLength);
    }
    if (!simple) {
        const std::uint64_t units = (std::uint64_t{Read<std::uint32_t>(body, 4, m_order)} << 32) |
                                    Read<std::uint32_t>(body, 8, m_order);
        m_lastStamp = TimeOfUnits(units, described.resolution, described.offsetSeconds);
    }
    const auto frame =
        body.subspan(fixed, std::min<std::size_t>(capturedLength, body.size() - fixed));
    return Take(frame, described.linkType, m_lastStamp, start, record);
}

// --- Both ---------------------------------------------------------------------

CaptureReader::Step CaptureReader::Take(std::span<const std::byte> frame, std::uint32_t linkType,
                                        CaptureTime captured, std::uint64_t start,
                                        DatagramRecord& record) {
    const auto selected = SelectDatagram(frame, linkType, m_port);
    if (const auto* reason = std::get_if<SkipReason>(&selected)) {
        m_skipped.Count(*reason);
        return Step::Skipped;
    }
    const auto& datagram = std::get<UdpDatagramView>(selected);
    record.captured = captured;
    record.source = datagram.source;
    record.sourcePort = datagram.sourcePort;
    record.destination = datagram.destination;
    record.destinationPort = datagram.destinationPort;
    record.payload = datagram.payload;
    record.offset = start;
    return Step::Datagram;
}

bool CaptureReader::ReadBody(std::uint64_t start, std::uint64_t size, std::size_t keep) {
    if (m_buffer.size() < keep) {
        m_buffer.resize(keep);
    }
    std::uint64_t got = m_input.Read(std::span(m_buffer).first(keep));
    if (got == keep) {
        got += m_input.Skip(size - keep);
    }
    if (m_input.Failure()) {
        ReadFailure();
        return false;
    }
    if (got < size) {
        CutAt(start, "the record claims " + std::to_string(size) + " bytes, but only " +
                         std::to_string(got) + " follow");
        return false;
    }
    return true;
}

CaptureReader::Step CaptureReader::Fail(CaptureEnd end, std::uint64_t offset,
                                        const std::string& what) {
    m_end = end;
    m_problem = CaptureProblem{offset, "at byte " + std::to_string(offset) + ": " + what};
    return Step::Ended;
}

CaptureReader::Step CaptureReader::CutAt(std::uint64_t start, const std::string& what) {
    return Fail(CaptureEnd::CutRecord, start, "the file ends in a cut record (" + what + ")");
}

CaptureReader::Step CaptureReader::ReadFailure() {
    return Fail(CaptureEnd::Unreadable, m_input.Offset(),
                "reading failed: " + m_input.Failure().value_or("read error"));
}
