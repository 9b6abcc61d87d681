#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "companions/decode/decoded_row.h"

enum class OutputFormat : std::uint8_t {
    Csv,        // RFC 4180: a header row, CRLF line ends, text cells quoted
    JsonLines,  // one JSON object a line, keyed by the column names
};

// Writes rows in one format, in UTF-8: a text cell's characters are each the code
// of one of its bytes, so a byte from 0x80 up takes two bytes of UTF-8.
class RowFormat {
public:
    RowFormat(OutputFormat format, std::span<const std::string> columnNames);

    // What comes before the first row: the CSV header, nothing for JSON Lines.
    void AppendHeader(std::string& out) const;
    void AppendRow(const DecodedRow& row, std::string& out) const;

private:
    OutputFormat m_format;
    std::vector<std::string> m_names;
    std::vector<std::string> m_keys;  // JSON: `"name":` for each column, the first after `{`
};
