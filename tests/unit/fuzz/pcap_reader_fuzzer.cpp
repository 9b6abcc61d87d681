// libFuzzer target: any bytes through ReadPcap. It must never read outside the
// input, and what it yields must hold together: every payload inside the input,
// no more datagrams and skipped packets than records could fit, and an error that
// names an offset within the file on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "companions/capture/pcap_reader.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
    const PcapReadResult result = ReadPcap(file);

    if (const auto* error = std::get_if<PcapReadError>(&result)) {
        Require(error->offset <= size);
        Require(error->message.starts_with("at byte " + std::to_string(error->offset) + ": "));
        Require(error->message.find('\n') == std::string::npos);
        return 0;
    }
    const auto& contents = std::get<PcapContents>(result);
    // A 24-byte file header, then at least 16 bytes per record.
    Require(size >= 24);
    const std::size_t records =
        contents.datagrams.size() + static_cast<std::size_t>(contents.skipped);
    Require(records <= (size - 24) / 16);
    const std::byte* previous = file.data();
    for (const ReplayedDatagram& datagram : contents.datagrams) {
        const std::byte* begin = datagram.payload.data();
        Require(begin >= previous && begin + datagram.payload.size() <= file.data() + size);
        Require(datagram.payload.size() <= 65507);
        previous = begin;
    }
    return 0;
}
