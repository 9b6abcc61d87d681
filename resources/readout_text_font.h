#pragma once

#include <string_view>

#include "platform/static_text_size.h"

// The size both window layers draw the readout's static texts in (the controls the
// program writes values into): the template's own point size, or the largest
// half-point step below it at which the widest realistic readout line fits the width
// of the speed's control (main_window_controls.h). At the template's own size it does
// not: the control gives "Speed: 287.654315 kmh" 68 dialog units. Each layer measures
// with its own font at its own scale, so each draws as large as fits there (the Qt
// layer's condensed face fits half a point down; the shell dialog font under Windows
// at 120 DPI, a whole number of pixels, only two points down). Plain C++, so that the
// Windows probe, which includes <windows.h>, applies it too.
inline constexpr std::u16string_view kWidestReadoutLine = u"Speed: 287.654315 kmh";
// However narrow a face is measured, the texts stay at most this many points
// smaller than the template's.
inline constexpr double kReadoutTextMostPointsSmaller = 3.0;

double ReadoutTextPointSize(double templatePoints, const StaticLineFits& lineFits);

// The width in dialog units the widest line has: the speed's control's.
int WidestReadoutLineDialogUnits();
