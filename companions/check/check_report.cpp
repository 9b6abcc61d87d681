/*
 * Formats the report after listening. It starts with a header line. When nothing arrived over
 * IPv4, it then gives either the IPv6 note or the checklist. Otherwise it gives the sender table,
 * a size legend, the last gauge readout, the advice notes and a verdict, each set off by a blank
 * line, with empty notes dropped. CheckExitStatus turns the same tally into the exit status the
 * usage text lists.
 */
#include "companions/check/check_report.h"

#include <algorithm>
#include <set>

#include "companions/check/check_advice.h"
#include "companions/check/readout_text.h"
#include "companions/check/report_text.h"
#include "companions/check/wrapped_text.h"
#include "companions/common/address_text.h"
#include "companions/common/list_text.h"
#include "companions/common/terminal_text.h"
#include "readout/gauge_readout.h"
#include "telemetry/gauge_packet.h"

namespace {

const std::string kPort = std::to_string(kGaugePort);

// right=true pads on the left, which right-aligns the number columns; text longer than the width
// is left whole, not cut.
std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() < width) {
        text.insert(right ? text.begin() : text.end(), width - text.size(), ' ');
    }
    return text;
}

// "1 of 91 bytes", "5 of 92 bytes", ...: the entries of a row's Sizes column.
std::vector<std::string> SizesText(const SenderRecord& record) {
    std::vector<std::string> sizes;
    // The entries follow countBySize's own key order; sizes the record does not count one by one
    // are summed into otherSizes.
    for (const auto& [size, count] : record.countBySize) {
        sizes.push_back(std::to_string(count) + " of " + std::to_string(size) + " bytes");
    }
    if (record.otherSizes > 0) {
        sizes.push_back(std::to_string(record.otherSizes) + " of other sizes");
    }
    return sizes;
}

// `start` (the row up to its Sizes column) and the sizes after it, those that do not
// fit going on below in their column, whole.
std::string RowWithSizes(const std::string& start, const std::vector<std::string>& sizes) {
    // Breaks between entries only after the first entry of a line, so an entry wider than
    // kReportWidth still goes out whole. Continuation lines are indented by start.size() so the
    // entries stay in the Sizes column.
    std::string row = start;
    std::size_t width = start.size();
    bool lineStart = true;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string entry = sizes[i] + (i + 1 < sizes.size() ? "," : "");
        if (!lineStart && width + 1 + entry.size() > kReportWidth) {
            row += '\n';
            row.append(start.size(), ' ');
            width = start.size();
            lineStart = true;
        }
        if (!lineStart) {
            row += ' ';
            ++width;
        }
        row += entry;
        width += entry.size();
        lineStart = false;
    }
    return row + "\n";
}

std::string SenderTable(const SenderTally& tally) {
    struct Row {
        std::string sender, count, rate;
        std::vector<std::string> sizes;
    };
    // The header row is measured and padded like the data rows, so column widths also fit the
    // titles.
    std::vector<Row> rows{{"From", "Datagrams", "Rate", {"Sizes"}}};
    std::int64_t shown = 0;
    for (const SenderRecord* record : ReportedSenders(tally)) {
        const auto rate = record->Rate();
        // A rate needs two datagrams some time apart; otherwise the column stays empty.
        rows.push_back({EndpointText(record->sender), std::to_string(record->count),
                        rate ? RateText(*rate) : "", SizesText(*record)});
        shown += record->count;
    }
    std::size_t senderWidth = 0, countWidth = 0, rateWidth = 0;
    for (const Row& row : rows) {
        senderWidth = std::max(senderWidth, row.sender.size());
        countWidth = std::max(countWidth, row.count.size());
        rateWidth = std::max(rateWidth, row.rate.size());
    }
    std::string table;
    for (const Row& row : rows) {
        table += RowWithSizes(Padded(row.sender, senderWidth, false) + "  " +
                                  Padded(row.count, countWidth, true) + "  " +
                                  Padded(row.rate, rateWidth, true) + "  ",
                              row.sizes);
    }
    // Counts the recorded senders the table left out plus those the tally never recorded. For
    // example, 5 recorded, 3 reported and 2 others give 5 + 1 - 4 + 2 = 4. Total() - shown is
    // their datagrams.
    const auto more =
        static_cast<std::int64_t>(tally.Senders().size() + 1 - rows.size()) + tally.OtherSenders();
    if (more > 0) {
        table += "and " + Counted(more, "more sender", "more senders") + ", with " +
                 Counted(tally.Total() - shown, "datagram", "datagrams") + "\n";
    }
    return table;
}

// What the sizes in the table mean; sizes outside it are all "not this format"
// unless they are 92 or 96, which have lines of their own whenever they came.
std::string SizeLegend(const SenderTally& tally) {
    // A std::set keeps each size once and in ascending order, so the legend lists each size a
    // single time.
    std::set<std::size_t> sizes;
    for (const SenderRecord* record : ReportedSenders(tally)) {
        for (const auto& entry : record->countBySize) {
            sizes.insert(entry.first);
        }
    }
    // The 92-byte and 96-byte lines are added whenever such datagrams came, even from senders the
    // table left out.
    if (tally.GaugeCount() > 0) {
        sizes.insert(kGaugePacketSize);
    }
    if (tally.IdentifierCount() > 0) {
        sizes.insert(kGaugePacketSize + 4);
    }
    std::string legend;
    for (const std::size_t size : sizes) {
        legend += std::to_string(size) + " bytes: " + SizeMeaning(size) + "\n";
    }
    return WrapLines(legend);
}

