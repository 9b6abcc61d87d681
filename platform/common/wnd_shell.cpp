/*
 * Forwards window, button, painting and dialog calls to the layer, checking each time that the
 * wrapper has a window first. CPaintDC opens its paint pass when it is built and closes it when
 * destroyed. DoModal looks the dialog's template up by ID before handing the dialog to the layer's
 * modal loop.
 */
#include "platform/common/layer_internal.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paint_dc.h"
#include "platform/resource_table.h"
#include "platform/wnd.h"

// A wrapper without a window answers as for a window that is gone.

void CWnd::SetWindowText(std::u16string_view text) {
    if (m_hWnd != nullptr) {
        layer::SetText(m_hWnd, text);
    }
}

std::u16string CWnd::GetWindowText() const {
    // An empty string when there is no window.
    return m_hWnd != nullptr ? layer::Text(m_hWnd) : std::u16string();
}

bool CWnd::IsIconic() const {
    return m_hWnd != nullptr && layer::IsIconic(m_hWnd);
}

bool CWnd::IsWindowEnabled() const {
    return m_hWnd != nullptr && layer::IsEnabled(m_hWnd);
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = m_hWnd != nullptr ? layer::ClientRect(m_hWnd) : RECT{};
}

HICON CWnd::SetIcon(HICON icon, bool bigIcon) {
    return m_hWnd != nullptr ? layer::SetIcon(m_hWnd, icon, bigIcon) : nullptr;
}

// The callback is ignored; only the window, the ID and the interval reach the layer, and 0 means
// no timer was started.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void* /*callback*/) {
    return m_hWnd != nullptr ? layer::StartTimer(m_hWnd, id, elapseMs) : 0;
}

bool CWnd::KillTimer(UINT_PTR id) {
    return m_hWnd != nullptr && layer::StopTimer(m_hWnd, id);
}

void CButton::SetCheck(int check) {
    if (m_hWnd != nullptr) {
        layer::SetCheck(m_hWnd, check);
    }
}

int CButton::GetCheck() const {
    // BST_UNCHECKED stands for a button without a window.
    return m_hWnd != nullptr ? layer::Check(m_hWnd) : BST_UNCHECKED;
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window) {
    // With no window, or a window without a handle, m_hDC stays null and drawing and the
    // destructor do nothing.
    if (window != nullptr && window->m_hWnd != nullptr) {
        m_hDC = layer::BeginPaint(window->m_hWnd);
    }
}

CPaintDC::~CPaintDC() {
    // A DC exists only if the constructor had a window, so m_window is not null here; the paint
    // pass is not ended if the window has lost its handle since.
    if (m_hDC != nullptr && m_window->m_hWnd != nullptr) {
        layer::EndPaint(m_window->m_hWnd, m_hDC);
    }
}

bool CPaintDC::DrawIcon(int x, int y, HICON icon) {
    // Fails without a DC or with a null icon, without calling the layer.
    return m_hDC != nullptr && icon != nullptr && layer::DrawIcon(m_hDC, x, y, icon);
}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(m_templateId);
    if (dialogTemplate == nullptr) {
        // An unknown template ID gives -1, the code for a dialog that could not be built.
        return -1;
    }
    return layer::RunModal(*this, *dialogTemplate, DialogOwner(*this, m_parent));
}
