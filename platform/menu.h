#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// A menu as a list of items, which a layer that draws the menu itself shows when the
// user opens it. A layer whose desktop keeps the window's menu overrides the calls
// to forward them to that menu instead.
class CMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        std::u16string text;  // '&' marks the access key
    };

    CMenu() = default;
    CMenu(const CMenu&) = default;
    CMenu& operator=(const CMenu&) = default;
    CMenu(CMenu&&) = default;
    CMenu& operator=(CMenu&&) = default;
    virtual ~CMenu() = default;

    virtual bool AppendMenu(UINT flags, UINT_PTR id = 0, std::u16string_view text = {});
    virtual bool EnableMenuItem(UINT id, bool enabled);
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
