#pragma once

#include <cstdint>

// How the layer draws a template's left-aligned static texts. A plain SS_LEFT static
// wraps at word breaks, and a readout one line high then hides the rest of a value
// on a second line nobody sees. So they are drawn on one line, a text too long for
// its control ending in an ellipsis, and one point smaller than the dialog's font:
// at the template's own size "Speed: 287.654315 kmh" does not fit the 68 dialog
// units the readout gives it. Nor is "&" taken as an access-key mark: a car name
// that holds one is shown as sent.
inline constexpr std::uint32_t kSingleLineStaticStyle = 0x000C     // SS_LEFTNOWORDWRAP
                                                        | 0x0080   // SS_NOPREFIX
                                                        | 0x4000;  // SS_ENDELLIPSIS
inline constexpr int kStaticTextPointsSmaller = 1;
