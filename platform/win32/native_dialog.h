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

// The fonts of a dialog's static texts; lives as long as the dialog that uses them.
// The readout's texts, the ones with a control ID, which the program writes values
// into, are drawn kReadoutTextPointsSmaller (platform/common/readout_text_font.h)
// smaller than the dialog's font. Fixed texts (ID -1) keep the dialog's font, unless
// one of them does not fit its control in it: then all of the dialog's fixed texts
// take the smaller font, so that they still look alike. Measured under Wine with
// Tahoma: the About box's copyright line fits its 119 dialog units at the template's
// font at 96, 144 and 192 DPI (178 of 179, 257 of 268, 326 of 357 px) but not at 120
// DPI (211 of 208 px), where the About box's texts are drawn smaller.
class StaticTextFonts {
public:
    StaticTextFonts() = default;
    ~StaticTextFonts();
    StaticTextFonts(const StaticTextFonts&) = delete;
    StaticTextFonts& operator=(const StaticTextFonts&) = delete;

    // Sets the fonts of the static texts of `dialog`, whose template font is
    // `faceName` at `pointSize`, for the dialog's DPI.
    void Apply(Handle dialog, std::u16string_view faceName, int pointSize);

private:
    Handle m_smaller = nullptr;
};

// The DPI `window` is shown at.
int WindowDpi(Handle window);

}  // namespace native
