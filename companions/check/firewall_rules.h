#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a firewall's own listing of its rules says of one UDP port: pure text
// reading, so that it is tested alike on every system.

// Whether ufw's rules file (user.rules) lets UDP `port` in: an allow rule for the
// Dashmere profile, or for the port (alone, in a list or a range) over UDP or any
// protocol. ufw writes each rule's summary as a "### tuple ###" line.
bool UfwRulesAllow(std::string_view rules, std::uint16_t port);

// Whether the rules that `netsh advfirewall firewall show rule name=...` lists let
// UDP `port` in: one of them enabled, inbound, allowing, for UDP or any protocol and
// the port. None when the text lists no rule as netsh does in English.
std::optional<bool> NetshRulesAllow(std::string_view listing, std::uint16_t port);
