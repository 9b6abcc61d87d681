/*
 * Reads a firewall's own text listing of its rules and decides whether it lets one UDP port in,
 * without touching the system. Split cuts text into non-empty pieces, Lower folds ASCII capitals,
 * Number accepts only a whole unsigned decimal, and PortsCover matches a port against a single
 * port, a comma list or a range. UfwRulesAllow looks only at ufw's "### tuple ###" lines.
 * NetshRulesAllow first gathers each listed rule's fields, then tests each rule as a whole.
 */
#include "companions/check/firewall_rules.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

// A run of separators counts as one, and leading or trailing ones are dropped, so no part is ever
// empty: "  a  b " split on " " gives "a" and "b". The parts view `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(separators, at);
        if (start == std::string_view::npos) {
            break;
        }
        // For the last part find_first_of returns npos, and min turns that into the text's end.
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        parts.push_back(text.substr(start, end - start));
        at = end;
    }
    return parts;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower;
}

// A sign, any leftover character or a value too large for unsigned fails the whole field:
// "40000/udp" gives none.
std::optional<unsigned> Number(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "any", "40000", "40000,40002", "39000:41000" (ufw) or "39000-41000" (netsh).
bool PortsCover(std::string_view ports, std::uint16_t port) {
    if (Lower(ports) == "any") {
        return true;
    }
    for (const std::string_view part : Split(ports, ",")) {
        // ufw writes a range with ':' and netsh with '-'. Without either, low and high are the
        // same number. For "39000:41000" and port 40000, low is 39000 and high is 41000, so the
        // port is covered. An unreadable end fails only that part, not the whole list.
        const std::size_t dash = part.find_first_of(":-");
        const auto low = Number(part.substr(0, dash));
        const auto high = dash == std::string_view::npos ? low : Number(part.substr(dash + 1));
        if (low && high && *low <= port && port <= *high) {
            return true;
        }
    }
    return false;
}

bool UfwTupleAllows(std::string_view tuple, std::uint16_t port) {
    // action protocol dport dst sport src [dapp sapp] direction
    const std::vector<std::string_view> fields = Split(tuple, " \t\r");
    // A tuple has 7 fields without application names and 9 with them; any other count is not read
    // as a rule.
    if (fields.size() != 7 && fields.size() != 9) {
        return false;
    }
    // Both are prefix matches, so any action word that begins with "allow" and any direction that
    // begins with "in" also count.
    if (!fields[0].starts_with("allow") || !fields.back().starts_with("in")) {
        return false;
    }
    // In a 9-field tuple, index 6 is the destination application. A rule naming the Dashmere
    // profile is taken as allowing the port without checking which ports the profile lists.
    if (fields.size() == 9 && fields[6] == "Dashmere") {
        return true;
    }
    return (fields[1] == "udp" || fields[1] == "any") && PortsCover(fields[2], port);
}

}  // namespace

bool UfwRulesAllow(std::string_view rules, std::uint16_t port) {
    constexpr std::string_view kTuple = "### tuple ###";
    for (const std::string_view line : Split(rules, "\n")) {
        // The tuple's fields follow the marker on the same line.
        if (line.starts_with(kTuple) && UfwTupleAllows(line.substr(kTuple.size()), port)) {
            return true;
        }
    }
    return false;
}

std::optional<bool> NetshRulesAllow(std::string_view listing, std::uint16_t port) {
    struct Rule {
        std::string enabled, direction, action, protocol, localPort;
    };
    std::vector<Rule> rules;
    for (const std::string_view line : Split(listing, "\n")) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        // Keys are compared in lower case, and only the value's first word is kept, also lower
        // case, so "Yes" reads as "yes". An empty value gives empty text, which matches no
        // condition below.
        const std::string key = Lower(line.substr(0, colon));
        const std::vector<std::string_view> value = Split(line.substr(colon + 1), " \t\r");
        const std::string text = value.empty() ? std::string() : Lower(value.front());
        // A "Rule Name" line opens a new rule, and the fields after it fill that rule. Lines
        // before the first rule name are ignored.
        if (key == "rule name") {
            rules.emplace_back();
        } else if (rules.empty()) {
            continue;
        } else if (key == "enabled") {
            rules.back().enabled = text;
        } else if (key == "direction") {
            rules.back().direction = text;
        } else if (key == "action") {
            rules.back().action = text;
        } else if (key == "protocol") {
            rules.back().protocol = text;
        } else if (key == "localport") {
            rules.back().localPort = text;
        }
    }
    // When no rule name was seen, the text is not a listing of the expected form, so the answer is
    // none rather than false.
    if (rules.empty()) {
        return std::nullopt;
    }
    // One rule meeting every condition is enough. A localport of "any" in any case passes through
    // PortsCover's lower-cased check.
    for (const Rule& rule : rules) {
        if (rule.enabled == "yes" && rule.direction == "in" && rule.action == "allow" &&
            (rule.protocol == "udp" || rule.protocol == "any") &&
            PortsCover(rule.localPort, port)) {
            return true;
        }
    }
    return false;
}
