#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "companions/decode/decoded_row.h"
#include "companions/decode/row_format.h"

struct DecodeTally {
    std::int64_t gaugeDatagrams = 0;                     // of 92 bytes, each a row
    std::map<std::size_t, std::int64_t> otherLengths{};  // length: how many
};

// Turns the datagrams of a capture, in the capture's order, into rows of one format.
class DatagramDecoder {
public:
    DatagramDecoder(OutputFormat format, RowLayout layout);

    // What the output starts with, even when no row follows.
    void AppendHeader(std::string& out) const;
    // The row for one datagram, if it gets one: every 92-byte datagram does, and
    // with RowLayout::withLength every other one too.
    void Add(std::int64_t capturedMicroseconds, const std::array<std::uint8_t, 4>& source,
             std::uint16_t sourcePort, std::span<const std::byte> payload, std::string& out);

    const DecodeTally& Tally() const { return m_tally; }

private:
    RowLayout m_layout;
    RowFormat m_format;
    DecodedRow m_row;
    std::optional<std::int64_t> m_firstMicroseconds;
    DecodeTally m_tally;
};

// The lines for the standard error about the datagrams of other lengths, by size,
// or nothing when there were none. `written`: they were rows, without fields.
std::string OtherLengthsText(const DecodeTally& tally, bool written);
