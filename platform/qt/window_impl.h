#pragma once

#include <QString>
#include <memory>

#include "platform/types.h"

class CWnd;
class QPainter;
class QWidget;

struct DeviceContextImpl;

// What every window of the Qt layer is besides its QWidget: the bridge between the
// widget's events and the CWnd bound to it.
struct WindowImpl {
    WindowImpl() = default;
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

    // Sends to the bound CWnd, or straight to the default handling without one.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The device context of the paint pass in progress, between Begin and End.
    HDC BeginPaint();
    void EndPaint();

    CWnd* owner = nullptr;
    int controlId = -1;
    DWORD style = 0;

private:
    std::unique_ptr<DeviceContextImpl> m_paint;
};

struct DeviceContextImpl {
    explicit DeviceContextImpl(QWidget& widget);
    ~DeviceContextImpl();
    std::unique_ptr<QPainter> painter;
};

// The window impl behind a widget the layer made, if it made it.
WindowImpl* WindowImplOf(QWidget* widget);
