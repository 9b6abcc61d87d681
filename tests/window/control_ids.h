#pragma once

#include <array>
#include <cstddef>

// The IDs by which a user's tools address the main window's controls: the twelve
// texts in readout order, then the twelve marks. Written out here, not taken from the
// program's control table, so that a wrong ID there fails the tests.
namespace control_ids_detail {
template <int First>
constexpr std::array<int, 12> TwelveFrom() {
    std::array<int, 12> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = First + static_cast<int>(i);
    }
    return ids;
}
}  // namespace control_ids_detail

inline constexpr std::array<int, 12> kTextIds = control_ids_detail::TwelveFrom<1002>();
inline constexpr std::array<int, 12> kMarkIds = control_ids_detail::TwelveFrom<1014>();

inline constexpr int kTimeText = kTextIds.front();  // "Time: … ms"
inline constexpr int kHeadlights = kMarkIds[0];     // where the focus starts
inline constexpr int kPitLimiter = kMarkIds[1];     // the one box a click toggles
