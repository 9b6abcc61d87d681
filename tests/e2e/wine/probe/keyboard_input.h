#pragma once

#include <string>

#include "tests/e2e/wine/probe/windows_api.h"

// Makes `window` the foreground window and types `keys` as the keyboard would: a
// key name ("a", "space", "escape", "return", "up", "f10") with any "alt+", "shift+" or
// "ctrl+" in front. Returns false for a name it does not know.
bool TypeKeys(HWND window, const std::string& keys);

// Clicks the left mouse button on the middle of control `id` of `dialog`, as a user
// would.
bool ClickControl(HWND dialog, int id);
