#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/static_text_size.h"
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

// A dialog template's geometry, in dialog units, as FollowDpiChange needs it.
struct DialogLayout {
    std::u16string_view faceName;
    int pointSize = 0;
    int width = 0;  // of the client area
    int height = 0;
    std::vector<Rect> controls;  // in creation order; an icon static takes its icon's size
    std::vector<bool> isIcon;
};

// The fonts of a dialog's static texts; lives as long as the dialog that uses them.
// The texts with a control ID, which the program writes values into, are drawn at the
// size the program's rule gives, measured in the dialog's face. Fixed texts (ID -1) keep
// the template's font at every DPI: the About box's lines are chosen to fit it.
class StaticTextFonts {
public:
    explicit StaticTextFonts(StaticTextPointSize valueTextSize) : m_valueTextSize(valueTextSize) {}
    ~StaticTextFonts();
    StaticTextFonts(const StaticTextFonts&) = delete;
    StaticTextFonts& operator=(const StaticTextFonts&) = delete;

    // Sets the fonts of the static texts of `dialog`, whose template font is
    // `faceName` at `pointSize`, for the dialog's DPI.
    void Apply(Handle dialog, std::u16string_view faceName, int pointSize);

    // What the dialog manager did when it built the dialog, done again for `dpi`:
    // the template's font at that DPI for every control, the static texts' fonts as
    // Apply gives them, every control at its template rectangle in the new font's
    // dialog units, and the window of the client size that makes, at the top left
    // of `suggested` (WM_DPICHANGED's rectangle, whose size is the old size scaled).
    void FollowDpiChange(Handle dialog, const DialogLayout& layout, int dpi, const Rect& suggested);

private:
    void ApplyAt(Handle dialog, std::u16string_view faceName, int pointSize, int dpi,
                 Handle dialogFont);

    StaticTextPointSize m_valueTextSize;  // none: the template's size
    Handle m_smaller = nullptr;
    Handle m_dialogFont = nullptr;  // the template's font after a DPI change
};

// The DPI `window` is shown at.
int WindowDpi(Handle window);

}  // namespace native
