#pragma once

#include <functional>
#include <string_view>

// How large a window layer draws the static texts a program writes values into (the
// ones with a control ID): the program decides, each layer measures with its own
// fonts. Plain C++, so that the sources that include <windows.h> see it too.

// Whether `line`, drawn on one line in the face and at the scale the layer gives the
// dialog's static texts, at `points`, fits `widthDialogUnits` of the dialog's font.
using StaticLineFits =
    std::function<bool(std::u16string_view line, int widthDialogUnits, double points)>;

// The point size for those texts, given the template's.
using StaticTextPointSize = double (*)(double templatePoints, const StaticLineFits& lineFits);
