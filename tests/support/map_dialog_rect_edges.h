#pragma once

#include "platform/dialog_units.h"

// What the dialog manager's MapDialogRect makes of `dialogUnits`: left, top, right
// and bottom each scaled. The layer places items by the other rule
// (TemplateItemRect); the tests show where the two roundings part.
template <typename Rect>
constexpr Rect MapDialogRectEdges(const Rect& dialogUnits, DialogBaseUnits units) {
    return Rect{HorizontalPixels(dialogUnits.left, units), VerticalPixels(dialogUnits.top, units),
                HorizontalPixels(dialogUnits.right, units),
                VerticalPixels(dialogUnits.bottom, units)};
}
