/*
 * Reads a running dialog, possibly in another process, into JSON. WaitForDialog polls for a
 * visible top-level window of the standard dialog class with the given caption. ReadDialog then
 * walks that dialog's child windows and records, for each one, its ID, class, text, style,
 * rectangle in dialog client coordinates and, for buttons, the check state, beside the dialog's
 * own caption, styles, state, focus, owner and sizes. Messages that need a reply go through
 * SendWithTimeout, so a hung target cannot block the reader. HandleText and HandleFrom turn a
 * handle into decimal text and back.
 */
#include "tests/wine/probe/window_reading.h"

#include <vector>

#include "tests/wine/probe/polling.h"

namespace {

// Two seconds; SendMessageTimeoutW gives up after this long, or sooner with SMTO_ABORTIFHUNG if
// the target is judged hung.
constexpr UINT kReplyTimeoutMs = 2000;

// A message to another process's window, which must not hang the helper.
LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stays 0 when the send fails or times out, so callers read a failed send as 0: no text, or
    // BST_UNCHECKED.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kReplyTimeoutMs,
                        &result);
    return static_cast<LRESULT>(result);
}

// Returns 0 when the thread query fails, nothing has focus, or the focused window is not a direct
// child of the dialog.
int FocusedControlId(HWND dialog) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless cbSize is set.
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ||
        info.hwndFocus == nullptr || GetParent(info.hwndFocus) != dialog) {
        return 0;
    }
    return GetDlgCtrlID(info.hwndFocus);
}

}  // namespace

HWND WaitForDialog(const std::wstring& caption, int timeoutMs) {
    HWND found = nullptr;
    PollUntil(timeoutMs, [&] {
        found = FindWindowW(L"#32770", caption.c_str());
        return found != nullptr && IsWindowVisible(found);
    });
    // Checked again because PollUntil can stop on timeout with no handle, or with one that is not
    // visible.
    return found != nullptr && IsWindowVisible(found) ? found : nullptr;
}

bool WaitUntilGone(HWND window, int timeoutMs) {
    return PollUntil(timeoutMs, [&] { return !IsWindow(window); });
}

std::vector<int> RectIn(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // Treats the RECT as two POINTs and maps both corners from screen coordinates to the parent's
    // client coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

std::u16string WindowText(HWND window) {
    // Room for 1023 characters plus the terminator, so longer text comes back cut; WM_GETTEXT
    // returns the count copied without the terminator.
    std::vector<wchar_t> text(1024, L'\0');
    const auto length =
        SendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::u16string(text.begin(), text.begin() + length);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    // Class names longer than 63 characters are cut, and the buffer stays terminated.
    GetClassNameW(window, name, 64);
    return name;
}

std::string HandleText(HWND window) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

// std::stoull throws on text that does not start with a number.
HWND HandleFrom(const std::string& text) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(text)));
}

JsonObject ReadDialog(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    std::vector<JsonObject> controls;
    // GW_CHILD followed by GW_HWNDNEXT visits direct children in z-order, not ID order.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring className = ClassOf(child);
        JsonObject control;
        control.Add("id", GetDlgCtrlID(child))
            .Add("class", std::u16string(className.begin(), className.end()))
            .Add("text", WindowText(child))
            .Add("style",
                 static_cast<long long>(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE))))
            .Add("rect", RectIn(child, dialog));
        // Only the Button class is asked for a check state. Push buttons answer 0.
        if (lstrcmpiW(className.c_str(), L"Button") == 0) {
            control.Add("check", static_cast<int>(SendWithTimeout(child, BM_GETCHECK, 0, 0)));
        }
        controls.push_back(control);
    }
    // Recorded as the handle's numeric value, or 0 when the dialog has no owner.
    const HWND owner = GetWindow(dialog, GW_OWNER);
    JsonObject answer;
    answer.Add("caption", WindowText(dialog))
        .Add("style", static_cast<long long>(static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE))))
        .Add("ex_style",
             static_cast<long long>(static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE))))
        .Add("enabled", IsWindowEnabled(dialog) != FALSE)
        .Add("iconic", IsIconic(dialog) != FALSE)
        .Add("focus", FocusedControlId(dialog))
        .Add("owner", owner != nullptr
                          ? static_cast<long long>(reinterpret_cast<std::uintptr_t>(owner))
                          : 0LL)
        .Add("client", std::vector<int>{client.right - client.left, client.bottom - client.top})
        .Add("frame", std::vector<int>{frame.left, frame.top, frame.right, frame.bottom})
        .Add("controls", controls);
    return answer;
}
