/*
 * Checks DecodedRow, which fills one reusable row of typed text cells from a seen datagram, the
 * time of the capture's first row and a RowLayout, and ColumnNames, which gives the matching names
 * for the same layout. Fill and FillPacket fill a row and copy its cells and texts into a Filled,
 * where they are looked up by column name. The cases cover names per layout, converted and raw
 * reals, shortest-form and non-finite reals, UTC capture times and exact seconds across the whole
 * 64-bit range, refilling one row, and datagrams of another length.
 */
#include "companions/decode/decoded_row.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "readout/gauge_readout.h"
#include "telemetry/gauge_flags.h"

namespace {

// Used for the non-finite cases, negated as well, to check how the sign is written.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The cells of a row as (kind, text) pairs, by column name.
struct Filled {
    // Column names in order, parallel to cells and texts.
    std::vector<std::string> names;
    std::vector<Cell> cells;
    // Each cell's text, copied into its own string.
    std::vector<std::string> texts;

    const std::string& Text(const std::string& name) const { return texts.at(Index(name)); }
    CellKind Kind(const std::string& name) const { return cells.at(Index(name)).kind; }
    // Linear search by column name; a missing name records a test failure and returns 0, so the
    // test goes on instead of throwing.
    std::size_t Index(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return i;
            }
        }
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

// A capture time `microseconds` after 1970 began.
CaptureTime At(std::int64_t microseconds) {
    // Division truncates toward zero, so a negative remainder moves one second down: -1 µs gives
    // -1 s and 999999 µs, that is 999999000 ns.
    std::int64_t seconds = microseconds / 1'000'000;
    std::int64_t rest = microseconds % 1'000'000;
    if (rest < 0) {
        --seconds;
        rest += 1'000'000;
    }
    return {seconds, static_cast<std::uint32_t>(rest * 1000)};
}

// Fills a fresh row and copies each cell and its text, checking that the row has one cell per
// column name for the layout.
Filled Fill(const SeenDatagram& datagram, CaptureTime first, RowLayout layout) {
    DecodedRow row;
    row.Fill(datagram, first, layout);
    Filled filled{ColumnNames(layout), {}, {}};
    for (std::size_t i = 0; i < row.Size(); ++i) {
        filled.cells.push_back(row[i]);
        filled.texts.emplace_back(row[i].text);
    }
    EXPECT_EQ(filled.cells.size(), filled.names.size());
    return filled;
}

Filled FillPacket(const GaugePacket& packet, RowLayout layout = {}) {
    return Fill(SeenDatagram{{}, {{10, 0, 0, 254}, 65535}, kGaugePacketSize, &packet}, {}, layout);
}

TEST(ColumnNames, NameEveryFieldWithItsUnitAndEveryMarkByItsCaption) {
    const std::vector<std::string> converted = {"capture_time",
                                                "seconds",
                                                "sender",
                                                "sender_port",
                                                "time_ms",
                                                "car",
                                                "flags",
                                                "gear",
                                                "speed_kmh",
                                                "rpm",
                                                "turbo_bar",
                                                "fuel_percent",
                                                "engine_temp_c",
                                                "oil_pressure_bar",
                                                "throttle_percent",
                                                "brake_percent",
                                                "clutch_percent",
                                                "Headlights",
                                                "Pit limiter",
                                                "Full beam",
                                                "Shift light",
                                                "Handbrake",
                                                "Traction control",
                                                "Signal left",
                                                "Signal right",
                                                "Red line",
                                                "Oil warning",
                                                "KM",
                                                "BAR"};
    // The default layout has no file or length column and converts the reals to the units in their
    // names.
    EXPECT_EQ(ColumnNames({}), converted);
    std::vector<std::string> withFile = {"file"};
    withFile.insert(withFile.end(), converted.begin(), converted.end());
    EXPECT_EQ(ColumnNames({.withFile = true}), withFile);

    // Raw with lengths adds one column, "length", at index 4 after capture_time, seconds, sender
    // and sender_port.
    const std::vector<std::string> raw = ColumnNames({.raw = true, .withLength = true});
    ASSERT_EQ(raw.size(), converted.size() + 1);
    EXPECT_EQ(raw[4], "length");
    // With length at 4, time_ms, car, flags and gear take 5 to 8, so the nine reals are at 9 to
    // 17: metres per second and fractions instead of km/h and percent.
    const std::vector<std::string> rawReals(raw.begin() + 9, raw.begin() + 18);
    EXPECT_EQ(rawReals,
              (std::vector<std::string>{"speed_m_s", "rpm", "turbo_bar", "fuel_fraction",
                                        "engine_temp_c", "oil_pressure_bar", "throttle_fraction",
                                        "brake_fraction", "clutch_fraction"}));
}

TEST(DecodedRow, HoldsTheCaptureTheSenderAndEveryField) {
    GaugePacket packet;
    packet.Time = -1;
    packet.Car = u"A\u00e9";
    packet.Flags =
        gauge_flags::kShiftLight | gauge_flags::kHeadlights | gauge_flags::kKilometres | 0x3C00;
    packet.Gear = 255;
    packet.Speed = 10.0F;
    packet.RPM = 850.5F;
    packet.Turbo = 0.1F;
    packet.EngTemp = -5.25F;
    packet.Fuel = 0.5F;
    packet.OilPress = 3.0e38F;
    packet.Throttle = 0.3F;
    packet.Brake = 1.0F;
    packet.Clutch = 0.0F;
    // 2024-02-29 23:59:59.999999 UTC
    const SeenDatagram datagram{At(1709251199999999), {{192, 168, 1, 5}, 51234}, 92, &packet};
    // The first row is 1.5 s before this datagram, so seconds is 1.500000.
    const Filled row = Fill(datagram, At(1709251199999999 - 1'500'000), {});

    EXPECT_EQ(row.Text("capture_time"), "2024-02-29T23:59:59.999999Z");
    EXPECT_EQ(row.Text("seconds"), "1.500000");
    EXPECT_EQ(row.Text("sender"), "192.168.1.5");
    EXPECT_EQ(row.Text("sender_port"), "51234");
    EXPECT_EQ(row.Text("time_ms"), "-1");
    // é, U+00E9, is written as the single byte 0xE9, not as UTF-8.
    EXPECT_EQ(row.Text("car"), "A\xe9");  // one byte per character, as received
    EXPECT_EQ(row.Kind("car"), CellKind::Text);
    EXPECT_EQ(row.Text("flags"), std::to_string(packet.Flags));
    EXPECT_EQ(row.Text("gear"), "255");
    // 10 m/s times 3.6 is 36 km/h, and fuel 0.5 times 100 is 50.
    EXPECT_EQ(row.Text("speed_kmh"), "36");
    EXPECT_EQ(row.Text("rpm"), "850.5");
    EXPECT_EQ(row.Text("turbo_bar"), "0.1");  // the float's shortest form, not the double's
    EXPECT_EQ(row.Text("engine_temp_c"), "-5.25");
    EXPECT_EQ(row.Text("fuel_percent"), "50");
    EXPECT_EQ(row.Text("oil_pressure_bar"), "3e+38");
    // 0.3f widened and scaled in double: the double's digits, as the window computes it.
    EXPECT_EQ(row.Text("throttle_percent"), "30.000001192092896");
    EXPECT_EQ(row.Text("brake_percent"), "100");
    EXPECT_EQ(row.Text("clutch_percent"), "0");

    // Only the three flags set above read 1, and every other caption reads 0.
    for (const char* on : {"Shift light", "Headlights", "KM"}) {
        EXPECT_EQ(row.Text(on), "1") << on;
    }
    for (const char* off : {"Pit limiter", "Full beam", "Handbrake", "Traction control",
                            "Signal left", "Signal right", "Red line", "Oil warning", "BAR"}) {
        EXPECT_EQ(row.Text(off), "0") << off;
    }
}

TEST(DecodedRow, RawGivesTheRealsAsReceived) {
    GaugePacket packet;
    packet.Speed = 10.0F;
    packet.Fuel = 0.3F;
    packet.Throttle = 0.125F;
    const Filled row = FillPacket(packet, {.raw = true});
    EXPECT_EQ(row.Text("speed_m_s"), "10");
    // Raw cells are the float's shortest form, so 0.3F reads "0.3" instead of its widened double
    // digits.
    EXPECT_EQ(row.Text("fuel_fraction"), "0.3");
    EXPECT_EQ(row.Text("throttle_fraction"), "0.125");
}

struct RealCase {
    float value;
    // speed_kmh is the float times 3.6 computed in double, so its text has the double's digits.
    const char* converted;  // as speed_kmh (a double) would show it
    const char* asSent;     // as rpm (a float) would show it
    CellKind kind;
};

TEST(DecodedRow, WritesEachRealInItsShortestFormAndNonFiniteOnesByName) {
    const RealCase cases[] = {
        {kNan, "nan", "nan", CellKind::NonFinite},
        {-kNan, "nan", "nan", CellKind::NonFinite},
        {kInf, "inf", "inf", CellKind::NonFinite},
        {-kInf, "-inf", "-inf", CellKind::NonFinite},
        {-0.0F, "-0", "-0", CellKind::Number},
        {1e-45F, "5.0446744715693416e-45", "1e-45", CellKind::Number},  // the smallest subnormal
        {3.4028235e38F, "1.2250164478987039e+39", "3.4028235e+38", CellKind::Number},
        {123.456F, "444.4416046142578", "123.456", CellKind::Number},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.asSent);
        GaugePacket packet;
        packet.Speed = c.value;
        packet.RPM = c.value;
        const Filled row = FillPacket(packet);
        EXPECT_EQ(row.Text("speed_kmh"), c.converted);
        EXPECT_EQ(row.Text("rpm"), c.asSent);
        EXPECT_EQ(row.Kind("rpm"), c.kind);
        EXPECT_EQ(row.Kind("speed_kmh"), c.kind);
    }
}

