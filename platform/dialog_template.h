#pragma once

#include <span>
#include <string_view>

#include "platform/types.h"

// A dialog template held as data: what the dialog manager builds a window from.
// Positions and sizes are in dialog units of the template's font.

enum class ControlClass { Static, Button };

struct DialogControl {
    int id;  // -1 for controls nobody refers to
    ControlClass controlClass;
    DWORD style;
    std::u16string_view text;  // for an SS_ICON static: empty, see iconId
    RECT bounds;               // left, top, right, bottom in dialog units
    UINT iconId = 0;
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    DWORD exStyle;
    std::u16string_view caption;
    RECT bounds;  // position (0, 0) without DS_CENTER: centred when it opens
    std::u16string_view fontName;
    int fontPointSize;
    std::span<const DialogControl> controls;
};

// Dialog units to rectangles: x, y, width and height as a template writes them.
constexpr RECT DialogRect(int x, int y, int width, int height) {
    return RECT{x, y, x + width, y + height};
}
