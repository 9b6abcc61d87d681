#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct PortHolder {
    // Whether this system's process list shows the holder, and if not, why.
    enum class Seen {
        Named,                // processId and name are the holder's
        AnotherUser,          // a process of another user, whose descriptors are hidden
        AnotherPidNamespace,  // the socket is in this network, its process elsewhere
    };

    std::uint32_t processId = 0;
    std::string name;  // the executable's name, e.g. "dashmere"
    Seen seen = Seen::Named;
};

// Who has a UDP socket bound to `port`: named if this user may see it; none when
// the system names no holder at all. On Linux from the tables under `procRoot`.
std::optional<PortHolder> FindUdpPortHolder(std::uint16_t port,
                                            const std::filesystem::path& procRoot = "/proc");
