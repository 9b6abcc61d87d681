#include "platform/win32/native_dialog.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>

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

bool IsStaticText(HWND control) {
    std::array<wchar_t, 16> className{};
    GetClassNameW(control, className.data(), static_cast<int>(className.size()));
    const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    return lstrcmpiW(className.data(), L"Static") == 0 && (style & SS_TYPEMASK) != SS_ICON &&
           (style & SS_TYPEMASK) != SS_BITMAP;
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

StaticTextFont::~StaticTextFont() {
    if (m_font != nullptr) {
        DeleteObject(static_cast<HFONT>(m_font));
    }
}

void StaticTextFont::ApplyToStaticTexts(Handle dialog, std::u16string_view faceName,
                                        int pointSize) {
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
    const HDC screen = GetDC(nullptr);
    font.lfHeight =
        -MulDiv(pointSize - kStaticTextPointsSmaller, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    font.lfWidth = 0;
    if (m_font != nullptr) {
        DeleteObject(static_cast<HFONT>(m_font));
    }
    m_font = CreateFontIndirectW(&font);
    if (m_font == nullptr) {
        return;
    }
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsStaticText(child)) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        }
    }
}

}  // namespace native