// The converted values are the window's own: its text is the %f of the very double
// the row reads back to.
TEST(DecodedRow, ConvertedValuesAreTheOnesTheWindowShows) {
    for (const float value : {10.0F, -2.5F, 0.1F, 0.3F, 1.5F, 33.333F, 3.0e38F, 1e-7F}) {
        SCOPED_TRACE(value);
        GaugePacket packet;
        packet.Speed = value;
        packet.Fuel = value;
        packet.Brake = value;
        const Filled row = FillPacket(packet);
        const GaugeReadout readout = FormatGaugeReadout(packet);
        // Formats a number the way the window shows it, fixed with 6 decimals between prefix and
        // suffix, and widens each ASCII byte to a UTF-16 unit for the comparison.
        const auto windowText = [](double number, const char* prefix, const char* suffix) {
            char buffer[128];
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 6)
                    .ptr;
            const std::string text = prefix + std::string(buffer, end) + suffix;
            return std::u16string(text.begin(), text.end());
        };
        // Parses a cell back into a double; matching the window's text shows the shortest form
        // reproduces that exact double.
        const auto readBack = [](const std::string& text) {
            double number = 0;
            std::from_chars(text.data(), text.data() + text.size(), number);
            return number;
        };
        EXPECT_EQ(readout.Text(ReadoutLine::Speed),
                  windowText(readBack(row.Text("speed_kmh")), "Speed: ", " kmh"));
        EXPECT_EQ(readout.Text(ReadoutLine::Fuel),
                  windowText(readBack(row.Text("fuel_percent")), "Fuel: ", " %"));
        EXPECT_EQ(readout.Text(ReadoutLine::Brake),
                  windowText(readBack(row.Text("brake_percent")), "Brake: ", " %"));
    }
}

