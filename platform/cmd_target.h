#pragma once

#include "platform/message_map.h"

// Base of everything that handles messages or commands through a message map.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler the maps hold for `message` (and, for WM_COMMAND, the command
    // ID in the low word of `wParam`). Returns false when no map has one.
    bool DispatchThroughMaps(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    virtual const MessageMap* GetMessageMap() const;
};
