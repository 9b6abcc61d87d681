#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// A menu as a list of items; the layer shows it when the user opens it.
class CMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        std::u16string text;  // '&' marks the access key
    };

    bool AppendMenu(UINT flags, UINT_PTR id = 0, std::u16string_view text = {});
    bool EnableMenuItem(UINT id, bool enabled);
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
