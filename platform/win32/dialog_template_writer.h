#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialog_template.h"

// Lays a template out as the dialog manager reads one from memory: an extended
// dialog template (DLGTEMPLATEEX and its items), DWORD-aligned. Left-aligned static
// texts get the layer's single-line style (static_text_style.h); everything else is
// written as the template has it.
std::vector<std::uint32_t> WriteDialogTemplate(const DialogTemplate& dialogTemplate);
