/*
 * Checks how a running dialog fits its static texts. It rebuilds the fonts the texts should have:
 * the template's font for fixed texts, and a smaller size chosen by ReadoutTextPointSize for texts
 * with a control ID. For each static text it measures the text, renders it off-screen on one line
 * with and without an end ellipsis, and polls the screen until the control's pixels equal the
 * ellipsis rendering or time runs out. Font and Bitmap own GDI objects and free them in their
 * destructors. The other helpers borrow the screen DC and select its previous font back before
 * releasing it.
 */
#include "tests/e2e/wine/probe/text_fit.h"

#include <cmath>
#include <utility>
#include <vector>

#include "resources/readout_text_font.h"
#include "tests/e2e/wine/probe/polling.h"
#include "tests/e2e/wine/probe/window_reading.h"

namespace {

// How long the control may take to show the expected rendering before the check reports false.
constexpr int kRepaintWaitMs = 2000;
// Template ID of texts that never change; any other ID marks a readout text.
constexpr int kFixedTextId = -1;

// A font of the template's face at `points`, at the screen's DPI.
class Font {
public:
    Font(const TemplateData& dialogTemplate, double points, int dpi) {
        const HDC screen = GetDC(nullptr);
        // A dpi of 0 means the screen's vertical DPI.
        if (dpi == 0) {
            dpi = GetDeviceCaps(screen, LOGPIXELSY);
        }
        ReleaseDC(nullptr, screen);
        // A negative height asks for character height in pixels, points × dpi / 72. For example, 9
        // points at 96 DPI gives -lround(12.0) = -12.
        const int height = -static_cast<int>(std::lround(points * dpi / 72.0));
        const std::wstring face(dialogTemplate.fontName.begin(), dialogTemplate.fontName.end());
        m_font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             PROOF_QUALITY, FF_DONTCARE, face.c_str());
    }
    ~Font() { DeleteObject(m_font); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT Handle() const { return m_font; }

private:
    HFONT m_font;
};

SIZE Extent(HFONT font, const std::u16string& text) {
    const std::wstring wide(text.begin(), text.end());
    const HDC screen = GetDC(nullptr);
    // The previous font is put back before the DC is released, so the shared screen DC is left as
    // found.
    const HGDIOBJ previous = SelectObject(screen, font);
    SIZE extent{};
    GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return extent;
}

std::u16string Family(HFONT font) {
    // The family the system chose for the face, which names an alias.
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    // A first call with size 0 returns the size needed. It returns 0 for a font without outline
    // metrics, which leaves the buffer and the family empty.
    std::vector<char> buffer(GetOutlineTextMetricsW(screen, 0, nullptr));
    auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    std::wstring family;
    if (!buffer.empty() &&
        GetOutlineTextMetricsW(screen, static_cast<UINT>(buffer.size()), outline) != 0) {
        // otmpFamilyName holds an offset from the start of the structure, not a pointer, so it is
        // added to the buffer's address.
        family = reinterpret_cast<const wchar_t*>(
            buffer.data() + reinterpret_cast<std::uintptr_t>(outline->otmpFamilyName));
    }
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return std::u16string(family.begin(), family.end());
}

int Pixels(HFONT font) {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    // Height minus internal leading is the character height, the size a negative CreateFontW
    // height asks for.
    return static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading);
}

