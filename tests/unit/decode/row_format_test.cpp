#include "companions/decode/row_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// A row of a 92-byte datagram whose car name holds `car`, as CSV and as JSON.
struct Written {
    std::string csv;
    std::string json;
};

// The same layout goes to ColumnNames and to Fill so that the row's cells line up with the names;
// the JSON row always uses the default policy.
Written WriteRow(const GaugePacket& packet, RowLayout layout = {}, TextPolicy policy = {}) {
    const std::vector<std::string> names = ColumnNames(layout);
    DecodedRow row;
    // The empty first member gives a capture time of zero, which prints as the Unix epoch; the 92
    // size makes the row decode the packet.
    row.Fill(SeenDatagram{{}, {{127, 0, 0, 1}, 40001}, kGaugePacketSize, &packet}, {}, layout);
    Written written;
    RowFormat(OutputFormat::Csv, names, policy).AppendRow(row, written.csv);
    RowFormat(OutputFormat::JsonLines, names).AppendRow(row, written.json);
    return written;
}

GaugePacket WithCar(std::u16string car) {
    GaugePacket packet;
    packet.Car = std::move(car);
    return packet;
}

// These are the fixed cells before the car: the time, seconds, the sender's address and port, and
// time_ms. Each one is zero or constant here because every packet field is left at its default.
const std::string kCsvStart = "\"1970-01-01T00:00:00.000000Z\",0.000000,\"127.0.0.1\",40001,0,";
const std::string kJsonStart =
    "{\"capture_time\":\"1970-01-01T00:00:00.000000Z\",\"seconds\":0.000000,"
    "\"sender\":\"127.0.0.1\",\"sender_port\":40001,\"time_ms\":0,\"car\":";

struct CarCase {
    std::u16string car;
    std::string csv;   // the car's cell
    std::string json;  // the car's value
};

TEST(RowFormat, EscapesTheCarNameWhateverBytesItHolds) {
    const CarCase cases[] = {
        {u"", "\"\"", "\"\""},
        {u"ABCD", "\"ABCD\"", "\"ABCD\""},
        {u"a\"b", "\"a\"\"b\"", "\"a\\\"b\""},
        {u"a,b;", "\"a,b;\"", "\"a,b;\""},
        {u"\n\t\\", "\"\n\t\\\"", "\"\\n\\t\\\\\""},
        {u"\x01\x1f\x7f", "\"\x01\x1f\x7f\"", "\"\\u0001\\u001f\x7f\""},
        // Each byte from 0x80 up is the character of its code: two bytes of UTF-8. In
        // JSON the C1 controls (0x80 to 0x9F) are escaped like the C0 ones.
        {u"\u00e9\u00ff\u00a0\u00b5", "\"\xc3\xa9\xc3\xbf\xc2\xa0\xc2\xb5\"",
         "\"\xc3\xa9\xc3\xbf\xc2\xa0\xc2\xb5\""},
        {u"\u0080\u0085\u009f", "\"\xc2\x80\xc2\x85\xc2\x9f\"", "\"\\u0080\\u0085\\u009f\""},
    };
    for (const CarCase& c : cases) {
        SCOPED_TRACE(c.json);
        const Written written = WriteRow(WithCar(c.car));
        // The prefix is compared through the comma after the car cell, so a cell that swallowed or
        // doubled its separator fails too.
        EXPECT_EQ(written.csv.substr(0, kCsvStart.size() + c.csv.size() + 1),
                  kCsvStart + c.csv + ",");
        EXPECT_EQ(written.json.substr(0, kJsonStart.size() + c.json.size() + 1),
                  kJsonStart + c.json + ",");
    }
}

