// libFuzzer target: any bytes through the capture reader, pcap or pcapng.
// It must never read outside the input, and what it yields must hold together:
// payloads no longer than a UDP datagram's, records in the file's order and no more
// of them than could fit, an end that is said, and a problem that names an offset
// within the file on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "companions/capture/capture_reader.h"
#include "tests/unit/capture/memory_stream.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStream in(std::span(reinterpret_cast<const std::byte*>(data), size));
    // The port of the seeds' datagrams; the first two bytes choose another now and
    // then, so that both the taken and the skipped paths are explored.
    const std::uint16_t port = size >= 2 && data[0] == 0xFF ? data[1] : 40000;
    CaptureReader reader(in, port);

    std::int64_t datagrams = 0;
    std::uint64_t previousOffset = 0;
    while (const auto datagram = reader.Next()) {
        Require(datagram->udp.payload.size() <= 65507);
        Require(datagram->udp.destination.port == port);
        Require(datagram->captured.nanoseconds < 1'000'000'000);
        Require(datagram->offset < size && (datagrams == 0 || datagram->offset > previousOffset));
        previousOffset = datagram->offset;
        ++datagrams;
    }
    Require(reader.End() != CaptureEnd::NotYet);
    // Every record or block takes at least 12 bytes.
    Require(static_cast<std::uint64_t>(datagrams + reader.Skipped().Total()) <= size / 12);
    if (reader.End() == CaptureEnd::Complete) {
        Require(!reader.Problem().has_value());
        return 0;
    }
    const auto& problem = reader.Problem();
    Require(problem.has_value());
    Require(problem->offset <= size);
    Require(problem->message.starts_with("at byte " + std::to_string(problem->offset) + ": "));
    Require(problem->message.find('\n') == std::string::npos);
    return 0;
}
