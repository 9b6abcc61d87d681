#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/dialog_template.h"
#include "readout/gauge_readout.h"

// The main window's twenty-four controls, one row each: the template is built from
// it (dialogs.cpp), the window binds its wrappers by it and a tick rewrites the
// controls in its order (ui/). The bit of Flags behind a mark is what the mark means,
// so it stays with the readout (kMarkFlags); a row names its mark.

enum class MainControlKind : std::uint8_t {
    StaticText,    // shows a line
    CheckBox,      // shows a mark; only the program changes it
    AutoCheckBox,  // shows a mark; a click toggles it as well
};

// What a control shows: a line of the readout or one of its marks.
using ReadoutPart = std::variant<ReadoutLine, ReadoutMark>;

struct MainWindowControl {
    ReadoutPart shows;
    int id;
    MainControlKind kind;
    std::u16string_view text;  // a line's text before the first datagram, a mark's caption
    RECT bounds;               // x, y, width, height in dialog units
    int updatePlace;           // 1 to 24: its place in the order a tick rewrites them
};

inline constexpr std::size_t kMainWindowControlCount = kReadoutLineCount + kReadoutMarkCount;

// In control ID order, the order of the template and of the binding. A tick rewrites
// the texts in an order of their own, then the marks.
// clang-format off
inline constexpr std::array<MainWindowControl, kMainWindowControlCount> kMainWindowControls = {{
    // shows                         ID    kind                           text                            x    y   w   h  update
    {ReadoutLine::Time,              1002, MainControlKind::StaticText,   u"TimeValue",        DialogRect(  7, 17, 68,  8),  1},
    {ReadoutLine::Car,               1003, MainControlKind::StaticText,   u"CarName",          DialogRect(  7, 30, 68,  8),  2},
    {ReadoutLine::Gear,              1004, MainControlKind::StaticText,   u"Gear",             DialogRect(  7, 41, 68,  8),  3},
    {ReadoutLine::Speed,             1005, MainControlKind::StaticText,   u"Speed",            DialogRect(  7, 52, 68,  8),  4},
    {ReadoutLine::Rpm,               1006, MainControlKind::StaticText,   u"RPM",              DialogRect(  7, 64, 68,  8),  5},
    {ReadoutLine::Turbo,             1007, MainControlKind::StaticText,   u"Turbo",            DialogRect( 75,  7, 78,  8), 10},
    {ReadoutLine::Fuel,              1008, MainControlKind::StaticText,   u"Fuel",             DialogRect( 75, 18, 78,  8),  6},
    {ReadoutLine::EngineTemperature, 1009, MainControlKind::StaticText,   u"EngTemp",          DialogRect( 75, 29, 78,  8), 11},
    {ReadoutLine::OilPressure,       1010, MainControlKind::StaticText,   u"OilPress",         DialogRect( 75, 39, 78,  8), 12},
    {ReadoutLine::Throttle,          1011, MainControlKind::StaticText,   u"Throttle",         DialogRect( 75, 50, 78,  8),  9},
    {ReadoutLine::Brake,             1012, MainControlKind::StaticText,   u"Brake",            DialogRect( 75, 59, 78,  8),  8},
    {ReadoutLine::Clutch,            1013, MainControlKind::StaticText,   u"Clutch",           DialogRect( 75, 71, 78,  8),  7},
    {ReadoutMark::Headlights,        1014, MainControlKind::CheckBox,     u"Headlights",       DialogRect(166,  7, 49, 10), 13},
    {ReadoutMark::PitLimiter,        1015, MainControlKind::AutoCheckBox, u"Pit limiter",      DialogRect(166, 18, 45, 10), 14},
    {ReadoutMark::FullBeam,          1016, MainControlKind::CheckBox,     u"Full beam",        DialogRect(166, 28, 46, 10), 15},
    {ReadoutMark::ShiftLight,        1017, MainControlKind::CheckBox,     u"Shift light",      DialogRect(166, 39, 46, 10), 17},
    {ReadoutMark::Handbrake,         1018, MainControlKind::CheckBox,     u"Handbrake",        DialogRect(166, 49, 51, 10), 16},
    {ReadoutMark::TractionControl,   1019, MainControlKind::CheckBox,     u"Traction control", DialogRect(166, 59, 73, 10), 18},
    {ReadoutMark::SignalLeft,        1020, MainControlKind::CheckBox,     u"Signal left",      DialogRect(246,  7, 47, 10), 19},
    {ReadoutMark::SignalRight,       1021, MainControlKind::CheckBox,     u"Signal right",     DialogRect(246, 18, 51, 10), 20},
    {ReadoutMark::RedLine,           1022, MainControlKind::CheckBox,     u"Red line",         DialogRect(246, 28, 41, 10), 21},
    {ReadoutMark::OilWarning,        1023, MainControlKind::CheckBox,     u"Oil warning",      DialogRect(246, 39, 51, 10), 22},
    {ReadoutMark::Kilometres,        1024, MainControlKind::CheckBox,     u"KM",               DialogRect(246, 49, 25, 10), 23},
    {ReadoutMark::Bar,               1025, MainControlKind::CheckBox,     u"BAR",              DialogRect(246, 59, 29, 10), 24},
}};
// clang-format on

// The row of the control that shows `part`; every part has one (checked below).
constexpr const MainWindowControl& MainWindowControlShowing(ReadoutPart part) {
    return *std::find_if(
        kMainWindowControls.begin(), kMainWindowControls.end(),
        [&part](const MainWindowControl& control) { return control.shows == part; });
}

namespace main_window_controls_detail {
// IDs rising; every line and every mark shown by one control of a kind that can show
// it; every update place taken once.
constexpr bool IsWhole() {
    std::array<int, kReadoutLineCount> lines{};
    std::array<int, kReadoutMarkCount> marks{};
    std::array<int, kMainWindowControlCount> places{};
    for (std::size_t i = 0; i < kMainWindowControls.size(); ++i) {
        const MainWindowControl& control = kMainWindowControls[i];
        if (i > 0 && kMainWindowControls[i - 1].id >= control.id) {
            return false;
        }
        // holds_alternative and get, not get_if: GCC 12 with -fsanitize=undefined does
        // not take get_if's null check on a constant's address as a constant expression.
        if (std::holds_alternative<ReadoutLine>(control.shows)) {
            if (control.kind != MainControlKind::StaticText) {
                return false;
            }
            ++lines.at(static_cast<std::size_t>(std::get<ReadoutLine>(control.shows)));
        } else {
            if (control.kind == MainControlKind::StaticText) {
                return false;
            }
            ++marks.at(static_cast<std::size_t>(std::get<ReadoutMark>(control.shows)));
        }
        if (control.updatePlace < 1 ||
            control.updatePlace > static_cast<int>(kMainWindowControlCount)) {
            return false;
        }
        ++places[static_cast<std::size_t>(control.updatePlace - 1)];
    }
    const auto once = [](int count) { return count == 1; };
    return std::all_of(lines.begin(), lines.end(), once) &&
           std::all_of(marks.begin(), marks.end(), once) &&
           std::all_of(places.begin(), places.end(), once);
}
}  // namespace main_window_controls_detail
static_assert(main_window_controls_detail::IsWhole());
