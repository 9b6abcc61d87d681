#pragma once

// Dialog units to pixels, as the dialog manager converts them. Plain C++, without the
// layer's vocabulary, so that the sources that include <windows.h> use it too.
//
// The dialog manager has two rules. An item it creates from a template has its
// position and its size each scaled and rounded on their own (TemplateItemRect), the
// rule the layers place items by; MapDialogRect scales each edge of a rectangle (the
// tests hold both to the dialog manager). Where the two roundings fall differently, an
// item's right or bottom edge is a pixel apart.

// A horizontal dialog unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// `widthOf52Letters` is the advance of "A".."Z" followed by "a".."z".
constexpr DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int fontHeight) {
    return {(widthOf52Letters / 26 + 1) / 2, fontHeight};
}

// a * b / c, rounded half away from zero, as the dialog manager scales.
constexpr int ScaleRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

constexpr int HorizontalPixels(int dialogUnits, DialogBaseUnits units) {
    return ScaleRounded(dialogUnits, units.x, 4);
}

constexpr int VerticalPixels(int dialogUnits, DialogBaseUnits units) {
    return ScaleRounded(dialogUnits, units.y, 8);
}

// Where the dialog manager puts an item it creates from a template whose rectangle
// is `dialogUnits`: x, y, width and height each scaled. `Rect` is any rectangle of
// left, top, right and bottom.
template <typename Rect>
constexpr Rect TemplateItemRect(const Rect& dialogUnits, DialogBaseUnits units) {
    const int left = HorizontalPixels(dialogUnits.left, units);
    const int top = VerticalPixels(dialogUnits.top, units);
    return Rect{left, top, left + HorizontalPixels(dialogUnits.right - dialogUnits.left, units),
                top + VerticalPixels(dialogUnits.bottom - dialogUnits.top, units)};
}
