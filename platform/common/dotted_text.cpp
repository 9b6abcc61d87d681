/*
 * Formats through DottedIPv4, then assigns into the caller's string so its storage is reused.
 */
#include "platform/common/dotted_text.h"

void WriteDottedText(const std::array<std::uint8_t, 4>& octets, std::u16string& text) {
    const DottedIPv4 dotted(octets);
    text.assign(dotted.View().begin(), dotted.View().end());
}
