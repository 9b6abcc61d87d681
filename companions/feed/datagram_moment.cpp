/*
 * Due time is the floor of index times 1000 over rate: index 3 at rate 60 is due at 50 ms.
 */
#include "companions/feed/datagram_moment.h"

#include <cmath>

std::chrono::milliseconds DatagramMoment::Due() const {
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(std::floor(static_cast<double>(index) * 1000.0 / rate)));
}