struct TimeCase {
    std::int64_t microseconds;
    // Microseconds from the capture's first row to this datagram; a negative value puts the first
    // row after it.
    std::int64_t since;
    const char* captureTime;
    const char* seconds;
};

TEST(DecodedRow, WritesCaptureTimesInUtcAndSecondsExactly) {
    const TimeCase cases[] = {
        {0, 0, "1970-01-01T00:00:00.000000Z", "0.000000"},
        {1, 1, "1970-01-01T00:00:00.000001Z", "0.000001"},
        {951782400000000, 86'400'000'000, "2000-02-29T00:00:00.000000Z", "86400.000000"},
        {4294967295999999, -10, "2106-02-07T06:28:15.999999Z", "-0.000010"},
        {-1, -1'000'001, "1969-12-31T23:59:59.999999Z", "-1.000001"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.captureTime);
        // A datagram of 40 bytes with no packet, so only the time and sender cells matter here.
        const Filled row = Fill(SeenDatagram{At(c.microseconds), {{}, 0}, 40, nullptr},
                                At(c.microseconds - c.since), {});
        EXPECT_EQ(row.Text("capture_time"), c.captureTime);
        EXPECT_EQ(row.Text("seconds"), c.seconds);
    }
}

// A file may stamp a packet at any 64-bit second: ISO 8601 writes the years 0000 to
// 9999 only, so a time outside them is an empty cell, never another year; the
// seconds are exact over the whole range.
TEST(DecodedRow, TimesBeyondTheYearsIsoWritesAreEmptyAndSecondsStayExact) {
    // The extremes show that the seconds difference is computed beyond 64-bit signed range.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    const struct {
        CaptureTime captured;
        CaptureTime first;
        const char* captureTime;  // nullptr: empty
        const char* seconds;
    } cases[] = {
        {{kLastIsoSecond, 999'999'999}, {}, "9999-12-31T23:59:59.999999Z", "253402300799.999999"},
        {{kFirstIsoSecond, 0}, {}, "0000-01-01T00:00:00.000000Z", "-62167219200.000000"},
        {{kLastIsoSecond + 1, 0}, {}, nullptr, "253402300800.000000"},
        {{kFirstIsoSecond - 1, 999'999'999}, {}, nullptr, "-62167219200.000001"},
        // The year 70000, which four digits would wrap to 4464.
        {{2'146'912'156'800, 0}, {}, nullptr, "2146912156800.000000"},
        {{kMost, 999'999'999}, {kLeast, 0}, nullptr, "18446744073709551615.999999"},
        {{kLeast, 0}, {kMost, 999'999'999}, nullptr, "-18446744073709551615.999999"},
        {{kMost, 0}, {kMost, 999'999}, nullptr, "-0.000999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const Filled row = Fill(SeenDatagram{c.captured, {{}, 0}, 40, nullptr}, c.first, {});
        if (c.captureTime == nullptr) {
            // A time outside the years 0000 to 9999 is an Empty cell, never a year written some
            // other way.
            EXPECT_EQ(row.Kind("capture_time"), CellKind::Empty);
        } else {
            EXPECT_EQ(row.Text("capture_time"), c.captureTime);
        }
        EXPECT_EQ(row.Text("seconds"), c.seconds);
    }
}

// One row is filled again for every datagram: nothing of one stays in the next.
TEST(DecodedRow, RefilledRowsKeepNothingOfTheOneBefore) {
    const struct {
        std::int64_t microseconds;
        const char* captureTime;
        std::u16string car;
        const char* carCell;
    } stamps[] = {
        {86'399'999'999, "1970-01-01T23:59:59.999999Z", u"ABCD", "ABCD"},
        {86'400'000'000, "1970-01-02T00:00:00.000000Z", u"X", "X"},
        {86'399'000'000, "1970-01-01T23:59:59.000000Z", u"", ""},
        {951'782'400'000'001, "2000-02-29T00:00:00.000001Z", u"\u00ff\u00fe", "\xff\xfe"},
    };
    // Reused for every stamp below, as a decoder would reuse it for each datagram.
    DecodedRow row;
    // The cars shrink from four characters to none, so any text left over from an earlier fill
    // would show.
    for (const auto& stamp : stamps) {
        SCOPED_TRACE(stamp.captureTime);
        GaugePacket packet;
        packet.Car = stamp.car;
        row.Fill(SeenDatagram{At(stamp.microseconds), {{}, 0}, kGaugePacketSize, &packet}, {}, {});
        // In the default layout, cell 0 is capture_time and cell 5 is car.
        EXPECT_EQ(row[0].text, stamp.captureTime);
        EXPECT_EQ(row[5].text, stamp.carCell);
    }
}

TEST(DecodedRow, AnotherLengthHasItsLengthAndNoFields) {
    const Filled row =
        Fill(SeenDatagram{{}, {{127, 0, 0, 1}, 9}, 96, nullptr}, {}, {.withLength = true});
    // The length column holds the datagram's own size, 96, and the sender is still written.
    EXPECT_EQ(row.Text("length"), "96");
    EXPECT_EQ(row.Text("sender"), "127.0.0.1");
    // Every column from time_ms to the end is Empty with no text, since there is no packet to read
    // fields from.
    for (std::size_t i = row.Index("time_ms"); i < row.names.size(); ++i) {
        EXPECT_EQ(row.cells[i].kind, CellKind::Empty) << row.names[i];
        EXPECT_TRUE(row.texts[i].empty()) << row.names[i];
    }
}

}  // namespace
