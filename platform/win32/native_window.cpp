/*
 * Wraps Windows API calls behind the native:: functions, casting the layer's void* handles to
 * system types and converting UTF-16 text to wide strings. SubclassWindow installs LayerProcedure,
 * which hands each message to LayerWindowProcedure and, after WM_NCDESTROY, calls
 * LayerWindowDestroyed so the binding goes with the window. BeginPaint and EndPaint share a map of
 * PAINTSTRUCTs keyed by device context, so EndPaint must get the context BeginPaint returned. The
 * rest is one-call forwarding, plus the placement arithmetic in CentreWindow and the path trimming
 * in ModuleBaseName.
 */
#include "platform/win32/native_window.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <map>

#include "platform/win32/wide_text.h"

namespace native {

namespace {

HWND Window(Handle handle) {
    return static_cast<HWND>(handle);
}

// LayerWindowProcedure still handles WM_NCDESTROY while the window is bound; only after it returns
// is LayerWindowDestroyed told, so the binding outlives the last message.
LRESULT CALLBACK LayerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = LayerWindowProcedure(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        LayerWindowDestroyed(window);
    }
    return result;
}

Rect FromRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Paint passes in progress, by device context; there is at most one per window.
std::map<HDC, PAINTSTRUCT>& PaintPasses() {
    static std::map<HDC, PAINTSTRUCT> passes;
    return passes;
}

}  // namespace

// The previous procedure is returned as SetWindowLongPtrW gives it, so zero can also mean the call
// failed.
Procedure SubclassWindow(Handle window) {
    return SetWindowLongPtrW(Window(window), GWLP_WNDPROC,
                             reinterpret_cast<LONG_PTR>(&LayerProcedure));
}

// Puts `original` back only while LayerProcedure is still installed, so a procedure installed over
// the layer's later is not overwritten.
void RestoreWindowProcedure(Handle window, Procedure original) {
    if (GetWindowLongPtrW(Window(window), GWLP_WNDPROC) ==
        reinterpret_cast<LONG_PTR>(&LayerProcedure)) {
        SetWindowLongPtrW(Window(window), GWLP_WNDPROC, original);
    }
}

Result CallProcedure(Procedure procedure, Handle window, unsigned message, WParam wParam,
                     LParam lParam) {
    return CallWindowProcW(reinterpret_cast<WNDPROC>(procedure), Window(window), message, wParam,
                           lParam);
}

Result DefaultProcedure(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return DefWindowProcW(Window(window), message, wParam, lParam);
}

Result SendToWindow(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return SendMessageW(Window(window), message, wParam, lParam);
}

Handle DialogItem(Handle dialog, int id) {
    return GetDlgItem(Window(dialog), id);
}

void SetText(Handle window, std::u16string_view text) {
    SetWindowTextW(Window(window), ToWide(text).c_str());
}

