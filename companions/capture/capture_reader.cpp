#include "companions/capture/capture_reader.h"

#include "base/byte_order.h"
#include "companions/capture/pcap_format.h"

// What both formats share: telling them apart, taking a datagram, and ending.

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
    if (LoadAt<std::uint32_t>(magic, 0, std::endian::little) == pcap_format::kBlockFormatMagic) {
        return ReadFirstSection(magic);
    }
    return ReadClassicHeader(magic);
}

std::optional<DatagramRecord> CaptureReader::Next() {
    if (!ReadHeader()) {
        return std::nullopt;
    }
    while (m_end == CaptureEnd::NotYet) {
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        DatagramRecord record;
        const Step step =
            m_format == CaptureFormat::Classic ? NextClassicRecord(record) : NextBlock(record);
        if (step == Step::Datagram) {
            return record;
        }
    }
    return std::nullopt;
}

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