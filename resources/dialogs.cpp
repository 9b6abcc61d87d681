/*
 * Builds the program's two dialog templates at compile time. The main window's controls come from
 * the rows of kMainWindowControls, and the About box's from a literal list. DialogTemplates hands
 * both out as one span.
 */
#include "resources/dialogs.h"

#include <algorithm>
#include <array>

#include "resources/main_window_controls.h"
#include "resources/resource_ids.h"
#include "resources/version.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kReadoutText = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kIndicator = kChild | BS_CHECKBOX | WS_TABSTOP;
constexpr DWORD kShellFont = DS_SETFONT | DS_FIXEDSYS;

// A control of the main window as its template item.
constexpr DialogControl TemplateItem(const MainWindowControl& control) {
    // Every item starts as a plain checkbox, which is the CheckBox kind, and the switch overrides
    // the class and style only for the other kinds.
    DialogControl item{control.id, ControlClass::Button, kIndicator, control.text, control.bounds};
    switch (control.kind) {
        case MainControlKind::StaticText:
            item.controlClass = ControlClass::Static;
            // Static texts get WS_GROUP and no WS_TABSTOP, so keyboard focus moves only among the
            // checkboxes.
            item.style = kReadoutText;
            break;
        case MainControlKind::CheckBox:
            break;
        case MainControlKind::AutoCheckBox:
            // BS_AUTOCHECKBOX lets a click toggle the box itself; the plain CheckBox kind changes
            // only when the program sets it.
            item.style = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
    }
    return item;
}

// Runs at compile time and keeps the rows in order, so template items stay in control ID order,
// the same order the window binds them in.
constexpr std::array<DialogControl, kMainWindowControlCount> kMainControls = [] {
    std::array<DialogControl, kMainWindowControlCount> items{};
    std::transform(kMainWindowControls.begin(), kMainWindowControls.end(), items.begin(),
                   TemplateItem);
    return items;
}();

// clang-format off
constexpr DialogControl kAboutControls[] = {
    {IDC_STATIC, ControlClass::Static, kChild | SS_ICON,                u"",   DialogRect(11, 17, 20, 20), IDR_MAINFRAME},
    {IDC_STATIC, ControlClass::Static, kChild | SS_NOPREFIX | WS_GROUP, kAboutVersionText,
                                                                               DialogRect(40, 10, 119, 8)},
    {IDC_STATIC, ControlClass::Static, kChild | WS_GROUP,               kCopyrightNotice,
                                                                               DialogRect(40, 25, 119, 8)},
    {IDOK,       ControlClass::Button, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP,
                                                                        u"OK", DialogRect(178, 7, 50, 16)},
};
// clang-format on

constexpr DialogTemplate kTemplates[] = {
    {
        IDD_DASHMERE_DIALOG,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME |
            kShellFont,
        WS_EX_APPWINDOW,
        u"Dashmere",
        DialogRect(0, 0, 325, 97),
        u"MS Shell Dlg",
        8,
        kMainControls,
    },

    {
        IDD_ABOUTBOX,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | kShellFont,
        0,
        u"About Dashmere",
        DialogRect(0, 0, 235, 55),
        u"MS Shell Dlg",
        8,
        kAboutControls,
    },
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const DialogTemplate> DialogTemplates() {
    return kTemplates;
}
