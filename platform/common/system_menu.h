#pragma once

#include "platform/menu.h"
#include "platform/types.h"

// The window menu a window of `style` starts with, for a layer that draws it
// itself: none without WS_SYSMENU; Move and Close only for a window with neither
// a minimize nor a maximize box; otherwise Restore, Move, Size, Minimize,
// Maximize, a separator and Close.
CMenu DefaultSystemMenu(DWORD style);

// Enables and greys its items for the window's state as it opens.
void UpdateSystemMenuStates(CMenu& menu, DWORD style, bool minimized, bool maximized);
