#pragma once

#include <functional>
#include <memory>

#include "platform/types.h"
#include "platform/win32/native_window.h"
#include "platform/win32/system_menu.h"

class CWnd;

// Which CWnd each window of the layer is bound to, and the window procedure it had
// before the layer subclassed it, to which default handling goes.
struct WindowBinding {
    CWnd* wnd = nullptr;
    native::Procedure original = 0;
    std::unique_ptr<SystemMenu> systemMenu;  // the wrapper GetSystemMenu hands out
    // Handles WM_DPICHANGED (new DPI, suggested window rectangle) in place of the CWnd.
    std::function<void(int, const native::Rect&)> dpiChanged;
};

// Subclasses `window` and binds it to `wnd`; fails if another CWnd has it.
bool BindWindow(CWnd& wnd, HWND window);
// Gives the window its own procedure back and clears the CWnd's handle.
void UnbindWindow(HWND window);
WindowBinding* FindBinding(HWND window);

inline HWND LayerHandle(native::Handle handle) {
    return static_cast<HWND>(handle);
}
