#pragma once

#include "platform/types.h"

// Dialog units as the dialog manager defines them: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// `widthOf52Letters` is the advance of "A".."Z" followed by "a".."z".
constexpr DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int fontHeight) {
    return {(widthOf52Letters / 26 + 1) / 2, fontHeight};
}

// a * b / c, rounded half away from zero, as the dialog manager scales.
constexpr int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

constexpr RECT MapDialogRect(const RECT& dialogUnits, DialogBaseUnits units) {
    return {MulDiv(dialogUnits.left, units.x, 4), MulDiv(dialogUnits.top, units.y, 8),
            MulDiv(dialogUnits.right, units.x, 4), MulDiv(dialogUnits.bottom, units.y, 8)};
}
