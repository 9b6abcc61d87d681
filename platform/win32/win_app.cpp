/*
 * Forwards the application's message loop and icon loading to the native layer, and offers socket
 * startup and message boxes whose owner window is optional.
 */
#include "platform/win_app.h"
#include "base/windows_sockets_win32.h"
#include "platform/common/layer_internal.h"
#include "platform/resource_table.h"
#include "platform/win32/native_window.h"
#include "platform/wnd.h"

int CWinApp::Run() {
    return native::RunMessageLoop();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return static_cast<HICON>(native::LoadApplicationIcon(id));
}

bool StartSocketLayer() {
    return StartWindowsSockets(1, 1) == 0;
}

int ShowLayerMessageBox(const CWnd* owner, std::u16string_view text, std::u16string_view caption,
                        UINT type) {
    return native::ShowMessageBox(owner != nullptr ? owner->m_hWnd : nullptr, text, caption, type);
}
