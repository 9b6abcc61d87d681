#pragma once

#include <filesystem>
#include <optional>

// What the machine's firewall looks like from here, as far as can be told without
// asking for rights: which advice applies.
struct FirewallState {
    // Linux
    bool ufwEnabled = false;
    bool ufwProfileInstalled = false;  // `ufw allow Dashmere` knows the name
    // Whether ufw's rules already let the port in; none where they cannot be read
    // (they are root's alone)
    std::optional<bool> ufwAllows = std::nullopt;
    bool firewalldRunning = false;
    bool firewalldServiceInstalled = false;  // `firewall-cmd --add-service=dashmere` does
    // Whether firewalld's default zone lets the port in now, as firewall-cmd answers
    std::optional<bool> firewalldAllows = std::nullopt;
    // Windows, as netsh tells; none where it does not say
    std::optional<bool> windowsFirewallOn = std::nullopt;
    bool windowsRuleInstalled = false;                     // a rule named Dashmere exists
    std::optional<bool> windowsRuleAllows = std::nullopt;  // and lets the port in
};

// This machine's firewall. On Linux from the files under `root` ("/" but in tests):
// ufw's configuration, profiles and rules, the running processes, firewalld's
// services, and what root/usr/bin/firewall-cmd answers when firewalld runs.
FirewallState ProbeFirewall(const std::filesystem::path& root = "/");
