/*
 * Implements the Qt WindowImpl's tie to its CWnd, its default handling of messages, the
 * window-title text, and the paint pass's device context, which wraps a QPainter on the widget.
 */
#include "platform/qt/window_impl.h"

#include <QPainter>
#include <QWidget>

#include "platform/wnd.h"

// The bound CWnd's handle is cleared so that it does not reach this window once the window is
// gone.
WindowImpl::~WindowImpl() {
    if (m_owner != nullptr) {
        m_owner->m_hWnd = nullptr;
    }
}

bool WindowImpl::Bind(CWnd& wnd) {
    // Binding the CWnd that is already bound succeeds and changes nothing.
    if (m_owner != nullptr && m_owner != &wnd) {
        return false;
    }
    m_owner = &wnd;
    return true;
}

void WindowImpl::Unbind(const CWnd& wnd) {
    if (m_owner == &wnd) {
        m_owner = nullptr;
    }
}

LRESULT WindowImpl::DefaultProc(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    // Only an icon-erase message that carries a device context is handled. It fills the widget
    // with its palette's window brush and returns 1. Every other message returns 0.
    if (message == WM_ICONERASEBKGND && wParam != 0) {
        auto* dc = reinterpret_cast<HDC>(wParam);
        dc->painter->fillRect(Widget().rect(), Widget().palette().window());
        return 1;
    }
    return 0;
}

void WindowImpl::SetText(const QString& text) {
    Widget().setWindowTitle(text);
}

QString WindowImpl::Text() {
    return Widget().windowTitle();
}

LRESULT WindowImpl::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_owner != nullptr ? m_owner->SendMessage(message, wParam, lParam)
                              : DefaultProc(message, wParam, lParam);
}

HDC WindowImpl::BeginPaint() {
    // A second BeginPaint before EndPaint returns the same context; it does not open a second
    // QPainter on the widget.
    if (!m_paint) {
        m_paint = std::make_unique<DeviceContextImpl>(Widget());
    }
    return m_paint.get();
}

void WindowImpl::EndPaint() {
    m_paint.reset();
}

DeviceContextImpl::DeviceContextImpl(QWidget& widget)
    : painter(std::make_unique<QPainter>(&widget)) {}

DeviceContextImpl::~DeviceContextImpl() = default;

WindowImpl* WindowImplOf(QWidget* widget) {
    return dynamic_cast<WindowImpl*>(widget);
}
