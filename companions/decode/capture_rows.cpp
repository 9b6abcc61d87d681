#include "companions/decode/capture_rows.h"

#include <chrono>
#include <fstream>
#include <vector>

#include "companions/capture/pcap_reader.h"

namespace {

constexpr std::size_t kFlushAt = 1 << 18;

}  // namespace

std::optional<CaptureFault> DecodeCapture(const std::string& path, std::uint16_t port,
                                          DatagramDecoder& decoder, const RowSink& sink) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return CaptureFault{"cannot open"};
    }
    std::vector<char> chars(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(chars.data(), static_cast<std::streamsize>(chars.size()));
    const auto bytes = std::as_bytes(std::span(chars));
    const PcapReadResult read = ReadPcap(bytes);
    if (const auto* error = std::get_if<PcapReadError>(&read)) {
        return CaptureFault{error->message};
    }
    std::string rows;
    for (const ReplayedDatagram& datagram : std::get<PcapContents>(read).datagrams) {
        if (datagram.destinationPort != port) {
            continue;
        }
        const auto microseconds =
            std::chrono::floor<std::chrono::microseconds>(datagram.captured.time_since_epoch());
        decoder.Add(microseconds.count(), datagram.source, datagram.sourcePort, datagram.payload,
                    rows);
        if (rows.size() >= kFlushAt) {
            if (auto error = sink(rows)) {
                return CaptureFault{*error, true};
            }
            rows.clear();
        }
    }
    if (auto error = sink(rows)) {
        return CaptureFault{*error, true};
    }
    return std::nullopt;
}
