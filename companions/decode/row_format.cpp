#include "companions/decode/row_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

// One character per byte, as UTF-8.
void AppendLatin1(std::string& out, unsigned char byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        const char pair[] = {static_cast<char>(0xC0 | (byte >> 6)),
                             static_cast<char>(0x80 | (byte & 0x3F))};
        out.append(pair, 2);
    }
}

void AppendCsvQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        AppendLatin1(out, static_cast<unsigned char>(c));
    }
    out += '"';
}

// A header name is quoted only when it must be, so that the header reads plainly.
void AppendCsvName(std::string& out, std::string_view name) {
    if (name.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += name;
    } else {
        AppendCsvQuoted(out, name);
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // C1 controls as well: valid raw, but some line readers end a
                // line at U+0085, and a terminal obeys them.
                if (byte < 0x20 || (byte >= 0x80 && byte < 0xA0)) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    AppendLatin1(out, byte);
                }
        }
    }
    out += '"';
}

// The row in a buffer first, appended in one piece: a row is a few hundred bytes,
// and appending cell by cell costs more than the cells' formatting.
void AppendCsvRow(const DecodedRow& row, std::string& out) {
    // A cell takes at most kMaxCellSize and two quotes, or is a car name of four
    // bytes each doubled; a cell is copied kMaxCellSize bytes at a time.
    std::array<char, DecodedRow::kMaxCells*(DecodedRow::kMaxCellSize + 3) + 2> line;
    // A fixed-size copy, one or two vector moves, instead of a call per cell.
    const auto copy = [](char* to, std::string_view text) {
        std::memcpy(to, text.data(), DecodedRow::kMaxCellSize);
        return to + text.size();
    };
    char* end = line.data();
    for (std::size_t i = 0; i < row.Size(); ++i) {
        if (i > 0) {
            *end++ = ',';
        }
        const Cell& cell = row[i];
        if (cell.kind == CellKind::Empty) {
            continue;
        }
        if (cell.kind != CellKind::Text) {
            end = copy(end, cell.text);
            continue;
        }
        *end++ = '"';
        if (cell.plain) {
            end = copy(end, cell.text);
            *end++ = '"';
            continue;
        }
        for (const char c : cell.text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"') {
                *end++ = '"';
                *end++ = '"';
            } else if (byte < 0x80) {
                *end++ = c;
            } else {
                *end++ = static_cast<char>(0xC0 | (byte >> 6));
                *end++ = static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
        *end++ = '"';
    }
    *end++ = '\r';
    *end++ = '\n';
    out.append(line.data(), end);
}

}  // namespace

RowFormat::RowFormat(OutputFormat format, std::span<const std::string> columnNames)
    : m_format(format), m_names(columnNames.begin(), columnNames.end()) {
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        std::string key = i == 0 ? "{" : ",";
        AppendJsonString(key, m_names[i]);
        key += ':';
        m_keys.push_back(std::move(key));
    }
}

void RowFormat::AppendHeader(std::string& out) const {
    if (m_format != OutputFormat::Csv) {
        return;
    }
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendCsvName(out, m_names[i]);
    }
    out += "\r\n";
}

void RowFormat::AppendRow(const DecodedRow& row, std::string& out) const {
    if (m_format == OutputFormat::Csv) {
        AppendCsvRow(row, out);
        return;
    }
    for (std::size_t i = 0; i < row.Size(); ++i) {
        out += m_keys[i];
        const Cell& cell = row[i];
        switch (cell.kind) {
            case CellKind::Text:
            case CellKind::NonFinite:
                AppendJsonString(out, cell.text);
                break;
            case CellKind::Number:
                out += cell.text;
                break;
            case CellKind::Empty:
                out += "null";
                break;
        }
    }
    out += "}\n";
}
