/*
 * Asks netsh, through a command pipe, whether the firewall is on and whether a rule named Dashmere
 * exists and lets the gauge port in. Output collects a command's text and whether it succeeded.
 * FirewallOn scans that text for a State line, and ProbeFirewall hands the rule listing to
 * NetshRulesAllow. The path parameter is ignored here.
 */
#include "companions/check/firewall_state.h"

#include <cstdio>
#include <string>

#include "companions/check/firewall_rules.h"
#include "telemetry/gauge_packet.h"

namespace {

// What `command` writes, and whether it ended with status 0; none when it cannot run.
std::optional<std::pair<std::string, bool>> Output(const char* command) {
    std::FILE* pipe = _popen(command, "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char chunk[512];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        text.append(chunk, got);
        // Reading stops once the text passes 64 KiB, so a runaway command cannot fill memory. The
        // kept text may run past that bound by up to one chunk.
        if (text.size() > 64 * 1024) {
            break;
        }
    }
    // Only a _pclose result of 0 counts as success; a failed close or the command's nonzero status
    // both count as failure.
    const int status = _pclose(pipe);
    return std::pair{text, status == 0};
}

// "State  ON" in the current profile's section; none where netsh says neither
// (another language, or a system without it).
std::optional<bool> FirewallOn() {
    const auto shown = Output("netsh advfirewall show currentprofile state 2>NUL");
    if (!shown || !shown->second) {
        return std::nullopt;
    }
    const std::string& text = shown->first;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // When no newline follows, end is npos and substr takes the rest of the text.
        std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.starts_with("State")) {
            continue;
        }
        // The first line that begins with "State" and holds either word decides the answer.
        if (line.find("ON") != std::string::npos) {
            return true;
        }
        if (line.find("OFF") != std::string::npos) {
            return false;
        }
    }
    return std::nullopt;
}

}  // namespace

FirewallState ProbeFirewall(const std::filesystem::path&) {
    FirewallState state;
    state.windowsFirewallOn = FirewallOn();
    const auto rule = Output("netsh advfirewall firewall show rule name=Dashmere 2>NUL");
    // Both conditions must hold: netsh must succeed and its listing must name Dashmere. Otherwise
    // windowsRuleAllows stays none.
    state.windowsRuleInstalled =
        rule && rule->second && rule->first.find("Dashmere") != std::string::npos;
    if (state.windowsRuleInstalled) {
        state.windowsRuleAllows = NetshRulesAllow(rule->first, kGaugePort);
    }
    return state;
}
