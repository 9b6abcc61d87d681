#include "platform/common/dotted_text.h"

namespace {

void AppendDecimal(std::uint8_t value, std::u16string& text) {
    if (value >= 100) {
        text.push_back(static_cast<char16_t>(u'0' + value / 100));
    }
    if (value >= 10) {
        text.push_back(static_cast<char16_t>(u'0' + value / 10 % 10));
    }
    text.push_back(static_cast<char16_t>(u'0' + value % 10));
}

}  // namespace

void WriteDottedText(const std::array<std::uint8_t, 4>& octets, std::u16string& text) {
    text.clear();
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i != 0) {
            text.push_back(u'.');
        }
        AppendDecimal(octets[i], text);
    }
}