// The buffer holds the reported length plus the terminator and is then cut to what was actually
// copied, so the string is empty when the copy returns zero or less.
std::u16string Text(Handle window) {
    const int length = GetWindowTextLengthW(Window(window));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(Window(window), text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return FromWide(text);
}

void SetCheck(Handle button, int check) {
    SendMessageW(Window(button), BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

int Check(Handle button) {
    return static_cast<int>(SendMessageW(Window(button), BM_GETCHECK, 0, 0));
}

bool IsIconic(Handle window) {
    return ::IsIconic(Window(window)) != FALSE;
}

bool IsEnabled(Handle window) {
    return IsWindowEnabled(Window(window)) != FALSE;
}

Rect ClientRect(Handle window) {
    RECT rect{};
    GetClientRect(Window(window), &rect);
    return FromRect(rect);
}

Rect WindowRect(Handle window) {
    RECT rect{};
    GetWindowRect(Window(window), &rect);
    return FromRect(rect);
}

void CentreWindow(Handle window, Handle owner) {
    RECT frame{};
    GetWindowRect(Window(window), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The owner's monitor is used when there is one, else the window's own; a minimized owner
    // still picks the monitor but is not centred over, since `over` stays the work area.
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? Window(owner) : Window(window),
                                      MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT area = monitor.rcWork;
    RECT over = area;
    if (owner != nullptr && !::IsIconic(Window(owner))) {
        GetWindowRect(Window(owner), &over);
    }
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    // Example: work area 0..1920, owner 100..900, width 400 gives (100+900-400)/2 = 300, which is
    // below 1920-400 = 1520 and above 0, so 300 stands. Because max is applied last, a window
    // wider than the work area lands at area.left.
    const LONG left =
        std::max(area.left, std::min((over.left + over.right - width) / 2, area.right - width));
    const LONG top =
        std::max(area.top, std::min((over.top + over.bottom - height) / 2, area.bottom - height));
    SetWindowPos(Window(window), nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool StartTimer(Handle window, std::uintptr_t id, unsigned periodMs) {
    return SetTimer(Window(window), id, periodMs, nullptr) != 0;
}

bool StopTimer(Handle window, std::uintptr_t id) {
    return KillTimer(Window(window), id) != FALSE;
}

Handle SystemMenu(Handle window, bool revert) {
    if (revert) {
        GetSystemMenu(Window(window), TRUE);  // puts the standard menu back, gives no handle
    }
    return GetSystemMenu(Window(window), FALSE);
}

bool AppendMenuItem(Handle menu, unsigned flags, std::uintptr_t id, std::u16string_view text) {
    const std::wstring wide = ToWide(text);
    return AppendMenuW(static_cast<HMENU>(menu), flags, id,
                       (flags & MF_SEPARATOR) != 0 ? nullptr : wide.c_str()) != FALSE;
}

bool EnableMenuItem(Handle menu, unsigned id, bool enabled) {
    const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
    // ::EnableMenuItem gives the item's previous state, or -1 when the item does not exist, so
    // only -1 counts as failure.
    return ::EnableMenuItem(static_cast<HMENU>(menu), id, MF_BYCOMMAND | state) != -1;
}

Handle BeginPaint(Handle window) {
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(Window(window), &paint);
    if (dc != nullptr) {
        // The PAINTSTRUCT is kept so EndPaint can hand the same one back; a failed BeginPaint
        // returns null and records nothing.
        PaintPasses()[dc] = paint;
    }
    return dc;
}

// A context not in the map, one already ended or never begun, is ignored.
void EndPaint(Handle window, Handle dc) {
    const auto pass = PaintPasses().find(static_cast<HDC>(dc));
    if (pass != PaintPasses().end()) {
        ::EndPaint(Window(window), &pass->second);
        PaintPasses().erase(pass);
    }
}

bool DrawIcon(Handle dc, int x, int y, Handle icon) {
    return ::DrawIcon(static_cast<HDC>(dc), x, y, static_cast<HICON>(icon)) != FALSE;
}

int SystemMetric(int index) {
    return GetSystemMetrics(index);
}

Handle LoadApplicationIcon(unsigned id) {
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}

std::u16string ModuleBaseName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is truncated and reported at the buffer's full size, so the
        // buffer doubles until the length is strictly smaller.
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t folder = path.find_last_of(L"\\/");
    std::wstring name = folder == std::wstring::npos ? path : path.substr(folder + 1);
    const std::size_t extension = name.find_last_of(L'.');
    // extension > 0 keeps a name that starts with its only dot whole: ".hidden" stays, "app.exe"
    // becomes "app" and "a.b.exe" becomes "a.b".
    if (extension != std::wstring::npos && extension > 0) {
        name.resize(extension);
    }
    return FromWide(name);
}

int RunMessageLoop() {
    MSG message{};
    // The loop stops on WM_QUIT (0) and on error (-1); after WM_QUIT, wParam holds the exit code.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

int ShowMessageBox(Handle owner, std::u16string_view text, std::u16string_view caption,
                   unsigned type) {
    return MessageBoxW(Window(owner), ToWide(text).c_str(), ToWide(caption).c_str(), type);
}

}  // namespace native