// CSV guards a cell that a spreadsheet would compute with a leading ', and on a
// terminal writes its control characters out; JSON is neither opened by a
// spreadsheet nor left with a raw control.
TEST(RowFormat, GuardsFormulasAndEscapesControlsInCsvAsAsked) {
    // Each case lists one car name under three policies: the default, escapeControls, and
    // guardFormulas turned off.
    const struct {
        std::u16string car;
        std::string guarded;   // the default: to a file or a pipe
        std::string terminal;  // guarded and escaped
        std::string asSent;    // --text-as-sent, to a file
    } cases[] = {
        {u"=1+2", "\"'=1+2\"", "\"'=1+2\"", "\"=1+2\""},
        {u"+A", "\"'+A\"", "\"'+A\"", "\"+A\""},
        {u"-1", "\"'-1\"", "\"'-1\"", "\"-1\""},
        {u"@SUM", "\"'@SUM\"", "\"'@SUM\"", "\"@SUM\""},
        {u"\tA", "\"'\tA\"", "\"'\\x09A\"", "\"\tA\""},
        {u"\rA", "\"'\rA\"", "\"'\\x0dA\"", "\"\rA\""},
        {u"a=b", "\"a=b\"", "\"a=b\"", "\"a=b\""},
        {u"\x1b[8m", "\"\x1b[8m\"", "\"\\x1b[8m\"", "\"\x1b[8m\""},
        {u"\u009b2J",
         "\"\xc2\x9b"
         "2J\"",
         "\"\\x9b"
         "2J\"",
         "\"\xc2\x9b"
         "2J\""},
        {u"\x7f\"\u00e9", "\"\x7f\"\"\xc3\xa9\"", "\"\\x7f\"\"\xc3\xa9\"", "\"\x7f\"\"\xc3\xa9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guarded);
        // The cell runs from the end of the fixed start to the first ",0,0,", which is the zero
        // flags and gear that follow the car. No car name here contains that text, so the search
        // cannot stop inside a cell.
        const auto cell = [&](TextPolicy policy) {
            const std::string csv = WriteRow(WithCar(c.car), {}, policy).csv;
            return csv.substr(kCsvStart.size(), csv.find(",0,0,") - kCsvStart.size());
        };
        // Under the default, a leading =, +, -, @, tab or carriage return gets a ' inside the
        // quotes; "a=b" is untouched because only the first character counts.
        EXPECT_EQ(cell({}), c.guarded);
        // The designated initializer leaves guardFormulas at its default, so the terminal column
        // is guarded and escaped. For example, "\tA" becomes '\x09A, and U+009B, two bytes in
        // UTF-8, becomes the single escape \x9b.
        EXPECT_EQ(cell({.escapeControls = true}), c.terminal);
        EXPECT_EQ(cell({.guardFormulas = false}), c.asSent);
        // escapeControls changes nothing in JSON, which already escapes its controls.
        EXPECT_EQ(WriteRow(WithCar(c.car), {}, {.escapeControls = true}).json,
                  WriteRow(WithCar(c.car)).json);
    }
}

// With several captures, a first column names the file, as given: UTF-8, with its
// bytes that are not UTF-8 as U+FFFD, guarded and escaped as the car name is.
TEST(RowFormat, TheFileColumnHoldsTheNameAsGiven) {
    // withFile puts a file column before every other column.
    const RowLayout layout{.withFile = true};
    const std::vector<std::string> names = ColumnNames(layout);
    DecodedRow row;
    const GaugePacket packet = WithCar(u"A");
    // The row is filled once and reused for every case; only the name given to SetFile changes
    // between them.
    row.Fill(SeenDatagram{{}, {{127, 0, 0, 1}, 40001}, kGaugePacketSize, &packet}, {}, layout);
    const struct {
        std::string name;
        std::string csv;
        std::string terminal;
        std::string json;
    } cases[] = {
        {"drive.pcap", "\"drive.pcap\",", "\"drive.pcap\",", "{\"file\":\"drive.pcap\","},
        {"Fahrt \xc3\xbc\"1\".pcap", "\"Fahrt \xc3\xbc\"\"1\"\".pcap\",",
         "\"Fahrt \xc3\xbc\"\"1\"\".pcap\",", "{\"file\":\"Fahrt \xc3\xbc\\\"1\\\".pcap\","},
        {"=x\x1b\xc2\x85\xff.pcap", "\"'=x\x1b\xc2\x85\xef\xbf\xbd.pcap\",",
         "\"'=x\\x1b\\x85\xef\xbf\xbd.pcap\",", "{\"file\":\"=x\\u001b\\u0085\xef\xbf\xbd.pcap\","},
        {"\xe2\x82\xac\xf0\x9f\x8f\x81\xed\xa0\x80",
         "\"\xe2\x82\xac\xf0\x9f\x8f\x81\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\",",
         "\"\xe2\x82\xac\xf0\x9f\x8f\x81\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\",",
         "{\"file\":\"\xe2\x82\xac\xf0\x9f\x8f\x81\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto write = [&](OutputFormat format, TextPolicy policy) {
            RowFormat rows(format, names, policy, true);
            rows.SetFile(c.name);
            std::string out;
            rows.AppendRow(row, out);
            return out;
        };
        const std::string csv = write(OutputFormat::Csv, {});
        // Bytes that are not UTF-8 become U+FFFD, one per byte: the three trailing bytes of the
        // last name give three replacement characters, while the valid characters before them pass
        // unchanged.
        EXPECT_EQ(csv.substr(0, c.csv.size()), c.csv);
        // After the file cell, the line is exactly the row it would be without the file column.
        EXPECT_EQ(csv.substr(c.csv.size()),
                  kCsvStart + "\"A\",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
        const std::string terminal = write(OutputFormat::Csv, {.escapeControls = true});
        EXPECT_EQ(terminal.substr(0, c.terminal.size()), c.terminal);
        const std::string json = write(OutputFormat::JsonLines, {});
        EXPECT_EQ(json.substr(0, c.json.size()), c.json);
        // In JSON the file key comes first, directly before capture_time.
        EXPECT_EQ(json.substr(c.json.size(), 15), "\"capture_time\":");
    }
}

TEST(RowFormat, WritesWholeLinesOfEveryColumn) {
    GaugePacket packet = WithCar(u"DMX4");
    // 0x8001 prints as 32769 in the flags column and has two bits set, so exactly two of the named
    // flag columns read 1.
    packet.Flags = 0x8001;
    // JSON has no literal for NaN or infinity, so these become the strings "nan" and "-inf", while
    // CSV writes them bare.
    packet.Speed = std::numeric_limits<float>::quiet_NaN();
    packet.Brake = -std::numeric_limits<float>::infinity();
    const Written written = WriteRow(packet);
    EXPECT_EQ(written.csv,
              kCsvStart + "\"DMX4\",32769,0,nan,0,0,0,0,0,0,-inf,0,0,0,0,1,0,0,0,0,0,0,0,1\r\n");
    EXPECT_EQ(written.json,
              kJsonStart +
                  "\"DMX4\",\"flags\":32769,\"gear\":0,\"speed_kmh\":\"nan\",\"rpm\":0,"
                  "\"turbo_bar\":0,\"fuel_percent\":0,\"engine_temp_c\":0,"
                  "\"oil_pressure_bar\":0,\"throttle_percent\":0,\"brake_percent\":\"-inf\","
                  "\"clutch_percent\":0,\"Headlights\":0,\"Pit limiter\":0,\"Full beam\":0,"
                  "\"Shift light\":1,\"Handbrake\":0,\"Traction control\":0,\"Signal left\":0,"
                  "\"Signal right\":0,\"Red line\":0,\"Oil warning\":0,\"KM\":0,\"BAR\":1}\n");
}

// A 96-byte datagram with no packet keeps its capture, sender and length cells. Every decoded cell
// is empty in CSV (the 25 commas) and null in JSON.
TEST(RowFormat, AnotherLengthIsEmptyInCsvAndNullInJson) {
    const RowLayout layout{.withLength = true};
    const std::vector<std::string> names = ColumnNames(layout);
    DecodedRow row;
    row.Fill(SeenDatagram{{}, {{127, 0, 0, 1}, 7}, 96, nullptr}, {}, layout);
    std::string csv;
    RowFormat(OutputFormat::Csv, names).AppendRow(row, csv);
    EXPECT_EQ(csv, "\"1970-01-01T00:00:00.000000Z\",0.000000,\"127.0.0.1\",7,96" +
                       std::string(25, ',') + "\r\n");
    std::string json;
    RowFormat(OutputFormat::JsonLines, names).AppendRow(row, json);
    EXPECT_NE(json.find("\"length\":96,\"time_ms\":null,\"car\":null,"), std::string::npos);
    EXPECT_TRUE(json.ends_with("\"BAR\":null}\n"));
}

TEST(RowFormat, OnlyCsvHasAHeader) {
    // In the header, only names that hold a comma or a quote are quoted, with quotes doubled; a
    // space alone does not force quoting.
    const std::vector<std::string> names = {"a", "b c", "d,e", "f\"g"};
    std::string csv;
    RowFormat(OutputFormat::Csv, names).AppendHeader(csv);
    EXPECT_EQ(csv, "a,b c,\"d,e\",\"f\"\"g\"\r\n");
    std::string json;
    RowFormat(OutputFormat::JsonLines, names).AppendHeader(json);
    EXPECT_EQ(json, "");
}

}  // namespace
