/*
 * Bounds the group around the focused control, then tries each other member in cyclic order.
 */
#include "platform/common/group_navigation.h"

std::optional<std::size_t> NextInGroup(std::span<const DWORD> styles, std::size_t focused,
                                       bool forward,
                                       const std::function<bool(std::size_t)>& canTakeFocus) {
    if (focused >= styles.size()) {
        return std::nullopt;
    }
    std::size_t first = focused;
    // Index 0 begins a group whether or not it has WS_GROUP.
    while (first > 0 && (styles[first] & WS_GROUP) == 0) {
        --first;
    }
    std::size_t end = focused + 1;
    while (end < styles.size() && (styles[end] & WS_GROUP) == 0) {
        ++end;
    }
    const std::size_t count = end - first;
    std::size_t offset = focused - first;
    for (std::size_t step = 1; step < count; ++step) {
        // Adding count - 1 modulo count steps back one without unsigned underflow: with count 4,
        // offset 0 becomes 3. The loop tries only the other count - 1 members, so it never returns
        // the focused index itself.
        offset = (offset + (forward ? 1 : count - 1)) % count;
        if (canTakeFocus(first + offset)) {
            return first + offset;
        }
    }
    return std::nullopt;
}
