#pragma once

#include <chrono>
#include <cstdint>

// The datagram's time stamp for `sinceStart`: it wraps round like the 32-bit
// counter it stands for.
inline std::int32_t TimeStampOf(std::chrono::milliseconds sinceStart) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sinceStart.count()));
}