// A 32-bit image of `width` by `height` pixels with a device context drawing into it.
class Bitmap {
public:
    Bitmap(int width, int height) : m_width(width), m_height(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so the pixel vector starts at the top row.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        // The DC's previous bitmap is kept so the destructor can select it back before deleting
        // this bitmap.
        m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~Bitmap() {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    HDC Dc() const { return m_dc; }
    std::vector<DWORD> Pixels() const {
        // Flushes batched GDI drawing so that it has reached the bits before they are read.
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(m_bits);
        std::vector<DWORD> pixels(
            first, first + static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
        for (DWORD& pixel : pixels) {
            pixel &= 0x00FFFFFF;  // the unused byte is whatever the copy left there
        }
        return pixels;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
    void* m_bits = nullptr;
};

// What the control shows on screen now.
std::vector<DWORD> ScreenPixels(HWND control, int width, int height) {
    POINT origin{0, 0};
    // The client area's top-left corner in screen coordinates, where the copy starts. Any window
    // covering the control is copied too.
    ClientToScreen(control, &origin);
    const Bitmap copy(width, height);
    const HDC screen = GetDC(nullptr);
    BitBlt(copy.Dc(), 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return copy.Pixels();
}

// `text` drawn as a static control of a dialog draws it, with `format`.
std::vector<DWORD> Drawn(const std::wstring& text, HFONT font, int width, int height, UINT format) {
    const Bitmap image(width, height);
    RECT area{0, 0, width, height};
    // Uses the system's 3D-face and window-text colours, so the comparison can match only if the
    // control paints with the same ones.
    FillRect(image.Dc(), &area, GetSysColorBrush(COLOR_3DFACE));
    SetTextColor(image.Dc(), GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(image.Dc(), GetSysColor(COLOR_3DFACE));
    const HGDIOBJ previous = SelectObject(image.Dc(), font);
    DrawTextW(image.Dc(), text.c_str(), -1, &area, format);
    SelectObject(image.Dc(), previous);
    return image.Pixels();
}

JsonObject Fit(HWND control, HFONT font, bool readout) {
    const std::u16string text = WindowText(control);
    const std::wstring wide(text.begin(), text.end());
    const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    RECT client{};
    GetClientRect(control, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    const int width = client.right;
    const int height = client.bottom;

    const SIZE extent = Extent(font, text);
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);

    // SS_NOPREFIX is carried over to DrawTextW, so both renderings treat & as the control does.
    const UINT prefix = (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    const UINT oneLine = DT_LEFT | DT_EXPANDTABS | DT_SINGLELINE | prefix;
    // Two renderings are made: one ended by an ellipsis, one simply cut. They are equal when the
    // text fits and no ellipsis was needed.
    const std::vector<DWORD> elided = Drawn(wide, font, width, height, oneLine | DT_END_ELLIPSIS);
    const std::vector<DWORD> cut = Drawn(wide, font, width, height, oneLine);
    // True only once the screen shows the ellipsis rendering pixel for pixel within
    // kRepaintWaitMs.
    const bool shown =
        PollUntil(kRepaintWaitMs, [&] { return ScreenPixels(control, width, height) == elided; });

    JsonObject answer;
    answer.Add("id", GetDlgCtrlID(control))
        .Add("text", text)
        .Add("readout", readout)
        .Add("font_pixels", Pixels(font))
        .Add("client", std::vector<int>{width, height})
        .Add("extent", std::vector<int>{extent.cx, extent.cy})
        .Add("line_height", static_cast<int>(metrics.tmHeight))
        .Add("no_word_wrap", (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP)
        .Add("end_ellipsis", (style & SS_ELLIPSISMASK) == SS_ENDELLIPSIS)
        .Add("screen_shows_one_line", shown)
        .Add("ellipsis_drawn", elided != cut);
    return answer;
}

}  // namespace

JsonObject StaticTextFit(HWND dialog, const TemplateData& dialogTemplate, int dpi) {
    // The fonts the layer should have given the texts (platform/win32/native_dialog.h):
    // the readout's, with a control ID, the smaller one; the fixed ones the template's.
    const Font templateFont(dialogTemplate, dialogTemplate.fontPointSize, dpi);
    // The room the readout's rule asks about, in the dialog units the dialog manager
    // derives from the template's font (the program's window is another process's,
    // whose dialog units cannot be asked for). The probe scales by its own hand, not
    // with the layer's dialog-unit rules, so that a fault there cannot hide here.
    const LONG averageWidth =
        (Extent(templateFont.Handle(), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx /
             26 +
         1) /
        2;
    // A candidate size fits when the line's pixel width is at most its dialog-unit width times the
    // average letter width over 4. For example, 40 units at an average of 7 allow MulDiv(40, 7, 4)
    // = 70 pixels. The average is (width of the 52 letters / 26 + 1) / 2, rounded to nearest, so
    // 338 pixels give (13 + 1) / 2 = 7.
    const double readoutPoints =
        ReadoutTextPointSize(dialogTemplate.fontPointSize,
                             [&](std::u16string_view line, int widthDialogUnits, double points) {
                                 // Each candidate size builds and frees its own font.
                                 const Font candidate(dialogTemplate, points, dpi);
                                 return Extent(candidate.Handle(), std::u16string(line)).cx <=
                                        MulDiv(widthDialogUnits, averageWidth, 4);
                             });
    const Font smaller(dialogTemplate, readoutPoints, dpi);
    std::vector<std::pair<HWND, bool>> texts;  // each static text, and whether it is the readout's
    HWND child = GetWindow(dialog, GW_CHILD);
    // Walks the child windows alongside the template's controls, pairing them by position. The
    // walk stops early if there are fewer children than controls.
    for (const TemplateControlData& control : dialogTemplate.controls) {
        if (child == nullptr) {
            break;
        }
        if (control.isStaticText) {
            // Only static texts are checked. Any ID other than kFixedTextId marks a readout text.
            texts.emplace_back(child, control.id != kFixedTextId);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    const HFONT fixedFont = templateFont.Handle();
    std::vector<JsonObject> answers;
    for (const auto& [text, readout] : texts) {
        answers.push_back(Fit(text, readout ? smaller.Handle() : fixedFont, readout));
    }
    JsonObject answer;
    // Reports the family the system chose for the smaller font, which may differ from the
    // template's face name.
    answer.Add("font", Family(smaller.Handle()))
        .Add("readout_font_pixels", Pixels(smaller.Handle()))
        .Add("fixed_font_pixels", Pixels(fixedFont))
        .Add("texts", answers);
    return answer;
}
