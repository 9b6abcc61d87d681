#include "platform/win32/window_bindings.h"

#include <unordered_map>

#include "platform/wnd.h"

namespace {

// One thread runs every window, so the map needs no lock.
std::unordered_map<HWND, WindowBinding>& Bindings() {
    static std::unordered_map<HWND, WindowBinding> bindings;
    return bindings;
}

}  // namespace

bool BindWindow(CWnd& wnd, HWND window) {
    if (window == nullptr || Bindings().contains(window)) {
        return false;
    }
    WindowBinding& binding = Bindings()[window];
    binding.wnd = &wnd;
    binding.original = native::SubclassWindow(window);
    wnd.m_hWnd = window;
    return true;
}

void UnbindWindow(HWND window) {
    const auto found = Bindings().find(window);
    if (found == Bindings().end()) {
        return;
    }
    native::RestoreWindowProcedure(window, found->second.original);
    found->second.wnd->m_hWnd = nullptr;
    Bindings().erase(found);
}

WindowBinding* FindBinding(HWND window) {
    const auto found = Bindings().find(window);
    return found != Bindings().end() ? &found->second : nullptr;
}

native::Result LayerWindowProcedure(native::Handle window, unsigned message, native::WParam wParam,
                                    native::LParam lParam) {
    const WindowBinding* binding = FindBinding(LayerHandle(window));
    if (binding == nullptr) {
        return native::DefaultProcedure(window, message, wParam, lParam);
    }
    if (message == native::kDpiChangedMessage && binding->dpiChanged && lParam != 0) {
        // The new DPI is in the low word (the high word is the same); the suggested
        // window rectangle is a RECT, which native::Rect lays out alike.
        binding->dpiChanged(static_cast<int>(wParam & 0xFFFF),
                            *reinterpret_cast<const native::Rect*>(lParam));
        return 0;
    }
    return binding->wnd->WindowProc(message, wParam, lParam);
}

void LayerWindowDestroyed(native::Handle window) {
    UnbindWindow(LayerHandle(window));
}
