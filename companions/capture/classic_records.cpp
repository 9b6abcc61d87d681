/*
 * Reads the classic capture format for CaptureReader. ReadClassicHeader takes the four magic bytes
 * already read, settles the byte order and stamp unit from them, and checks the rest of the
 * 24-byte header. NextClassicRecord then reads one record per call, checks its 16-byte header and
 * hands the frame to Take. The byte order, stamp unit and link type are kept in members that every
 * record uses, so the header must be read first.
 */
#include "companions/capture/capture_reader.h"

#include <algorithm>

#include "base/byte_order.h"
#include "companions/capture/pcap_format.h"

// The classic format: a 24-byte file header, then records of a 16-byte header and
// the frame.

namespace {

using namespace pcap_format;

// The most that capture tools put in one record: anything longer is damage, not a
// packet.
constexpr std::uint32_t kLargestClassicRecord = 262144;
constexpr std::size_t kClassicVersionOffset = 4;
constexpr std::size_t kClassicLinkTypeOffset = 20;

}  // namespace

bool CaptureReader::ReadClassicHeader(std::span<const std::byte, 4> magic) {
    bool known = false;
    // Both byte orders are tried. Read in the file's own order, the magic gives one of the two
    // known values, and that value also tells whether fractions are microseconds or nanoseconds.
    for (const std::endian order : {std::endian::little, std::endian::big}) {
        const std::uint32_t value = Load<std::uint32_t>(magic, order);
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
    // The magic is copied in front so that the offsets below count from the start of the file, as
    // the header lays them out.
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
    const auto major = LoadAt<std::uint16_t>(header, kClassicVersionOffset, m_order);
    if (major != kVersionMajor) {
        Fail(CaptureEnd::Damaged, kClassicVersionOffset,
             "unknown pcap version " + std::to_string(major));
        return false;
    }
    // The upper bits may describe a frame check sequence; the type is in the lower 16.
    m_linkType = LoadAt<std::uint32_t>(header, kClassicLinkTypeOffset, m_order) & 0xFFFF;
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
    // Finding nothing at all where a record would begin is the normal end of the file; a partial
    // header is reported as a cut.
    if (got == 0) {
        m_end = CaptureEnd::Complete;
        return Step::Ended;
    }
    if (got < header.size()) {
        return CutAt(start, "its header has " + std::to_string(got) + " of 16 bytes");
    }
    const auto seconds = LoadAt<std::uint32_t>(header, 0, m_order);
    const auto fraction = LoadAt<std::uint32_t>(header, 4, m_order);
    const auto capturedLength = LoadAt<std::uint32_t>(header, 8, m_order);
    // In a microsecond file the fraction must stay under 1'000'000. It becomes nanoseconds below,
    // so 250'000 becomes 250'000'000.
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
    // On a failure ReadRecordBody has already recorded the ending, so only the step is returned
    // here.
    if (!ReadRecordBody(start, capturedLength)) {
        return Step::Ended;
    }
    const CaptureTime captured{seconds, m_nanoseconds ? fraction : fraction * 1000};
    // The frame is a view into m_buffer, which the next record's body overwrites.
    return Take(std::span(m_buffer).first(capturedLength), m_linkType, captured, start, record);
}

bool CaptureReader::ReadRecordBody(std::uint64_t start, std::size_t size) {
    // The buffer only grows. Only its first `size` bytes are read into and passed on, so older
    // bytes beyond them never show.
    if (m_buffer.size() < size) {
        m_buffer.resize(size);
    }
    const std::size_t got = m_input.Read(std::span(m_buffer).first(size));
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
