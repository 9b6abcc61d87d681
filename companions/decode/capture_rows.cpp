#include "companions/decode/capture_rows.h"

#include "companions/decode/input_file.h"

namespace {

// Rows are handed on in pieces of about this size.
constexpr std::size_t kPieceSize = 1 << 18;

}  // namespace

std::variant<std::unique_ptr<OpenedCapture>, std::string> OpenCapture(
    const std::string& path, std::uint16_t port, const std::atomic<bool>& stop) {
    auto capture = std::make_unique<OpenedCapture>();
    capture->path = path;
    capture->name = path == "-" ? "the standard input" : path;
    auto opened = OpenInputStream(path, stop);
    if (auto* error = std::get_if<std::string>(&opened)) {
        return "cannot open " + capture->name + ": " + *error;
    }
    capture->stream = std::move(std::get<std::unique_ptr<std::istream>>(opened));
    capture->reader = std::make_unique<CaptureReader>(*capture->stream, port);
    capture->reader->StopWhen(stop);
    if (!capture->reader->ReadHeader()) {
        if (stop.load()) {
            return "interrupted while reading " + capture->name;
        }
        return capture->name + ": " + capture->reader->Problem()->message;
    }
    return capture;
}

CaptureOutcome DecodeCapture(OpenedCapture& capture, DatagramDecoder& decoder,
                             const RowSink& sink) {
    CaptureOutcome outcome;
    CaptureReader& reader = *capture.reader;
    decoder.StartCapture(capture.path);
    std::string rows;
    rows.reserve(kPieceSize + 4096);
    const auto handOn = [&]() {
        if (auto error = sink(rows)) {
            outcome.failure = std::move(error);
            outcome.sinkFailed = true;
            return false;
        }
        rows.clear();
        return true;
    };
    while (const auto record = reader.Next()) {
        decoder.Add(record->captured, record->source, record->sourcePort, record->payload, rows);
        if (rows.size() >= kPieceSize && !handOn()) {
            return outcome;
        }
    }
    if (!handOn()) {
        return outcome;
    }
    if (const std::string skipped = SkippedPacketsText(reader.Skipped(), reader.Port());
        !skipped.empty()) {
        outcome.notes.push_back(capture.name + ": " + skipped);
    }
    switch (reader.End()) {
        case CaptureEnd::CutRecord:
            outcome.notes.push_back(capture.name + ": " + reader.Problem()->message +
                                    "; every whole record before it was decoded");
            break;
        case CaptureEnd::Damaged:
        case CaptureEnd::Unreadable:
            outcome.failure = capture.name + ": " + reader.Problem()->message;
            break;
        case CaptureEnd::NotYet:
            outcome.interrupted = true;
            break;
        case CaptureEnd::Complete:
            break;
    }
    return outcome;
}
