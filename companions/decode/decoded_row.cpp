#include "companions/decode/decoded_row.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/ipv4_text.h"
#include "readout/gauge_readout.h"
#include "readout/readout_units.h"
#include "resources/main_window_controls.h"

namespace {

constexpr std::array<std::string_view, 9> kConvertedRealNames = {
    "speed_kmh",        "rpm",           "turbo_bar",
    "fuel_percent",     "engine_temp_c", "oil_pressure_bar",
    "throttle_percent", "brake_percent", "clutch_percent"};
constexpr std::array<std::string_view, 9> kRawRealNames = {"speed_m_s",         "rpm",
                                                           "turbo_bar",         "fuel_fraction",
                                                           "engine_temp_c",     "oil_pressure_bar",
                                                           "throttle_fraction", "brake_fraction",
                                                           "clutch_fraction"};

// A mark's column is named after its check box's caption in the window's template.
std::string MarkCaption(std::size_t mark) {
    const std::u16string_view caption =
        MainWindowControlShowing(static_cast<ReadoutMark>(mark)).text;
    std::string name(caption.size(), '\0');
    std::transform(caption.begin(), caption.end(), name.begin(),
                   [](char16_t c) { return static_cast<char>(c); });
    return name;
}

void WriteTwo(char* at, unsigned value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

// "YYYY-MM-DDT" for `day`, into `out`, for a day of the years 0 to 9999.
void WriteDate(char* out, std::chrono::sys_days day) {
    const std::chrono::year_month_day date{day};
    const auto year = static_cast<unsigned>(static_cast<int>(date.year()));
    WriteTwo(out, year / 100);
    WriteTwo(out + 2, year % 100);
    out[4] = '-';
    WriteTwo(out + 5, static_cast<unsigned>(date.month()));
    out[7] = '-';
    WriteTwo(out + 8, static_cast<unsigned>(date.day()));
    out[10] = 'T';
}

// `to` minus `from` in seconds with six decimals, exactly, each cut to whole
// microseconds first: any two stamps differ by less than 2^64 seconds.
char* WriteSeconds(char* out, CaptureTime from, CaptureTime to) {
    const std::uint32_t fromMicroseconds = from.nanoseconds / 1000;
    const std::uint32_t toMicroseconds = to.nanoseconds / 1000;
    const bool negative =
        std::pair(to.seconds, toMicroseconds) < std::pair(from.seconds, fromMicroseconds);
    if (negative) {
        std::swap(from, to);
        *out++ = '-';
    }
    // Unsigned arithmetic wraps, so the difference of any two 64-bit counts is exact.
    std::uint64_t seconds =
        static_cast<std::uint64_t>(to.seconds) - static_cast<std::uint64_t>(from.seconds);
    auto fraction = static_cast<std::int64_t>(to.nanoseconds / 1000) -
                    static_cast<std::int64_t>(from.nanoseconds / 1000);
    if (fraction < 0) {
        fraction += 1'000'000;
        --seconds;
    }
    out = std::to_chars(out, out + 20, seconds).ptr;
    *out++ = '.';
    for (int i = 5; i >= 0; --i) {
        out[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return out + 6;
}

}  // namespace

std::vector<std::string> ColumnNames(RowLayout layout) {
    std::vector<std::string> names;
    if (layout.withFile) {
        names.emplace_back("file");
    }
    for (const char* name : {"capture_time", "seconds", "sender", "sender_port"}) {
        names.emplace_back(name);
    }
    if (layout.withLength) {
        names.emplace_back("length");
    }
    for (const char* name : {"time_ms", "car", "flags", "gear"}) {
        names.emplace_back(name);
    }
    for (const std::string_view name : layout.raw ? kRawRealNames : kConvertedRealNames) {
        names.emplace_back(name);
    }
    for (std::size_t mark = 0; mark < kReadoutMarkCount; ++mark) {
        names.push_back(MarkCaption(mark));
    }
    return names;
}

// "YYYY-MM-DDTHH:MM:SS.ffffffZ", 27 characters, for a time of the years 0 to 9999;
// the date is kept from the row before, which is nearly always of the same day.
char* DecodedRow::WriteIsoTime(char* out, CaptureTime time) {
    constexpr std::int64_t kSecondsPerDay = 86'400;
    // Whole days since 1970, rounded down: within the years 0 to 9999 nothing overflows.
    std::int64_t day = time.seconds / kSecondsPerDay;
    if (time.seconds % kSecondsPerDay < 0) {
        --day;
    }
    if (!m_dateDay || *m_dateDay != day) {
        WriteDate(m_date.data(), std::chrono::sys_days(std::chrono::days(day)));
        m_dateDay = day;
    }
    std::copy(m_date.begin(), m_date.end(), out);
    const auto rest = static_cast<std::uint64_t>(time.seconds - day * kSecondsPerDay);
    WriteTwo(out + 11, static_cast<unsigned>(rest / 3600));
    out[13] = ':';
    WriteTwo(out + 14, static_cast<unsigned>(rest / 60 % 60));
    out[16] = ':';
    WriteTwo(out + 17, static_cast<unsigned>(rest % 60));
    out[19] = '.';
    auto digits = time.nanoseconds / 1000;
    for (int i = 25; i >= 20; --i) {
        out[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    out[26] = 'Z';
    return out + 27;
}

char* DecodedRow::Reserve(std::size_t size) {
    // Never short: the row's widest cells together take a fraction of the buffer.
    return m_characters.data() + std::min(m_used, kCharacters - size);
}

void DecodedRow::Add(CellKind kind, char* begin, char* end, bool plain) {
    m_cells[m_count++] =
        Cell{kind, std::string_view(begin, static_cast<std::size_t>(end - begin)), plain};
    m_used = static_cast<std::size_t>(end - m_characters.data());
}

void DecodedRow::AddText(std::string_view text) {
    char* begin = Reserve(text.size());
    Add(CellKind::Text, begin, std::copy(text.begin(), text.end(), begin));
}

void DecodedRow::AddInteger(std::int64_t value) {
    char* begin = Reserve(20);
    Add(CellKind::Number, begin, std::to_chars(begin, begin + 20, value).ptr);
}

template <typename Real>
void DecodedRow::AddReal(Real value) {
    if (std::isnan(value)) {
        AddText("nan");  // whatever its sign and payload
        m_cells[m_count - 1].kind = CellKind::NonFinite;
        return;
    }
    if (std::isinf(value)) {
        AddText(value < 0 ? "-inf" : "inf");
        m_cells[m_count - 1].kind = CellKind::NonFinite;
        return;
    }
    // The shortest text that reads back to this very value of its own type.
    char* begin = Reserve(32);
    Add(CellKind::Number, begin, std::to_chars(begin, begin + 32, value).ptr);
}

void DecodedRow::AddEmpty() {
    m_cells[m_count++] = Cell{};
}

void DecodedRow::Fill(const SeenDatagram& datagram, CaptureTime first, RowLayout layout) {
    m_count = 0;
    m_used = 0;
    AddDatagramCells(datagram, first, layout.withLength);
    if (datagram.packet != nullptr) {
        AddPacketCells(*datagram.packet, layout.raw);
        return;
    }
    // Not a dashboard datagram: its fields' cells stay empty.
    for (std::size_t i = 0; i < 4 + kRawRealNames.size() + kReadoutMarkCount; ++i) {
        AddEmpty();
    }
}

void DecodedRow::AddDatagramCells(const SeenDatagram& datagram, CaptureTime first,
                                  bool withLength) {
    char* begin = nullptr;
    if (datagram.captured.seconds >= kFirstIsoSecond &&
        datagram.captured.seconds <= kLastIsoSecond) {
        begin = Reserve(27);
        Add(CellKind::Text, begin, WriteIsoTime(begin, datagram.captured), true);
    } else {
        AddEmpty();
    }

    begin = Reserve(28);
    Add(CellKind::Number, begin, WriteSeconds(begin, first, datagram.captured));
    const DottedIPv4 source(datagram.source.address);
    begin = Reserve(source.View().size());
    Add(CellKind::Text, begin, std::copy(source.View().begin(), source.View().end(), begin), true);
    AddInteger(datagram.source.port);
    if (withLength) {
        AddInteger(static_cast<std::int64_t>(datagram.length));
    }
}

void DecodedRow::AddPacketCells(const GaugePacket& packet, bool raw) {
    AddInteger(packet.Time);
    char* const begin = Reserve(packet.Car.size());
    char* const end = std::transform(packet.Car.begin(), packet.Car.end(), begin,
                                     [](char16_t c) { return static_cast<char>(c); });
    Add(CellKind::Text, begin, end);
    AddInteger(packet.Flags);
    AddInteger(packet.Gear);
    if (raw) {
        AddRawReals(packet);
    } else {
        AddReadoutReals(packet);
    }
    for (const std::uint16_t flag : kMarkFlags) {
        char* digit = Reserve(1);
        *digit = (packet.Flags & flag) != 0 ? '1' : '0';
        Add(CellKind::Number, digit, digit + 1);
    }
}

void DecodedRow::AddRawReals(const GaugePacket& packet) {
    for (const float value : {packet.Speed, packet.RPM, packet.Turbo, packet.Fuel, packet.EngTemp,
                              packet.OilPress, packet.Throttle, packet.Brake, packet.Clutch}) {
        AddReal(value);
    }
}

void DecodedRow::AddReadoutReals(const GaugePacket& packet) {
    // In the type the window formats each in: the converted ones as doubles, the
    // others as the floats they arrived as (widening adds no digit of its own).
    AddReal(KilometresPerHour(packet.Speed));
    AddReal(packet.RPM);
    AddReal(packet.Turbo);
    AddReal(Percent(packet.Fuel));
    AddReal(packet.EngTemp);
    AddReal(packet.OilPress);
    AddReal(Percent(packet.Throttle));
    AddReal(Percent(packet.Brake));
    AddReal(Percent(packet.Clutch));
}
