#include "companions/decode/row_format.h"

#include <cstddef>
#include <string_view>

namespace {

// One character per byte, as UTF-8.
void AppendLatin1(std::string& out, unsigned char byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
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
                if (byte < 0x20) {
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
        for (std::size_t i = 0; i < row.Size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            const Cell& cell = row[i];
            if (cell.kind == CellKind::Text) {
                AppendCsvQuoted(out, cell.text);
            } else {
                out += cell.text;
            }
        }
        out += "\r\n";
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
