#include "platform/qt/window_impl.h"

#include <QPainter>
#include <QWidget>

#include "platform/wnd.h"

WindowImpl::~WindowImpl() {
    if (owner != nullptr) {
        owner->m_hWnd = nullptr;
    }
}

LRESULT WindowImpl::DefaultProc(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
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
    return owner != nullptr ? owner->SendMessage(message, wParam, lParam)
                            : DefaultProc(message, wParam, lParam);
}

HDC WindowImpl::BeginPaint() {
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
