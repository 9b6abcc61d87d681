#include "companions/check/check_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "companions/common/address_text.h"
#include "companions/common/command_line.h"

#include "companions/check/readout_text.h"
#include "companions/check/wrapped_text.h"
#include "companions/common/number_option.h"
#include "companions/common/terminal_text.h"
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

// "1 of 91 bytes", "5 of 92 bytes", ...: the entries of a row's Sizes column.
std::vector<std::string> SizesText(const SenderRecord& record) {
    std::vector<std::string> sizes;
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

// The senders the table shows: the busiest, ties in the order they appeared.
std::vector<const SenderRecord*> ReportedSenders(const SenderTally& tally) {
    std::vector<const SenderRecord*> senders;
    for (const SenderRecord& record : tally.Senders()) {
        senders.push_back(&record);
    }
    std::stable_sort(
        senders.begin(), senders.end(),
        [](const SenderRecord* a, const SenderRecord* b) { return a->count > b->count; });
    if (senders.size() > kReportedSenders) {
        senders.resize(kReportedSenders);
    }
    return senders;
}

std::string SenderTable(const SenderTally& tally) {
    struct Row {
        std::string sender, count, rate;
        std::vector<std::string> sizes;
    };
    std::vector<Row> rows{{"From", "Datagrams", "Rate", {"Sizes"}}};
    std::int64_t shown = 0;
    for (const SenderRecord* record : ReportedSenders(tally)) {
        const auto rate = record->Rate();
        // A rate needs two datagrams some time apart; otherwise the column stays empty.
        rows.push_back({SenderText(record->sender), std::to_string(record->count),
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
    const auto more =
        static_cast<std::int64_t>(tally.Senders().size() + 1 - rows.size()) + tally.OtherSenders();
    if (more > 0) {
        table += "and " + Plural(more, "more sender", "more senders") + ", with " +
                 Plural(tally.Total() - shown, "datagram", "datagrams") + "\n";
    }
    return table;
}

// What the sizes in the table mean; sizes outside it are all "not this format"
// unless they are 92 or 96, which have lines of their own whenever they came.
std::string SizeLegend(const SenderTally& tally) {
    std::set<std::size_t> sizes;
    for (const SenderRecord* record : ReportedSenders(tally)) {
        for (const auto& entry : record->countBySize) {
            sizes.insert(entry.first);
        }
    }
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
    const auto packet = DecodeGaugePacket(last.bytes);
    if (!packet) {
        return {};
    }
    const GaugeReadout readout = FormatGaugeReadout(*packet);
    std::string text =
        "The last datagram of 92 bytes, from " + SenderText(last.sender) + ", shows:\n";
    // The car's name is the sender's own bytes: its control characters are shown,
    // not obeyed.
    for (const std::string& line : ReadoutLines(readout)) {
        text += EscapeControls(line) + "\n";
    }
    const std::vector<std::string> marks = MarksOn(readout);
    std::string captions;
    for (const std::string& caption : marks) {
        captions += (captions.empty() ? "" : ", ") + caption;
    }
    text += WrapLine("Marks on: " + (captions.empty() ? std::string("none") : captions), 10);
    return text;
}

bool IsIPv6Loopback(const std::array<std::uint8_t, 16>& address) {
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    return address == loopback;
}

std::string IPv6Note(const SenderTally& tally, const CheckSetting& setting) {
    const IPv6Arrivals& ipv6 = tally.IPv6();
    if (ipv6.count == 0) {
        return {};
    }
    std::string from;
    bool loopback = false;
    for (const auto& address : ipv6.senders) {
        from += (from.empty() ? "" : ", ") + IPv6Text(address);
        loopback = loopback || IsIPv6Loopback(address);
    }
    std::string addresses;
    for (const std::string& address : setting.localAddresses) {
        addresses += (addresses.empty() ? "" : ", ") + address;
    }
    std::string text = Plural(ipv6.count, "datagram", "datagrams") + " came over IPv6 (from " +
                       from + "), to [::]:" + kPort +
                       ".\n"
                       "The window listens on IPv4 only and does not receive " +
                       (ipv6.count == 1 ? "it" : "them") + ". Aim the sender at ";
    if (loopback) {
        text += "127.0.0.1 instead of ::1 or \"localhost\"";
    } else {
        text += addresses.empty() ? std::string("an IPv4 address of this machine")
                                  : "an IPv4 address of this machine (" + addresses + ")";
    }
    return WrapLines(text + ".\n");
}

// Senders of 92-byte datagrams that sent in the same seconds: the window shows
// both in turn. A stray datagram or two from another sender is no such case.
std::string TwoSendersWarning(const SenderTally& tally) {
    std::vector<GaugeSender> together;
    for (const GaugeSender& gauge : tally.GaugeSenders()) {
        if (gauge.sharedSeconds >= kSharedSecondsWarned) {
            together.push_back(gauge);
        }
    }
    if (together.size() < 2) {
        return {};
    }
    std::string names;
    for (std::size_t i = 0; i < together.size(); ++i) {
        names += (i == 0                     ? ""
                  : i + 1 == together.size() ? " and "
                                             : ", ") +
                 SenderText(together[i].sender) + " sent " +
                 std::to_string(together[i].sharedDatagrams);
    }
    return WrapLines("Warning: " + std::to_string(together.size()) +
                     (tally.MoreGaugeSenders() ? " or more" : "") +
                     " senders sent datagrams of 92 bytes in the same seconds (" +
                     Plural(tally.SharedSeconds(), "second", "seconds") +
                     " of this run): " + names +
                     " in those seconds.\nThe window shows each datagram as it comes, so its "
                     "readout alternates between them. Let one sender send at a time.\n");
}

// A time in seconds as the notes say it: "2.6 s", "less than 0.1 s".
std::string AboutSeconds(double seconds) {
    return seconds < 0.05 ? std::string("less than 0.1 s")
                          : SecondsText(std::chrono::duration<double>(seconds));
}

// A sender of 92-byte datagrams faster than the window shows them, one per tick.
bool IsFastGaugeSender(const SenderRecord& record) {
    const auto rate = record.Rate();
    return rate && *rate > kWindowDatagramsPerSecond &&
           record.countBySize.contains(kGaugePacketSize);
}

// Senders faster than the window shows datagrams, one per tick: theirs queue up.
std::string FastSendersNote(const SenderTally& tally, std::optional<std::int64_t> queue) {
    std::string text;
    for (const SenderRecord* record : ReportedSenders(tally)) {
        if (!IsFastGaugeSender(*record)) {
            continue;  // a sender the window shows in time, or never
        }
        const double rate = *record->Rate();
        std::string note = SenderText(record->sender) + " sends " + RateText(rate) +
                           ", faster than the window's 100/s. The window shows one datagram "
                           "per 10 ms, so this sender's datagrams queue up in the socket and "
                           "are shown late";
        if (queue) {
            // The queue grows by what the window does not take, then stays full: each
            // datagram shown has waited for a queue's worth of ticks.
            note += ": at this rate the socket's queue, which holds about " +
                    std::to_string(*queue) + " of them here, is full after " +
                    AboutSeconds(static_cast<double>(*queue) / (rate - kWindowDatagramsPerSecond)) +
                    ", and from then on each is shown about " +
                    AboutSeconds(static_cast<double>(*queue) / kWindowDatagramsPerSecond) +
                    " after it came, while the system drops the newest.";
        } else {
            note += ", and once the socket's queue is full the system drops the newest.";
        }
        note +=
            " For the newest instead, run `dashmere-feed --relay 40001` and aim the "
            "sender at port 40001: the relay passes datagrams to the window at a pace it "
            "keeps up with.\n";
        text += WrapLines(note);
    }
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
    std::string verdict =
        "Verdict: datagrams arrive, but none of 92 bytes, so the window shows nothing.\n";
    if (tally.IdentifierCount() > 0) {
        verdict += "Switch off the identifier the sender appends.\n";
    }
    const std::int64_t notIdentified = tally.Total() - tally.IdentifierCount();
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

// The commands that let the port in, for the firewall that is there; or that it
// lets the port in already, so that the check does not send the user round again.
std::string FirewallAdvice(const CheckSetting& setting) {
    const FirewallState& firewall = setting.firewall;
    const std::string already = "already lets UDP port " + kPort + " in";
    if (setting.system == HostSystem::Windows) {
        const std::string addRule =
            "   netsh advfirewall firewall add rule name=\"Dashmere\" dir=in action=allow "
            "protocol=UDP localport=" +
            kPort + "\n";
        if (firewall.windowsFirewallOn == false) {
            return "   Windows Firewall is off, so it lets everything in.\n";
        }
        if (firewall.windowsRuleAllows == true) {
            return WrapLines("   Windows Firewall's rule named Dashmere " + already +
                             " (for the network profiles wf.msc shows with it).\n");
        }
        if (firewall.windowsRuleInstalled) {
            return WrapLines("   A Windows Firewall rule named Dashmere is there" +
                             std::string(firewall.windowsRuleAllows == false
                                             ? ", but it does not let UDP port " + kPort +
                                                   " in (it is off, blocks, or is for another "
                                                   "port)"
                                             : "") +
                             ": see that it allows UDP port " + kPort +
                             " in for the network the sender is on (wf.msc).\n");
        }
        return (firewall.windowsFirewallOn == true
                    ? "   Windows Firewall is on; from an administrator's command prompt:\n"
                    : "   From an administrator's command prompt:\n") +
               addRule;
    }
    std::string text;
    if (firewall.ufwEnabled && firewall.ufwAllows == true) {
        text += "   ufw is enabled and " + already + ".\n";
    } else if (firewall.ufwEnabled) {
        text += firewall.ufwProfileInstalled
                    ? "   ufw is enabled:  sudo ufw allow Dashmere\n"
                    : "   ufw is enabled:  sudo ufw allow " + kPort +
                          "/udp\n   (the Dashmere profile is not installed)\n";
        if (!firewall.ufwAllows) {
            // Only root reads ufw's rules: say how to tell, rather than ask for it again.
            text += WrapLines("   Where `sudo ufw status` lists " +
                              std::string(firewall.ufwProfileInstalled ? "Dashmere" : kPort) +
                              " as ALLOW already, ufw " + already + ".\n");
        }
    }
    if (firewall.firewalldRunning && firewall.firewalldAllows == true) {
        text += "   firewalld is running and " + already + ".\n";
    } else if (firewall.firewalldRunning) {
        const std::string what = firewall.firewalldServiceInstalled
                                     ? "--add-service=dashmere"
                                     : "--add-port=" + kPort + "/udp";
        text += "   firewalld is running:  sudo firewall-cmd " + what +
                "\n"
                "   and to keep it:        sudo firewall-cmd --permanent " +
                what + "\n";
        if (!firewall.firewalldServiceInstalled) {
            text += "   (the Dashmere service for firewalld is not installed)\n";
        }
    }
    if (text.empty()) {
        text =
            "   Neither ufw nor firewalld is active here. Another firewall on this machine,\n"
            "   on the sender's or between the two must let it through.\n";
    }
    return text;
}

// Both programs get the datagrams when the relay stands between: one sentence.
const std::string kRelayFeedsBoth =
    "set that program to another port (say 40002) and let the relay feed both: run "
    "`dashmere-feed --relay 40001 --also 127.0.0.1:40002` and aim the sender at port 40001.";

std::string Checklist(const CheckSetting& setting) {
    std::string addresses;
    for (const std::string& address : setting.localAddresses) {
        addresses += (addresses.empty() ? "" : ", ") + address;
    }
    std::string text =
        "Nothing arrived on UDP port " + kPort + " in " + SecondsText(setting.listened) +
        ". Check:\n" +
        WrapLines("1. The sender aims at this machine, port " + kPort +
                  ": 127.0.0.1 when it runs here, otherwise " +
                  (addresses.empty() ? std::string("an address of this machine (it has none "
                                                   "but loopback now)")
                                     : "an address of this machine: " + addresses) +
                  ".\n") +
        "2. The firewall lets UDP port " + kPort + " in:\n" + FirewallAdvice(setting);
    text += WrapLines(
        "3. No other program is on the port when the window starts: none was during this "
        "check, but another telemetry tool or a second Dashmere started first takes the "
        "datagrams. Where another program needs them too, " +
        kRelayFeedsBoth + "\n");
    return text;
}

}  // namespace

std::string SenderText(const SenderAddress& sender) {
    return IPv4Text(sender.address) + ":" + std::to_string(sender.port);
}

std::string SizeMeaning(std::size_t size) {
    if (size == kGaugePacketSize) {
        return "the window shows them.";
    }
    if (size == kGaugePacketSize + 4) {
        return "4 bytes more than the 92 the window takes, so it ignores them whole.\n"
               "  The sender probably appends an identifier: switch that off in its settings.";
    }
    if (size == 0) {
        return "empty, with no telemetry in them, and ignored.";
    }
    return "not this format, and ignored.";
}

bool HasFastGaugeSender(const SenderTally& tally) {
    return std::any_of(tally.Senders().begin(), tally.Senders().end(), IsFastGaugeSender);
}

std::string FormatCheckReport(const SenderTally& tally, const CheckSetting& setting) {
    std::string report = "Listened on 0.0.0.0:" + kPort + " for " + SecondsText(setting.listened) +
                         (setting.interrupted ? ", until interrupted" : "") + ".\n";
    const std::string ipv6 = IPv6Note(tally, setting);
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

std::string FormatRecordingSummary(const RecordingSummary& summary) {
    const std::string file = Quoted(EscapeControls(summary.path));
    std::string text;
    if (summary.limitReached) {
        text += "Recording stopped at the limit of " + ByteSizeText(*summary.limitReached) +
                " (--record-limit); " + Plural(summary.notRecorded, "datagram", "datagrams") +
                " after it were not recorded.\n";
    }
    if (summary.leftAsItWas) {
        return WrapLines(text + "Recorded no datagrams, so " + file + " was left as it was.\n");
    }
    return WrapLines(text + "Recorded " + Plural(summary.datagrams, "datagram", "datagrams") +
                     " (" + Plural(static_cast<std::int64_t>(summary.bytes), "byte", "bytes") +
                     ") to " + file + ".\n");
}

int CheckExitStatus(const SenderTally& tally) {
    if (tally.GaugeCount() > 0) {
        return kExitGaugeDatagrams;
    }
    // Datagrams over IPv6 arrived, but not where the window listens.
    return tally.Total() > 0 || tally.IPv6().count > 0 ? kExitOtherSizesOnly : kExitNothing;
}

namespace {

std::string PortHeldText(const std::optional<PortHolder>& holder, HostSystem system) {
    const std::string held = "UDP port " + kPort + " is held by ";
    if (holder && holder->seen == PortHolder::Seen::AnotherPidNamespace) {
        return held +
               "a process in another PID namespace (a container, say), which shares this "
               "network but whose processes this system does not list.\nStop that program in "
               "its container, or move it to another port, then check again.\n";
    }
    if ((!holder || holder->seen == PortHolder::Seen::AnotherUser) && system == HostSystem::Linux) {
        return held +
               "a process this user may not see (another user's).\n"
               "Run the check as root to have it named; close that program, then check "
               "again.\n";
    }
    if (!holder) {
        return held +
               "a process the system does not name.\n"
               "`netstat -a -n -o -p UDP` lists who holds which port; close that program, "
               "then check again. Where both need the datagrams, " +
               kRelayFeedsBoth + "\n";
    }
    const std::string who =
        (holder->name.empty() ? std::string("a process") : EscapeControls(holder->name)) +
        " (PID " + std::to_string(holder->processId) + ")";
    if (IsDashmereProgram(holder->name)) {
        return held + who +
               ": the Dashmere window is already listening.\n"
               "Close it to check; if it shows nothing, this check then says why.\n";
    }
    return held + who + ", so the Dashmere window cannot receive either.\n" +
           "Close that program, or move it to another port, then check again. Where both "
           "need the datagrams, " +
           kRelayFeedsBoth + "\n";
}

}  // namespace

std::string FormatPortHeld(const std::optional<PortHolder>& holder, HostSystem system) {
    return WrapLines(PortHeldText(holder, system));
}

bool IsDashmereProgram(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    constexpr std::string_view kProgram = DASHMERE_PROGRAM_NAME;
    return lower == kProgram || lower == std::string(kProgram) + ".exe";
}
