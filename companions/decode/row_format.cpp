#include "companions/decode/row_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "companions/decode/utf8_characters.h"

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

bool IsControl(unsigned code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

bool StartsFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// "\x1b" for a control character, as the companions show them on a terminal.
char* WriteEscaped(char* out, unsigned code) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'x';
    *out++ = kHex[code >> 4];
    *out++ = kHex[code & 0xF];
    return out;
}

void AppendCsvUtf8(std::string& out, std::string_view text, TextPolicy policy) {
    out += '"';
    if (policy.guardFormulas && StartsFormula(text)) {
        out += '\'';
    }
    ForEachCharacter(text, [&](unsigned code, std::string_view bytes) {
        if (code == '"') {
            out += "\"\"";
        } else if (policy.escapeControls && IsControl(code)) {
            char escaped[4];
            out.append(escaped, WriteEscaped(escaped, code));
        } else {
            out += bytes;
        }
    });
    out += '"';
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

// UTF-8 text as a JSON string: controls, C1 ones too, as \u escapes.
void AppendJsonUtf8(std::string& out, std::string_view text) {
    out += '"';
    ForEachCharacter(text, [&](unsigned code, std::string_view bytes) {
        if (code == '"' || code == '\\') {
            out += '\\';
            out += bytes;
        } else if (IsControl(code)) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
        } else {
            out += bytes;
        }
    });
    out += '"';
}

// The row in a buffer first, appended in one piece: a row is a few hundred bytes,
// and appending cell by cell costs more than the cells' formatting.
void AppendCsvRow(const DecodedRow& row, TextPolicy policy, std::string& out) {
    // A cell takes at most kMaxCellSize, two quotes and a guard, or is a car name of
    // four bytes each taking at most four; a cell is copied kMaxCellSize bytes at a time.
    std::array<char, DecodedRow::kMaxCells*(DecodedRow::kMaxCellSize + 4) + 2> line;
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
        if (policy.guardFormulas && StartsFormula(cell.text)) {
            *end++ = '\'';
        }
        for (const char c : cell.text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"') {
                *end++ = '"';
                *end++ = '"';
            } else if (policy.escapeControls && IsControl(byte)) {
                end = WriteEscaped(end, byte);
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

RowFormat::RowFormat(OutputFormat format, std::span<const std::string> columnNames,
                     TextPolicy policy, bool fileColumn)
    : m_format(format),
      m_policy(policy),
      m_fileColumn(fileColumn),
      m_names(columnNames.begin(), columnNames.end()) {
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

void RowFormat::SetFile(std::string_view name) {
    m_fileCell.clear();
    if (m_format == OutputFormat::Csv) {
        AppendCsvUtf8(m_fileCell, name, m_policy);
        m_fileCell += ',';
    } else {
        m_fileCell = m_keys[0];
        AppendJsonUtf8(m_fileCell, name);
    }
}

void RowFormat::AppendRow(const DecodedRow& row, std::string& out) const {
    out += m_fileCell;
    if (m_format == OutputFormat::Csv) {
        AppendCsvRow(row, m_policy, out);
        return;
    }
    const std::size_t first = m_fileColumn ? 1 : 0;
    for (std::size_t i = 0; i < row.Size(); ++i) {
        out += m_keys[first + i];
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
