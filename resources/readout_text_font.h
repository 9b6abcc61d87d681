#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/static_text_size.h"
#include "readout/gauge_readout.h"

// The size both window layers draw the readout's static texts in (the controls the
// program writes values into): the template's own point size, or the largest
// half-point step below it at which every line, at its longest realistic value, fits
// the width of its own control (main_window_controls.h). At the template's own size
// they do not: the speed's control gives "Speed: 287.654315 kmh" 68 dialog units.
// Each layer measures with its own font at its own scale, so each draws as large as
// fits there (the Qt layer's condensed face fits half a point down; the shell dialog
// font under Windows at 120 DPI, a whole number of pixels, only two points down).
// Plain C++, so that the Windows probe, which includes <windows.h>, applies it too.

// The longest text of each line for a realistic value, "#" standing for a digit:
// any 32-bit time, a car of four wide letters, any gear, speeds under 1000 km/h,
// revolutions under 100000, a turbo of -9.999999 bar and above, temperatures and
// percentages under 1000, oil pressures under 100 bar. A face's digits need not be
// equally wide, so each line is asked about with every digit in every place.
struct LongestReadoutLine {
    ReadoutLine line;
    std::u16string_view pattern;
};
inline constexpr std::array<LongestReadoutLine, kReadoutLineCount> kLongestReadoutLines = {{
    {ReadoutLine::Time, u"Time: -########## ms"},
    {ReadoutLine::Car, u"Car: WWWW"},
    {ReadoutLine::Gear, u"Gear: ###"},
    {ReadoutLine::Speed, u"Speed: ###.###### kmh"},
    {ReadoutLine::Rpm, u"RPM: #####.######"},
    {ReadoutLine::Turbo, u"Turbo: -#.###### BAR"},
    {ReadoutLine::Fuel, u"Fuel: ###.###### %"},
    {ReadoutLine::EngineTemperature, u"Engine: ###.###### C"},
    {ReadoutLine::OilPressure, u"Oil: ##.###### BAR"},
    {ReadoutLine::Throttle, u"Throttle: ###.###### %"},
    {ReadoutLine::Brake, u"Brake: ###.###### %"},
    {ReadoutLine::Clutch, u"Clutch: ###.###### %"},
}};
static_assert(
    [] {
        for (std::size_t i = 0; i < kLongestReadoutLines.size(); ++i) {
            if (static_cast<std::size_t>(kLongestReadoutLines[i].line) != i) {
                return false;
            }
        }
        return true;
    }(),
    "one longest text for each line, in the order of the lines");

// `pattern` with every "#" made `digit`.
std::u16string WithDigit(std::u16string_view pattern, char16_t digit);

// However narrow a face is measured, the texts stay at most this many points
// smaller than the template's.
inline constexpr double kReadoutTextMostPointsSmaller = 3.0;

double ReadoutTextPointSize(double templatePoints, const StaticLineFits& lineFits);

// The width in dialog units of the control that shows `line`.
int ReadoutLineDialogUnits(ReadoutLine line);
