#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How a --record run went, for the report's last line.
struct RecordingSummary {
    std::string path;
    std::int64_t datagrams = 0;
    std::uint64_t bytes = 0;   // the file's size
    bool leftAsItWas = false;  // nothing arrived and the file there was kept
    std::optional<std::uint64_t> limitReached = std::nullopt;  // the --record-limit that stopped it
    std::int64_t notRecorded = 0;                              // datagrams after the limit
};

// "Recorded 12 datagrams (1,544 bytes) to FILE.", after a line on the size limit
// when it stopped the recording.
std::string FormatRecordingSummary(const RecordingSummary& summary);
