/*
 * Implements CWnd's link to a real window through the binding table. A CWnd holds m_hWnd, and the
 * table maps that handle back to the CWnd, its original window procedure and its system menu
 * wrapper. Detach and SubclassDlgItem change the binding, DefWindowProc sends default handling to
 * the procedure the window had before subclassing, and the layer:: functions forward text, timer,
 * check and paint calls to native::.
 */
#include "platform/wnd.h"
#include "platform/common/layer_internal.h"
#include "platform/win32/native_window.h"
#include "platform/win32/window_bindings.h"

CWnd::~CWnd() {
    Detach();
}

void CWnd::Detach() {
    if (m_hWnd == nullptr) {
        return;
    }
    const WindowBinding* binding = FindBinding(m_hWnd);
    // Unbinds only when the binding is this object's; a handle bound to another CWnd stays bound,
    // and this object just forgets it.
    if (binding != nullptr && binding->wnd == this) {
        UnbindWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND handle) {
    const WindowBinding* binding = FindBinding(handle);
    return binding != nullptr ? binding->wnd : nullptr;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowBinding* binding = FindBinding(m_hWnd);
    if (binding == nullptr) {
        // An unbound handle still gets the system's default procedure; with no handle at all the
        // message is dropped and 0 returned.
        return m_hWnd != nullptr ? native::DefaultProcedure(m_hWnd, message, wParam, lParam) : 0;
    }
    return native::CallProcedure(binding->original, m_hWnd, message, wParam, lParam);
}

CMenu* CWnd::GetSystemMenu(bool revert) {
    WindowBinding* binding = FindBinding(m_hWnd);
    if (binding == nullptr) {
        return nullptr;
    }
    const native::Handle menu = native::SystemMenu(m_hWnd, revert);
    if (menu == nullptr) {
        return nullptr;
    }
    // The wrapper is kept while the system returns the same menu handle; a different handle, as
    // reverting can give, replaces it and frees the old wrapper.
    if (binding->systemMenu == nullptr || binding->systemMenu->Handle() != menu) {
        binding->systemMenu = std::make_unique<SystemMenu>(menu);
    }
    return binding->systemMenu.get();
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (parent == nullptr || parent->m_hWnd == nullptr) {
        return false;
    }
    const HWND control = LayerHandle(native::DialogItem(parent->m_hWnd, static_cast<int>(id)));
    // A control bound to any CWnd is refused before Detach runs, so a failure leaves this object's
    // current window untouched.
    if (control == nullptr || FindBinding(control) != nullptr) {
        return false;
    }
    Detach();
    return BindWindow(*this, control);
}

namespace layer {

void SetText(HWND window, std::u16string_view text) {
    native::SetText(window, text);
}

std::u16string Text(HWND window) {
    return native::Text(window);
}

bool IsIconic(HWND window) {
    return native::IsIconic(window);
}

bool IsEnabled(HWND window) {
    return native::IsEnabled(window);
}

RECT ClientRect(HWND window) {
    const native::Rect client = native::ClientRect(window);
    return {client.left, client.top, client.right, client.bottom};
}

HICON SetIcon(HWND window, HICON icon, bool bigIcon) {
    const LRESULT previous = native::SendToWindow(
        window, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return reinterpret_cast<HICON>(previous);
}

UINT_PTR StartTimer(HWND window, UINT_PTR id, UINT elapseMs) {
    // The caller's id is returned on success and 0 on failure.
    return native::StartTimer(window, id, elapseMs) ? id : 0;
}

bool StopTimer(HWND window, UINT_PTR id) {
    return native::StopTimer(window, id);
}

void SetCheck(HWND button, int check) {
    native::SetCheck(button, check);
}

int Check(HWND button) {
    return native::Check(button);
}

HDC BeginPaint(HWND window) {
    return static_cast<HDC>(native::BeginPaint(window));
}

void EndPaint(HWND window, HDC dc) {
    native::EndPaint(window, dc);
}

bool DrawIcon(HDC dc, int x, int y, HICON icon) {
    // The system's handle types are not const; the layer's icon handle is.
    return native::DrawIcon(dc, x, y, const_cast<IconImpl*>(icon));
}

}  // namespace layer

int GetSystemMetrics(int index) {
    return native::SystemMetric(index);
}
