#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ipv4_endpoint.h"
#include "companions/capture/capture_time.h"
#include "telemetry/gauge_packet.h"

// One datagram as a capture shows it: when it was captured, who sent it and what
// it holds.
struct SeenDatagram {
    CaptureTime captured;  // any stamp a file may hold, however far from now
    Ipv4Endpoint source;
    std::size_t length = 0;
    const GaugePacket* packet = nullptr;  // the decoded fields of a 92-byte datagram
};

// How a cell is written: text is quoted in both formats (the car name's bytes each
// the character of the same code), a number is written bare, a non-finite real is
// bare in CSV and a string in JSON, an empty cell is empty or null.
enum class CellKind : std::uint8_t { Text, Number, NonFinite, Empty };

struct Cell {
    CellKind kind = CellKind::Empty;
    std::string_view text;  // into the row's own characters
    bool plain = false;     // text of ASCII digits and punctuation only: nothing to escape
};

struct RowLayout {
    bool raw = false;         // the reals as received instead of in the readout's units
    bool withLength = false;  // a column with each datagram's length
    bool withFile = false;    // a first column with the capture file's name
};

// The first and last second that ISO 8601's four-digit years can write:
// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z, in seconds since 1970.
inline constexpr std::int64_t kFirstIsoSecond = -62'167'219'200;
inline constexpr std::int64_t kLastIsoSecond = 253'402'300'799;

// The column names for `layout`, in the order of the cells.
std::vector<std::string> ColumnNames(RowLayout layout);

// The cells of one row. Built afresh for each datagram; the cells refer into the
// row, so a row is neither copied nor moved once filled.
class DecodedRow {
public:
    static constexpr std::size_t kMaxCells = 40;
    // No cell is longer, and as many bytes can be read from the start of any cell's
    // text: a writer may copy this many and keep the cell's length.
    static constexpr std::size_t kMaxCellSize = 32;

    DecodedRow() = default;
    DecodedRow(const DecodedRow&) = delete;
    DecodedRow& operator=(const DecodedRow&) = delete;

    // Fills the row for `datagram`, its seconds counted from `first`. A capture time
    // outside the years 0000 to 9999 is an empty cell.
    void Fill(const SeenDatagram& datagram, CaptureTime first, RowLayout layout);

    std::size_t Size() const { return m_count; }
    const Cell& operator[](std::size_t index) const { return m_cells[index]; }

private:
    // The capture's cells: the time, the seconds since `first`, the sender and, if
    // asked, the length.
    void AddDatagramCells(const SeenDatagram& datagram, CaptureTime first, bool withLength);
    // The packet's fields, its reals as received or in the readout's units, then
    // its marks.
    void AddPacketCells(const GaugePacket& packet, bool raw);
    void AddRawReals(const GaugePacket& packet);
    void AddReadoutReals(const GaugePacket& packet);

    char* WriteIsoTime(char* out, CaptureTime time);
    char* Reserve(std::size_t size);
    void Add(CellKind kind, char* begin, char* end, bool plain = false);
    void AddText(std::string_view text);
    void AddInteger(std::int64_t value);
    template <typename Real>
    void AddReal(Real value);
    void AddEmpty();

    std::array<Cell, kMaxCells> m_cells{};
    std::size_t m_count = 0;
    // The longest real is 24 characters; 40 cells of them fit with room to spare,
    // and kMaxCellSize more after the last.
    static constexpr std::size_t kCharacters = 1024;
    std::array<char, kCharacters + kMaxCellSize> m_characters{};
    std::size_t m_used = 0;
    std::optional<std::int64_t> m_dateDay;  // the day m_date spells, in days since 1970
    std::array<char, 11> m_date{};
};
