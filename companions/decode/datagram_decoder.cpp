#include "companions/decode/datagram_decoder.h"

#include "telemetry/gauge_packet.h"

DatagramDecoder::DatagramDecoder(OutputFormat format, RowLayout layout)
    : m_layout(layout), m_format(format, ColumnNames(layout)) {}

void DatagramDecoder::AppendHeader(std::string& out) const {
    m_format.AppendHeader(out);
}

void DatagramDecoder::Add(std::int64_t capturedMicroseconds,
                          const std::array<std::uint8_t, 4>& source, std::uint16_t sourcePort,
                          std::span<const std::byte> payload, std::string& out) {
    // The window's own decoder: what it would show, field for field.
    const std::optional<GaugePacket> packet = DecodeGaugePacket(payload);
    if (packet) {
        ++m_tally.gaugeDatagrams;
    } else {
        ++m_tally.otherLengths[payload.size()];
        if (!m_layout.withLength) {
            return;
        }
    }
    if (!m_firstMicroseconds) {
        m_firstMicroseconds = capturedMicroseconds;
    }
    const SeenDatagram seen{capturedMicroseconds, source, sourcePort, payload.size(),
                            packet ? &*packet : nullptr};
    m_row.Fill(seen, capturedMicroseconds - *m_firstMicroseconds, m_layout);
    m_format.AppendRow(m_row, out);
}

std::string OtherLengthsText(const DecodeTally& tally, bool written) {
    std::string text;
    for (const auto& [length, count] : tally.otherLengths) {
        text += std::to_string(count) + (count == 1 ? " datagram" : " datagrams") + " of " +
                std::to_string(length) + (length == 1 ? " byte" : " bytes") +
                (written ? ", written without fields: " : ", left out: ");
        if (length == kGaugePacketSize + 4) {
            text +=
                "4 bytes longer than the 92 the window takes, so it ignores them whole.\n"
                "  The sender probably appends an identifier: switch that off in its output "
                "settings.\n";
        } else {
            text += "not this format, and ignored by the window.\n";
        }
    }
    return text;
}
