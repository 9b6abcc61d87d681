#pragma once

#include <QString>
#include <string_view>

// The layer's texts are UTF-16, as the toolkit's are: this only wraps them.
inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
