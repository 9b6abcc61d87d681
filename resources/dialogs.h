#pragma once

#include <span>
#include <string_view>

#include "platform/dialog_template.h"

// Short enough for its 119 dialog units in the template's font at every display scale.
inline constexpr std::u16string_view kCopyrightNotice = u"\u00A9 2026 Dashmere developers";

// Template 102, the main window, and template 100, the About box.
std::span<const DialogTemplate> DialogTemplates();