std::string LastReadout(const LastGaugeDatagram& last) {
    // A datagram that does not decode yields no readout lines.
    const auto packet = DecodeGaugePacket(last.bytes);
    if (!packet) {
        return {};
    }
    const GaugeReadout readout = FormatGaugeReadout(*packet);
    std::string text =
        "The last datagram of 92 bytes, from " + EndpointText(last.sender) + ", shows:\n";
    // The car's name is the sender's own bytes: its control characters are shown,
    // not obeyed.
    for (const std::string& line : ReadoutLines(readout)) {
        text += EscapeControls(line) + "\n";
    }
    const std::vector<std::string> marks = MarksOn(readout);
    const std::string captions = Listed(marks);
    text += WrapLine("Marks on: " + (captions.empty() ? std::string("none") : captions), 10);
    return text;
}

std::string Verdict(const SenderTally& tally) {
    const std::int64_t others = tally.Total() - tally.GaugeCount();
    if (tally.GaugeCount() > 0) {
        std::string verdict = "Verdict: the window would show these datagrams (" +
                              Counted(tally.GaugeCount(), "datagram", "datagrams") +
                              " of 92 bytes)";
        if (others > 0) {
            verdict += ".\nIt ignores the " + std::to_string(others) + " of other sizes";
        }
        return verdict + ".\n";
    }
    std::string verdict =
        "Verdict: datagrams arrive, but none of 92 bytes, so the window shows nothing.\n";
    // Identifier datagrams have their own fix, given before the advice about the format.
    if (tally.IdentifierCount() > 0) {
        verdict += "Switch off the identifier the sender appends.\n";
    }
    const std::int64_t notIdentified = tally.Total() - tally.IdentifierCount();
    // When more datagrams lack an identifier than are empty, some carried another format. For
    // example, with Total 10, identifiers 4 and empty 6, notIdentified is 6, which is not above 6,
    // so the empty-datagram wording is chosen.
    if (notIdentified > 0) {
        verdict += WrapLines(
            std::string(notIdentified > tally.EmptyCount()
                            ? "The sender sends another telemetry format than this one"
                            : "Empty datagrams carry no telemetry: the sender sends none of "
                              "this format") +
            ". In its telemetry (UDP output) settings, look for the format, mode or protocol "
            "it sends, and choose the dashboard datagram of 92 bytes.\n");
    }
    return verdict;
}

}  // namespace

std::string SizeMeaning(std::size_t size) {
    if (size == kGaugePacketSize) {
        return "the window shows them.";
    }
    // The answer spans two lines, the second indented, and SizeLegend wraps the whole legend
    // afterwards.
    if (size == kGaugePacketSize + 4) {
        return "4 bytes more than the 92 the window takes, so it ignores them whole.\n"
               "  The sender probably appends an identifier: switch that off in its settings.";
    }
    if (size == 0) {
        return "empty, with no telemetry in them, and ignored.";
    }
    return "not this format, and ignored.";
}

std::string FormatCheckReport(const SenderTally& tally, const CheckSetting& setting) {
    std::string report = "Listened on 0.0.0.0:" + kPort + " for " + SecondsText(setting.listened) +
                         (setting.interrupted ? ", until interrupted" : "") + ".\n";
    const std::string ipv6 = IPv6Note(tally, setting);
    // Total() counts IPv4 datagrams only, so an IPv6-only run lands here and gets the IPv6 note
    // and its own verdict instead of the checklist.
    if (tally.Total() == 0) {
        if (!ipv6.empty()) {
            report += '\n';
            report += ipv6;
            report += "\nVerdict: nothing arrived over IPv4, so the window shows nothing.\n";
            return report;
        }
        return report + "\n" + Checklist(setting);
    }
    // Appended piece by piece: GCC 12 takes a chain of '+' on the literal "\n" for
    // an overlapping copy and warns (-Wrestrict) where there is none.
    for (const std::string& piece : {SenderTable(tally), SizeLegend(tally)}) {
        report += '\n';
        report += piece;
    }
    if (tally.LastGauge()) {
        report += '\n';
        report += LastReadout(*tally.LastGauge());
    }
    // The notes keep this fixed order, and each is skipped with its blank line when it is empty.
    for (const std::string& piece :
         {FastSendersNote(tally, setting.queueDatagrams), TwoSendersWarning(tally), ipv6}) {
        if (!piece.empty()) {
            report += '\n';
            report += piece;
        }
    }
    report += '\n';
    report += Verdict(tally);
    return report;
}

// Any 92-byte datagram decides the status. Datagrams that arrived only over IPv6 get the same
// status as IPv4 datagrams of other sizes.
int CheckExitStatus(const SenderTally& tally) {
    if (tally.GaugeCount() > 0) {
        return kExitGaugeDatagrams;
    }
    // Datagrams over IPv6 arrived, but not where the window listens.
    return tally.Total() > 0 || tally.IPv6().count > 0 ? kExitOtherSizesOrIPv6Only : kExitNothing;
}
