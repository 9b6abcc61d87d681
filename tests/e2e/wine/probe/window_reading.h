#pragma once

#include <string>
#include <vector>

#include "tests/e2e/wine/probe/json_line.h"
#include "tests/e2e/wine/probe/windows_api.h"

// Reads every window in physical pixels, as the per-monitor aware program draws it.
void BecomePerMonitorDpiAware();

// The visible top-level dialogs with that caption, of any process.
std::vector<HWND> FindDialogs(const std::wstring& caption);

// The visible top-level windows of a process.
std::vector<HWND> ProcessWindows(DWORD processId);

// Finds a top-level dialog of another process by its caption, waiting for it at most
// `timeoutMs`; nullptr if none appears.
HWND WaitForDialog(const std::wstring& caption, int timeoutMs);
bool WaitUntilGone(HWND window, int timeoutMs);

// What a user's tools see of a dialog: caption, styles, state, DPI and DPI
// awareness, owner and process, and each control in
// creation order with its ID, class, text (WM_GETTEXT), mark (BM_GETCHECK), style
// and rectangle in the dialog's client coordinates.
JsonObject ReadDialog(HWND dialog);

std::vector<int> RectIn(HWND window, HWND parent);
std::u16string WindowText(HWND window);
std::wstring ClassOf(HWND window);
std::string HandleText(HWND window);
HWND HandleFrom(const std::string& text);
