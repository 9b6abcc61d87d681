#pragma once

#include <cstdint>

// How the layer draws a template's left-aligned static texts. A plain SS_LEFT static
// wraps at word breaks, and a readout one line high then hides the rest of a value
// on a second line nobody sees. So they are drawn on one line, a text too long for
// its control ending in an ellipsis. Nor is "&" taken as an access-key mark: a car
// name that holds one is shown as sent. Their font is native_dialog.h's.
inline constexpr std::uint32_t kSingleLineStaticStyle = 0x000C     // SS_LEFTNOWORDWRAP
                                                        | 0x0080   // SS_NOPREFIX
                                                        | 0x4000;  // SS_ENDELLIPSIS
