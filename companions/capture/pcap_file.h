#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "companions/capture/capture_frame.h"
#include "companions/capture/capture_input.h"

// The pcap format: a 24-byte file header (magic number, version, snapshot length,
// link type), then records of a 16-byte header and the frame. Either byte order,
// microsecond or nanosecond stamps; one link type for the whole file.
class PcapFile final : public FrameReader {
public:
    // What the file header says about every record.
    struct Header {
        std::endian order = std::endian::little;
        bool nanoseconds = false;
        std::uint32_t linkType = 0;
    };

    static bool Recognises(CaptureMagic magic);
    // Reads the rest of the file header, after its magic number.
    static OpenedFormat Open(CaptureInput& input, CaptureMagic magic);

    PcapFile(CaptureInput& input, const Header& header) : m_input(input), m_header(header) {}

    FrameRead Next() override;

private:
    CaptureInput& m_input;
    Header m_header;
    std::vector<std::byte> m_buffer;
};
