#pragma once

// What the shared part of the layer asks of each implementation, and what it offers
// them; not for program code.

#include <string>
#include <string_view>

#include "platform/types.h"

class CDialog;
class CWnd;
struct DialogTemplate;

// Starts the system's sockets layer for the rest of the process.
bool StartSocketLayer();

// Shows a modal message box over `owner` (or none) with one of the layer's own
// message box types, and returns the button chosen.
int ShowLayerMessageBox(const CWnd* owner, std::u16string_view text, std::u16string_view caption,
                        UINT type);

// The owner of a dialog: the parent it was given, else the application's main
// window (unless that is the dialog itself).
CWnd* DialogOwner(CDialog& dialog, CWnd* parent);

// The window operations each layer implements; the shared CWnd, CButton and
// CPaintDC call them only with a window that exists.
namespace layer {
void SetText(HWND window, std::u16string_view text);
std::u16string Text(HWND window);
bool IsIconic(HWND window);
bool IsEnabled(HWND window);
RECT ClientRect(HWND window);
HICON SetIcon(HWND window, HICON icon, bool bigIcon);
UINT_PTR StartTimer(HWND window, UINT_PTR id, UINT elapseMs);
bool StopTimer(HWND window, UINT_PTR id);
void SetCheck(HWND button, int check);
int Check(HWND button);
HDC BeginPaint(HWND window);
void EndPaint(HWND window, HDC dc);
bool DrawIcon(HDC dc, int x, int y, HICON icon);

// Runs `dialog` modally from its template over `owner` (or none) and returns the
// result it ended with.
INT_PTR RunModal(CDialog& dialog, const DialogTemplate& dialogTemplate, CWnd* owner);
}  // namespace layer
