#include "companions/decode/datagram_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "telemetry/gauge_datagram_writer.h"

namespace {

std::vector<std::byte> Datagram(std::int32_t time) {
    GaugePacket packet;
    packet.Time = time;
    packet.Car = u"AB";
    const auto bytes = EncodeGaugeDatagram(packet);
    return {bytes.begin(), bytes.end()};
}

std::size_t Lines(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

TEST(DatagramDecoder, RowsForGaugeDatagramsAndCountsForTheOthers) {
    for (const bool withLength : {false, true}) {
        SCOPED_TRACE(withLength);
        DatagramDecoder decoder(OutputFormat::Csv, {.withLength = withLength});
        std::string out;
        decoder.AppendHeader(out);
        const std::array<std::uint8_t, 4> source = {127, 0, 0, 1};
        // The first datagram is another length: with rows for those, seconds count from it.
        decoder.Add(5'000'000, source, 1, std::vector<std::byte>(96), out);
        decoder.Add(6'000'000, source, 1, Datagram(7), out);
        decoder.Add(6'500'000, source, 1, std::vector<std::byte>(0), out);
        decoder.Add(7'250'000, source, 1, Datagram(8), out);
        decoder.Add(8'000'000, source, 1, std::vector<std::byte>(96), out);

        EXPECT_EQ(decoder.Tally().gaugeDatagrams, 2);
        EXPECT_EQ(decoder.Tally().otherLengths,
                  (std::map<std::size_t, std::int64_t>{{0, 1}, {96, 2}}));
        EXPECT_EQ(Lines(out), withLength ? 6U : 3U);
        const std::string firstGaugeSeconds = withLength ? ",1.000000," : ",0.000000,";
        EXPECT_NE(
            out.find(firstGaugeSeconds + "\"127.0.0.1\",1," + (withLength ? "92," : "") + "7,"),
            std::string::npos)
            << out;
    }
}

TEST(OtherLengthsText, SaysEachSizeAndTheIdentifierHint) {
    DecodeTally tally;
    EXPECT_EQ(OtherLengthsText(tally, false), "");
    tally.otherLengths = {{1, 1}, {96, 3}};
    EXPECT_EQ(OtherLengthsText(tally, false),
              "1 datagram of 1 byte, left out: not this format, and ignored by the window.\n"
              "3 datagrams of 96 bytes, left out: 4 bytes longer than the 92 the window takes, "
              "so it ignores them whole.\n"
              "  The sender probably appends an identifier: switch that off in its output "
              "settings.\n");
    EXPECT_NE(OtherLengthsText(tally, true).find("3 datagrams of 96 bytes, written without fields"),
              std::string::npos);
}

}  // namespace
