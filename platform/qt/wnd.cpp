/*
 * Gives CWnd its Qt side: binding, lookup from a handle, default handling, the system menu and
 * taking over a dialog item. It also defines the layer namespace's free functions, each of which
 * forwards to the WindowImpl behind the handle it is given.
 */
#include <QPainter>
#include <QWidget>

#include "platform/common/layer_internal.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_impl.h"
#include "platform/wnd.h"

CWnd::~CWnd() {
    Detach();
}

void CWnd::Detach() {
    if (m_hWnd != nullptr) {
        // Unbind clears the window's owner only if that owner is this CWnd, so a window already
        // rebound elsewhere keeps its owner.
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

CMenu* CWnd::GetSystemMenu(bool revert) {
    return m_hWnd != nullptr ? m_hWnd->SystemMenu(revert) : nullptr;
}

// Fails without a parent window, without a control of that ID, or when the control already has a
// CWnd. On success this CWnd first leaves any window it had and then takes the control.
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

namespace layer {

// Unlike the CWnd methods, these functions use the handle as given and test it for null nowhere.
void SetText(HWND window, std::u16string_view text) {
    window->SetText(ToQString(text));
}

std::u16string Text(HWND window) {
    return window->Text().toStdU16String();
}

bool IsIconic(HWND window) {
    return window->Widget().isMinimized();
}

bool IsEnabled(HWND window) {
    // A window with an open modal dialog it owns counts as disabled even while its widget is
    // enabled.
    return window->Widget().isEnabled() && !window->BlockedByModal();
}

RECT ClientRect(HWND window) {
    // Client coordinates start at the origin, so only right and bottom carry the widget's size.
    return {0, 0, window->Widget().width(), window->Widget().height()};
}

HICON SetIcon(HWND window, HICON icon, bool bigIcon) {
    return window->SetIcon(icon, bigIcon);
}

UINT_PTR StartTimer(HWND window, UINT_PTR id, UINT elapseMs) {
    return window->StartTimer(id, elapseMs);
}

bool StopTimer(HWND window, UINT_PTR id) {
    return window->StopTimer(id);
}

void SetCheck(HWND button, int check) {
    button->SetCheck(check);
}

int Check(HWND button) {
    return button->Check();
}

HDC BeginPaint(HWND window) {
    return window->BeginPaint();
}

void EndPaint(HWND window, HDC /*dc*/) {
    window->EndPaint();
}

bool DrawIcon(HDC dc, int x, int y, HICON icon) {
    // The icon is drawn square, with SM_CXICON used for both sides.
    const int size = GetSystemMetrics(SM_CXICON);
    dc->painter->drawPixmap(x, y, icon->icon.pixmap(size, size));
    return true;
}

}  // namespace layer
