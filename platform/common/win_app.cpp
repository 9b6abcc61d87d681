/*
 * Keeps a pointer to the most recently constructed CWinApp and a socket start-up hook that tests
 * can set in place of the layer's own start-up. Message boxes take their caption and owner window
 * from that application.
 */
#include "platform/win_app.h"

#include "platform/common/layer_internal.h"
#include "platform/common/message_box_type.h"
#include "platform/dialog.h"
#include "platform/resource_table.h"

namespace {
CWinApp* g_app = nullptr;
bool (*g_socketStartup)() = nullptr;
}  // namespace

CWinApp::CWinApp(const char16_t* appName) {
    if (appName != nullptr) {
        m_pszAppName = appName;
    }
    g_app = this;
}

CWinApp::~CWinApp() {
    // Clears the pointer only if it still names this object, so destroying an older instance
    // leaves a newer one registered.
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return g_app;
}

int CWinApp::ExitInstance() {
    return 0;
}

// No help file ships with the program, so the help command has nothing to open.
void CWinApp::OnHelp() {}

bool AfxSocketInit() {
    return g_socketStartup != nullptr ? g_socketStartup() : StartSocketLayer();
}

void AfxSetSocketStartupForTesting(bool (*startup)()) {
    g_socketStartup = startup;
}

CWnd* DialogOwner(CDialog& dialog, CWnd* parent) {
    if (parent != nullptr) {
        return parent;
    }
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
    // Returns null rather than making a dialog its own owner when that dialog is the main window.
    return main != &dialog ? main : nullptr;
}

int AfxMessageBox(UINT stringId, UINT type) {
    const CWinApp* app = AfxGetApp();
    const std::u16string caption = app != nullptr ? app->m_pszAppName : std::u16string();
    return ShowLayerMessageBox(app != nullptr ? app->m_pMainWnd : nullptr,
                               LoadResourceString(stringId), caption, MessageBoxTypeShown(type));
}
