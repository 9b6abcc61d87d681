/*
 * Routes a window's messages: SendMessage goes straight to WindowProc, which tries the window's
 * own message maps and then, for WM_COMMAND only, the application's, before falling back to
 * DefWindowProc. WindowProc records the message it handles so that Default, called from inside a
 * handler, can pass that same message on.
 */
#include "platform/common/layer_check.h"
#include "platform/controls.h"
#include "platform/win_app.h"
#include "platform/wnd.h"

CWnd* message_map_detail::WindowFromHandle(HWND handle) {
    return CWnd::FromHandle(handle);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Saved and put back afterwards, so a message sent from inside a handler leaves the outer
    // handler's Default working on the outer message.
    const CurrentMessage outer = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!DispatchThroughMaps(message, wParam, lParam, result)) {
        // Commands nobody in the window handles go on to the application.
        CWinApp* app = AfxGetApp();
        // A null application, like any message other than WM_COMMAND, goes straight to the default
        // handling.
        if (message != WM_COMMAND || app == nullptr ||
            !app->DispatchThroughMaps(message, wParam, lParam, result)) {
            result = DefWindowProc(message, wParam, lParam);
        }
    }
    m_current = outer;
    return result;
}

LRESULT CWnd::Default() {
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

void CWnd::OnEnterIdle(UINT /*reason*/, CWnd* /*who*/) {
    // Default forwards the WM_ENTERIDLE being handled, with its original parameters.
    Default();
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    // A control that already has a window is left alone, so running the exchange again does not
    // bind it twice.
    if (control.m_hWnd == nullptr) {
        const bool bound = control.SubclassDlgItem(static_cast<UINT>(id), exchange->m_pDlgWnd);
        LAYER_CHECK(
            bound, "DDX_Control: the dialog has no control %d to bind, or it is bound already", id);
        static_cast<void>(bound);
    }
}
