#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "platform/types.h"

// Where the arrow keys move the focus: to the next (or previous) control, cyclically,
// among the controls of the focused one's group, the run of controls from one
// with WS_GROUP up to the next one with WS_GROUP, skipping those that cannot take
// the focus. `styles` are the controls' styles in template order.
std::optional<std::size_t> NextInGroup(std::span<const DWORD> styles, std::size_t focused,
                                       bool forward,
                                       const std::function<bool(std::size_t)>& canTakeFocus);
