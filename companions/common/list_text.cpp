/*
 * Wording for counts and lists in messages.
 */
#include "companions/common/list_text.h"

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    // Only exactly 1 takes the singular: 0 datagrams, 1 datagram.
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Listed(std::span<const std::string> items, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // Only the final gap uses last.
            text += i + 1 == items.size() ? last : std::string_view(", ");
        }
        text += items[i];
    }
    return text;
}
