#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companions/capture/capture_reader.h"
#include "companions/decode/datagram_decoder.h"

// Where the rows go, a piece at a time; yields the reason when a piece cannot be written.
using RowSink = std::function<std::optional<std::string>(std::string_view)>;

// A capture opened and its header read, to be decoded once.
struct OpenedCapture {
    std::string path;  // as given; "-" is the standard input
    std::string name;  // for messages: the path, or "the standard input"
    std::unique_ptr<std::istream> stream;
    std::unique_ptr<CaptureReader> reader;
};

// Opens the capture at `path` ("-": the standard input) and reads its header, so
// that a file that cannot be decoded at all (it cannot be opened, or it is not a
// capture) is refused before any output is made: the message names it. Reading
// stops, as at an end, once `stop` is set.
std::variant<std::unique_ptr<OpenedCapture>, std::string> OpenCapture(
    const std::string& path, std::uint16_t port, const std::atomic<bool>& stop);

struct CaptureOutcome {
    // Why the decoding stopped before the end: the capture is damaged or unreadable
    // (the message gives the byte offset), or the sink failed.
    std::optional<std::string> failure;
    bool sinkFailed = false;
    bool interrupted = false;  // a stop was asked for before the end
    // For the standard error: the packets not taken and why, a record cut short at
    // the end.
    std::vector<std::string> notes;
};

// Decodes the datagrams that the capture shows addressed to the reader's port,
// selected as replay selects them, into `decoder`, handing the rows to `sink` in
// pieces. The file is read as a stream.
CaptureOutcome DecodeCapture(OpenedCapture& capture, DatagramDecoder& decoder, const RowSink& sink);
