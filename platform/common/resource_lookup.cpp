/*
 * Linear searches of the application's resource table by ID. The first matching entry wins, and a
 * miss gives null or an empty view.
 */
#include "platform/resource_table.h"

const DialogTemplate* FindDialogTemplate(UINT id) {
    for (const DialogTemplate& dialog : ApplicationResources().dialogs) {
        if (dialog.id == id) {
            return &dialog;
        }
    }
    return nullptr;
}

const IconResource* FindIconResource(UINT id) {
    for (const IconResource& icon : ApplicationResources().icons) {
        if (icon.id == id) {
            return &icon;
        }
    }
    return nullptr;
}

std::u16string_view LoadResourceString(UINT id) {
    for (const StringResource& string : ApplicationResources().strings) {
        if (string.id == id) {
            return string.text;
        }
    }
    // A missing ID cannot be told apart from a string resource whose text is empty.
    return {};
}
