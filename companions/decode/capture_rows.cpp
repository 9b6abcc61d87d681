#include "companions/decode/capture_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include "companions/capture/capture_reader.h"

namespace {

// Rows are handed on in pieces of about this size.
constexpr std::size_t kPieceSize = 1 << 18;

// Microseconds since 1970; stamps beyond what that holds (hundreds of thousands of
// years) are held at the limit.
std::int64_t Microseconds(CaptureTime time) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1'000'000 - 1;
    return std::clamp(time.seconds, -kLimit, kLimit) * 1'000'000 + time.nanoseconds / 1000;
}

std::optional<std::string> OpenError(const std::string& path, std::ifstream& file) {
    errno = 0;
    file.open(path, std::ios::binary);
    if (file.is_open()) {
        return std::nullopt;
    }
    const int error = errno;
    return "cannot open " + path + ": " + (error != 0 ? std::strerror(error) : "not found");
}

}  // namespace

std::optional<std::string> CaptureRefusal(const std::string& path) {
    std::ifstream file;
    if (auto error = OpenError(path, file)) {
        return error;
    }
    CaptureReader reader(file, 0);
    if (!reader.ReadHeader()) {
        return path + ": " + reader.Problem()->message;
    }
    return std::nullopt;
}

CaptureOutcome DecodeCapture(const std::string& path, std::uint16_t port, DatagramDecoder& decoder,
                             const RowSink& sink) {
    CaptureOutcome outcome;
    std::ifstream file;
    outcome.failure = OpenError(path, file);
    if (outcome.failure) {
        return outcome;
    }
    CaptureReader reader(file, port);
    std::string rows;
    rows.reserve(kPieceSize + 4096);
    while (const auto record = reader.Next()) {
        decoder.Add(Microseconds(record->captured), record->source, record->sourcePort,
                    record->payload, rows);
        if (rows.size() >= kPieceSize) {
            if (auto error = sink(rows)) {
                outcome.failure = std::move(error);
                outcome.sinkFailed = true;
                return outcome;
            }
            rows.clear();
        }
    }
    if (auto error = sink(rows)) {
        outcome.failure = std::move(error);
        outcome.sinkFailed = true;
        return outcome;
    }
    if (const std::string skipped = SkippedPacketsText(reader.Skipped(), port); !skipped.empty()) {
        outcome.notes.push_back(path + ": " + skipped);
    }
    switch (reader.End()) {
        case CaptureEnd::CutRecord:
            outcome.notes.push_back(path + ": " + reader.Problem()->message +
                                    "; every whole record before it was decoded");
            break;
        case CaptureEnd::Damaged:
        case CaptureEnd::Unreadable:
            outcome.failure = path + ": " + reader.Problem()->message;
            break;
        case CaptureEnd::NotYet:
        case CaptureEnd::Complete:
            break;
    }
    return outcome;
}
