/*
 * Reads pcap files one record at a time through the FrameReader interface. Recognises and Open see
 * the magic number first. Open reads the rest of the file header into a Header that the new
 * PcapFile keeps. Each Next call then reads one record header, checks it with CheckedRecord, reads
 * the frame into a reused buffer and returns it with its time and offset, or returns why the
 * capture ended.
 */
#include "companions/capture/pcap_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/byte_order.h"
#include "companions/capture/pcap_format.h"

namespace {

using namespace pcap_format;

// The file header, after the magic number.
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kLinkTypeOffset = 20;
// The upper bits of the link type field may describe a frame check sequence.
constexpr std::uint32_t kLinkTypeMask = 0xFFFF;

// A record's header.
constexpr std::size_t kSecondsOffset = 0;
constexpr std::size_t kFractionOffset = 4;
constexpr std::size_t kCapturedLengthOffset = 8;

constexpr std::uint32_t kMicrosecondsPerSecond = 1'000'000;
constexpr std::uint32_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::uint32_t kNanosecondsPerMicrosecond = 1000;
// The most that capture tools put in one record: anything longer is damage, not a
// packet.
constexpr std::uint32_t kLargestRecord = 262144;

struct RecordHeader {
    std::uint32_t seconds = 0;
    std::uint32_t fraction = 0;  // of a second, in the file's unit
    std::uint32_t capturedLength = 0;
};

// The first byte order in which the magic reads as one of the two known values decides both the
// order and the stamp unit. Open fills in the link type later.
std::optional<PcapFile::Header> HeaderOfMagic(CaptureMagic magic) {
    for (const std::endian order : {std::endian::little, std::endian::big}) {
        const std::uint32_t value = Load<std::uint32_t>(magic, order);
        if (value == kMicrosecondMagic || value == kNanosecondMagic) {
            return PcapFile::Header{order, value == kNanosecondMagic};
        }
    }
    return std::nullopt;
}

// The header's fields, or the damage in them; `start` is where the record begins.
std::variant<RecordHeader, CaptureEnding> CheckedRecord(std::span<const std::byte> header,
                                                        const PcapFile::Header& file,
                                                        std::uint64_t start) {
    const RecordHeader record{LoadAt<std::uint32_t>(header, kSecondsOffset, file.order),
                              LoadAt<std::uint32_t>(header, kFractionOffset, file.order),
                              LoadAt<std::uint32_t>(header, kCapturedLengthOffset, file.order)};
    const std::uint32_t fractionLimit =
        file.nanoseconds ? kNanosecondsPerSecond : kMicrosecondsPerSecond;
    // The fraction is checked against its unit before any body is read, so a bad stamp ends
    // reading at the offset of that field.
    if (record.fraction >= fractionLimit) {
        return DamageAt(start + kFractionOffset,
                        "the time stamp's fraction " + std::to_string(record.fraction) +
                            " is not below " + std::to_string(fractionLimit));
    }
    // Capping the claimed length keeps a damaged header from growing the buffer to as much as 4
    // GiB.
    if (record.capturedLength > kLargestRecord) {
        return DamageAt(start + kCapturedLengthOffset,
                        "the record claims " + std::to_string(record.capturedLength) +
                            " bytes, more than the " + std::to_string(kLargestRecord) +
                            " a record may hold");
    }
    return record;
}

}  // namespace

bool PcapFile::Recognises(CaptureMagic magic) {
    return HeaderOfMagic(magic).has_value();
}

OpenedFormat PcapFile::Open(CaptureInput& input, CaptureMagic magic) {
    // Open expects a magic that Recognises accepted; with any other magic it carries on as a
    // little-endian microsecond file.
    Header header = HeaderOfMagic(magic).value_or(Header{});
    std::array<std::byte, kFileHeaderSize> bytes{};
    std::copy(magic.begin(), magic.end(), bytes.begin());
    // got counts from the start of the file, magic included, so a cut header is reported at the
    // byte where it stops.
    const std::size_t got = magic.size() + input.Read(std::span(bytes).subspan(magic.size()));
    if (input.Failure()) {
        return ReadFailureOf(input);
    }
    if (got < kFileHeaderSize) {
        return DamageAt(got,
                        "the file header is cut short (" + PartText(got, kFileHeaderSize) + ")");
    }
    const auto major = LoadAt<std::uint16_t>(bytes, kVersionOffset, header.order);
    if (major != kVersionMajor) {
        return DamageAt(kVersionOffset, "unknown pcap version " + std::to_string(major));
    }
    // A link type not read here is not a fault of the file: its packets are skipped.
    header.linkType = LoadAt<std::uint32_t>(bytes, kLinkTypeOffset, header.order) & kLinkTypeMask;
    // The input is held by reference, so it must outlive the returned reader.
    return std::make_unique<PcapFile>(input, header);
}

FrameRead PcapFile::Next() {
    const std::uint64_t start = m_input.Offset();
    std::array<std::byte, kRecordHeaderSize> bytes{};
    const std::size_t got = m_input.Read(bytes);
    if (m_input.Failure()) {
        return ReadFailureOf(m_input);
    }
    // Reading nothing where a record would begin is the normal end, marked by a default
    // CaptureEnding.
    if (got == 0) {
        return CaptureEnding{};
    }
    if (got < bytes.size()) {
        return CutAt(start, "its header has " + PartText(got, kRecordHeaderSize));
    }
    const auto checked = CheckedRecord(bytes, m_header, start);
    if (const auto* ending = std::get_if<CaptureEnding>(&checked)) {
        return *ending;
    }
    const auto& record = std::get<RecordHeader>(checked);
    const std::size_t size = record.capturedLength;
    // The buffer only grows, and only its first `size` bytes are read into and returned.
    if (m_buffer.size() < size) {
        m_buffer.resize(size);
    }
    const std::size_t body = m_input.Read(std::span(m_buffer).first(size));
    if (m_input.Failure()) {
        return ReadFailureOf(m_input);
    }
    if (body < size) {
        return CutAt(start, "the record claims " + std::to_string(size) + " bytes, but only " +
                                std::to_string(body) + " follow");
    }
    // Microsecond fractions become nanoseconds here, so 250'000 becomes 250'000'000.
    const std::uint32_t nanoseconds =
        m_header.nanoseconds ? record.fraction : record.fraction * kNanosecondsPerMicrosecond;
    // The frame views m_buffer and stays valid only until the next call reads over it or regrows
    // it.
    return CaptureFrame{std::span<const std::byte>(m_buffer).first(size), m_header.linkType,
                        CaptureTime{record.seconds, nanoseconds}, start};
}
