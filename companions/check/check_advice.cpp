/*
 * Builds the advice texts of the check report: the checklist when nothing arrived, the note on
 * datagrams that came over IPv6, notes on senders faster than the window's one-datagram-per-tick
 * pace, the warning about two gauge senders at once, and what to say about the program holding the
 * port. The firewall advice reads FirewallState readings that are true, false or unknown, and each
 * of the three cases takes its own branch. Each public function returns text already passed
 * through WrapLines, or an empty string when it has nothing to say, so the report can drop empty
 * pieces. The rate tests use kWindowDatagramsPerSecond and kGaugePacketSize, the same values the
 * report uses.
 */
#include "companions/check/check_advice.h"

#include <algorithm>
#include <array>
#include <vector>

#include "companions/check/report_text.h"
#include "companions/check/wrapped_text.h"
#include "companions/common/address_text.h"
#include "companions/common/list_text.h"
#include "companions/common/terminal_text.h"
#include "telemetry/gauge_packet.h"

namespace {

// The gauge port as text, built once and spliced into every message below.
const std::string kPort = std::to_string(kGaugePort);
// What a firewall named before it does when the port needs nothing more.
const std::string kAlreadyLetsIn = "already lets UDP port " + kPort + " in";

// True only for ::1: fifteen zero bytes followed by a final byte of 1, in network order.
bool IsIPv6Loopback(const std::array<std::uint8_t, 16>& address) {
    std::array<std::uint8_t, 16> loopback{};
    loopback[15] = 1;
    return address == loopback;
}

// A time in seconds as the notes say it: "2.6 s", "less than 0.1 s".
std::string AboutSeconds(double seconds) {
    // Below 0.05 s the text says "less than 0.1 s", so that a short wait is not printed as a zero.
    return seconds < 0.05 ? std::string("less than 0.1 s")
                          : SecondsText(std::chrono::duration<double>(seconds));
}

// A sender of 92-byte datagrams faster than the window shows them, one per tick.
bool IsFastGaugeSender(const SenderRecord& record) {
    // Rate() is empty when the record cannot yield a rate, so such a sender is never called fast,
    // whatever it sent.
    const auto rate = record.Rate();
    return rate && *rate > kWindowDatagramsPerSecond &&
           record.countBySize.contains(kGaugePacketSize);
}

// The order of the checks matters: a firewall known to be off, then a rule known to allow the
// port, then a rule that is there but not known to allow it, and only then the command that adds
// one.
std::string WindowsFirewallAdvice(const FirewallState& firewall) {
    const std::string addRule =
        "   netsh advfirewall firewall add rule name=\"Dashmere\" dir=in action=allow "
        "protocol=UDP localport=" +
        kPort + "\n";
    // Only a known "off" ends here; an unknown state goes on to the rule checks.
    if (firewall.windowsFirewallOn == false) {
        return "   Windows Firewall is off, so it lets everything in.\n";
    }
    if (firewall.windowsRuleAllows == true) {
        return WrapLines("   Windows Firewall's rule named Dashmere " + kAlreadyLetsIn +
                         " (for the network profiles wf.msc shows with it).\n");
    }
    // The rule exists but is not known to allow the port; the "does not let ... in" clause is
    // added only when it is known not to, and an unknown reading gets just the instruction to look
    // in wf.msc.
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
    // No rule is there: the opening line says the firewall is on only when that is known, and an
    // unknown state gets the plain prefix before the same command.
    return (firewall.windowsFirewallOn == true
                ? "   Windows Firewall is on; from an administrator's command prompt:\n"
                : "   From an administrator's command prompt:\n") +
           addRule;
}

// ufw and firewalld each add their own lines, so a machine running both gets advice for both. The
// fallback text is used only when neither adds any.
std::string LinuxFirewallAdvice(const FirewallState& firewall) {
    std::string text;
    if (firewall.ufwEnabled && firewall.ufwAllows == true) {
        text += "   ufw is enabled and " + kAlreadyLetsIn + ".\n";
    } else if (firewall.ufwEnabled) {
        // With the profile installed, the rule is added by its name; otherwise it is added by port
        // number, with a note that the profile is missing.
        text += firewall.ufwProfileInstalled
                    ? "   ufw is enabled:  sudo ufw allow Dashmere\n"
                    : "   ufw is enabled:  sudo ufw allow " + kPort +
                          "/udp\n   (the Dashmere profile is not installed)\n";
        // Reached only when ufw's verdict is unknown, not when it is known to block: the user is
        // told how to read the rule list themselves.
        if (!firewall.ufwAllows) {
            // Only root reads ufw's rules: say how to tell, rather than ask for it again.
            text += WrapLines("   Where `sudo ufw status` lists " +
                              std::string(firewall.ufwProfileInstalled ? "Dashmere" : kPort) +
                              " as ALLOW already, ufw " + kAlreadyLetsIn + ".\n");
        }
    }
    if (firewall.firewalldRunning && firewall.firewalldAllows == true) {
        text += "   firewalld is running and " + kAlreadyLetsIn + ".\n";
    } else if (firewall.firewalldRunning) {
        // The same argument goes into both commands, because firewall-cmd without --permanent
        // changes only the running configuration and the change is lost on reload.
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
    // Empty only when ufw is not enabled and firewalld is not running.
    if (text.empty()) {
        text =
            "   Neither ufw nor firewalld is active here. Another firewall on this machine,\n"
            "   on the sender's or between the two must let it through.\n";
    }
    return text;
}

// The commands that let the port in, for the firewall that is there; or that it
// lets the port in already, so that the check does not send the user round again.
std::string FirewallAdvice(const CheckSetting& setting) {
    // Every system other than Windows gets the ufw/firewalld advice.
    return setting.system == HostSystem::Windows ? WindowsFirewallAdvice(setting.firewall)
                                                 : LinuxFirewallAdvice(setting.firewall);
}

// Both programs get the datagrams when the relay stands between: one sentence.
const std::string kRelayFeedsBoth =
    "set that program to another port (say 40002) and let the relay feed both: run "
    "`dashmere-feed --relay 40001 --also 127.0.0.1:40002` and aim the sender at port 40001.";

// The cases are tried in order: a holder in another PID namespace, a holder Linux cannot show to
// this user, a holder the system does not name, and a named holder. A holder that is the window
// program itself gets no relay advice.
std::string PortHeldText(const std::optional<PortHolder>& holder, HostSystem system) {
    const std::string held = "UDP port " + kPort + " is held by ";
    if (holder && holder->seen == PortHolder::Seen::AnotherPidNamespace) {
        return held +
               "a process in another PID namespace (a container, say), which shares this "
               "network but whose processes this system does not list.\nStop that program in "
               "its container, or move it to another port, then check again.\n";
    }
    // On Linux a holder that is missing altogether is treated like another user's, because an
    // unprivileged user is not shown other users' sockets.
    if ((!holder || holder->seen == PortHolder::Seen::AnotherUser) && system == HostSystem::Linux) {
        return held +
               "a process this user may not see (another user's).\n"
               "Run the check as root to have it named; close that program, then check "
               "again.\n";
    }
    // Reached only off Linux with no holder, so the hint names netstat's Windows options.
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

// Three numbered points. Point 2's firewall advice arrives already indented by three spaces and
// wrapped, so it is appended as it is rather than wrapped again.
std::string Checklist(const CheckSetting& setting) {
    // Empty when the machine has no address besides loopback; point 1 then says so.
    const std::string addresses = Listed(setting.localAddresses);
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

std::string IPv6Note(const SenderTally& tally, const CheckSetting& setting) {
    const IPv6Arrivals& ipv6 = tally.IPv6();
    if (ipv6.count == 0) {
        return {};
    }
    std::vector<std::string> from;
    bool loopback = false;
    for (const auto& address : ipv6.senders) {
        from.push_back(IPv6Text(address));
        loopback = loopback || IsIPv6Loopback(address);
    }
    const std::string addresses = Listed(setting.localAddresses);
    std::string text = Counted(ipv6.count, "datagram", "datagrams") + " came over IPv6 (from " +
                       Listed(from) + "), to [::]:" + kPort +
                       ".\n"
                       "The window listens on IPv4 only and does not receive " +
                       (ipv6.count == 1 ? "it" : "them") + ". Aim the sender at ";
    // A single loopback sender among several is enough for the loopback wording, since that case
    // is the one the user most likely has.
    if (loopback) {
        text += "127.0.0.1 instead of ::1 or \"localhost\"";
    } else {
        text += addresses.empty() ? std::string("an IPv4 address of this machine")
                                  : "an IPv4 address of this machine (" + addresses + ")";
    }
    return WrapLines(text + ".\n");
}

// Looks at every recorded sender, while FastSendersNote looks only at the senders the table
// reports.
bool HasFastGaugeSender(const SenderTally& tally) {
    return std::any_of(tally.Senders().begin(), tally.Senders().end(), IsFastGaugeSender);
}

// Senders faster than the window shows datagrams, one per tick: theirs queue up.
std::string FastSendersNote(const SenderTally& tally, std::optional<std::int64_t> queue) {
    std::string text;
    for (const SenderRecord* record : ReportedSenders(tally)) {
        if (!IsFastGaugeSender(*record)) {
            continue;  // a sender the window shows in time, or never
        }
        // The rate is present here, because IsFastGaugeSender has just required it.
        const double rate = *record->Rate();
        std::string note = EndpointText(record->sender) + " sends " + RateText(rate) +
                           ", faster than the window's " + std::to_string(kPollsPerSecond) +
                           "/s. The window shows one datagram per " +
                           std::to_string(kPollPeriod.count()) +
                           " ms, so this sender's datagrams queue up in the socket and are "
                           "shown late";
        // rate exceeds kWindowDatagramsPerSecond here, so the divisor is positive. Worked example:
        // a queue of 200 with the window taking 60/s and a sender at 100/s is full after 200 / 40
        // = 5 s, and each datagram then waits about 200 / 60, which is 3.3 s.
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

// Senders of 92-byte datagrams that sent in the same seconds: the window shows
// both in turn. A stray datagram or two from another sender is no such case.
std::string TwoSendersWarning(const SenderTally& tally) {
    // Keeps only the senders that shared at least kSharedSecondsWarned seconds, so one stray
    // datagram from a second sender raises no warning.
    std::vector<GaugeSender> together;
    for (const GaugeSender& gauge : tally.GaugeSenders()) {
        if (gauge.sharedSeconds >= kSharedSecondsWarned) {
            together.push_back(gauge);
        }
    }
    // A single sender, or none, is nothing to warn of.
    if (together.size() < 2) {
        return {};
    }
    std::vector<std::string> sent;
    for (const GaugeSender& gauge : together) {
        sent.push_back(EndpointText(gauge.sender) + " sent " +
                       std::to_string(gauge.sharedDatagrams));
    }
    // "or more" is added when the tally reports more gauge senders than it lists, so the count is
    // a lower bound.
    return WrapLines("Warning: " + std::to_string(together.size()) +
                     (tally.MoreGaugeSenders() ? " or more" : "") +
                     " senders sent datagrams of 92 bytes in the same seconds (" +
                     Counted(tally.SharedSeconds(), "second", "seconds") +
                     " of this run): " + Listed(sent, " and ") +
                     " in those seconds.\nThe window shows each datagram as it comes, so its "
                     "readout alternates between them. Let one sender send at a time.\n");
}

std::string FormatPortHeld(const std::optional<PortHolder>& holder, HostSystem system) {
    return WrapLines(PortHeldText(holder, system));
}

// Lowercases ASCII letters only and compares the whole name, so "Dashmere.EXE" matches while a
// name that merely contains the program's name does not.
bool IsDashmereProgram(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    constexpr std::string_view kProgram = DASHMERE_PROGRAM_NAME;
    return lower == kProgram || lower == std::string(kProgram) + ".exe";
}
