/*
 * Turns each captured datagram into one formatted row through the window's gauge packet decoder,
 * and tallies what it saw for the closing notes. StartCapture comes before a capture's first Add,
 * since it resets the time that later rows are measured from. The two text functions turn a tally
 * into messages: one about lengths that are not this format, one about times that ISO 8601 cannot
 * write.
 */
#include "companions/decode/datagram_decoder.h"

#include <algorithm>

#include "companions/common/list_text.h"
#include "telemetry/gauge_packet.h"

namespace {

// The sizes of other lengths named one by one; the rest are summed up in a line.
constexpr std::size_t kSizesNamed = 5;

}  // namespace

// The format is given the layout's column names and whether a file column is written.
DatagramDecoder::DatagramDecoder(OutputFormat format, RowLayout layout, TextPolicy policy)
    : m_layout(layout), m_format(format, ColumnNames(layout), policy, layout.withFile) {}

void DatagramDecoder::AppendHeader(std::string& out) const {
    m_format.AppendHeader(out);
}

void DatagramDecoder::StartCapture(std::string_view path) {
    // Times in a new capture count from that capture's own first row.
    m_first.reset();
    if (m_layout.withFile) {
        m_format.SetFile(path);
    }
}

void DatagramDecoder::Add(CaptureTime captured, const Ipv4Endpoint& source,
                          std::span<const std::byte> payload, std::string& out) {
    // The window's own decoder: what it would show, field for field.
    const std::optional<GaugePacket> packet = DecodeGaugePacket(payload);
    // A datagram that is no gauge packet is still counted by its length, but it makes a row only
    // when the layout has a length column.
    if (packet) {
        ++m_tally.gaugeDatagrams;
    } else {
        ++m_tally.otherLengths[payload.size()];
        if (!m_layout.withLength) {
            return;
        }
    }
    // The first row kept sets the base time, not the first datagram read, since skipped datagrams
    // have already returned.
    if (!m_first) {
        m_first = captured;
    }
    if (captured.seconds < kFirstIsoSecond || captured.seconds > kLastIsoSecond) {
        // Post-increment: only the first such row's time is kept, as the one the message cites.
        if (m_tally.timesBeyondIso++ == 0) {
            m_tally.firstTimeBeyondIso = captured;
        }
    }
    // The packet pointer is null for a datagram that did not decode; otherwise it points into the
    // local optional and is valid only during this call.
    const SeenDatagram seen{captured, source, payload.size(), packet ? &*packet : nullptr};
    m_row.Fill(seen, *m_first, m_layout);
    m_format.AppendRow(m_row, out);
}

std::string OtherLengthsText(const DecodeTally& tally, bool written) {
    std::vector<std::pair<std::size_t, std::int64_t>> sizes(tally.otherLengths.begin(),
                                                            tally.otherLengths.end());
    // The busiest first; of as many, the shorter.
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    // At most five sizes get a line each: with 40 datagrams of one length and 3 of another, the 40
    // come first.
    for (std::size_t i = 0; i < sizes.size() && i < kSizesNamed; ++i) {
        const auto [length, count] = sizes[i];
        text += Counted(count, "datagram", "datagrams") + " of " +
                Counted(static_cast<std::int64_t>(length), "byte", "bytes") +
                (written ? ", written without fields: " : ", left out: ");
        // A length exactly four past the packet size gets the hint about an appended identifier,
        // and every other length gets the plain line.
        if (length == kGaugePacketSize + 4) {
            text +=
                "4 bytes longer than the 92 the window takes, so it ignores them whole.\n"
                "  The sender probably appends an identifier: switch that off in its output "
                "settings.\n";
        } else {
            text += "not this format, and ignored by the window.\n";
        }
    }
    // Sizes beyond the fifth are summed into one line: eight sizes give "and 3 more sizes" with
    // their datagrams added up.
    if (sizes.size() > kSizesNamed) {
        std::int64_t rest = 0;
        for (std::size_t i = kSizesNamed; i < sizes.size(); ++i) {
            rest += sizes[i].second;
        }
        text += "and " +
                Counted(static_cast<std::int64_t>(sizes.size() - kSizesNamed), "more size",
                        "more sizes") +
                ": " + Counted(rest, "datagram", "datagrams") +
                (written ? ", written without fields" : ", left out") +
                ", not this format either.\n";
    }
    return text;
}

std::string TimesBeyondIsoText(const DecodeTally& tally) {
    // With no such rows there is no message.
    if (tally.timesBeyondIso == 0) {
        return {};
    }
    // Cites the seconds from 1970 of the first such row, as kept by Add.
    return "capture_time is empty in " + Counted(tally.timesBeyondIso, "row", "rows") +
           ": the capture stamps them outside the years 0000 to 9999, which ISO 8601 "
           "cannot write (the first " +
           std::to_string(tally.firstTimeBeyondIso.seconds) + " s from 1970)";
}
