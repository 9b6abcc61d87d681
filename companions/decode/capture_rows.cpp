/*
 * Opens a capture file or the standard input and confirms that it is a capture before any output
 * is made. It then decodes its datagrams into rows and hands them to a sink in pieces. OpenCapture
 * must come first, since DecodeCapture reads through the stream and reader that it leaves in the
 * OpenedCapture.
 */
#include "companions/decode/capture_rows.h"

#include "companions/capture/capture_report.h"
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
        return CannotOpenCaptureText(capture->name, *error);
    }
    capture->stream = std::move(std::get<std::unique_ptr<std::istream>>(opened));
    capture->reader = std::make_unique<CaptureReader>(*capture->stream, port);
    capture->reader->StopWhen(stop);
    // A refusal comes back as the message naming the capture; the stream and reader opened so far
    // are dropped with it.
    if (auto refusal = RefuseUnlessCapture(capture->name, *capture->reader, stop)) {
        return std::move(*refusal);
    }
    return capture;
}

CaptureOutcome DecodeCapture(OpenedCapture& capture, DatagramDecoder& decoder,
                             const RowSink& sink) {
    CaptureOutcome outcome;
    CaptureReader& reader = *capture.reader;
    decoder.StartCapture(capture.path);
    std::string rows;
    // Leaves some room past the piece size, since a piece is handed on only after the rows have
    // crossed that size.
    rows.reserve(kPieceSize + 4096);
    // Hands the piece to the sink and empties it. On a sink failure it records the reason and
    // yields false, so decoding stops with no capture-end report.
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
        decoder.Add(record->captured, record->udp.source, record->udp.payload, rows);
        // Checked after each datagram, so a piece can exceed the size by one datagram's rows.
        if (rows.size() >= kPieceSize && !handOn()) {
            return outcome;
        }
    }
    // The last piece is handed on even when it is empty.
    if (!handOn()) {
        return outcome;
    }
    CaptureEndReport report = ReportCaptureEnd(capture.name, reader, "decoded");
    // Only the notes present are kept: skipped packets first, then a cut end.
    for (auto* note : {&report.skipped, &report.cutEnd}) {
        if (*note) {
            outcome.notes.push_back(std::move(**note));
        }
    }
    // A damaged capture and an interruption come from the reader's end report, made only after
    // every row has reached the sink.
    outcome.failure = std::move(report.failure);
    outcome.interrupted = report.interrupted;
    return outcome;
}
