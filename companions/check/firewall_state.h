#pragma once

#include <filesystem>
#include <optional>

// What the machine's firewall looks like from here, as far as can be told without
// asking for rights: which advice applies.
struct FirewallState {
    // Linux
    bool ufwEnabled = false;
    bool ufwProfileInstalled = false;  // `ufw allow Dashmere` knows the name
    bool firewalldRunning = false;
    bool firewalldServiceInstalled = false;  // `firewall-cmd --add-service=dashmere` does
    // Windows, as netsh tells; none where it does not say
    std::optional<bool> windowsFirewallOn = std::nullopt;
    bool windowsRuleInstalled = false;  // a rule named Dashmere exists
};

// This machine's firewall. On Linux from the files under `root` ("/" but in tests):
// ufw's configuration and profiles, the running processes and firewalld's services.
FirewallState ProbeFirewall(const std::filesystem::path& root = "/");
