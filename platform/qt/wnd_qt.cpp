#include <QPainter>
#include <QWidget>

#include "platform/controls.h"
#include "platform/paint_dc.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_impl.h"
#include "platform/wnd.h"

namespace {
DialogWindow* AsDialog(HWND handle) {
    return dynamic_cast<DialogWindow*>(handle);
}
}  // namespace

CWnd::~CWnd() {
    Detach();
}

void CWnd::Detach() {
    if (m_hWnd != nullptr && m_hWnd->owner == this) {
        m_hWnd->owner = nullptr;
    }
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND handle) {
    return handle != nullptr ? handle->owner : nullptr;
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
    const DialogWindow* dialog = AsDialog(m_hWnd);
    return m_hWnd->Widget().isEnabled() && (dialog == nullptr || dialog->blockedByModal == 0);
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = {};
    if (m_hWnd != nullptr) {
        rect->right = m_hWnd->Widget().width();
        rect->bottom = m_hWnd->Widget().height();
    }
}

HICON CWnd::SetIcon(HICON icon, bool bigIcon) {
    DialogWindow* dialog = AsDialog(m_hWnd);
    return dialog != nullptr ? dialog->SetIcon(icon, bigIcon) : nullptr;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void* /*callback*/) {
    DialogWindow* dialog = AsDialog(m_hWnd);
    return dialog != nullptr ? dialog->StartTimer(id, elapseMs) : 0;
}

bool CWnd::KillTimer(UINT_PTR id) {
    DialogWindow* dialog = AsDialog(m_hWnd);
    return dialog != nullptr && dialog->StopTimer(id);
}

CMenu* CWnd::GetSystemMenu(bool revert) {
    DialogWindow* dialog = AsDialog(m_hWnd);
    return dialog != nullptr ? dialog->SystemMenu(revert) : nullptr;
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    const DialogWindow* dialog = parent != nullptr ? AsDialog(parent->m_hWnd) : nullptr;
    WindowImpl* control = dialog != nullptr ? dialog->Control(static_cast<int>(id)) : nullptr;
    if (control == nullptr || control->owner != nullptr) {
        return false;
    }
    Detach();
    control->owner = this;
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
    if (window != nullptr && window->m_hWnd != nullptr) {
        m_hDC = window->m_hWnd->BeginPaint();
    }
}

CPaintDC::~CPaintDC() {
    if (m_hDC != nullptr && m_window->m_hWnd != nullptr) {
        m_window->m_hWnd->EndPaint();
    }
}

bool CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (m_hDC == nullptr || icon == nullptr) {
        return false;
    }
    const int size = GetSystemMetrics(SM_CXICON);
    m_hDC->painter->drawPixmap(x, y, icon->icon.pixmap(size, size));
    return true;
}
