/*
 * Builds the CaptureEnding values format modules return, each message beginning "at byte N: " with
 * the fault's offset.
 */
#include "companions/capture/capture_frame.h"

namespace {

CaptureEnding FaultAt(CaptureEnd end, std::uint64_t offset, const std::string& what) {
    return {end, CaptureProblem{offset, "at byte " + std::to_string(offset) + ": " + what}};
}

}  // namespace

CaptureEnding DamageAt(std::uint64_t offset, const std::string& what) {
    return FaultAt(CaptureEnd::Damaged, offset, what);
}

CaptureEnding CutAt(std::uint64_t start, const std::string& what) {
    // Placed at the start of the cut record, which is where the whole records end.
    return FaultAt(CaptureEnd::CutRecord, start, "the file ends in a cut record (" + what + ")");
}

CaptureEnding ReadFailureOf(const CaptureInput& input) {
    // Placed at the offset reading had reached when it failed.
    return FaultAt(CaptureEnd::Unreadable, input.Offset(),
                   "reading failed: " + input.Failure().value_or("read error"));
}

std::string PartText(std::size_t got, std::size_t size) {
    return std::to_string(got) + " of " + std::to_string(size) + " bytes";
}
