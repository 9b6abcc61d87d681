#include "tests/e2e/wine/probe/dialog_geometry.h"

#include <cstring>
#include <vector>

#include "tests/e2e/wine/probe/window_reading.h"

namespace {

// A hidden dialog with nothing of the template but its font, and an empty static
// item at each of `items` ({x, y, width, height} in dialog units): the dialog
// manager computes base units from the font alone.
class FontOnlyDialog {
public:
    explicit FontOnlyDialog(const TemplateData& dialogTemplate,
                            const std::vector<RECT>& items = {}) {
        std::vector<WORD> words = {1, 0xFFFF, 0, 0, 0, 0};  // version, signature, help, ex style
        const DWORD style = WS_POPUP | DS_SETFONT | (dialogTemplate.style & DS_FIXEDSYS);
        words.push_back(LOWORD(style));
        words.push_back(HIWORD(style));
        words.push_back(static_cast<WORD>(items.size()));
        words.insert(words.end(), {0, 0, 10, 10, 0, 0, 0});  // 10x10, menu, class, title
        words.push_back(static_cast<WORD>(dialogTemplate.fontPointSize));
        words.push_back(FW_NORMAL);
        words.push_back(DEFAULT_CHARSET << 8);
        words.insert(words.end(), dialogTemplate.fontName.begin(), dialogTemplate.fontName.end());
        words.push_back(0);
        for (const RECT& item : items) {
            words.resize((words.size() + 1) / 2 * 2);  // each item on a DWORD boundary
            const DWORD itemStyle = WS_CHILD | SS_LEFT;
            words.insert(words.end(), {0, 0, 0, 0, LOWORD(itemStyle), HIWORD(itemStyle)});
            for (const LONG value : {item.left, item.top, item.right, item.bottom}) {
                words.push_back(static_cast<WORD>(value));
            }
            // ID (a DWORD), the Static class by atom, no title, no creation data.
            words.insert(words.end(), {0, 0, 0xFFFF, 0x0082, 0, 0});
        }
        m_words.assign((words.size() + 1) / 2, 0);
        std::memcpy(m_words.data(), words.data(), words.size() * sizeof(WORD));
        m_dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                              reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data()),
                                              nullptr, &Procedure, 0);
    }
    ~FontOnlyDialog() {
        if (m_dialog != nullptr) {
            DestroyWindow(m_dialog);
        }
    }
    FontOnlyDialog(const FontOnlyDialog&) = delete;
    FontOnlyDialog& operator=(const FontOnlyDialog&) = delete;

    // At the system's DPI the dialog manager maps; at another, the base units are
    // those of the dialog's font at that DPI. The probe keeps its own copy of the
    // item rule, not the layer's, so that it stays a reference the layer is held to.
    RECT Map(int x, int y, int width, int height) const {
        RECT position{x, y, width, height};
        if (m_units.cx == 0) {
            MapDialogRect(m_dialog, &position);
        } else {
            position = {MulDiv(x, m_units.cx, 4), MulDiv(y, m_units.cy, 8),
                        MulDiv(width, m_units.cx, 4), MulDiv(height, m_units.cy, 8)};
        }
        return {position.left, position.top, position.left + position.right,
                position.top + position.bottom};
    }

    void AtDpi(int dpi, int pointSize) {
        const HDC screen = GetDC(nullptr);
        const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
        if (dpi != 0 && dpi != systemDpi) {
            LOGFONTW description{};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(m_dialog, WM_GETFONT, 0, 0)),
                       sizeof description, &description);
            description.lfHeight = -MulDiv(pointSize, dpi, 72);
            description.lfWidth = 0;
            const HFONT font = CreateFontIndirectW(&description);
            const HGDIOBJ previous = SelectObject(screen, font);
            SIZE letters{};
            GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
                                  52, &letters);
            TEXTMETRICW metrics{};
            GetTextMetricsW(screen, &metrics);
            SelectObject(screen, previous);
            DeleteObject(font);
            m_units = {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
        }
        ReleaseDC(nullptr, screen);
    }

    HWND Handle() const { return m_dialog; }

private:
    static INT_PTR CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
    std::vector<DWORD> m_words;  // DWORD-aligned, as the dialog manager wants it
    HWND m_dialog = nullptr;
    SIZE m_units{0, 0};  // base units at another DPI than the system's
};

std::vector<int> Numbers(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

JsonObject DialogGeometry(HWND dialog, const TemplateData& dialogTemplate, int dpi) {
    FontOnlyDialog reference(dialogTemplate);
    reference.AtDpi(dpi, dialogTemplate.fontPointSize);
    const RECT units = reference.Map(0, 0, 4, 8);
    const RECT clientExpected = reference.Map(0, 0, dialogTemplate.width, dialogTemplate.height);
    RECT client{};
    GetClientRect(dialog, &client);

    std::vector<JsonObject> controls;
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const TemplateControlData& control : dialogTemplate.controls) {
        RECT expected = reference.Map(control.x, control.y, control.width, control.height);
        if (control.isIcon) {
            // An icon static takes the size of its icon.
            expected.right = expected.left + GetSystemMetrics(SM_CXICON);
            expected.bottom = expected.top + GetSystemMetrics(SM_CYICON);
        }
        JsonObject entry;
        entry.Add("template_id", control.id)
            .Add("template_text", control.text)
            .Add("expected", Numbers(expected));
        if (child != nullptr) {
            entry.Add("id", GetDlgCtrlID(child)).Add("actual", RectIn(child, dialog));
            child = GetWindow(child, GW_HWNDNEXT);
        }
        controls.push_back(entry);
    }
    JsonObject answer;
    answer.Add("base_units", std::vector<int>{units.right - units.left, units.bottom - units.top})
        .Add("client_expected", std::vector<int>{clientExpected.right, clientExpected.bottom})
        .Add("client_actual", std::vector<int>{client.right, client.bottom})
        .Add("extra_controls", child != nullptr)
        .Add("controls", controls);
    return answer;
}

DialogManagerMapping AskDialogManager(const TemplateData& dialogTemplate,
                                      const std::vector<RECT>& items) {
    const FontOnlyDialog dialog(dialogTemplate, items);
    DialogManagerMapping answer;
    RECT units{0, 0, 4, 8};
    MapDialogRect(dialog.Handle(), &units);
    answer.baseUnits = {units.right, units.bottom};
    HWND child = GetWindow(dialog.Handle(), GW_CHILD);
    for (const RECT& item : items) {
        RECT edges{item.left, item.top, item.left + item.right, item.top + item.bottom};
        MapDialogRect(dialog.Handle(), &edges);
        answer.mapped.push_back({edges.left, edges.top, edges.right, edges.bottom});
        answer.created.push_back(child != nullptr ? RectIn(child, dialog.Handle())
                                                  : std::vector<int>{});
        child = child != nullptr ? GetWindow(child, GW_HWNDNEXT) : nullptr;
    }
    return answer;
}
