#pragma once

// How much smaller than the template's font both window layers draw the readout's
// static texts (the controls the program writes values into), in points.
//
// The one reason: the readout gives its widest realistic text, "Speed: 287.654315
// kmh", 68 dialog units, and at the template's own size it does not fit them. The
// one value is what every display scale needs, measured with the shell dialog font
// (Tahoma) under Wine, where a font is a whole number of pixels: one point smaller
// fits at 96 DPI (102 of 102 px) but not at 120 (138 of 119 px) or 144 (157 of
// 153 px); at 120 DPI nothing above 10 px fits, which takes more than 1.7 points.
// Two points smaller fit at 96, 120, 144 and 192 DPI (83 of 102, 105 of 119, 138 of
// 153, 179 of 204 px), and in the Qt layer's condensed face at every device pixel
// ratio its text-fit test runs at (tests/ui/text_fit_test.cpp).
inline constexpr double kReadoutTextPointsSmaller = 2.0;
