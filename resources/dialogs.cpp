#include "resources/dialogs.h"

#include "resources/resource_ids.h"
#include "resources/version.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kReadoutText = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kIndicator = kChild | BS_CHECKBOX | WS_TABSTOP;
constexpr DWORD kShellFont = DS_SETFONT | DS_FIXEDSYS;

// clang-format off
constexpr DialogControl kMainControls[] = {
    {IDC_TIME_VALUE,       ControlClass::Static, kReadoutText, u"TimeValue",        DialogRect(7, 17, 68, 8)},
    {IDC_CAR_NAME,         ControlClass::Static, kReadoutText, u"CarName",          DialogRect(7, 30, 68, 8)},
    {IDC_GEAR,             ControlClass::Static, kReadoutText, u"Gear",             DialogRect(7, 41, 68, 8)},
    {IDC_SPEED,            ControlClass::Static, kReadoutText, u"Speed",            DialogRect(7, 52, 68, 8)},
    {IDC_RPM,              ControlClass::Static, kReadoutText, u"RPM",              DialogRect(7, 64, 68, 8)},
    {IDC_TURBO,            ControlClass::Static, kReadoutText, u"Turbo",            DialogRect(75, 7, 78, 8)},
    {IDC_FUEL,             ControlClass::Static, kReadoutText, u"Fuel",             DialogRect(75, 18, 78, 8)},
    {IDC_ENG_TEMP,         ControlClass::Static, kReadoutText, u"EngTemp",          DialogRect(75, 29, 78, 8)},
    {IDC_OIL_PRESS,        ControlClass::Static, kReadoutText, u"OilPress",         DialogRect(75, 39, 78, 8)},
    {IDC_THROTTLE,         ControlClass::Static, kReadoutText, u"Throttle",         DialogRect(75, 50, 78, 8)},
    {IDC_BRAKE,            ControlClass::Static, kReadoutText, u"Brake",            DialogRect(75, 59, 78, 8)},
    {IDC_CLUTCH,           ControlClass::Static, kReadoutText, u"Clutch",           DialogRect(75, 71, 78, 8)},
    {IDC_HEADLIGHTS,       ControlClass::Button, kIndicator,   u"Headlights",       DialogRect(166, 7, 49, 10)},
    {IDC_PIT_LIMITER,      ControlClass::Button, kChild | BS_AUTOCHECKBOX | WS_TABSTOP,
                                                               u"Pit limiter",      DialogRect(166, 18, 45, 10)},
    {IDC_FULL_BEAM,        ControlClass::Button, kIndicator,   u"Full beam",        DialogRect(166, 28, 46, 10)},
    {IDC_SHIFT_LIGHT,      ControlClass::Button, kIndicator,   u"Shift light",      DialogRect(166, 39, 46, 10)},
    {IDC_HANDBRAKE,        ControlClass::Button, kIndicator,   u"Handbrake",        DialogRect(166, 49, 51, 10)},
    {IDC_TRACTION_CONTROL, ControlClass::Button, kIndicator,   u"Traction control", DialogRect(166, 59, 73, 10)},
    {IDC_SIGNAL_LEFT,      ControlClass::Button, kIndicator,   u"Signal left",      DialogRect(246, 7, 47, 10)},
    {IDC_SIGNAL_RIGHT,     ControlClass::Button, kIndicator,   u"Signal right",     DialogRect(246, 18, 51, 10)},
    {IDC_RED_LINE,         ControlClass::Button, kIndicator,   u"Red line",         DialogRect(246, 28, 41, 10)},
    {IDC_OIL_WARNING,      ControlClass::Button, kIndicator,   u"Oil warning",      DialogRect(246, 39, 51, 10)},
    {IDC_KM,               ControlClass::Button, kIndicator,   u"KM",               DialogRect(246, 49, 25, 10)},
    {IDC_BAR,              ControlClass::Button, kIndicator,   u"BAR",              DialogRect(246, 59, 29, 10)},
};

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

std::span<const DialogTemplate> DialogTemplates() {
    return kTemplates;
}
