/*
 * Keeps the current application object in a file-level pointer, which AfxGetApp and AfxMessageBox
 * read. Socket startup goes through a function tests can replace, falling back to the real Windows
 * Sockets startup.
 */
#include "platform/resource_table.h"
#include "platform/win32/native_window.h"
#include "platform/win32/socket_startup.h"
#include "platform/win_app.h"
#include "platform/wnd.h"

namespace {
CWinApp* g_app = nullptr;
bool (*g_socketStartup)() = nullptr;
}  // namespace

CWinApp::CWinApp(const char16_t* appName) {
    if (appName != nullptr) {
        m_pszAppName = appName;
    }
    // The CWinApp constructed last becomes the current one.
    g_app = this;
}

CWinApp::~CWinApp() {
    // Clears the pointer only if this object is still current, so destroying an older instance
    // keeps a newer one registered.
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return g_app;
}

int CWinApp::Run() {
    return native::RunMessageLoop();
}

int CWinApp::ExitInstance() {
    return 0;
}

HICON CWinApp::LoadIcon(UINT id) const {
    return static_cast<HICON>(native::LoadApplicationIcon(id));
}

// No help file ships with the program, so the help command has nothing to open.
void CWinApp::OnHelp() {}

bool AfxSocketInit() {
    return g_socketStartup != nullptr ? g_socketStartup() : StartWindowsSockets11();
}

void AfxSetSocketStartupForTesting(bool (*startup)()) {
    g_socketStartup = startup;
}

int AfxMessageBox(UINT stringId, UINT type) {
    // Without an application object the box has an empty caption and no owner.
    const std::u16string caption = g_app != nullptr ? g_app->m_pszAppName : std::u16string();
    const CWnd* owner = g_app != nullptr ? g_app->m_pMainWnd : nullptr;
    return native::ShowMessageBox(owner != nullptr ? owner->m_hWnd : nullptr,
                                  LoadResourceString(stringId), caption, type);
}
