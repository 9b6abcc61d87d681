#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ipv4_endpoint.h"
#include "companions/capture/capture_time.h"
#include "companions/decode/decoded_row.h"
#include "companions/decode/row_format.h"

struct DecodeTally {
    std::int64_t gaugeDatagrams = 0;                     // of 92 bytes, each a row
    std::map<std::size_t, std::int64_t> otherLengths{};  // length: how many
    // Rows whose capture time ISO 8601 cannot write (outside the years 0 to 9999),
    // and the first such time.
    std::int64_t timesBeyondIso = 0;
    CaptureTime firstTimeBeyondIso;
};

// Turns the datagrams of captures, in each capture's order, into rows of one format.
class DatagramDecoder {
public:
    DatagramDecoder(OutputFormat format, RowLayout layout, TextPolicy policy = {});

    // What the output starts with, even when no row follows.
    void AppendHeader(std::string& out) const;
    // The rows that follow come from the capture `path`: their seconds count from
    // its first row, and with RowLayout::withFile its name is their first cell.
    void StartCapture(std::string_view path);
    // The row for one datagram, if it gets one: every 92-byte datagram does, and
    // with RowLayout::withLength every other one too.
    void Add(CaptureTime captured, const Ipv4Endpoint& source, std::span<const std::byte> payload,
             std::string& out);

    const DecodeTally& Tally() const { return m_tally; }

private:
    RowLayout m_layout;
    RowFormat m_format;
    DecodedRow m_row;
    std::optional<CaptureTime> m_first;  // of the current capture's rows
    DecodeTally m_tally;
};

// The lines for the standard error about the datagrams of other lengths, the
// busiest sizes first and a line for the rest, or nothing when there were none.
// `written`: they were rows, without fields.
std::string OtherLengthsText(const DecodeTally& tally, bool written);

// The line for the standard error about capture times ISO 8601 cannot write, or
// nothing when there were none.
std::string TimesBeyondIsoText(const DecodeTally& tally);
