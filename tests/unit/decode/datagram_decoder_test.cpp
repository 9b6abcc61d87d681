/*
 * Drives DatagramDecoder with made-up captures and checks both the CSV or JSON Lines text it
 * appends and the tally it keeps, then checks the summary texts built from a tally. Each capture
 * is opened with StartCapture before its datagrams go to Add, which appends that datagram's row,
 * if any, to the caller's string; AppendHeader writes the column line first. Gauge datagrams come
 * from EncodeGaugeDatagram, while zero-filled vectors of other sizes stand for datagrams of
 * another length, which are counted by size and become rows only when lengths are asked for.
 */
#include "companions/decode/datagram_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "telemetry/gauge_datagram_writer.h"

namespace {

// Encodes a gauge packet with the given Time and the car "AB" and copies the encoded bytes into a
// vector, the form Add takes.
std::vector<std::byte> Datagram(std::int32_t time) {
    GaugePacket packet;
    packet.Time = time;
    packet.Car = u"AB";
    const auto bytes = EncodeGaugeDatagram(packet);
    return {bytes.begin(), bytes.end()};
}

// Counts newline characters, so each header or row line that ends in a newline counts once.
std::size_t Lines(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

TEST(DatagramDecoder, RowsForGaugeDatagramsAndCountsForTheOthers) {
    // Runs once with rows only for gauge datagrams and once with rows for every length, to show
    // how the first row moves the seconds origin.
    for (const bool withLength : {false, true}) {
        SCOPED_TRACE(withLength);
        DatagramDecoder decoder(OutputFormat::Csv, {.withLength = withLength});
        std::string out;
        decoder.AppendHeader(out);
        const std::array<std::uint8_t, 4> source = {127, 0, 0, 1};
        // The first datagram is another length: with rows for those, seconds count from it.
        decoder.StartCapture("a.pcap");
        // 96 zero bytes are not the gauge length, so this only adds to the 96-byte count unless
        // lengths are written.
        decoder.Add({5, 0}, {source, 1}, std::vector<std::byte>(96), out);
        decoder.Add({6, 0}, {source, 1}, Datagram(7), out);
        // A zero-length datagram is counted under size 0.
        decoder.Add({6, 500'000'000}, {source, 1}, std::vector<std::byte>(0), out);
        decoder.Add({7, 250'000'000}, {source, 1}, Datagram(8), out);
        decoder.Add({8, 0}, {source, 1}, std::vector<std::byte>(96), out);

        EXPECT_EQ(decoder.Tally().gaugeDatagrams, 2);
        EXPECT_EQ(decoder.Tally().otherLengths,
                  (std::map<std::size_t, std::int64_t>{{0, 1}, {96, 2}}));
        // Header plus 2 gauge rows gives 3 lines; with lengths, all 5 datagrams make rows, giving
        // 6.
        EXPECT_EQ(Lines(out), withLength ? 6U : 3U);
        // With lengths, the 96-byte datagram at 5 s is the first row, so the gauge at 6 s is
        // 1.000000; without, that gauge row is first and gets 0.000000.
        const std::string firstGaugeSeconds = withLength ? ",1.000000," : ",0.000000,";
        // The gauge row reads the quoted sender, port 1, the length 92 only when lengths are on,
        // then time_ms 7.
        EXPECT_NE(
            out.find(firstGaugeSeconds + "\"127.0.0.1\",1," + (withLength ? "92," : "") + "7,"),
            std::string::npos)
            << out;
    }
}

// With several captures each row names its file, and the seconds start again at
// each file's first row, whatever the files' times.
TEST(DatagramDecoder, CountsSecondsFromEachCapturesFirstRow) {
    // withFile adds a file column naming the capture passed to StartCapture.
    DatagramDecoder decoder(OutputFormat::Csv, {.withFile = true});
    std::string out;
    decoder.AppendHeader(out);
    const std::array<std::uint8_t, 4> source = {10, 0, 0, 2};
    decoder.StartCapture("later.pcap");
    decoder.Add({2'000'000'000, 0}, {source, 1}, Datagram(1), out);
    decoder.Add({2'000'000'001, 0}, {source, 1}, Datagram(2), out);
    decoder.StartCapture("earlier.pcapng");
    // The second capture's first row is the origin again, though its time lies long before the
    // first capture's.
    decoder.Add({1'000'000'000, 250'000'000}, {source, 1}, Datagram(3), out);
    // A row earlier than its capture's first row gets negative seconds: 40.0 minus 40.25 gives
    // -0.250000.
    decoder.Add({1'000'000'000, 0}, {source, 1}, Datagram(4), out);
    const std::vector<std::string> starts = {
        "file,capture_time,seconds,", "\"later.pcap\",\"2033-05-18T03:33:20.000000Z\",0.000000,",
        "\"later.pcap\",\"2033-05-18T03:33:21.000000Z\",1.000000,",
        "\"earlier.pcapng\",\"2001-09-09T01:46:40.250000Z\",0.000000,",
        "\"earlier.pcapng\",\"2001-09-09T01:46:40.000000Z\",-0.250000,"};
    // Compares the start of each output line, then moves past its newline; ending exactly at the
    // output's size shows there is no extra line.
    std::size_t at = 0;
    for (const std::string& start : starts) {
        EXPECT_EQ(out.substr(at, start.size()), start);
        at = out.find('\n', at) + 1;
    }
    EXPECT_EQ(at, out.size());
}

// A time ISO 8601 cannot write leaves its cell empty, and is said once, with the
// first such stamp, however many rows have one.
TEST(DatagramDecoder, CountsTheTimesIsoCannotWrite) {
    DatagramDecoder decoder(OutputFormat::JsonLines, {});
    std::string out;
    decoder.StartCapture("far.pcapng");
    // One second past the last ISO second: the cell is null, and the row is still the origin, so
    // its seconds are 0.
    decoder.Add({kLastIsoSecond + 1, 0}, {{}, 1}, Datagram(1), out);
    // Counted from that first row, the epoch comes out at -(kLastIsoSecond + 1), that is
    // -253402300800 seconds.
    decoder.Add({0, 0}, {{}, 1}, Datagram(2), out);
    // The least 64-bit second is also beyond ISO, so two such rows are counted, while the text
    // names only the first stamp.
    decoder.Add({std::numeric_limits<std::int64_t>::min(), 0}, {{}, 1}, Datagram(3), out);
    EXPECT_EQ(decoder.Tally().timesBeyondIso, 2);
    EXPECT_EQ(out.find("{\"capture_time\":null,\"seconds\":0.000000,"), 0U) << out;
    EXPECT_NE(
        out.find(
            "{\"capture_time\":\"1970-01-01T00:00:00.000000Z\",\"seconds\":-253402300800.000000,"),
        std::string::npos);
    EXPECT_EQ(TimesBeyondIsoText(decoder.Tally()),
              "capture_time is empty in 2 rows: the capture stamps them outside the years 0000 "
              "to 9999, which ISO 8601 cannot write (the first 253402300800 s from 1970)");
    // With nothing counted, there is no text to show.
    EXPECT_EQ(TimesBeyondIsoText(DecodeTally{}), "");
}

// However many sizes there are, the busiest few are named and the rest summed up.
TEST(OtherLengthsText, NamesTheBusiestSizesAndSumsUpTheRest) {
    DecodeTally tally;
    // 65000 sizes from 100 to 65099 each get one datagram, so only a summary line can stand for
    // most of them.
    for (std::size_t length = 100; length < 65'100; ++length) {
        tally.otherLengths[length] = 1;
    }
    tally.otherLengths[96] = 50;
    tally.otherLengths[64] = 7;
    // This overwrites the 1 set for size 200 above, tying it with 64 at 7.
    tally.otherLengths[200] = 7;
    const std::string text = OtherLengthsText(tally, false);
    // 96, 64, 200, 100 and one more size are named, the 96 line adds the identifier hint line, and
    // the summary is last: 7 newlines. 65002 sizes minus 5 named leaves 64997.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
    EXPECT_EQ(text.find("50 datagrams of 96 bytes, left out: 4 bytes longer"), 0U);
    const std::size_t sevenOf64 = text.find("\n7 datagrams of 64 bytes");
    const std::size_t sevenOf200 = text.find("\n7 datagrams of 200 bytes");
    EXPECT_NE(sevenOf64, std::string::npos);
    // At equal counts the smaller size comes first.
    EXPECT_LT(sevenOf64, sevenOf200);
    EXPECT_NE(text.find("\n1 datagram of 100 bytes, left out"), std::string::npos);
    EXPECT_TRUE(
        text.ends_with("\nand 64997 more sizes: 64997 datagrams, left out, not this "
                       "format either.\n"))
        << text;
}

TEST(OtherLengthsText, SaysEachSizeAndTheIdentifierHint) {
    DecodeTally tally;
    // An empty tally gives no text.
    EXPECT_EQ(OtherLengthsText(tally, false), "");
    tally.otherLengths = {{1, 1}, {96, 3}};
    // Sizes come busiest first; 96 bytes is 4 over the 92 the window takes and gets the identifier
    // hint, while 1 byte is simply not this format.
    EXPECT_EQ(OtherLengthsText(tally, false),
              "3 datagrams of 96 bytes, left out: 4 bytes longer than the 92 the window takes, "
              "so it ignores them whole.\n"
              "  The sender probably appends an identifier: switch that off in its output "
              "settings.\n"
              "1 datagram of 1 byte, left out: not this format, and ignored by the window.\n");
    // With all lengths written, the 96-byte line says those datagrams became rows without fields
    // instead of being left out.
    EXPECT_NE(OtherLengthsText(tally, true).find("3 datagrams of 96 bytes, written without fields"),
              std::string::npos);
}

}  // namespace
