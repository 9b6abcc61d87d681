#pragma once

#include <functional>
#include <string_view>

// The size both window layers draw the readout's static texts in (the controls
// the program writes values into): the template's own point size, or the largest
// half-point step below it at which the widest realistic readout line fits the
// dialog units its control has. At the template's own size it does not: the
// control gives "Speed: 287.654315 kmh" 68 dialog units. Each layer measures with
// its own font at its own scale, so each draws as large as fits there (the Qt
// layer's condensed face fits half a point down; the shell dialog font under
// Windows at 120 DPI, a whole number of pixels, only two points down).
inline constexpr std::u16string_view kWidestReadoutLine = u"Speed: 287.654315 kmh";
inline constexpr int kWidestReadoutLineDialogUnits = 68;
// However narrow a face is measured, the texts stay at most this many points
// smaller than the template's.
inline constexpr double kReadoutTextMostPointsSmaller = 3.0;

double ReadoutTextPointSize(double templatePoints,
                            const std::function<bool(double points)>& widestLineFits);
