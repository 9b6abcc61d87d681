#include "platform/win32/native_dialog.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/common/readout_text_font.h"

#include "platform/win32/static_text_style.h"
#include "platform/win32/wide_text.h"

namespace native {

namespace {

struct ModalStart {
    InitDialogCallback onInit;
    void* context;
};

// Only WM_INITDIALOG reaches the layer here: the layer subclasses the dialog while
// it initialises, so every later message goes through its window procedure first.
INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    const auto* start = reinterpret_cast<const ModalStart*>(lParam);
    return start->onInit(start->context, dialog) ? TRUE : FALSE;
}

constexpr int kFixedTextId = -1;  // IDC_STATIC: a text the program never changes

bool IsStaticText(HWND control) {
    std::array<wchar_t, 16> className{};
    GetClassNameW(control, className.data(), static_cast<int>(className.size()));
    const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    return lstrcmpiW(className.data(), L"Static") == 0 && (style & SS_TYPEMASK) != SS_ICON &&
           (style & SS_TYPEMASK) != SS_BITMAP;
}

// Whether the control's text, in `font`, fits its width on one line.
bool TextFits(HWND control, HFONT font) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    RECT client{};
    GetClientRect(control, &client);
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return extent.cx <= client.right;
}

}  // namespace

std::intptr_t RunModalDialog(std::span<const std::uint32_t> dialogTemplate, Handle owner,
                             InitDialogCallback onInit, void* context) {
    const ModalStart start{onInit, context};
    return DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
        static_cast<HWND>(owner), &DialogProcedure, reinterpret_cast<LPARAM>(&start));
}

bool EndModalDialog(Handle dialog, int result) {
    return EndDialog(static_cast<HWND>(dialog), result) != FALSE;
}

StaticTextFonts::~StaticTextFonts() {
    if (m_smaller != nullptr) {
        DeleteObject(static_cast<HFONT>(m_smaller));
    }
}

void StaticTextFonts::Apply(Handle dialog, std::u16string_view faceName, int pointSize) {
    const HWND window = static_cast<HWND>(dialog);
    // The dialog's own font, as the dialog manager made it from the template, gives
    // everything but the size.
    LOGFONTW font{};
    const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (dialogFont == nullptr || GetObjectW(dialogFont, sizeof font, &font) != sizeof font) {
        font = LOGFONTW{};
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        const std::wstring face = ToWide(faceName.substr(0, LF_FACESIZE - 1));
        face.copy(font.lfFaceName, face.size());
    }
    font.lfHeight = -static_cast<LONG>(
        std::lround((pointSize - kReadoutTextPointsSmaller) * WindowDpi(dialog) / 72.0));
    font.lfWidth = 0;
    if (m_smaller != nullptr) {
        DeleteObject(static_cast<HFONT>(m_smaller));
    }
    m_smaller = CreateFontIndirectW(&font);
    if (m_smaller == nullptr) {
        return;
    }
    std::vector<HWND> fixedTexts;
    bool fixedTextsFit = true;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsStaticText(child)) {
            continue;
        }
        if (GetDlgCtrlID(child) != kFixedTextId) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_smaller), FALSE);
            continue;
        }
        fixedTexts.push_back(child);
        fixedTextsFit = fixedTextsFit && TextFits(child, dialogFont);
    }
    if (!fixedTextsFit) {
        for (const HWND text : fixedTexts) {
            SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(m_smaller), FALSE);
        }
    }
}

int WindowDpi(Handle window) {
    // GetDpiForWindow, where the system has it (Windows 10, version 1607, and later).
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = dpiForWindow(static_cast<HWND>(window));
        if (dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace native
