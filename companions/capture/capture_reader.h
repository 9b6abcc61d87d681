#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "base/udp_datagram_view.h"
#include "companions/capture/capture_frame.h"
#include "companions/capture/capture_input.h"
#include "companions/capture/capture_time.h"
#include "companions/capture/datagram_selection.h"

// Reads the datagrams of a capture file one at a time, as a stream: memory stays
// bounded (a few hundred KiB) whatever the file's size, and the first datagram is
// had as soon as its bytes are read.
//
//   std::ifstream file(path, std::ios::binary);
//   CaptureReader reader(file, 40000);
//   while (auto record = reader.Next()) { ... record->udp.payload ... }
//   switch (reader.End()) { ... reader.Problem()->message ... }
//
// The formats (pcap_file.h, pcapng_file.h) are told apart by their first bytes;
// each yields the file's frames. Only the datagrams SelectDatagram takes for the
// port are yielded; the other packets, those of link types not read here among
// them, are counted by reason in Skipped().

// One datagram the capture shows addressed to the port.
struct DatagramRecord {
    // A simple packet block has no stamp of its own: it takes the stamp of the
    // packet before it in its section, or zero.
    CaptureTime captured;
    // Its payload is valid until the next call of Next(): it refers into the
    // reader's buffer.
    UdpDatagramView udp;
    std::uint64_t offset = 0;  // where its record or block starts in the file
};

enum class CaptureFormat { Unknown, Pcap, Pcapng };

class CaptureReader {
public:
    // Reads `in` (opened in binary mode), which must outlive the reader, taking
    // the datagrams to UDP port `port`.
    CaptureReader(std::istream& in, std::uint16_t port);

    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // Reads the file's header if it has not been read: false when the file ends
    // there (Problem() says why). Next() reads it first too; calling this before
    // makes a file that is not a capture fail before anything else is done.
    bool ReadHeader();

    // The next datagram taken, or none at the end of the file or at a problem;
    // End() then says which.
    std::optional<DatagramRecord> Next();

    // Makes Next() yield none, End() staying NotYet, once `stop` is set: it is
    // looked at before each record, so that a long run of packets that are not
    // taken does not hold off an interruption. `stop` must outlive the reader.
    void StopWhen(const std::atomic<bool>& stop) { m_stop = &stop; }

    CaptureEnd End() const { return m_end; }
    // Set when End() is CutRecord, Damaged or Unreadable.
    const std::optional<CaptureProblem>& Problem() const { return m_problem; }
    const SkippedPackets& Skipped() const { return m_skipped; }
    CaptureFormat Format() const { return m_format; }
    std::uint16_t Port() const { return m_port; }

private:
    void Finish(CaptureEnding ending);

    CaptureInput m_input;
    std::uint16_t m_port;
    const std::atomic<bool>* m_stop = nullptr;
    CaptureFormat m_format = CaptureFormat::Unknown;
    std::unique_ptr<FrameReader> m_frames;  // once the header is read
    bool m_headerRead = false;
    CaptureEnd m_end = CaptureEnd::NotYet;
    std::optional<CaptureProblem> m_problem;
    SkippedPackets m_skipped;
};
