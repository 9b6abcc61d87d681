#pragma once

#include <QString>
#include <memory>

#include "platform/types.h"

class CMenu;
class CWnd;
class QPainter;
class QWidget;

struct DeviceContextImpl;

// Which item of its dialog's template a control is. A dialog itself is none.
struct ControlIdentity {
    int id = -1;
    DWORD style = 0;
};

// What every window of the Qt layer is besides its QWidget: the bridge between the
// widget's events and the CWnd bound to it. What only a dialog can do answers here
// as a window without it would.
class WindowImpl {
public:
    explicit WindowImpl(ControlIdentity identity = {}) : m_identity(identity) {}
    virtual ~WindowImpl();
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    virtual QWidget& Widget() = 0;

    // What the window does with a message nobody handled.
    virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    virtual void SetText(const QString& text);
    virtual QString Text();
    virtual void SetCheck(int /*check*/) {}
    virtual int Check() const { return BST_UNCHECKED; }
    virtual bool IsDefaultButton() const { return false; }

    virtual WindowImpl* Control(int /*id*/) const { return nullptr; }
    virtual HICON SetIcon(HICON /*icon*/, bool /*bigIcon*/) { return nullptr; }
    virtual UINT_PTR StartTimer(UINT_PTR /*id*/, UINT /*elapseMs*/) { return 0; }
    virtual bool StopTimer(UINT_PTR /*id*/) { return false; }
    virtual CMenu* SystemMenu(bool /*revert*/) { return nullptr; }
    virtual void End(int /*result*/) {}

    int ControlId() const { return m_identity.id; }
    DWORD Style() const { return m_identity.style; }

    // The CWnd bound to the window. A window has at most one; Bind fails while
    // another is bound.
    CWnd* Owner() const { return m_owner; }
    bool Bind(CWnd& wnd);
    void Unbind(const CWnd& wnd);

    // While a modal dialog this window owns is open, the window takes no input.
    void ModalChildOpened() { ++m_modalChildren; }
    void ModalChildClosed() { --m_modalChildren; }
    bool BlockedByModal() const { return m_modalChildren > 0; }

    // Sends to the bound CWnd, or straight to the default handling without one.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The device context of the paint pass in progress, between Begin and End.
    HDC BeginPaint();
    void EndPaint();

private:
    ControlIdentity m_identity;
    CWnd* m_owner = nullptr;
    int m_modalChildren = 0;
    std::unique_ptr<DeviceContextImpl> m_paint;
};

struct DeviceContextImpl {
    explicit DeviceContextImpl(QWidget& widget);
    ~DeviceContextImpl();
    std::unique_ptr<QPainter> painter;
};

// The window impl behind a widget the layer made, if it made it.
WindowImpl* WindowImplOf(QWidget* widget);
