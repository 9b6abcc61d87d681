/*
 * Picks the capture format from the first four bytes, then hands the rest of the file to that
 * format's FrameReader. The reader's frames are filtered down to the UDP datagrams for the port.
 * ReadHeader reads the file only once; later calls only say whether reading can go on. Next loops
 * over frames, passing over records without a packet and counting rejected packets by reason,
 * until it finds a datagram or Finish records an ending, after which it yields none.
 */
#include "companions/capture/capture_reader.h"

#include "companions/capture/pcap_file.h"
#include "companions/capture/pcapng_file.h"

namespace {

// The formats read, each told by its magic number: a new format is a module
// offering FrameReader and one row here.
struct FormatRow {
    CaptureFormat format;
    bool (*recognises)(CaptureMagic magic);
    OpenedFormat (*open)(CaptureInput& input, CaptureMagic magic);
};
// Rows are tried in order and the first that recognises the magic opens the file.
constexpr FormatRow kFormats[] = {
    {CaptureFormat::Pcap, &PcapFile::Recognises, &PcapFile::Open},
    {CaptureFormat::Pcapng, &PcapngFile::Recognises, &PcapngFile::Open},
};

}  // namespace

CaptureReader::CaptureReader(std::istream& in, std::uint16_t port) : m_input(in), m_port(port) {}

bool CaptureReader::ReadHeader() {
    // A repeat call only reports whether reading can go on.
    if (m_headerRead) {
        return m_end == CaptureEnd::NotYet;
    }
    m_headerRead = true;
    std::array<std::byte, kMagicSize> magic{};
    const std::size_t got = m_input.Read(magic);
    if (m_input.Failure()) {
        Finish(ReadFailureOf(m_input));
        return false;
    }
    // A file shorter than the magic is damage at offset 0, not a cut record: a 3-byte file fails
    // here.
    if (got < magic.size()) {
        Finish(DamageAt(0, "not a pcap or pcapng capture: the file has only " +
                               std::to_string(got) + " bytes"));
        return false;
    }
    for (const FormatRow& row : kFormats) {
        if (!row.recognises(magic)) {
            continue;
        }
        m_format = row.format;
        OpenedFormat opened = row.open(m_input, magic);
        if (auto* ending = std::get_if<CaptureEnding>(&opened)) {
            Finish(std::move(*ending));
            return false;
        }
        m_frames = std::move(std::get<std::unique_ptr<FrameReader>>(opened));
        return true;
    }
    Finish(DamageAt(0, "not a pcap or pcapng capture: unknown magic number"));
    return false;
}

std::optional<DatagramRecord> CaptureReader::Next() {
    if (!ReadHeader()) {
        return std::nullopt;
    }
    while (m_end == CaptureEnd::NotYet) {
        // Stopping leaves m_end at NotYet, which tells callers the run was interrupted.
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        FrameRead read = m_frames->Next();
        if (auto* ending = std::get_if<CaptureEnding>(&read)) {
            Finish(std::move(*ending));
            break;
        }
        const auto* frame = std::get_if<CaptureFrame>(&read);
        if (frame == nullptr) {
            // A record without a packet, such as an interface block.
            continue;
        }
        const auto selected = SelectDatagram(frame->bytes, frame->linkType, m_port);
        if (const auto* reason = std::get_if<SkipReason>(&selected)) {
            m_skipped.Count(*reason);
            continue;
        }
        // The datagram's bytes refer into the format module's buffer, so they stay valid only
        // until the next call.
        return DatagramRecord{frame->captured, std::get<UdpDatagramView>(selected), frame->offset};
    }
    return std::nullopt;
}

void CaptureReader::Finish(CaptureEnding ending) {
    m_end = ending.end;
    m_problem = std::move(ending.problem);
}
