#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "companions/check/firewall_state.h"

// The system the check runs on: whose firewall commands and process tools it names.
enum class HostSystem { Linux, Windows };

// What the report says beside what arrived: how the run went and the machine's setting.
struct CheckSetting {
    std::chrono::duration<double> listened{};
    bool interrupted = false;
    std::vector<std::string> localAddresses;  // dotted, loopback excluded
    HostSystem system = HostSystem::Linux;
    FirewallState firewall{};
    // How many 92-byte datagrams the socket's queue holds at its default size; none
    // when unknown (MeasureDefaultQueue)
    std::optional<std::int64_t> queueDatagrams = std::nullopt;
};
