/*
 * Turns a CaptureReader's state into the messages the capture-reading programs print, each line
 * starting with the file's name.
 */
#include "companions/capture/capture_report.h"

namespace {

std::string Named(std::string_view name, std::string_view text) {
    std::string line(name);
    line += ": ";
    line += text;
    return line;
}

}  // namespace

std::string CannotOpenCaptureText(std::string_view name, std::string_view reason) {
    return "cannot open " + Named(name, reason);
}

std::optional<std::string> RefuseUnlessCapture(std::string_view name, CaptureReader& reader,
                                               const std::atomic<bool>& stop) {
    if (reader.ReadHeader()) {
        return std::nullopt;
    }
    // Once the stop flag is set, a failed header is reported as an interruption rather than as the
    // reader's problem.
    if (stop.load()) {
        return "interrupted while reading " + std::string(name);
    }
    // Reuses the end report but takes only its failure line.
    return ReportCaptureEnd(name, reader, {}).failure;
}

CaptureEndReport ReportCaptureEnd(std::string_view name, const CaptureReader& reader,
                                  std::string_view done) {
    CaptureEndReport report;
    // A skipped-packets line appears only when the text for it is not empty.
    if (const std::string skipped = SkippedPacketsText(reader.Skipped(), reader.Port());
        !skipped.empty()) {
        report.skipped = Named(name, skipped);
    }
    switch (reader.End()) {
        case CaptureEnd::CutRecord:
            // Relies on the reader having set Problem() for this ending.
            report.cutEnd = Named(name, reader.Problem()->message) +
                            "; every whole record before it was " + std::string(done);
            break;
        case CaptureEnd::Damaged:
        case CaptureEnd::Unreadable:
            report.failure = Named(name, reader.Problem()->message);
            break;
        // Reading yielded none without reaching an end, so the stop flag ended it.
        case CaptureEnd::NotYet:
            report.interrupted = true;
            break;
        case CaptureEnd::Complete:
            break;
    }
    return report;
}
