#pragma once

#include <string>
#include <string_view>

#include "platform/cmd_target.h"
#include "platform/types.h"

class CMenu;

// A wrapper around one window of the layer: a dialog or one of its controls. The
// wrapper does not own the window; the window detaches itself when destroyed.
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    void SetWindowText(std::u16string_view text);
    std::u16string GetWindowText() const;
    bool IsIconic() const;
    bool IsWindowEnabled() const;
    void GetClientRect(RECT* rect) const;
    HICON SetIcon(HICON icon, bool bigIcon);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* callback);
    bool KillTimer(UINT_PTR id);
    // The window's system menu, or nullptr for a window without one. `revert`
    // puts the standard menu back first.
    CMenu* GetSystemMenu(bool revert);

    // Binds this wrapper to the dialog's control `id`; fails if it has none.
    bool SubclassDlgItem(UINT id, CWnd* parent);
    void Detach();

    // The CWnd bound to a window of the layer, if any.
    static CWnd* FromHandle(HWND handle);

protected:
    // Default handling of the message being dispatched.
    LRESULT Default();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    void OnSysCommand(UINT /*id*/, LPARAM /*parameter*/) { Default(); }
    void OnPaint() { Default(); }
    void OnTimer(UINT_PTR /*id*/) { Default(); }
    // Idle notice from a modal loop this window owns; there is never a backlog of
    // notices in this layer, so only the default handling remains.
    void OnEnterIdle(UINT reason, CWnd* who);

private:
    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;
};
