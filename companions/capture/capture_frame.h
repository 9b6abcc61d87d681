#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "companions/capture/capture_input.h"
#include "companions/capture/capture_time.h"

// What every capture format module offers the reader: the file's frames one at a
// time, or the fault that ends it.

enum class CaptureEnd {
    NotYet,     // Next() has not yet yielded none, or was stopped (StopWhen)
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

// One packet as the file holds it, before any datagram is looked for in it.
struct CaptureFrame {
    // Valid until the module reads on: it refers into the module's buffer.
    std::span<const std::byte> bytes;
    std::uint32_t linkType = 0;
    CaptureTime captured;
    std::uint64_t offset = 0;  // where its record or block starts in the file
};

// A record that holds no packet (a pcapng interface or statistics block).
struct NoFrame {};

// How a file ended: Complete, or a fault and where it is.
struct CaptureEnding {
    CaptureEnd end = CaptureEnd::Complete;
    std::optional<CaptureProblem> problem;
};

using FrameRead = std::variant<CaptureFrame, NoFrame, CaptureEnding>;

// The first bytes of a file, which tell the formats apart.
inline constexpr std::size_t kMagicSize = 4;
using CaptureMagic = std::span<const std::byte, kMagicSize>;

// One format's reading of a file, after its magic number.
class FrameReader {
public:
    virtual ~FrameReader() = default;
    virtual FrameRead Next() = 0;
};

// A format module's file header read, or the fault in it.
using OpenedFormat = std::variant<std::unique_ptr<FrameReader>, CaptureEnding>;

// The endings of a fault at `offset`: the message reads "at byte N: what".
CaptureEnding DamageAt(std::uint64_t offset, const std::string& what);
CaptureEnding CutAt(std::uint64_t start, const std::string& what);
// The system's reason why `input` could not be read, at the offset it reached.
CaptureEnding ReadFailureOf(const CaptureInput& input);
// "N of M bytes", for a part that the file cuts short.
std::string PartText(std::size_t got, std::size_t size);
