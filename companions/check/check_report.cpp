#include "companions/check/check_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "companions/check/readout_text.h"
#include "readout/gauge_readout.h"

namespace {

const std::string kPort = std::to_string(kGaugePort);

std::string SecondsText(std::chrono::duration<double> seconds) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.1f s", seconds.count());
    return text.data();
}

std::string RateText(double perSecond) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.1f/s", perSecond);
    return text.data();
}

std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() < width) {
        text.insert(right ? text.begin() : text.end(), width - text.size(), ' ');
    }
    return text;
}

std::string Plural(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string SizesText(const SenderRecord& record) {
    std::string text;
    for (const auto& [size, count] : record.countBySize) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " of " + std::to_string(size) +
                " bytes";
    }
    return text;
}

std::string SenderTable(const SenderTally& tally) {
    struct Row {
        std::string sender, count, rate, sizes;
    };
    std::vector<Row> rows{{"From", "Datagrams", "Rate", "Sizes"}};
    for (const SenderRecord& record : tally.Senders()) {
        const auto rate = record.Rate();
        rows.push_back({SenderText(record.sender), std::to_string(record.count),
                        rate ? RateText(*rate) : "-", SizesText(record)});
    }
    std::size_t senderWidth = 0, countWidth = 0, rateWidth = 0;
    for (const Row& row : rows) {
        senderWidth = std::max(senderWidth, row.sender.size());
        countWidth = std::max(countWidth, row.count.size());
        rateWidth = std::max(rateWidth, row.rate.size());
    }
    std::string table;
    for (const Row& row : rows) {
        table += Padded(row.sender, senderWidth, false) + "  " +
                 Padded(row.count, countWidth, true) + "  " + Padded(row.rate, rateWidth, true) +
                 "  " + row.sizes + "\n";
    }
    return table;
}

std::string SizeLegend(const SenderTally& tally) {
    std::set<std::size_t> sizes;
    for (const SenderRecord& record : tally.Senders()) {
        for (const auto& entry : record.countBySize) {
            sizes.insert(entry.first);
        }
    }
    std::string legend;
    for (const std::size_t size : sizes) {
        legend += std::to_string(size) + " bytes: " + SizeMeaning(size) + "\n";
    }
    return legend;
}

std::string LastReadout(const LastGaugeDatagram& last) {
    const auto packet = DecodeGaugePacket(last.bytes);
    if (!packet) {
        return {};
    }
    const GaugeReadout readout = FormatGaugeReadout(*packet);
    std::string text =
        "The last datagram of 92 bytes, from " + SenderText(last.sender) + ", shows:\n";
    for (const std::string& line : ReadoutLines(readout)) {
        text += line + "\n";
    }
    const std::vector<std::string> marks = MarksOn(readout);
    std::string captions;
    for (const std::string& caption : marks) {
        captions += (captions.empty() ? "" : ", ") + caption;
    }
    text += "Marks on: " + (captions.empty() ? std::string("none") : captions) + "\n";
    return text;
}

std::string Verdict(const SenderTally& tally) {
    const std::int64_t others = tally.Total() - tally.GaugeCount();
    if (tally.GaugeCount() > 0) {
        std::string verdict = "Verdict: the window would show these datagrams (" +
                              Plural(tally.GaugeCount(), "datagram", "datagrams") + " of 92 bytes)";
        if (others > 0) {
            verdict += ".\nIt ignores the " + std::to_string(others) + " of other sizes";
        }
        return verdict + ".\n";
    }
    bool identifier = false;
    for (const SenderRecord& record : tally.Senders()) {
        identifier = identifier || record.countBySize.contains(kGaugePacketSize + 4);
    }
    return std::string(
               "Verdict: datagrams arrive, but none of 92 bytes, so the window shows "
               "nothing.") +
           (identifier ? "\nSwitch off the identifier the sender appends." : "") + "\n";
}

std::string Checklist(const CheckSetting& setting) {
    std::string addresses;
    for (const std::string& address : setting.localAddresses) {
        addresses += (addresses.empty() ? "" : ", ") + address;
    }
    std::string text =
        "Nothing arrived on UDP port " + kPort + " in " + SecondsText(setting.listened) +
        ". Check:\n"
        "1. The sender aims at this machine, UDP port " +
        kPort +
        ": 127.0.0.1 when it runs here,\n"
        "   otherwise " +
        (addresses.empty() ? std::string("an address of this machine (it has none but "
                                         "loopback now)")
                           : "an address of this machine: " + addresses) +
        ".\n"
        "2. The firewall lets UDP port " +
        kPort + " in:\n";
    if (setting.system == HostSystem::Linux) {
        text += "   ufw:        sudo ufw allow Dashmere   (or: sudo ufw allow " + kPort +
                "/udp)\n"
                "   firewalld:  sudo firewall-cmd --add-service=dashmere\n"
                "               sudo firewall-cmd --permanent --add-service=dashmere   (kept)\n"
                "               (or: --add-port=" +
                kPort + "/udp, with and without --permanent)\n";
    } else {
        text +=
            "   netsh advfirewall firewall add rule name=\"Dashmere\" dir=in action=allow "
            "protocol=UDP localport=" +
            kPort + "\n";
    }
    text +=
        "3. No other program is on the port when the window starts: none was during\n"
        "   this check, but another telemetry tool or a second Dashmere started first\n"
        "   takes the datagrams.\n";
    return text;
}

}  // namespace

std::string SenderText(const SenderAddress& sender) {
    const auto& a = sender.address;
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]) + ":" + std::to_string(sender.port);
}

std::string SizeMeaning(std::size_t size) {
    if (size == kGaugePacketSize) {
        return "the window shows them.";
    }
    if (size == kGaugePacketSize + 4) {
        return "4 bytes longer than the 92 the window takes, so it ignores them whole.\n"
               "  The sender probably appends an identifier: switch that off in its output "
               "settings.";
    }
    return "not this format, and ignored.";
}

std::string FormatCheckReport(const SenderTally& tally, const CheckSetting& setting) {
    std::string report = "Listened on 0.0.0.0:" + kPort + " for " + SecondsText(setting.listened) +
                         (setting.interrupted ? ", until interrupted" : "") + ".\n";
    if (tally.Total() == 0) {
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
    report += '\n';
    report += Verdict(tally);
    return report;
}

int CheckExitStatus(const SenderTally& tally) {
    if (tally.GaugeCount() > 0) {
        return kExitGaugeDatagrams;
    }
    return tally.Total() > 0 ? kExitOtherSizesOnly : kExitNothing;
}

std::string FormatPortHeld(const std::optional<PortHolder>& holder, HostSystem system) {
    const std::string held = "UDP port " + kPort + " is held by ";
    if (!holder && system == HostSystem::Linux) {
        return held +
               "a process this user may not see (another user's).\n"
               "Run the check as root to have it named; close that program, then check "
               "again.\n";
    }
    if (!holder) {
        return held +
               "a process the system does not name.\n"
               "`netstat -a -n -o -p UDP` lists who holds which port; close that program, "
               "then check again.\n";
    }
    const std::string who = (holder->name.empty() ? std::string("a process") : holder->name) +
                            " (PID " + std::to_string(holder->processId) + ")";
    if (IsDashmereProgram(holder->name)) {
        return held + who +
               ": the Dashmere window is already listening.\n"
               "Close it to check; if it shows nothing, this check then says why.\n";
    }
    return held + who +
           ", so the Dashmere window cannot receive either.\n"
           "Close that program, or move it to another port, then check again.\n";
}

bool IsDashmereProgram(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return lower == "dashmere" || lower == "dashmere.exe";
}
