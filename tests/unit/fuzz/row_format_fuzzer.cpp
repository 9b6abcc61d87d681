// libFuzzer target: rows of datagrams with any time stamps, any payloads and any
// file names, through the decoder's rows in both formats. Every 64-bit stamp must
// give a capture time that is the reference's (a civil calendar computed here) or,
// outside the years 0 to 9999, empty, and seconds that are the exact difference from
// the capture's first row; JSON lines must hold no raw control and be UTF-8, CSV
// lines must have as many cells as the header, with the car name guarded and, as
// for a terminal, no control character left.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "companions/decode/datagram_decoder.h"

namespace {

void Require(bool holds, const char* what) {
    // The message goes to stderr, and abort makes libFuzzer record the input as a crash.
    if (!holds) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// Bytes taken from the front of the input, zeros once it is used up.
class Taken {
public:
    explicit Taken(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Empty() const { return m_bytes.empty(); }
    // Past the end of the input it returns zeros, so a short input still yields whole records,
    // padded with zero bytes.
    std::uint8_t Byte() {
        if (m_bytes.empty()) {
            return 0;
        }
        const std::uint8_t byte = m_bytes.front();
        m_bytes = m_bytes.subspan(1);
        return byte;
    }
    // Takes sizeof(T) bytes in input order and copies them into T in the machine's byte order.
    template <typename T>
    T Value() {
        std::array<std::uint8_t, sizeof(T)> bytes{};
        for (auto& byte : bytes) {
            byte = Byte();
        }
        T value;
        std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }
    std::vector<std::byte> Bytes(std::size_t count) {
        std::vector<std::byte> bytes(count);
        for (auto& byte : bytes) {
            byte = std::byte{Byte()};
        }
        return bytes;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

// "YYYY-MM-DDTHH:MM:SS.ffffffZ" by the days-to-civil algorithm, for years 0 to 9999.
std::string ReferenceTime(CaptureTime time) {
    // Widening to __int128 keeps days + 719468 and era * 146097 from overflowing for any int64
    // seconds.
    const __int128 seconds = time.seconds;
    __int128 days = seconds / 86400;
    __int128 rest = seconds % 86400;
    // % truncates toward zero, so negative seconds give a negative remainder. For seconds = -1,
    // days goes from 0 to -1 and rest from -1 to 86399, which is 23:59:59 the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Shifting by 719468 days counts from a March 1 start, so each year ends with its leap day.
    // For negative z, subtracting 146096 turns the truncating division into floor division over
    // 400-year eras of 146097 days.
    const __int128 z = days + 719468;
    const __int128 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = static_cast<long long>(z - era * 146097);
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Tracing seconds = 0: z = 719468, era = 4, dayOfEra = 135080, yearOfEra = 369, dayOfYear =
    // 306, monthIndex = 10, day = 1, month = 1, year = 369 + 1600 + 1 = 1970.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // Month indices 10 and 11 are January and February, which belong to the next civil year, hence
    // the + 1.
    const auto year = static_cast<long long>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    const auto secondOfDay = static_cast<long long>(rest);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%06uZ", year,
                  month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60,
                  time.nanoseconds / 1000);
    return text.data();
}

// The exact seconds from `from` to `to`, each cut to microseconds, as the row writes them.
std::string ReferenceSeconds(CaptureTime from, CaptureTime to) {
    // Each time is cut to microseconds before subtracting. From {10 s, 1500 ns} to {9 s, 0 ns}: (9
    // - 10) * 1000000 + (0 - 1) = -1000001, written "-1.000001".
    __int128 micro = (static_cast<__int128>(to.seconds) - from.seconds) * 1'000'000 +
                     (static_cast<__int128>(to.nanoseconds / 1000) - from.nanoseconds / 1000);
    std::string text;
    if (micro < 0) {
        text += '-';
        micro = -micro;
    }
    std::string digits;
    // Digits are prepended from least significant up; the empty() test still writes "0" when the
    // whole part is zero.
    for (__int128 whole = micro / 1'000'000; digits.empty() || whole > 0; whole /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
    }
    std::array<char, 8> fraction{};
    std::snprintf(fraction.data(), fraction.size(), "%06d", static_cast<int>(micro % 1'000'000));
    return text + digits + "." + fraction.data();
}

// The value after `"key":` in a JSON line, to the next comma (keys here are unique,
// and the values looked at hold no comma).
std::string_view JsonValue(std::string_view line, std::string_view key) {
    // The leading quote keeps "seconds" from matching inside a longer key ending in those letters.
    // A string value keeps its quotes, and a last value runs to the end of the line.
    const std::string quoted = "\"" + std::string(key) + "\":";
    const std::size_t at = line.find(quoted);
    Require(at != std::string_view::npos, "a key is missing");
    const std::string_view rest = line.substr(at + quoted.size());
    return rest.substr(0, rest.find(','));
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone fixes the sequence length; bytes 0x80 to 0xC1 and above 0xF4 are
        // rejected as leads.
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        // A sequence cut off at the end of the text fails too.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The rows of CSV, each its cells and its text, as RFC 4180 reads them: a row ends
// at a CR LF outside quotes.
struct CsvRow {
    std::vector<std::string> cells;
    std::string_view text;
};

std::vector<CsvRow> CsvRows(std::string_view csv) {
    std::vector<CsvRow> rows;
    // A row starts with one empty cell and each comma adds one, so "a,b" has two cells and an
    // empty row has one.
    CsvRow row{{std::string()}, {}};
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote; a single quote closes quoting.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                row.cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                row.cells.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.cells.emplace_back();
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            // The row's text excludes its CR LF but keeps quotes as written.
            row.text = csv.substr(start, i - start);
            rows.push_back(std::move(row));
            row = CsvRow{{std::string()}, {}};
            start = i + 2;
            ++i;
        } else {
            row.cells.back() += c;
        }
    }
    // A trailing row without CR LF, or an open quote, fails the run.
    Require(!quoted && start == csv.size(), "CSV that does not end a row");
    return rows;
}

// Splits `text` into lines ending in `end`; every byte belongs to a line.
std::vector<std::string_view> Lines(std::string_view text, std::string_view end) {
    std::vector<std::string_view> lines;
    // Every byte must belong to a line ending in `end`: "a\nb" fails.
    while (!text.empty()) {
        const std::size_t at = text.find(end);
        Require(at != std::string_view::npos, "output that does not end a line");
        lines.push_back(text.substr(0, at));
        text.remove_prefix(at + end.size());
    }
    return lines;
}

struct Seen {
    // The capture time, the time of the first row of its capture, and whether a row is expected.
    CaptureTime captured;
    CaptureTime first;
    bool row;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Taken in(std::span(data, size));
    const std::uint8_t settings = in.Byte();
    // Bits 0 to 2 choose the layout and bits 3 and 4 the policy. Both decoders get the same
    // settings, so their outputs describe the same rows.
    const RowLayout layout{(settings & 1) != 0, (settings & 2) != 0, (settings & 4) != 0};
    const TextPolicy policy{(settings & 8) != 0, (settings & 16) != 0};
    DatagramDecoder csv(OutputFormat::Csv, layout, policy);
    DatagramDecoder json(OutputFormat::JsonLines, layout, policy);
    std::string csvOut;
    std::string jsonOut;
    // Only CSV gets a header, which is why the CSV count below is rows + 1.
    csv.AppendHeader(csvOut);
    std::vector<Seen> seen;
    std::optional<CaptureTime> first;
    for (int record = 0; record < 64 && !in.Empty(); ++record) {
        const std::uint8_t kind = in.Byte();
        // The first record always starts a capture. Later, bit 7 starts another, with a name
        // length from the low four bits (0 to 15); resetting `first` makes seconds count from that
        // capture's first row.
        if ((kind & 0x80) != 0 || record == 0) {
            // Another capture, with a name of up to 15 bytes of anything.
            const std::vector<std::byte> name = in.Bytes(kind & 0x0F);
            const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
            csv.StartCapture(text);
            json.StartCapture(text);
            first.reset();
        }
        // Braced initialisers are evaluated left to right, so the int64 seconds are read before
        // the nanoseconds. Reducing modulo 10^9 keeps the nanoseconds valid.
        const CaptureTime captured{in.Value<std::int64_t>(),
                                   in.Value<std::uint32_t>() % 1'000'000'000};
        // Bit 6 picks a length of 0 to 63 from the low six bits; otherwise the payload is 92
        // bytes.
        const std::size_t length = (kind & 0x40) != 0 ? kind & 0x3F : 92;
        const std::vector<std::byte> payload = in.Bytes(length);
        const std::array<std::uint8_t, 4> source = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
        // A row is expected for a 92-byte payload, or for any length when the layout has a length
        // column.
        const bool row = length == 92 || layout.withLength;
        if (row && !first) {
            // Only a row-producing record sets the capture's start, so skipped payloads never
            // shift the seconds.
            first = captured;
        }
        seen.push_back({captured, first.value_or(captured), row});
        csv.Add(captured, {source, 40000}, payload, csvOut);
        json.Add(captured, {source, 40000}, payload, jsonOut);
    }

    std::vector<Seen> rows;
    for (const Seen& s : seen) {
        if (s.row) {
            rows.push_back(s);
        }
    }
    const std::vector<std::string_view> jsonLines = Lines(jsonOut, "\n");
    Require(jsonLines.size() == rows.size(), "a JSON line for each row");
    // The check covers all of jsonOut, line ends included.
    Require(IsUtf8(jsonOut), "JSON that is not UTF-8");
    std::int64_t beyond = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view line = jsonLines[i];
        for (const char c : line) {
            // Any byte below 0x20 fails, tab included, so controls must arrive escaped; bytes from
            // 0x80 up pass this loop.
            Require(static_cast<unsigned char>(c) >= 0x20, "a raw control in JSON");
        }
        Require(line.find("\xc2\x80") == std::string_view::npos, "a raw C1 control in JSON");
        // Outside these bounds capture_time must be null, and the row is counted as beyond.
        const bool writable = rows[i].captured.seconds >= kFirstIsoSecond &&
                              rows[i].captured.seconds <= kLastIsoSecond;
        beyond += writable ? 0 : 1;
        const std::string_view time = JsonValue(line, "capture_time");
        Require(time == (writable ? "\"" + ReferenceTime(rows[i].captured) + "\"" : "null"),
                "a capture time that is not the calendar's");
        // Compared as raw text, so the number must be written unquoted with exactly six fraction
        // digits.
        Require(JsonValue(line, "seconds") == ReferenceSeconds(rows[i].first, rows[i].captured),
                "seconds that are not the exact difference");
    }
    // The decoder's own tally must match the number of null capture times.
    Require(json.Tally().timesBeyondIso == beyond, "the times beyond ISO 8601 are miscounted");

    const std::vector<CsvRow> csvRows = CsvRows(csvOut);
    Require(csvRows.size() == rows.size() + 1, "a CSV row for each row and the header");
    // The header's width is the width every data row must have.
    const std::size_t columns = csvRows[0].cells.size();
    // The car cell follows five fixed columns and the optional file and length columns: with both
    // on it is cell 7.
    const std::size_t car = (layout.withFile ? 1 : 0) + (layout.withLength ? 1 : 0) + 5;
    for (std::size_t i = 1; i < csvRows.size(); ++i) {
        const std::vector<std::string>& cells = csvRows[i].cells;
        Require(cells.size() == columns, "a CSV row of another width");
        if (policy.guardFormulas && !cells[car].empty()) {
            // A non-empty car cell must not start with =, +, -, @, tab or CR.
            Require(std::string_view("=+-@\t\r").find(cells[car][0]) == std::string_view::npos,
                    "a car name a spreadsheet would compute");
        }
        if (policy.escapeControls) {
            const std::string_view text = csvRows[i].text;
            // The row text includes quoted cells, so even a quoted cell may not hold a byte below
            // 0x20 or DEL.
            for (const char c : text) {
                const auto byte = static_cast<unsigned char>(c);
                Require(byte >= 0x20 && byte != 0x7F, "a control left for a terminal");
            }
            // In UTF-8, 0xC2 followed by 0x80 to 0x9F encodes U+0080 to U+009F, the C1 controls.
            for (std::size_t k = 0; k + 1 < text.size(); ++k) {
                Require(!(text[k] == '\xc2' && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                          static_cast<unsigned char>(text[k + 1]) < 0xA0),
                        "a C1 control left for a terminal");
            }
        }
    }
    return 0;
}
