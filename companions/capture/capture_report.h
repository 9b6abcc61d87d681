#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "companions/capture/capture_reader.h"

// What the programs that read a capture (the replay of dashmere-feed and
// dashmere-decode) say about it, in the one wording both use. Every line starts
// with the name the file goes by in messages.

// "cannot open NAME: REASON"
std::string CannotOpenCaptureText(std::string_view name, std::string_view reason);

// Reads the header of the reader's file: none when it is a capture, else the
// refusal naming it ("NAME: at byte N: ..."), or "interrupted while reading NAME"
// once `stop` is set.
std::optional<std::string> RefuseUnlessCapture(std::string_view name, CaptureReader& reader,
                                               const std::atomic<bool>& stop);

// How reading ended, once the reader has yielded none.
struct CaptureEndReport {
    std::optional<std::string> skipped;  // "NAME: skipped 3 packets: ..."
    // The record cut at the end: "NAME: at byte N: the file ends in a cut record
    // (...); every whole record before it was DONE".
    std::optional<std::string> cutEnd;
    std::optional<std::string> failure;  // "NAME: at byte N: ...": damaged or unreadable
    bool interrupted = false;            // stopped before the end (StopWhen)
};

// `done`: what became of the whole records, "replayed" or "decoded".
CaptureEndReport ReportCaptureEnd(std::string_view name, const CaptureReader& reader,
                                  std::string_view done);
