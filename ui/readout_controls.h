#pragma once

#include <array>
#include <cstddef>

#include "readout/gauge_readout.h"
#include "resources/resource_ids.h"

// The control of the main window's template that shows one line or one mark.
template <typename Position>
struct ReadoutControl {
    Position position;
    int id;
};

// Which control shows each line and each mark, in control ID order: the order in
// which the window binds its controls.
inline constexpr std::array<ReadoutControl<ReadoutLine>, kReadoutLineCount> kLineControls = {{
    {ReadoutLine::Time, IDC_TIME_VALUE},
    {ReadoutLine::Car, IDC_CAR_NAME},
    {ReadoutLine::Gear, IDC_GEAR},
    {ReadoutLine::Speed, IDC_SPEED},
    {ReadoutLine::Rpm, IDC_RPM},
    {ReadoutLine::Turbo, IDC_TURBO},
    {ReadoutLine::Fuel, IDC_FUEL},
    {ReadoutLine::EngineTemperature, IDC_ENG_TEMP},
    {ReadoutLine::OilPressure, IDC_OIL_PRESS},
    {ReadoutLine::Throttle, IDC_THROTTLE},
    {ReadoutLine::Brake, IDC_BRAKE},
    {ReadoutLine::Clutch, IDC_CLUTCH},
}};
inline constexpr std::array<ReadoutControl<ReadoutMark>, kReadoutMarkCount> kMarkControls = {{
    {ReadoutMark::Headlights, IDC_HEADLIGHTS},
    {ReadoutMark::PitLimiter, IDC_PIT_LIMITER},
    {ReadoutMark::FullBeam, IDC_FULL_BEAM},
    {ReadoutMark::ShiftLight, IDC_SHIFT_LIGHT},
    {ReadoutMark::Handbrake, IDC_HANDBRAKE},
    {ReadoutMark::TractionControl, IDC_TRACTION_CONTROL},
    {ReadoutMark::SignalLeft, IDC_SIGNAL_LEFT},
    {ReadoutMark::SignalRight, IDC_SIGNAL_RIGHT},
    {ReadoutMark::RedLine, IDC_RED_LINE},
    {ReadoutMark::OilWarning, IDC_OIL_WARNING},
    {ReadoutMark::Kilometres, IDC_KM},
    {ReadoutMark::Bar, IDC_BAR},
}};

namespace readout_controls_detail {
// Each position once, and the IDs rising.
template <typename Position, std::size_t N>
constexpr bool IsOneToOneInIdOrder(const std::array<ReadoutControl<Position>, N>& table) {
    std::array<bool, N> seen{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto position = static_cast<std::size_t>(table[i].position);
        if (position >= N || seen[position] || (i > 0 && table[i - 1].id >= table[i].id)) {
            return false;
        }
        seen[position] = true;
    }
    return true;
}
}  // namespace readout_controls_detail
static_assert(readout_controls_detail::IsOneToOneInIdOrder(kLineControls));
static_assert(readout_controls_detail::IsOneToOneInIdOrder(kMarkControls));
