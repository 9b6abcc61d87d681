/*
 * Implements the Win32 side of the CWnd, CButton and CPaintDC wrappers by forwarding to the native
 * layer. Each method first checks m_hWnd, so a wrapper with no window gives a neutral result
 * instead of calling the system. The binding table (FindBinding, BindWindow, UnbindWindow) links a
 * layer handle to its wrapper. It also keeps the window procedure that was in place before
 * binding, and the cached system menu wrapper. SubclassDlgItem is how a wrapper gets bound;
 * Detach, which the destructor also runs, undoes it.
 */
#include "platform/controls.h"
#include "platform/paint_dc.h"
#include "platform/win32/native_window.h"
#include "platform/win32/window_bindings.h"
#include "platform/wnd.h"

CWnd::~CWnd() {
    Detach();
}

void CWnd::Detach() {
    if (m_hWnd == nullptr) {
        return;
    }
    const WindowBinding* binding = FindBinding(m_hWnd);
    // Only the wrapper the binding names may remove it, so a stale wrapper whose handle is now
    // bound to another wrapper leaves that binding alone.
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
        // An attached but unbound window falls back to the system's default procedure; with no
        // handle there is nothing to call, so the result is 0.
        return m_hWnd != nullptr ? native::DefaultProcedure(m_hWnd, message, wParam, lParam) : 0;
    }
    // A bound window hands the message to the procedure it had before it was bound.
    return native::CallProcedure(binding->original, m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(std::u16string_view text) {
    if (m_hWnd != nullptr) {
        native::SetText(m_hWnd, text);
    }
}

std::u16string CWnd::GetWindowText() const {
    return m_hWnd != nullptr ? native::Text(m_hWnd) : std::u16string();
}

bool CWnd::IsIconic() const {
    return m_hWnd != nullptr && native::IsIconic(m_hWnd);
}

bool CWnd::IsWindowEnabled() const {
    return m_hWnd != nullptr && native::IsEnabled(m_hWnd);
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = {};
    // The rectangle was already zeroed, so a wrapper without a window reports 0, 0, 0, 0.
    if (m_hWnd != nullptr) {
        const native::Rect client = native::ClientRect(m_hWnd);
        *rect = {client.left, client.top, client.right, client.bottom};
    }
}

HICON CWnd::SetIcon(HICON icon, bool bigIcon) {
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    // WM_SETICON answers with the icon of that size it replaced, which goes back to the caller as
    // a handle.
    const LRESULT previous = native::SendToWindow(
        m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return reinterpret_cast<HICON>(previous);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void* /*callback*/) {
    // The callback argument is not used, so timer notices come to this window. Success returns the
    // id passed in; failure or a missing handle returns 0.
    return m_hWnd != nullptr && native::StartTimer(m_hWnd, id, elapseMs) ? id : 0;
}

bool CWnd::KillTimer(UINT_PTR id) {
    return m_hWnd != nullptr && native::StopTimer(m_hWnd, id);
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
    // The SystemMenu wrapper lives in the binding and is rebuilt only when the system returns a
    // different menu handle. Repeated calls therefore give the same CMenu pointer, which the
    // binding owns.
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
    // A control already bound to any wrapper is refused, so no control ever has two wrappers.
    if (control == nullptr || FindBinding(control) != nullptr) {
        return false;
    }
    // Releases whatever window this wrapper held before binding it to the control.
    Detach();
    return BindWindow(*this, control);
}

void CButton::SetCheck(int check) {
    if (m_hWnd != nullptr) {
        native::SetCheck(m_hWnd, check);
    }
}

int CButton::GetCheck() const {
    return m_hWnd != nullptr ? native::Check(m_hWnd) : BST_UNCHECKED;
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window) {
    if (window != nullptr && window->m_hWnd != nullptr) {
        m_hDC = static_cast<HDC>(native::BeginPaint(window->m_hWnd));
    }
}

CPaintDC::~CPaintDC() {
    // EndPaint runs only when BeginPaint returned a DC and the window still has its handle.
    if (m_hDC != nullptr && m_window->m_hWnd != nullptr) {
        native::EndPaint(m_window->m_hWnd, m_hDC);
    }
}

bool CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (m_hDC == nullptr || icon == nullptr) {
        return false;
    }
    // The system's handle types are not const; the layer's icon handle is.
    return native::DrawIcon(m_hDC, x, y, const_cast<IconImpl*>(icon));
}

int GetSystemMetrics(int index) {
    return native::SystemMetric(index);
}
