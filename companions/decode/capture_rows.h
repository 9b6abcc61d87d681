#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companions/decode/datagram_decoder.h"

// Where the rows go, a piece at a time; yields the reason when a piece cannot be written.
using RowSink = std::function<std::optional<std::string>(std::string_view)>;

struct CaptureOutcome {
    // Why the decoding stopped before the end: the capture is damaged or unreadable
    // (the message gives the byte offset), or the sink failed.
    std::optional<std::string> failure;
    bool sinkFailed = false;
    // For the standard error: the packets not taken and why, a record cut short at
    // the end.
    std::vector<std::string> notes;
};

// Why the file at `path` cannot be decoded at all (it cannot be opened, or it is not
// a capture), read before any output is made; none when its header reads.
std::optional<std::string> CaptureRefusal(const std::string& path);

// Decodes the datagrams that the capture at `path` shows addressed to UDP port
// `port`, selected as replay selects them, into `decoder`, handing the rows to
// `sink` in pieces. The file is read as a stream.
CaptureOutcome DecodeCapture(const std::string& path, std::uint16_t port, DatagramDecoder& decoder,
                             const RowSink& sink);
