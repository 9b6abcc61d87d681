#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/win32/native_window.h"

namespace native {

// Called once the dialog manager has built the dialog and its controls, in place of
// WM_INITDIALOG; true gives the focus to the first tab stop.
using InitDialogCallback = bool (*)(void* context, Handle dialog);

// Builds the dialog an in-memory extended template describes and runs its modal
// loop. Returns the code given to EndModalDialog, or -1 when it could not be built.
std::intptr_t RunModalDialog(std::span<const std::uint32_t> dialogTemplate, Handle owner,
                             InitDialogCallback onInit, void* context);
bool EndModalDialog(Handle dialog, int result);

// The font of a dialog's static texts, see static_text_style.h; lives as long as
// the dialog that uses it.
class StaticTextFont {
public:
    StaticTextFont() = default;
    ~StaticTextFont();
    StaticTextFont(const StaticTextFont&) = delete;
    StaticTextFont& operator=(const StaticTextFont&) = delete;

    // Sets the font of every static text of `dialog`, whose template font is
    // `faceName` at `pointSize`.
    void ApplyToStaticTexts(Handle dialog, std::u16string_view faceName, int pointSize);

private:
    Handle m_font = nullptr;
};

}  // namespace native
