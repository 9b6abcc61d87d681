/*
 * Gives CWnd, CButton and CPaintDC their Qt side. Each forwards to the WindowImpl in m_hWnd and,
 * with none bound, answers as an empty window would: no text, a zero rectangle, no timer, not
 * enabled, unchecked. CPaintDC begins the window's paint pass when it is constructed and ends it
 * when it is destroyed, so its lifetime brackets one paint pass.
 */
#include <QPainter>
#include <QWidget>

#include "platform/controls.h"
#include "platform/paint_dc.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_impl.h"
#include "platform/wnd.h"

CWnd::~CWnd() {
    Detach();
}

// Unbind clears the window's owner only if that owner is this CWnd, so a window already bound to
// another CWnd keeps it.
void CWnd::Detach() {
    if (m_hWnd != nullptr) {
        m_hWnd->Unbind(*this);
    }
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND handle) {
    return handle != nullptr ? handle->Owner() : nullptr;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_hWnd != nullptr ? m_hWnd->DefaultProc(message, wParam, lParam) : 0;
}

void CWnd::SetWindowText(std::u16string_view text) {
    if (m_hWnd != nullptr) {
        m_hWnd->SetText(ToQString(text));
    }
}

std::u16string CWnd::GetWindowText() const {
    return m_hWnd != nullptr ? m_hWnd->Text().toStdU16String() : std::u16string();
}

bool CWnd::IsIconic() const {
    return m_hWnd != nullptr && m_hWnd->Widget().isMinimized();
}

bool CWnd::IsWindowEnabled() const {
    if (m_hWnd == nullptr) {
        return false;
    }
    return m_hWnd->Widget().isEnabled() && !m_hWnd->BlockedByModal();
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = {};
    if (m_hWnd != nullptr) {
        rect->right = m_hWnd->Widget().width();
        rect->bottom = m_hWnd->Widget().height();
    }
}

HICON CWnd::SetIcon(HICON icon, bool bigIcon) {
    return m_hWnd != nullptr ? m_hWnd->SetIcon(icon, bigIcon) : nullptr;
}

// The callback is ignored; the timer ID the window's StartTimer gives back is returned, or 0
// without a window.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void* /*callback*/) {
    return m_hWnd != nullptr ? m_hWnd->StartTimer(id, elapseMs) : 0;
}

bool CWnd::KillTimer(UINT_PTR id) {
    return m_hWnd != nullptr && m_hWnd->StopTimer(id);
}

CMenu* CWnd::GetSystemMenu(bool revert) {
    return m_hWnd != nullptr ? m_hWnd->SystemMenu(revert) : nullptr;
}

// Fails without a parent window, without a control of that ID, or when the control already has a
// CWnd. On success this CWnd leaves its old window before it binds the control.
bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND dialog = parent != nullptr ? parent->m_hWnd : nullptr;
    WindowImpl* control = dialog != nullptr ? dialog->Control(static_cast<int>(id)) : nullptr;
    if (control == nullptr || control->Owner() != nullptr) {
        return false;
    }
    Detach();
    control->Bind(*this);
    m_hWnd = control;
    return true;
}

void CButton::SetCheck(int check) {
    if (m_hWnd != nullptr) {
        m_hWnd->SetCheck(check);
    }
}

int CButton::GetCheck() const {
    return m_hWnd != nullptr ? m_hWnd->Check() : BST_UNCHECKED;
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window) {
    // The paint pass begins only when there is a window with a bound handle; otherwise drawing
    // through this object fails.
    if (window != nullptr && window->m_hWnd != nullptr) {
        m_hDC = window->m_hWnd->BeginPaint();
    }
}

CPaintDC::~CPaintDC() {
    // The pass is ended only if it was begun and the window still has a handle, since the window
    // may have been detached since construction.
    if (m_hDC != nullptr && m_window->m_hWnd != nullptr) {
        m_window->m_hWnd->EndPaint();
    }
}

bool CPaintDC::DrawIcon(int x, int y, HICON icon) {
    // Fails without a begun pass or without an icon; the icon is drawn square at the SM_CXICON
    // size.
    if (m_hDC == nullptr || icon == nullptr) {
        return false;
    }
    const int size = GetSystemMetrics(SM_CXICON);
    m_hDC->painter->drawPixmap(x, y, icon->icon.pixmap(size, size));
    return true;
}
