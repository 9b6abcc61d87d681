/*
 * Reads another process's dialogs from outside. It finds visible top-level dialogs by caption or
 * by process, waits for a dialog to appear or disappear, and reports a dialog's state and each
 * child control as JSON. Messages to the other process go through SendWithTimeout, so a hung
 * program cannot stall the reader. Functions only newer user32 exports are looked up at run time;
 * where one is missing, the reading reports -1 or 0 instead of failing to load.
 */
#include "tests/e2e/wine/probe/window_reading.h"

#include <vector>

#include "tests/e2e/wine/probe/polling.h"

namespace {

constexpr UINT kReplyTimeoutMs = 2000;

// A message to another process's window, which must not hang the helper.
LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kReplyTimeoutMs,
                        &result);
    // On a timeout or a hung window the result stays 0, which reads as an empty text or an
    // unchecked button.
    return static_cast<LRESULT>(result);
}

int FocusedControlId(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Focus belongs to a GUI thread, so it is read from the dialog's thread. The result is 0 when
    // nothing has focus or the focused window is not a direct child of the dialog.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ||
        info.hwndFocus == nullptr || GetParent(info.hwndFocus) != dialog) {
        return 0;
    }
    return GetDlgCtrlID(info.hwndFocus);
}

// A function of user32 that older systems lack, or nullptr.
template <typename Function>
Function User32Function(const char* name) {
    // The FARPROC goes through a plain function pointer type to reach the requested pointer type;
    // a missing export gives nullptr.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// 0 unaware, 1 system aware, 2 per-monitor aware (DPI_AWARENESS); -1 unknown.
int DpiAwareness(HWND window) {
    using ContextOfWindow = HANDLE(WINAPI*)(HWND);
    using AwarenessOfContext = int(WINAPI*)(HANDLE);
    // The static locals look each function up only once per process.
    static const auto contextOf = User32Function<ContextOfWindow>("GetWindowDpiAwarenessContext");
    static const auto awarenessOf =
        User32Function<AwarenessOfContext>("GetAwarenessFromDpiAwarenessContext");
    if (contextOf == nullptr || awarenessOf == nullptr) {
        return -1;
    }
    return awarenessOf(contextOf(window));
}

int WindowDpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiFor = User32Function<DpiForWindow>("GetDpiForWindow");
    // Returns 0 where GetDpiForWindow is not exported.
    return dpiFor != nullptr ? static_cast<int>(dpiFor(window)) : 0;
}

}  // namespace

void BecomePerMonitorDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const auto setContext = User32Function<SetContext>("SetProcessDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext == nullptr || !setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) {
        // Falls back to system-wide awareness when the per-monitor context is missing or refused.
        SetProcessDPIAware();
    }
}

std::vector<HWND> FindDialogs(const std::wstring& caption) {
    std::vector<HWND> found;
    // #32770 is the dialog box's system class. Passing the previous match as the child-after
    // argument walks every top-level match in turn, not only the first.
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", caption.c_str());
         window != nullptr; window = FindWindowExW(nullptr, window, L"#32770", caption.c_str())) {
        if (IsWindowVisible(window)) {
            found.push_back(window);
        }
    }
    return found;
}

std::vector<HWND> ProcessWindows(DWORD processId) {
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == wanted.processId && IsWindowVisible(window)) {
                wanted.found.push_back(window);
            }
            // Returning TRUE keeps the enumeration going over all top-level windows.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForDialog(const std::wstring& caption, int timeoutMs) {
    HWND found = nullptr;
    PollUntil(timeoutMs, [&] {
        found = FindWindowW(L"#32770", caption.c_str());
        return found != nullptr && IsWindowVisible(found);
    });
    // The test is repeated because polling can end on timeout with a window found but hidden.
    return found != nullptr && IsWindowVisible(found) ? found : nullptr;
}

bool WaitUntilGone(HWND window, int timeoutMs) {
    return PollUntil(timeoutMs, [&] { return !IsWindow(window); });
}

std::vector<int> RectIn(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // Treats the RECT as two points and maps both corners from screen coordinates to the parent's
    // client coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

std::u16string WindowText(HWND window) {
    std::vector<wchar_t> text(1024, L'\0');
    const auto length =
        SendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // WM_GETTEXT returns the copied length without the terminator, bounded by the 1024-unit
    // buffer. A timeout gives 0 and so an empty string.
    return std::u16string(text.begin(), text.begin() + length);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    // Class names longer than 63 characters are cut off.
    GetClassNameW(window, name, 64);
    return name;
}

std::string HandleText(HWND window) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

HWND HandleFrom(const std::string& text) {
    // Reads the decimal text that HandleText writes. std::stoull throws on text that does not
    // start with a number.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(text)));
}

JsonObject ReadDialog(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    std::vector<JsonObject> controls;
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
        // Class names compare without regard to case. Only buttons are asked for their check and
        // pushed state.
        if (lstrcmpiW(className.c_str(), L"Button") == 0) {
            control.Add("check", static_cast<int>(SendWithTimeout(child, BM_GETCHECK, 0, 0)))
                .Add("pushed", (SendWithTimeout(child, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0);
        }
        controls.push_back(control);
    }
    const HWND owner = GetWindow(dialog, GW_OWNER);
    DWORD processId = 0;
    GetWindowThreadProcessId(dialog, &processId);
    JsonObject answer;
    answer.Add("caption", WindowText(dialog))
        .Add("style", static_cast<long long>(static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE))))
        .Add("ex_style",
             static_cast<long long>(static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE))))
        .Add("enabled", IsWindowEnabled(dialog) != FALSE)
        .Add("iconic", IsIconic(dialog) != FALSE)
        .Add("focus", FocusedControlId(dialog))
        .Add("dpi", WindowDpi(dialog))
        .Add("dpi_awareness", DpiAwareness(dialog))
        .Add("owner", owner != nullptr
                          ? static_cast<long long>(reinterpret_cast<std::uintptr_t>(owner))
                          : 0LL)
        .Add("process", static_cast<long long>(processId))
        .Add("client", std::vector<int>{client.right - client.left, client.bottom - client.top})
        .Add("frame", std::vector<int>{frame.left, frame.top, frame.right, frame.bottom})
        .Add("controls", controls);
    return answer;
}
