#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PortHolder {
    std::uint32_t processId;
    std::string name;  // the executable's name, e.g. "dashmere"
};

// The process that has a UDP socket bound to `port`, if this user may see it.
std::optional<PortHolder> FindUdpPortHolder(std::uint16_t port);
