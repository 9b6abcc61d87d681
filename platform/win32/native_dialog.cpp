/*
 * Wraps the Win32 dialog manager for the layer. It runs a modal dialog from an in-memory template
 * and hands WM_INITDIALOG to the layer's callback. StaticTextFonts gives the dialog's static texts
 * their fonts and owns two of them: a smaller font for texts with a control ID, made by ApplyAt,
 * and, after a DPI change, the rescaled dialog font made by FollowDpiChange, which also re-lays
 * every control from the template's dialog units. Per-DPI system functions are looked up at run
 * time, with system-DPI fallbacks where they are absent.
 */
#include "platform/win32/native_dialog.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/dialog_units.h"

#include "platform/win32/static_text_style.h"
#include "platform/win32/wide_text.h"

namespace native {

namespace {

// Passed as WM_INITDIALOG's lParam. It lives on RunModalDialog's stack, which lasts as long as the
// modal loop.
struct ModalStart {
    InitDialogCallback onInit;
    void* context;
};

// Only WM_INITDIALOG reaches the layer here: the layer subclasses the dialog while
// it initialises, so every later message goes through its window procedure first.
INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    // Returning FALSE for every other message leaves it to the dialog manager's default handling.
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    const auto* start = reinterpret_cast<const ModalStart*>(lParam);
    return start->onInit(start->context, dialog) ? TRUE : FALSE;
}

constexpr int kFixedTextId = -1;  // IDC_STATIC: a text the program never changes

// Icon and bitmap statics are excluded, so only text statics get a text font. The class name is
// compared without regard to case.
bool IsStaticText(HWND control) {
    std::array<wchar_t, 16> className{};
    GetClassNameW(control, className.data(), static_cast<int>(className.size()));
    const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    return lstrcmpiW(className.data(), L"Static") == 0 && (style & SS_TYPEMASK) != SS_ICON &&
           (style & SS_TYPEMASK) != SS_BITMAP;
}

// The width of `text` on one line in `font`, in the window's pixels.
int TextWidth(HWND window, HFONT font, const std::wstring& text) {
    // The font is selected into the window's DC and the previous object is restored before the DC
    // is released, leaving the DC as it was found.
    const HDC dc = GetDC(window);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return static_cast<int>(extent.cx);
}

// `font`'s description, or the template's face at the normal weight if it has none;
// the caller sets the height.
LOGFONTW FontLike(HFONT font, std::u16string_view faceName) {
    LOGFONTW description{};
    // Falls back when there is no font or when GetObjectW does not fill the whole description. The
    // face is cut to LF_FACESIZE - 1 units, so the zero left by LOGFONTW{} still ends it.
    if (font == nullptr ||
        GetObjectW(font, sizeof description, &description) != sizeof description) {
        description = LOGFONTW{};
        description.lfWeight = FW_NORMAL;
        description.lfCharSet = DEFAULT_CHARSET;
        const std::wstring face = ToWide(faceName.substr(0, LF_FACESIZE - 1));
        face.copy(description.lfFaceName, face.size());
    }
    // A width of 0 lets the font mapper pick the width that suits the height set later.
    description.lfWidth = 0;
    return description;
}

// The dialog manager's base units of `font`.
DialogBaseUnits BaseUnitsOf(HWND window, HFONT font) {
    // The average character width comes from the extent of these 52 letters and the height from
    // tmHeight. BaseUnitsFromFont turns both into base units.
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const HDC dc = GetDC(window);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, kLetters, 52, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return BaseUnitsFromFont(static_cast<int>(extent.cx), static_cast<int>(metrics.tmHeight));
}

// SM_CXICON or SM_CYICON at `dpi`: GetSystemMetricsForDpi where the system has it.
int IconSizeAt(int metric, int dpi) {
    using MetricForDpi = int(WINAPI*)(int, UINT);
    // Resolved on the first call and kept in a static; null where the system lacks the function.
    static const auto metricForDpi = reinterpret_cast<MetricForDpi>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    if (metricForDpi != nullptr) {
        return metricForDpi(metric, static_cast<UINT>(dpi));
    }
    const HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Scales the system-DPI metric: a 32-pixel icon at a system DPI of 96 becomes MulDiv(32, 144,
    // 96) = 48 pixels at 144 DPI.
    return MulDiv(GetSystemMetrics(metric), dpi, systemDpi);
}

// The frame round a client area at `dpi`: AdjustWindowRectExForDpi where the system
// has it (Windows 10, version 1607, and later).
void AdjustFrameForDpi(RECT& frame, DWORD style, DWORD exStyle, int dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    // Falls back to AdjustWindowRectEx, which works at the system DPI, when the function is
    // missing or fails. FALSE means the window has no menu.
    if (adjustForDpi == nullptr ||
        !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
}

}  // namespace

std::intptr_t RunModalDialog(std::span<const std::uint32_t> dialogTemplate, Handle owner,
                             InitDialogCallback onInit, void* context) {
    const ModalStart start{onInit, context};
    // Runs its own message loop and returns only after EndDialog, giving back the result that was
    // passed to it. The executable's own module is the instance.
    return DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
        static_cast<HWND>(owner), &DialogProcedure, reinterpret_cast<LPARAM>(&start));
}

bool EndModalDialog(Handle dialog, int result) {
    return EndDialog(static_cast<HWND>(dialog), result) != FALSE;
}

StaticTextFonts::~StaticTextFonts() {
    // Deletes both owned fonts. The font the dialog manager made from the template is not owned
    // here.
    for (const Handle font : {m_smaller, m_dialogFont}) {
        if (font != nullptr) {
            DeleteObject(static_cast<HFONT>(font));
        }
    }
}

void StaticTextFonts::Apply(Handle dialog, std::u16string_view faceName, int pointSize) {
    // At initialisation, the dialog manager's own font and the window's current DPI are used.
    ApplyAt(dialog, faceName, pointSize, WindowDpi(dialog),
            reinterpret_cast<HFONT>(SendMessageW(static_cast<HWND>(dialog), WM_GETFONT, 0, 0)));
}

void StaticTextFonts::FollowDpiChange(Handle dialog, const DialogLayout& layout, int dpi,
                                      const Rect& suggested) {
    const HWND window = static_cast<HWND>(dialog);
    const auto templateFont = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW font = FontLike(templateFont, layout.faceName);
    // Converts points to pixels: 9 points at 144 DPI give -MulDiv(9, 144, 72) = -18, and a
    // negative height asks for that character height.
    font.lfHeight = -MulDiv(layout.pointSize, dpi, 72);
    const HFONT dialogFont = CreateFontIndirectW(&font);
    // If the font cannot be made, the dialog is left as it was.
    if (dialogFont == nullptr) {
        return;
    }
    // Base units are measured from the new font, so dialog units map to pixels at the new DPI.
    const DialogBaseUnits units = BaseUnitsOf(window, dialogFont);
    const auto map = [&](const Rect& r) { return TemplateItemRect(r, units); };
    std::size_t index = 0;
    // The dialog manager creates controls in template order, so the nth child is paired with the
    // nth template rectangle. Children beyond the layout are left alone.
    for (HWND child = GetWindow(window, GW_CHILD);
         child != nullptr && index < layout.controls.size();
         child = GetWindow(child, GW_HWNDNEXT), ++index) {
        Rect place = map(layout.controls[index]);
        // Icon statics keep their font and take the icon size at the new DPI, not the height and
        // width of the template rectangle.
        if (layout.isIcon[index]) {
            place.right = place.left + IconSizeAt(SM_CXICON, dpi);
            place.bottom = place.top + IconSizeAt(SM_CYICON, dpi);
        } else {
            // FALSE skips a redraw for each control; the whole window is invalidated at the end.
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
        }
        SetWindowPos(child, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The value texts are measured again against the new dialog font. The old dialog font is
    // deleted only after every text control has been given the new one.
    ApplyAt(dialog, layout.faceName, layout.pointSize, dpi, dialogFont);
    if (m_dialogFont != nullptr) {
        DeleteObject(static_cast<HFONT>(m_dialogFont));
    }
    m_dialogFont = dialogFont;

    // The client size comes from the template's dialog units at the new base units, and the frame
    // is computed around it. The suggested rectangle supplies only the position.
    const Rect client = map({0, 0, layout.width, layout.height});
    RECT frame{0, 0, client.right, client.bottom};
    AdjustFrameForDpi(frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)),
                      static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), dpi);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Where the frame drawn is not the one computed for the DPI (a system that
    // scales no frames), the client area is made right from what it came to.
    RECT shown{};
    GetClientRect(window, &shown);
    if (shown.right != client.right || shown.bottom != client.bottom) {
        // The window grows by the shortfall: if the client area came out 4 pixels narrower than
        // wanted, the window is made 4 pixels wider.
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + client.right - shown.right,
                     frame.bottom - frame.top + client.bottom - shown.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Everything is erased and redrawn once, after all controls and fonts are in place.
    InvalidateRect(window, nullptr, TRUE);
}

void StaticTextFonts::ApplyAt(Handle dialog, std::u16string_view faceName, int pointSize, int dpi,
                              Handle dialogFontHandle) {
    const HWND window = static_cast<HWND>(dialog);
    const auto dialogFont = static_cast<HFONT>(dialogFontHandle);
    LOGFONTW font = FontLike(dialogFont, faceName);
    const auto heightAt = [dpi](double points) {
        // Rounds to the nearest pixel: 8.5 points at 96 DPI is 11.33, which gives -11.
        return -static_cast<LONG>(std::lround(points * dpi / 72.0));
    };
    // With the program's hook, the hook chooses the point size. It is given a test that makes a
    // trial font at the candidate size and compares the line's pixel width with the width in
    // dialog units, converted through the dialog font's base units. Without the hook, the
    // template's size is used.
    if (m_valueTextSize != nullptr) {
        const DialogBaseUnits units = BaseUnitsOf(window, dialogFont);
        font.lfHeight = heightAt(m_valueTextSize(
            pointSize, [&](std::u16string_view line, int widthDialogUnits, double points) {
                LOGFONTW candidate = font;
                candidate.lfHeight = heightAt(points);
                const HFONT measured = CreateFontIndirectW(&candidate);
                if (measured == nullptr) {
                    return false;
                }
                const bool fits =
                    TextWidth(window, measured, std::wstring(line.begin(), line.end())) <=
                    HorizontalPixels(widthDialogUnits, units);
                // Each trial font is deleted before the test returns.
                DeleteObject(measured);
                return fits;
            }));
    } else {
        font.lfHeight = heightAt(pointSize);
    }
    // A later call, as after a DPI change, replaces the font made before.
    if (m_smaller != nullptr) {
        DeleteObject(static_cast<HFONT>(m_smaller));
    }
    m_smaller = CreateFontIndirectW(&font);
    if (m_smaller == nullptr) {
        // If the font cannot be made, m_smaller stays null and no control's font is changed.
        return;
    }
    // Fixed texts (ID -1) keep the dialog's font, which the dialog manager or a DPI
    // change gave every control.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsStaticText(child) && GetDlgCtrlID(child) != kFixedTextId) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_smaller), FALSE);
        }
    }
}

// Returns the window's own DPI where available. With a null window, a missing function or a result
// of 0, it returns the screen's vertical DPI instead.
int WindowDpi(Handle window) {
    // GetDpiForWindow, where the system has it (Windows 10, version 1607, and later).
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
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
