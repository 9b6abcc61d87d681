#pragma once

#include "platform/types.h"

// Where the icon goes in a minimized window's client area: centred, with the
// halves rounded toward zero.
constexpr POINT MinimizedIconOrigin(const RECT& client, int iconWidth, int iconHeight) {
    return {(client.Width() - iconWidth + 1) / 2, (client.Height() - iconHeight + 1) / 2};
}
