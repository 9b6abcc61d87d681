#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "companions/capture/capture_frame.h"
#include "companions/capture/capture_input.h"
#include "companions/capture/capture_time.h"

// The pcapng format: sections, each a section header block, interface
// descriptions and packets, every block its type, total length, body and total
// length again. Sections in either byte order, several interfaces and sections,
// enhanced, simple and obsolete packet blocks, each interface's time stamp
// resolution and offset; other blocks are passed over.
class PcapngFile final : public FrameReader {
public:
    static bool Recognises(CaptureMagic magic);
    // Reads the first section header block, whose first bytes are `magic`.
    static OpenedFormat Open(CaptureInput& input, CaptureMagic magic);

    explicit PcapngFile(CaptureInput& input) : m_input(input) {}

    FrameRead Next() override { return NextBlock({}); }

private:
    struct Interface {
        std::uint32_t linkType = 0;
        std::uint32_t snapshotLength = 0;
        StampResolution resolution;
        std::int64_t offsetSeconds = 0;
    };
    // A block's type and total length, and the bytes of its body read with them.
    struct BlockHeader {
        std::uint64_t start = 0;
        std::uint32_t type = 0;
        std::uint32_t length = 0;
        std::array<std::byte, 4> bodyRead{};  // a section header's byte-order magic
        std::size_t bodyReadSize = 0;
        std::uint32_t BodySize() const;
    };
    using BlockStep = std::variant<BlockHeader, CaptureEnding>;

    // `alreadyRead`: the first bytes of the block, read to tell the format apart.
    FrameRead NextBlock(std::span<const std::byte> alreadyRead);
    BlockStep ReadBlockHeader(std::span<const std::byte> alreadyRead);
    BlockStep ReadByteOrder(BlockHeader block);
    // Keeps the first of the body in the buffer, passes over the rest, and checks
    // the closing length: none when the block is whole.
    std::optional<CaptureEnding> ReadBlockBody(const BlockHeader& block);
    FrameRead ReadSectionHeader(std::uint64_t start, std::span<const std::byte> body);
    FrameRead ReadInterface(std::uint64_t start, std::span<const std::byte> body);
    void ReadInterfaceOptions(std::span<const std::byte> body, Interface& described) const;
    FrameRead ReadPacketBlock(const BlockHeader& block, std::span<const std::byte> body);

    CaptureInput& m_input;
    std::endian m_order = std::endian::little;  // of the current section
    // The interfaces of the current section, and its last stamp.
    std::vector<Interface> m_interfaces;
    CaptureTime m_lastStamp;
    std::vector<std::byte> m_buffer;
};
