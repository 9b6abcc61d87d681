#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "companions/capture/capture_input.h"
#include "companions/capture/capture_time.h"
#include "companions/capture/datagram_selection.h"

// Reads the datagrams of a capture file one at a time, as a stream: memory stays
// bounded (a few hundred KiB) whatever the file's size, and the first datagram is
// had as soon as its bytes are read.
//
//   std::ifstream file(path, std::ios::binary);
//   CaptureReader reader(file, 40000);
//   while (auto datagram = reader.Next()) { ... datagram->payload ... }
//   switch (reader.End()) { ... reader.Problem()->message ... }
//
// Classic pcap files (either byte order, microsecond or nanosecond stamps) and
// pcapng files (sections in either byte order, several interfaces and sections,
// enhanced, simple and obsolete packet blocks, each interface's time stamp
// resolution and offset; other blocks skipped) are told apart by their first
// bytes. Only the datagrams SelectDatagram takes for the port are yielded; the
// other packets are counted by reason in Skipped().

// One datagram the capture shows addressed to the port.
struct DatagramRecord {
    // A simple packet block has no stamp of its own: it takes the stamp of the
    // packet before it in its section, or zero.
    CaptureTime captured;
    std::array<std::uint8_t, 4> source{};  // as on the wire, e.g. {127, 0, 0, 1}
    std::uint16_t sourcePort = 0;
    std::array<std::uint8_t, 4> destination{};
    std::uint16_t destinationPort = 0;
    // Valid until the next call of Next(): it refers into the reader's buffer.
    std::span<const std::byte> payload;
    std::uint64_t offset = 0;  // where its record or block starts in the file
};

enum class CaptureEnd {
    NotYet,     // Next() has not yet yielded none
    Complete,   // every record was read
    CutRecord,  // every whole record was read; the file ends inside one more
    Damaged,    // a header or record contradicts the format: reading stopped there
    Unreadable  // the system could not read the file
};

struct CaptureProblem {
    std::uint64_t offset = 0;  // where in the file the fault is
    // One line, "at byte N: ...", for Unreadable with the system's reason.
    std::string message;
};

enum class CaptureFormat { Unknown, Classic, Block };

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

    CaptureEnd End() const { return m_end; }
    // Set when End() is CutRecord, Damaged or Unreadable.
    const std::optional<CaptureProblem>& Problem() const { return m_problem; }
    const SkippedPackets& Skipped() const { return m_skipped; }
    CaptureFormat Format() const { return m_format; }
    std::uint16_t Port() const { return m_port; }

private:
    struct Interface {
        std::uint32_t linkType = 0;
        std::uint32_t snapshotLength = 0;
        StampResolution resolution;
        std::int64_t offsetSeconds = 0;
    };
    // What one record or block held.
    enum class Step { Datagram, Skipped, Other, Ended };

    bool ReadClassicHeader(std::span<const std::byte, 4> magic);
    bool ReadFirstSection(std::span<const std::byte, 4> magic);
    Step NextClassicRecord(DatagramRecord& record);
    // `alreadyRead`: the first bytes of the block, read to tell the format apart.
    Step NextBlock(DatagramRecord& record, std::span<const std::byte> alreadyRead = {});
    Step ReadSectionHeader(std::uint64_t start, std::span<const std::byte> body);
    Step ReadInterface(std::uint64_t start, std::span<const std::byte> body);
    Step ReadPacketBlock(std::uint32_t type, std::uint64_t start, std::span<const std::byte> body,
                         std::uint32_t bodySize, DatagramRecord& record);
    Step Take(std::span<const std::byte> frame, std::uint32_t linkType, CaptureTime captured,
              std::uint64_t start, DatagramRecord& record);
    // Reads `size` bytes of a record into the buffer, keeping at most `keep`.
    bool ReadBody(std::uint64_t start, std::uint64_t size, std::size_t keep);

    Step Fail(CaptureEnd end, std::uint64_t offset, const std::string& what);
    Step CutAt(std::uint64_t start, const std::string& what);
    Step ReadFailure();

    CaptureInput m_input;
    std::uint16_t m_port;
    CaptureFormat m_format = CaptureFormat::Unknown;
    bool m_headerRead = false;
    CaptureEnd m_end = CaptureEnd::NotYet;
    std::optional<CaptureProblem> m_problem;
    SkippedPackets m_skipped;
    std::vector<std::byte> m_buffer;

    // Classic files.
    std::endian m_order = std::endian::little;
    bool m_nanoseconds = false;
    std::uint32_t m_linkType = 0;

    // Block files: the interfaces of the current section, and its last stamp.
    std::vector<Interface> m_interfaces;
    CaptureTime m_lastStamp;
};
