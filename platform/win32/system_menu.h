#pragma once

#include "platform/menu.h"
#include "platform/win32/native_window.h"

// A window's system menu as the desktop keeps it: every call goes to the real menu.
class SystemMenu final : public CMenu {
public:
    explicit SystemMenu(native::Handle menu) : m_menu(menu) {}

    bool AppendMenu(UINT flags, UINT_PTR id, std::u16string_view text) override {
        return native::AppendMenuItem(m_menu, flags, id, text);
    }
    bool EnableMenuItem(UINT id, bool enabled) override {
        return native::EnableMenuItem(m_menu, id, enabled);
    }

    native::Handle Handle() const { return m_menu; }

private:
    native::Handle m_menu;
};
