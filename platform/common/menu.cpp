/*
 * Items are kept in order. Separators store no text and are skipped when items are looked up by
 * ID.
 */
#include "platform/menu.h"

bool CMenu::AppendMenu(UINT flags, UINT_PTR id, std::u16string_view text) {
    m_items.push_back({flags, static_cast<UINT>(id),
                       (flags & MF_SEPARATOR) != 0 ? std::u16string() : std::u16string(text)});
    return true;
}

bool CMenu::EnableMenuItem(UINT id, bool enabled) {
    for (Item& item : m_items) {
        if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
            // Only MF_GRAYED is set or cleared, and only on the first item with that ID.
            item.flags = enabled ? (item.flags & ~MF_GRAYED) : (item.flags | MF_GRAYED);
            return true;
        }
    }
    return false;
}
