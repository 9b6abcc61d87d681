#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "companions/decode/datagram_decoder.h"

// Where the rows go, a piece at a time; yields the reason when a piece cannot be written.
using RowSink = std::function<std::optional<std::string>(std::string_view)>;

struct CaptureFault {
    std::string message;  // one line: the sink's reason, or with the byte offset where
                          // the capture is damaged
    bool inSink = false;
};

// Decodes the datagrams of the capture at `path` sent to UDP port `port`, as replay
// would send them, into `decoder`, handing the rows to `sink` in pieces.
std::optional<CaptureFault> DecodeCapture(const std::string& path, std::uint16_t port,
                                          DatagramDecoder& decoder, const RowSink& sink);
