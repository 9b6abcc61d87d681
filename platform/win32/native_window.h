#pragma once

// The Windows API calls the layer makes, behind plain C++ types. The layer's
// vocabulary (platform/types.h) spells RECT, HWND, the message numbers and so on
// itself, so it cannot share a source file with <windows.h>: the layer's sources
// include this header, and only the native_*.cpp sources include the system's.

#include <cstdint>
#include <string>
#include <string_view>

namespace native {

using Handle = void*;  // a window, menu, icon or device context, as the system has it
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using Result = std::intptr_t;
using Procedure = std::intptr_t;  // a window procedure, as the window's class data holds it

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline constexpr unsigned kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED

// Routes every message of `window` to LayerWindowProcedure; returns the procedure it
// had before, which the layer calls for default handling.
Procedure SubclassWindow(Handle window);
void RestoreWindowProcedure(Handle window, Procedure original);
Result CallProcedure(Procedure procedure, Handle window, unsigned message, WParam wParam,
                     LParam lParam);
Result DefaultProcedure(Handle window, unsigned message, WParam wParam, LParam lParam);
Result SendToWindow(Handle window, unsigned message, WParam wParam, LParam lParam);

Handle DialogItem(Handle dialog, int id);
void SetText(Handle window, std::u16string_view text);
std::u16string Text(Handle window);
void SetCheck(Handle button, int check);
int Check(Handle button);
bool IsIconic(Handle window);
bool IsEnabled(Handle window);
Rect ClientRect(Handle window);
Rect WindowRect(Handle window);
// Centres `window` over `owner`, or on the work area when it has none, keeping it on
// the work area.
void CentreWindow(Handle window, Handle owner);
bool StartTimer(Handle window, std::uintptr_t id, unsigned periodMs);
bool StopTimer(Handle window, std::uintptr_t id);

Handle SystemMenu(Handle window, bool revert);
bool AppendMenuItem(Handle menu, unsigned flags, std::uintptr_t id, std::u16string_view text);
bool EnableMenuItem(Handle menu, unsigned id, bool enabled);

// The device context of a paint pass, between BeginPaint and EndPaint.
Handle BeginPaint(Handle window);
void EndPaint(Handle window, Handle dc);
bool DrawIcon(Handle dc, int x, int y, Handle icon);

int SystemMetric(int index);
Handle LoadApplicationIcon(unsigned id);
// The executable's file name without folder and extension.
std::u16string ModuleBaseName();
int RunMessageLoop();
// A plain MB_OK box gets the exclamation icon, as the framework gives it.
int ShowMessageBox(Handle owner, std::u16string_view text, std::u16string_view caption,
                   unsigned type);

}  // namespace native

// Implemented by the layer: every message of a subclassed window, and the last one.
native::Result LayerWindowProcedure(native::Handle window, unsigned message, native::WParam wParam,
                                    native::LParam lParam);
void LayerWindowDestroyed(native::Handle window);
