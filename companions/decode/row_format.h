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

// How CSV writes the text a sender or a user chose (the car name, a file name).
struct TextPolicy {
    // A cell that begins with =, +, -, @, a tab or a carriage return starts with a
    // ' instead, so that a spreadsheet takes it as text and never as a formula.
    bool guardFormulas = true;
    // Control characters written out as "\x1b", for a terminal.
    bool escapeControls = false;
};

// Writes rows in one format, in UTF-8: a text cell's characters are each the code
// of one of its bytes, so a byte from 0x80 up takes two bytes of UTF-8.
class RowFormat {
public:
    // `fileColumn`: the first column name is of the file's name (SetFile), which no
    // row holds.
    RowFormat(OutputFormat format, std::span<const std::string> columnNames, TextPolicy policy = {},
              bool fileColumn = false);

    // The name of the capture the rows after come from, as given (UTF-8; a byte
    // that is not is written as U+FFFD), for the file column.
    void SetFile(std::string_view name);

    // What comes before the first row: the CSV header, nothing for JSON Lines.
    void AppendHeader(std::string& out) const;
    void AppendRow(const DecodedRow& row, std::string& out) const;

private:
    OutputFormat m_format;
    TextPolicy m_policy;
    bool m_fileColumn;
    std::string m_fileCell;  // the row's start: the file's cell and what follows it
    std::vector<std::string> m_names;
    std::vector<std::string> m_keys;  // JSON: `"name":` for each column, the first after `{`
};
