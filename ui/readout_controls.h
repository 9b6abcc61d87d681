#pragma once

#include <array>
#include <cstddef>
#include <variant>

#include "platform/types.h"
#include "readout/gauge_readout.h"
#include "resources/main_window_controls.h"
#include "ui/poll_period.h"

// How the main window shows readouts, for the window and for anything that shows
// them as it does: the control of each line and of each mark, and the timer whose
// ticks poll the receiver and rewrite the controls.

inline constexpr UINT_PTR kPollTimerId = 12345;
inline constexpr UINT kPollTimerPeriodMs = static_cast<UINT>(kPollPeriod.count());

// The control of the main window's template that shows one line or one mark.
template <typename Part>
struct ReadoutControl {
    Part part;
    int id;
};

namespace readout_controls_detail {
template <typename Part, std::size_t N>
constexpr std::array<ReadoutControl<Part>, N> ControlsShowing() {
    std::array<ReadoutControl<Part>, N> controls{};
    std::size_t next = 0;
    for (const MainWindowControl& control : kMainWindowControls) {
        // No get_if, for GCC 12's sake: see IsWhole() in main_window_controls.h.
        if (std::holds_alternative<Part>(control.shows)) {
            controls.at(next++) = {std::get<Part>(control.shows), control.id};
        }
    }
    return controls;
}
}  // namespace readout_controls_detail

// Which control shows each line and each mark, in control ID order.
inline constexpr auto kLineControls =
    readout_controls_detail::ControlsShowing<ReadoutLine, kReadoutLineCount>();
inline constexpr auto kMarkControls =
    readout_controls_detail::ControlsShowing<ReadoutMark, kReadoutMarkCount>();
