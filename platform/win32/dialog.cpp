/*
 * Runs a CDialog modally on the native dialog manager. The template is first written into memory
 * words. When the window initialises, it is bound to the CDialog, its static texts get their
 * fonts, a DPI-change handler is attached to its binding, the dialog's own initialisation runs,
 * and the window is centred if the template calls for it. ModalStart carries what that callback
 * needs through the native call's context pointer.
 */
#include "platform/dialog.h"
#include "platform/common/dialog_placement.h"
#include "platform/common/layer_check.h"
#include "platform/common/layer_internal.h"
#include "platform/resource_table.h"
#include "platform/win32/dialog_template_writer.h"
#include "platform/win32/native_dialog.h"
#include "platform/win32/window_bindings.h"
#include "platform/win_app.h"

namespace {

// This lives on RunModal's stack for the whole modal loop, which is what lets the DPI handler keep
// a reference to it.
struct ModalStart {
    CDialog& dialog;
    const DialogTemplate& dialogTemplate;
    HWND owner;
    native::StaticTextFonts& staticTextFonts;
};

// Compares all four edges, so a move or a resize counts as a change.
bool SamePlace(const native::Rect& a, const native::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Copies the template's font, point size and control rectangles in template order, with a flag for
// each icon static. FollowDpiChange pairs these by index with the dialog's child windows.
native::DialogLayout LayoutOf(const DialogTemplate& dialogTemplate) {
    native::DialogLayout layout{dialogTemplate.fontName,
                                dialogTemplate.fontPointSize,
                                dialogTemplate.bounds.Width(),
                                dialogTemplate.bounds.Height(),
                                {},
                                {}};
    for (const DialogControl& control : dialogTemplate.controls) {
        const RECT& r = control.bounds;
        layout.controls.push_back({r.left, r.top, r.right, r.bottom});
        layout.isIcon.push_back(control.controlClass == ControlClass::Static &&
                                (control.style & SS_TYPEMASK) == SS_ICON);
    }
    return layout;
}

bool InitModalDialog(void* context, native::Handle window) {
    const ModalStart& start = *static_cast<const ModalStart*>(context);
    const HWND handle = LayerHandle(window);
    const bool bound = BindWindow(start.dialog, handle);
    LAYER_CHECK(bound, "a dialog window is bound to its CDialog twice");
    static_cast<void>(bound);
    start.staticTextFonts.Apply(window, start.dialogTemplate.fontName,
                                start.dialogTemplate.fontPointSize);
    if (WindowBinding* binding = FindBinding(handle)) {
        // Per-monitor DPI aware (resources/dashmere.manifest.in): moved to a display
        // of another scale, the dialog is laid out again at that scale.
        binding->dpiChanged = [&start, layout = LayoutOf(start.dialogTemplate), window](
                                  int dpi, const native::Rect& suggested) {
            start.staticTextFonts.FollowDpiChange(window, layout, dpi, suggested);
        };
    }

    // The window's rectangle is taken before InitDialog so that CentresAfterInit can be told
    // whether the initialisation code moved or resized the window.
    const native::Rect placed = native::WindowRect(window);
    const bool focusFirstTabStop = DialogAccess::InitDialog(start.dialog);
    // Centring is skipped if initialisation left the CDialog no longer bound to this window.
    if (start.dialog.m_hWnd == handle &&
        CentresAfterInit(start.dialogTemplate, !SamePlace(placed, native::WindowRect(window)))) {
        native::CentreWindow(window, start.owner);
    }
    // A true return lets the dialog manager put the focus on the first tab stop.
    return focusFirstTabStop;
}

}  // namespace

INT_PTR layer::RunModal(CDialog& dialog, const DialogTemplate& dialogTemplate, CWnd* owner) {
    // The words stay alive until RunModalDialog returns, so the dialog manager can read them while
    // it creates the window.
    const std::vector<std::uint32_t> words = WriteDialogTemplate(dialogTemplate);
    // They outlive the window, which is gone on return.
    native::StaticTextFonts staticTextFonts(ApplicationResources().staticTextPointSize);
    ModalStart start{dialog, dialogTemplate, owner != nullptr ? owner->m_hWnd : nullptr,
                     staticTextFonts};
    return native::RunModalDialog(words, start.owner, &InitModalDialog, &start);
}

void CDialog::EndDialog(int result) {
    // With no bound window there is nothing to end, and the call does nothing.
    if (m_hWnd != nullptr) {
        native::EndModalDialog(m_hWnd, result);
    }
}
